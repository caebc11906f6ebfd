/*
 * Defines the lightmap effect's two techniques. Each validates only when the renderer can bind two
 * textures at once, and each makes its single pass on the first successful validation. The shader
 * pass binds the texture and the lightmap, with their coordinate sets, as streams and stages 0 and
 * 1, then writes the plain constants; the fixed pass modulates the same two on two stages. The
 * lightmap and its coordinate set are streamed after the texture effect's part and read back in
 * the same order. Updates and searches visit the texture effect before the lightmap.
 */
#include "engine/render/LightmapTextureEffect.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/core/Matrix4.h"
#include "engine/render/EffectProgramText.h"
#include "engine/render/Renderer.h"
#include "engine/render/Technique.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(LightmapTextureEffect, TextureEffect, "Vorn.LightmapTextureEffect")

namespace {

// The texture program with the lightmap's coordinates (bound as coordinate stream 1)
// passed through as well, both unchanged.
const char LightmapProgram[] = "vs_1_1\n" VORN_FOG_CONSTANTS "dcl_position v0\n"
                               "dcl_texcoord0 v7\n"
                               "dcl_texcoord1 v8\n"
                               "m4x4 oPos, v0, c0\n"
                               "mov oD0, c8\n"
                               "mov oT0.xy, v7\n"
                               "mov oT1.xy, v8\n" VORN_FOG_FROM("v0");

const char LightmapSwayProgram[] = "vs_1_1\n" VORN_FOG_CONSTANTS VORN_SWAY_CONSTANTS "dcl_position v0\n"
                                   "dcl_texcoord0 v7\n"
                                   "dcl_texcoord1 v8\n" VORN_SWAY "m4x4 oPos, r5, c0\n"
                                   "mov oD0, c8\n"
                                   "mov oT0.xy, v7\n"
                                   "mov oT1.xy, v8\n" VORN_FOG_FROM("v0");

// Texture x colour x lightmap.
const char LightmapPixelProgram[] = "ps.1.1\n"
                                    "tex t0\n"
                                    "tex t1\n"
                                    "mul t0, v0, t0\n"
                                    "mul r0, t0, t1\n";

// Three rows of vertex and pixel program lists; only the first row uses the sway vertex program.
// Within a row every list repeats one program, so the choice of entry inside a row draws the same.
const ShaderProgramTables lightmapPrograms = {
    { { LightmapSwayProgram, LightmapSwayProgram, LightmapSwayProgram },
      { LightmapPixelProgram, LightmapPixelProgram, LightmapPixelProgram } },
    // The lightmap programs do not skin: the processor skins, the plain programs draw it.
    { { LightmapProgram, LightmapProgram, LightmapProgram },
      { LightmapPixelProgram, LightmapPixelProgram, LightmapPixelProgram } },
    { { LightmapProgram, LightmapProgram, LightmapProgram },
      { LightmapPixelProgram, LightmapPixelProgram, LightmapPixelProgram } },
};

class LightmapShaderPass : public GeometryShaderPass {
public:
    explicit LightmapShaderPass(LightmapTextureEffect* owner)
        : GeometryShaderPass(owner, lightmapPrograms), lightmapEffect(*owner)
    {
    }

    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        const GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
        if (!geometry)
            return StatusMissing;
        // All streams and both stages are bound at each apply from the effect's current texture,
        // lightmap and coordinate sets.
        renderer->SetPositionStream(geometry->vertices.Get());
        renderer->SetIndices(geometry->indices.Get());
        renderer->SetTexCoordStream(geometry->GetTextureCoordinates(lightmapEffect.GetTextureCoordinateSet()), 0);
        renderer->SetTexture(lightmapEffect.GetTexture(), 0);
        renderer->SetTexCoordStream(geometry->GetTextureCoordinates(lightmapEffect.GetLightmapCoordinateSet()), 1);
        renderer->SetTexture(lightmapEffect.GetLightmap(), 1);
        // The constants' status is the pass's result; the bindings above are made even when it
        // fails.
        return ApplyPlainConstants(*renderer, lightmapEffect.color);
    }

private:
    LightmapTextureEffect& lightmapEffect;
};

class LightmapFixedPass : public GeometryNodeEffectPass {
public:
    explicit LightmapFixedPass(LightmapTextureEffect* owner) : GeometryNodeEffectPass(owner), lightmapEffect(*owner)
    {
        // Stage 1 is set to modulate by the lightmap only when the pass has a state block.
        if (RenderStateBlock* block = renderStateBlock.Get())
            block->stages[1].mode = TextureStage::ModeModulate;
    }

