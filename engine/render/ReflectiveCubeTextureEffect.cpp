/*
 * Draws a textured surface that also reflects an environment cube map, with one fixed-function
 * technique and one vertex/pixel program technique. The constructor adds the fixed-function
 * technique first, then the program technique. Each technique's Validate checks what the current
 * renderer supports and creates its single pass the first time it succeeds. Every Apply reads the
 * owning effect's current texture, cube texture, coordinate set and colour, so changes to the
 * effect take hold on the next draw. Streaming, update and object lookup handle the TextureEffect
 * part first and then the cube texture.
 */
#include "engine/render/ReflectiveCubeTextureEffect.h"

#include "engine/core/Log.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/EffectProgramText.h"
#include "engine/render/Renderer.h"
#include "engine/render/Technique.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(ReflectiveCubeTextureEffect, TextureEffect, "Vorn.ReflectiveCubeTextureEffect")

namespace {

// Transforms the position by the matrix starting at c0, copies the colour in c8 to the diffuse
// output and passes coordinate set 0 through. The reflection coordinates go to oT1, which the
// pixel program samples as t1, the cube.
const char ReflectionProgram[] = "vs_1_1\n" VORN_REFLECTION_CONSTANTS "dcl_position v0\n"
                                 "dcl_normal v3\n"
                                 "dcl_texcoord0 v7\n"
                                 "m4x4 oPos, v0, c0\n"
                                 "mov oD0, c8\n"
                                 "mov oT0.xy, v7\n" VORN_REFLECT("v0", "c11.x", "oT1")
                                     VORN_FOG_USING("v0", "c10", "c11.x", "c11.y");

// Transforms and reflects the swayed position in r5, which VORN_REFLECTION_SWAY computes, while
// fog is still taken from the unswayed v0.
const char ReflectionSwayProgram[] = "vs_1_1\n" VORN_REFLECTION_SWAY_CONSTANTS "dcl_position v0\n"
                                     "dcl_normal v3\n"
                                     "dcl_texcoord0 v7\n" VORN_REFLECTION_SWAY "m4x4 oPos, r5, c0\n"
                                     "mov oD0, c8\n"
                                     "mov oT0.xy, v7\n" VORN_REFLECT("r5", "c13.y", "oT1")
                                         VORN_FOG_USING("v0", "c10", "c14.z", "c13.z");

// Texture x colour x reflection.
const char ReflectionPixelProgram[] = "ps.1.1\n"
                                      "tex t0\n"
                                      "tex t1\n"
                                      "mul t0, t0, v0\n"
                                      "mul r0, t0, t1\n";

// All three entries in each row name the same program, so whichever entry is chosen gives the same
// vertex and pixel pair.
const ShaderProgramTables reflectionPrograms = {
    { { ReflectionSwayProgram, ReflectionSwayProgram, ReflectionSwayProgram },
      { ReflectionPixelProgram, ReflectionPixelProgram, ReflectionPixelProgram } },
    // The reflection programs do not skin: the processor skins, the plain programs draw it.
    { { ReflectionProgram, ReflectionProgram, ReflectionProgram },
      { ReflectionPixelProgram, ReflectionPixelProgram, ReflectionPixelProgram } },
    { { ReflectionProgram, ReflectionProgram, ReflectionProgram },
      { ReflectionPixelProgram, ReflectionPixelProgram, ReflectionPixelProgram } },
};

// Applies the program technique. Setting stage 1 to reflection-vector coordinates in the state
// block keeps the stage settings the same as the fixed pass.
class ReflectiveShaderPass : public GeometryShaderPass {
public:
    explicit ReflectiveShaderPass(ReflectiveCubeTextureEffect* owner)
        : GeometryShaderPass(owner, reflectionPrograms), reflectiveEffect(*owner)
    {
        // The pass may have no state block, and then this setup is skipped.
        if (RenderStateBlock* block = renderStateBlock.Get())
            block->stages[1].texCoordGeneration = TextureStage::CoordinatesReflectionVector;
    }

    // Returns StatusMissing before binding anything when there is no renderer or no current
    // geometry.
    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        const GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
        if (!geometry)
            return StatusMissing;
        renderer->SetPositionStream(geometry->vertices.Get());
        renderer->SetIndices(geometry->indices.Get());
        renderer->SetNormalStream(geometry->normals.Get());
        // The effect chooses the coordinate set, so one mesh can carry several sets.
        renderer->SetTexCoordStream(geometry->GetTextureCoordinates(reflectiveEffect.GetTextureCoordinateSet()), 0);
        renderer->SetTexture(reflectiveEffect.GetTexture(), 0);
        renderer->SetTexture(reflectiveEffect.GetCubeTexture(), 1);
        float vectors[12];
        // Fills three registers of four floats each: colour, eye in model space, then fog and sway
        // factors.
        ReflectiveVectors(reflectiveEffect, reflectiveEffect.color, *renderer, vectors);
        return ApplyModelConstants(*renderer, vectors, 3);
    }

private:
    ReflectiveCubeTextureEffect& reflectiveEffect;
};

// Uses the fixed-function pipeline. Stage 1 modulates the cube lookup with stage 0's result, which
// gives texture x colour x reflection without programs.
class ReflectiveFixedPass : public GeometryNodeEffectPass {
public:
    explicit ReflectiveFixedPass(ReflectiveCubeTextureEffect* owner)
        : GeometryNodeEffectPass(owner), reflectiveEffect(*owner)
    {
        if (RenderStateBlock* block = renderStateBlock.Get()) {
            block->stages[1].texCoordGeneration = TextureStage::CoordinatesReflectionVector;
            block->stages[1].mode = TextureStage::ModeModulate;
        }
    }

