/*
 * Adds a glossmap to the reflective cube texture effect: a texture in its own coordinate set that
 * weights the reflection. A shader technique, valid only with programs, cube textures and three
 * texture stages, lazily builds one pass. The pass binds the texture, glossmap and cube texture on
 * stages 0 to 2, with the reflection vector in stage 2. Update, object search and streaming extend
 * the parent's with the glossmap. Load and Save keep the same order: the parent's part, the
 * glossmap link, then its coordinate set.
 */
#include "engine/render/GlossReflectiveCubeTextureEffect.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/EffectProgramText.h"
#include "engine/render/Renderer.h"
#include "engine/render/Technique.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(GlossReflectiveCubeTextureEffect, ReflectiveCubeTextureEffect,
                     "Vorn.GlossReflectiveCubeTextureEffect")

namespace {

// The reflection programs with the glossmap's coordinates (coordinate stream 1) passed
// through in t1 and the reflection vector in t2.
const char GlossReflectionProgram[] = "vs_1_1\n" VORN_REFLECTION_CONSTANTS "dcl_position v0\n"
                                      "dcl_normal v3\n"
                                      "dcl_texcoord0 v7\n"
                                      "dcl_texcoord1 v8\n"
                                      "m4x4 oPos, v0, c0\n"
                                      "mov oD0, c8\n"
                                      "mov oT0.xy, v7\n"
                                      "mov oT1.xy, v8\n" VORN_REFLECT("v0", "c11.x", "oT2")
                                          VORN_FOG_USING("v0", "c10", "c11.x", "c11.y");

const char GlossReflectionSwayProgram[] = "vs_1_1\n" VORN_REFLECTION_SWAY_CONSTANTS "dcl_position v0\n"
                                          "dcl_normal v3\n"
                                          "dcl_texcoord0 v7\n"
                                          "dcl_texcoord1 v8\n" VORN_REFLECTION_SWAY "m4x4 oPos, r5, c0\n"
                                          "mov oD0, c8\n"
                                          "mov oT0.xy, v7\n"
                                          "mov oT1.xy, v8\n" VORN_REFLECT("r5", "c13.y", "oT2")
                                              VORN_FOG_USING("v0", "c10", "c14.z", "c13.z");

// Texture x colour x (the reflection where the glossmap is white, 1 where it is black):
// lrp gives gloss x reflection + (1 - gloss) x 1, channel by channel.
const char GlossReflectionPixelProgram[] = "ps.1.1\n"
                                           "def c0, 1, 1, 1, 1\n"
                                           "tex t0\n"
                                           "tex t1\n"
                                           "tex t2\n"
                                           "mul t0, t0, v0\n"
                                           "lrp r1, t1, t2, c0\n"
                                           "mul r0, t0, r1\n";

// No sway and no skinning here. The sway variant has its own vertex program, while the skinned and
// plain variants both use the unskinned program, so a skin controller never selects card skinning
// for this effect. Every level uses the same 1.1 programs.
const ShaderProgramTables glossReflectionPrograms = {
    { { GlossReflectionSwayProgram, GlossReflectionSwayProgram, GlossReflectionSwayProgram },
      { GlossReflectionPixelProgram, GlossReflectionPixelProgram, GlossReflectionPixelProgram } },
    { { GlossReflectionProgram, GlossReflectionProgram, GlossReflectionProgram },
      { GlossReflectionPixelProgram, GlossReflectionPixelProgram, GlossReflectionPixelProgram } },
    { { GlossReflectionProgram, GlossReflectionProgram, GlossReflectionProgram },
      { GlossReflectionPixelProgram, GlossReflectionPixelProgram, GlossReflectionPixelProgram } },
};

class GlossReflectiveShaderPass : public GeometryShaderPass {
public:
    explicit GlossReflectiveShaderPass(GlossReflectiveCubeTextureEffect* owner)
        : GeometryShaderPass(owner, glossReflectionPrograms), glossEffect(*owner)
    {
        // Stage 2 generates its coordinates from the reflection vector, which is what a
        // fixed-function draw sees for the cube texture.
        if (RenderStateBlock* block = renderStateBlock.Get())
            block->stages[2].texCoordGeneration = TextureStage::CoordinatesReflectionVector;
    }

    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        const GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
        if (!geometry)
            return StatusMissing;
        // The streams and textures are bound before the constants because ApplyModelConstants
        // binds the programs last.
        renderer->SetPositionStream(geometry->vertices.Get());
        renderer->SetIndices(geometry->indices.Get());
        renderer->SetNormalStream(geometry->normals.Get());
        // Stage 0 takes the texture from the effect's texture set, and stage 1 takes the glossmap
        // from its own set. The two maps may therefore use different coordinates.
        renderer->SetTexCoordStream(geometry->GetTextureCoordinates(glossEffect.GetTextureCoordinateSet()), 0);
        renderer->SetTexCoordStream(geometry->GetTextureCoordinates(glossEffect.GetGlossmapCoordinateSet()), 1);
        renderer->SetTexture(glossEffect.GetTexture(), 0);
        renderer->SetTexture(glossEffect.GetGlossmap(), 1);
        renderer->SetTexture(glossEffect.GetCubeTexture(), 2);
        // ReflectiveVectors fills this buffer. Only its first three registers, 12 floats, go to c8
        // to c10, so with wind on the sway state lands in c11.
        float vectors[12];
        ReflectiveVectors(glossEffect, glossEffect.color, *renderer, vectors);
        return ApplyModelConstants(*renderer, vectors, 3);
    }

private:
    GlossReflectiveCubeTextureEffect& glossEffect;
};