    // Stage 0 modulates the texture with the vertex colour, stage 1 that with the lightmap.
    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        if (!renderer)
            return StatusMissing;
        // The flat-colour set-up runs first, and its failure stops the pass before any texture is
        // bound.
        const int status = ApplyFlatColorFixedFunction(lightmapEffect.color, *renderer);
        if (status != StatusOk)
            return status;
        const GeometryNode& geometry = *renderer->GetCurrentGeometry();
        renderer->SetTexCoordStream(geometry.GetTextureCoordinates(lightmapEffect.GetTextureCoordinateSet()), 0);
        renderer->SetTexture(lightmapEffect.GetTexture(), 0);
        renderer->SetTexCoordStream(geometry.GetTextureCoordinates(lightmapEffect.GetLightmapCoordinateSet()), 1);
        renderer->SetTexture(lightmapEffect.GetLightmap(), 1);
        // A stage that looked up a reflection before may have left its coordinates
        // transformed; the lightmap's are used as they are.
        renderer->SetTextureMatrix(1, Matrix4());
        return StatusOk;
    }

private:
    LightmapTextureEffect& lightmapEffect;
};

// True only for a renderer that reports at least two simultaneous textures; with no renderer
// neither technique validates.
bool TwoTexturesAtATime()
{
    const Renderer* renderer = GetRenderer();
    return renderer && renderer->GetMaxSimultaneousTextures() >= 2;
}

class LightmapShaderTechnique : public Technique {
public:
    explicit LightmapShaderTechnique(LightmapTextureEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        if (!RendererRunsPrograms() || !TwoTexturesAtATime())
            return false;
        // The pass is made once, and later validations find it in the list and succeed. If AddPass
        // answers nonzero, the technique is invalid and the next validation tries to add a new
        // pass.
        return passes.GetCount() > 0 ||
               AddPass(new LightmapShaderPass(static_cast<LightmapTextureEffect*>(effect))) == 0;
    }
};

class LightmapFixedTechnique : public Technique {
public:
    explicit LightmapFixedTechnique(LightmapTextureEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        if (!TwoTexturesAtATime())
            return false;
        return passes.GetCount() > 0 ||
               AddPass(new LightmapFixedPass(static_cast<LightmapTextureEffect*>(effect))) == 0;
    }
};

} // namespace

LightmapTextureEffect::LightmapTextureEffect(const String& effectName) : TextureEffect(effectName)
{
    // The fixed-function technique is added first, the shader technique second.
    AddTechnique(new LightmapFixedTechnique(this));
    AddTechnique(new LightmapShaderTechnique(this));
}

const ShaderProgramTables& LightmapTextureEffect::GetProgramTables()
{
    return lightmapPrograms;
}

void LightmapTextureEffect::SetLightmapCoordinateSet(int32_t set)
{
    // The set is clamped before it is stored, then the passes are refreshed so they pick it up.
    lightmapCoordinateSet = ClampCoordinateSet(set);
    RefreshPasses();
}

void LightmapTextureEffect::Update(double elapsedSeconds)
{
    TextureEffect::Update(elapsedSeconds);
    // A null lightmap is skipped, and only the texture effect updates.
    if (lightmap)
        lightmap->Update(elapsedSeconds);
}

Object* LightmapTextureEffect::GetObjectByName(const String& wanted)
{
    if (Object* found = TextureEffect::GetObjectByName(wanted))
        return found;
    // A match from the texture effect wins; the lightmap is searched only when that finds nothing.
    return lightmap ? lightmap->GetObjectByName(wanted) : nullptr;
}

void LightmapTextureEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    TextureEffect::CollectObjectsByType(type, found);
    if (lightmap)
        lightmap->CollectObjectsByType(type, found);
}

int LightmapTextureEffect::Save(Stream& stream)
{
    // The name is read once for the logs. Each step stops at its own failure, so a record cut
    // short carries only the parts before it.
    const char* const name = GetName().GetBuffer();
    if (TextureEffect::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    if (stream.WriteObject(lightmap.Get()) != 0) {
        LogError("Невозможно сохранить текстуру. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    if (stream.WriteInt32(lightmapCoordinateSet) != 0) {
        LogError("Невозможно сохранить номер набора текстурных координат. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int LightmapTextureEffect::Load(Stream& stream)
{
    if (TextureEffect::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    BaseTexture* loaded = nullptr;
    // A failed texture read returns before SetLightmap and keeps the old lightmap. A failed
    // coordinate-set read returns with the new lightmap already set and the old set still in
    // place.
    if (stream.ReadOwnedObject(loaded) != 0) {
        LogError("Невозможно загрузить текстуру. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    SetLightmap(loaded);
    int32_t set = 0;
    if (stream.ReadInt32(set) != 0) {
        LogError("Невозможно загрузить номер набора текстурных координат. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    // The set goes through the setter, so a stored value outside 0 to 7 is clamped and the passes
    // are refreshed.
    SetLightmapCoordinateSet(set);
    return StatusOk;
}

} // namespace Vorn