    // The pipeline reflects the view about the normal in camera space. The stage's texture
    // matrix takes that direction back into the geometry's model space, where the
    // programs look the cube up too: a camera-space lookup would turn the surroundings
    // with the camera.
    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        if (!renderer)
            return StatusMissing;
        // Any failure from the flat-colour setup is returned before textures or matrices are
        // touched.
        const int status = ApplyFlatColorFixedFunction(reflectiveEffect.color, *renderer);
        if (status != StatusOk)
            return status;
        const GeometryNode& geometry = *renderer->GetCurrentGeometry();
        renderer->SetNormalStream(geometry.normals.Get());
        renderer->SetTexCoordStream(geometry.GetTextureCoordinates(reflectiveEffect.GetTextureCoordinateSet()), 0);
        renderer->SetTexture(reflectiveEffect.GetTexture(), 0);
        renderer->SetTexture(reflectiveEffect.GetCubeTexture(), 1);
        // World times view takes model space to camera space, so the inverse takes camera-space
        // directions back to model space.
        Matrix4 cameraToModel = (geometry.worldTransform.ToMatrix() * renderer->GetCamera()->GetViewMatrix()).Inverse();
        // The reflection vector is a direction, so the translation row is zeroed and only the
        // rotation part is applied.
        cameraToModel(3, 0) = cameraToModel(3, 1) = cameraToModel(3, 2) = 0.0f;
        renderer->SetTextureMatrix(1, cameraToModel);
        return StatusOk;
    }

private:
    ReflectiveCubeTextureEffect& reflectiveEffect;
};

// Checks for a renderer, cube texture support and at least the given number of simultaneous
// texture stages. With no renderer it returns false.
bool ReflectionRuns(int32_t textures)
{
    const Renderer* renderer = GetRenderer();
    return renderer && renderer->HasCubeTextures() && renderer->GetMaxSimultaneousTextures() >= textures;
}

class ReflectiveShaderTechnique : public Technique {
public:
    explicit ReflectiveShaderTechnique(ReflectiveCubeTextureEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        if (!RendererRunsPrograms() || !ReflectionRuns(2))
            return false;
        // The pass is created only on the first successful validation, and later calls reuse it.
        // AddPass returning 0 counts as success.
        return passes.GetCount() > 0 ||
               AddPass(new ReflectiveShaderPass(static_cast<ReflectiveCubeTextureEffect*>(effect))) == 0;
    }
};

class ReflectiveFixedTechnique : public Technique {
public:
    explicit ReflectiveFixedTechnique(ReflectiveCubeTextureEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        if (!ReflectionRuns(2))
            return false;
        return passes.GetCount() > 0 ||
               AddPass(new ReflectiveFixedPass(static_cast<ReflectiveCubeTextureEffect*>(effect))) == 0;
    }
};

} // namespace

// Copies the colour, eye, fog and wind values into the caller's array in register order, four
// floats per register.
void ReflectiveVectors(const GeometryNodeEffect& effect, const Color& color, const Renderer& renderer,
                       float (&vectors)[12])
{
    const Vector4 eye = GeometryShaderPass::EyeInModelSpace(renderer);
    const float values[12] = { color.r,           color.g,           color.b,              color.a,
                               eye.x,              eye.y,             eye.z,                eye.w,
                               effect.fogDensity, effect.fogExponent, effect.windAmplitude, effect.windSpeed };
    for (int i = 0; i < 12; ++i)
        vectors[i] = values[i];
}

// The fixed-function technique is added before the program technique.
ReflectiveCubeTextureEffect::ReflectiveCubeTextureEffect(const String& effectName) : TextureEffect(effectName)
{
    AddTechnique(new ReflectiveFixedTechnique(this));
    AddTechnique(new ReflectiveShaderTechnique(this));
}

const ShaderProgramTables& ReflectiveCubeTextureEffect::GetProgramTables()
{
    return reflectionPrograms;
}

// Advances the cube texture's own time-based state together with the base effect.
void ReflectiveCubeTextureEffect::Update(double elapsedSeconds)
{
    TextureEffect::Update(elapsedSeconds);
    if (cubeTexture)
        cubeTexture->Update(elapsedSeconds);
}

// A match in the texture effect's own objects wins; the cube texture is searched only when none is
// found.
Object* ReflectiveCubeTextureEffect::GetObjectByName(const String& wanted)
{
    if (Object* found = TextureEffect::GetObjectByName(wanted))
        return found;
    return cubeTexture ? cubeTexture->GetObjectByName(wanted) : nullptr;
}

void ReflectiveCubeTextureEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    TextureEffect::CollectObjectsByType(type, found);
    if (cubeTexture)
        cubeTexture->CollectObjectsByType(type, found);
}

// Returns StatusFailed as soon as the parent part fails; otherwise the result of writing the cube
// link.
int ReflectiveCubeTextureEffect::Save(Stream& stream)
{
    if (TextureEffect::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return SaveMapLink(stream, *this, cubeTexture.Get(), "текстуру");
}

// On a failed link read the cube texture is left as it was, because SetCubeTexture runs only after
// a successful read.
int ReflectiveCubeTextureEffect::Load(Stream& stream)
{
    if (TextureEffect::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    BaseTexture* loaded = nullptr;
    if (LoadMapLink(stream, *this, loaded, "текстуру") != 0)
        return StatusFailed;
    SetCubeTexture(loaded);
    return StatusOk;
}

} // namespace Vorn