class GlossReflectiveShaderTechnique : public Technique {
public:
    explicit GlossReflectiveShaderTechnique(GlossReflectiveCubeTextureEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        const Renderer* renderer = GetRenderer();
        // RendererRunsPrograms is false without a renderer, so the short-circuit keeps the
        // renderer pointer from being dereferenced while null.
        if (!RendererRunsPrograms() || !renderer->HasCubeTextures() || renderer->GetMaxSimultaneousTextures() < 3)
            return false;
        // The pass is made on the first successful validation only. A later call finds it in
        // `passes`, and an AddPass that does not return 0 makes the technique invalid.
        return passes.GetCount() > 0 ||
               AddPass(new GlossReflectiveShaderPass(static_cast<GlossReflectiveCubeTextureEffect*>(effect))) == 0;
    }
};

} // namespace

GlossReflectiveCubeTextureEffect::GlossReflectiveCubeTextureEffect(const String& effectName)
    : ReflectiveCubeTextureEffect(effectName)
{
    // This technique is added after the ones the parent constructor has already added.
    AddTechnique(new GlossReflectiveShaderTechnique(this));
}

const ShaderProgramTables& GlossReflectiveCubeTextureEffect::GetProgramTables()
{
    return glossReflectionPrograms;
}

void GlossReflectiveCubeTextureEffect::SetGlossmapCoordinateSet(int32_t set)
{
    // The set is clamped rather than rejected, for example 9 becomes 7 under the header's 0 to 7
    // range. The passes are then refreshed, so each pass copies the effect's settings again.
    glossmapCoordinateSet = ClampCoordinateSet(set);
    RefreshPasses();
}

void GlossReflectiveCubeTextureEffect::Update(double elapsedSeconds)
{
    ReflectiveCubeTextureEffect::Update(elapsedSeconds);
    // The glossmap's own update runs after the parent's texture and cube texture updates.
    if (glossmap)
        glossmap->Update(elapsedSeconds);
}

Object* GlossReflectiveCubeTextureEffect::GetObjectByName(const String& wanted)
{
    // The parent's search wins. The glossmap is searched only when the parent finds nothing.
    if (Object* found = ReflectiveCubeTextureEffect::GetObjectByName(wanted))
        return found;
    return glossmap ? glossmap->GetObjectByName(wanted) : nullptr;
}

void GlossReflectiveCubeTextureEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    ReflectiveCubeTextureEffect::CollectObjectsByType(type, found);
    // Matches are appended after the parent's, in the same `found` array.
    if (glossmap)
        glossmap->CollectObjectsByType(type, found);
}

int GlossReflectiveCubeTextureEffect::Save(Stream& stream)
{
    // A parent failure is logged with the effect's name and ID and stops before any glossmap data
    // is written.
    if (ReflectiveCubeTextureEffect::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    // The glossmap link is written before the coordinate set, the order Load reads them in.
    if (SaveMapLink(stream, *this, glossmap.Get(), "глоссмэп") != 0 ||
        SaveCoordinateSet(stream, *this, glossmapCoordinateSet) != 0)
        return StatusFailed;
    return StatusOk;
}

int GlossReflectiveCubeTextureEffect::Load(Stream& stream)
{
    if (ReflectiveCubeTextureEffect::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    // Load reads into a local pointer first. A link that fails to load stops here and leaves the
    // current glossmap unchanged.
    BaseTexture* loaded = nullptr;
    if (LoadMapLink(stream, *this, loaded, "глоссмэп") != 0)
        return StatusFailed;
    SetGlossmap(loaded);
    int32_t set = 0;
    if (LoadCoordinateSet(stream, *this, set) != 0)
        return StatusFailed;
    // Loading goes through the setter, so a stored set out of range is clamped and the passes are
    // refreshed.
    SetGlossmapCoordinateSet(set);
    return StatusOk;
}

} // namespace Vorn
