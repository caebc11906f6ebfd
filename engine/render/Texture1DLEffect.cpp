#include "engine/render/Texture1DLEffect.h"

#include <cmath>
#include <cstring>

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

VORN_IMPLEMENT_CLASS(Texture1DLEffect, TextureEffect, "Vorn.Texture1DLEffect")

namespace {

// Per-vertex lighting at level 1.x, from the model-space position `position` and the
// normal v3: c8-c11 the material's ambient, diffuse, specular and emissive colours, c12.x
// the specular power, c13-c15 the light's ambient, diffuse and specular colours, c16 the
// unit vector towards the light and c17 the eye, both in model space. d = N.l; the
// half vector h = normalize(normalize(eye - p) + l); lit gives d clamped at 0 and
// max(0, N.h)^power where d > 0, else 0. oD0 = ambient + diffuse x d, oD1 = specular x
// the highlight + emissive, so the pixel program gives texture x oD0 + oD1. One constant
// register an instruction, as vs_1_1 wants.
#define VORN_LIGHT_VERTEX(position)                                                                                    \
    "dp3 r0.x, v3, c16\n"                                                                                              \
    "add r1.xyz, c17, -" position "\n"                                                                                 \
    "dp3 r1.w, r1, r1\n"                                                                                               \
    "rsq r1.w, r1.w\n"                                                                                                 \
    "mad r1.xyz, r1, r1.w, c16\n"                                                                                      \
    "dp3 r1.w, r1, r1\n"                                                                                               \
    "rsq r1.w, r1.w\n"                                                                                                 \
    "mul r1.xyz, r1, r1.w\n"                                                                                           \
    "dp3 r0.y, v3, r1\n"                                                                                               \
    "mov r0.w, c12.x\n"                                                                                                \
    "lit r2, r0\n"                                                                                                     \
    "mov r3, c9\n"                                                                                                     \
    "mul r3, r3, c14\n"                                                                                                \
    "mul r3, r3, r2.y\n"                                                                                               \
    "mov r4, c8\n"                                                                                                     \
    "mad oD0, r4, c13, r3\n"                                                                                           \
    "mov r3, c10\n"                                                                                                    \
    "mul r3, r3, c15\n"                                                                                                \
    "mov r4, c11\n"                                                                                                    \
    "mad oD1, r3, r2.z, r4\n"

const char LitVertexProgram[] = "vs_1_1\n"
                                "def c19, 0, 2.71828, 0, 0\n"
                                "dcl_position v0\n"
                                "dcl_normal v3\n"
                                "dcl_texcoord0 v7\n"
                                "m4x4 oPos, v0, c0\n"
                                "mov oT0.xy, v7\n" VORN_LIGHT_VERTEX("v0") VORN_FOG_USING("v0", "c18", "c19.y", "c19.y");

// The wind in c19 and the sway's constants from c20; the eye vector from the swayed
// position, the fog from the unswayed one.
const char LitSwayProgram[] = "vs_1_1\n"
                              "def c20, 0.50770003, 0.421, 1.31415, 0.30000001\n"
                              "def c21, 0.6, 2.71828, 0, 0\n"
                              "def c22, 0, 0.5, 1, 0\n"
                              "def c23, 0.25, -9, 0.75, 0.15915494\n"
                              "def c24, 24.980804, -24.980804, -60.145809, 60.145809\n"
                              "def c25, 85.453789, -85.453789, -64.939354, 64.939354\n"
                              "def c26, 19.739208, -19.739208, -1, 1\n"
                              "dcl_position v0\n"
                              "dcl_normal v3\n"
                              "dcl_texcoord0 v7\n" VORN_SWAY_USING("c19", "c20", "c21", "c22", "c23", "c24", "c25", "c26")
                              "m4x4 oPos, r5, c0\n"
                              "mov oT0.xy, v7\n" VORN_LIGHT_VERTEX("r5") VORN_FOG_USING("v0", "c18", "c22.z", "c21.y");

const char LitPixelProgram[] = "ps.1.1\n"
                               "tex t0\n"
                               "mad r0, t0, v0, v1\n";

// Per-pixel lighting from level 2.0: the vertex program hands the pixel program the
// model-space normal in t1 and the vector to the eye in t2 (c8 the eye, c9 fog and sway
// factors, c10 the wind).
const char PerPixelVertexProgram[] = "vs_2_0\n" VORN_FOG_CONSTANTS "dcl_position v0\n"
                                     "dcl_normal v3\n"
                                     "dcl_texcoord0 v7\n"
                                     "m4x4 oPos, v0, c0\n"
                                     "mov oT0.xy, v7\n"
                                     "mov oT1.xyz, v3\n"
                                     "add oT2.xyz, c8, -v0\n" VORN_FOG_FROM("v0");

const char PerPixelSwayProgram[] = "vs_2_0\n" VORN_FOG_CONSTANTS VORN_SWAY_CONSTANTS "dcl_position v0\n"
                                   "dcl_normal v3\n"
                                   "dcl_texcoord0 v7\n" VORN_SWAY "m4x4 oPos, r5, c0\n"
                                   "mov oT0.xy, v7\n"
                                   "mov oT1.xyz, v3\n"
                                   "add oT2.xyz, c8, -r5\n" VORN_FOG_FROM("v0");

// c0 the light's specular colour, c1 the material's, c2 the unit vector towards the
// light, c4.x the specular power, c5 and c6 the material's and the light's ambient, c7
// and c8 their diffuse colours, c9 the emissive colour. n = normalize(t1), v =
// normalize(t2), h = normalize(v + l); d = max(0, n.l), the highlight max(0, n.h)^power
// where d > 0, else 0. Colour = T x (ambient + diffuse x d) + specular x highlight +
// emissive, channel by channel.
const char PerPixelProgram[] = "ps_2_0\n"
                               "def c3, 0, 0, 0, 0\n"
                               "dcl t0.xy\n"
                               "dcl t1.xyz\n"
                               "dcl t2.xyz\n"
                               "dcl_2d s0\n"
                               "texld r0, t0, s0\n"
                               "nrm r1.xyz, t1\n"
                               "nrm r2.xyz, t2\n"
                               "add r3.xyz, r2, c2\n"
                               "nrm r4.xyz, r3\n"
                               "dp3 r5.x, r1, c2\n"
                               "dp3 r5.y, r1, r4\n"
                               "max r5.xy, r5, c3\n"
                               "pow r6.x, r5.y, c4.x\n"
                               "cmp r6.x, -r5.x, c3.x, r6.x\n"
                               "mov r7, c5\n"
                               "mul r7, r7, c6\n"
                               "mov r8, c7\n"
                               "mul r8, r8, c8\n"
                               "mad r7, r8, r5.x, r7\n"
                               "mul r7, r7, r0\n"
                               "mov r9, c1\n"
                               "mul r9, r9, c0\n"
                               "mad r7, r9, r6.x, r7\n"
                               "add r7, r7, c9\n"
                               "mov oC0, r7\n";

const ShaderProgramTables litPrograms = {
    { { LitSwayProgram, PerPixelSwayProgram, PerPixelSwayProgram },
      { LitPixelProgram, PerPixelProgram, PerPixelProgram } },
    // The programs do not skin: the processor skins, the plain programs draw it.
    { { LitVertexProgram, PerPixelVertexProgram, PerPixelVertexProgram },
      { LitPixelProgram, PerPixelProgram, PerPixelProgram } },
    { { LitVertexProgram, PerPixelVertexProgram, PerPixelVertexProgram },
      { LitPixelProgram, PerPixelProgram, PerPixelProgram } },
};

void Put(float* registers, int32_t index, const Color& color)
{
    const float values[4] = { color.r, color.g, color.b, color.a };
    std::memcpy(registers + 4 * index, values, sizeof values);
}

void Put(float* registers, int32_t index, float x, float y, float z, float w)
{
    const float values[4] = { x, y, z, w };
    std::memcpy(registers + 4 * index, values, sizeof values);
}

// The unit vector towards the light in the geometry's model space, (0, 0, 1) without a
// light: every light counts as directional, shining along its node's direction.
Vector3 TowardsLightInModelSpace(const Light* light, const GeometryNode& geometry)
{
    if (!light)
        return Vector3(0, 0, 1);
    const Vector3 world = light->GetWorldDirection();
    const Vector3 model = geometry.worldTransform.ToMatrix().Inverse().TransformVector(Vector3(-world.x, -world.y, -world.z));
    const float length = std::sqrt(model.x * model.x + model.y * model.y + model.z * model.z);
    return length > 0.0f ? Vector3(model.x / length, model.y / length, model.z / length) : Vector3(0, 0, 1);
}

class LitShaderPass : public GeometryShaderPass {
public:
    explicit LitShaderPass(Texture1DLEffect* owner) : GeometryShaderPass(owner, litPrograms), litEffect(*owner) {}

    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        const GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
        const RenderStateBlock* block = renderStateBlock.Get();
        if (!geometry || !block)
            return StatusMissing;
        renderer->SetIndices(geometry->indices.Get());
        renderer->SetTexCoordStream(geometry->GetTextureCoordinates(litEffect.GetTextureCoordinateSet()), 0);
        renderer->SetTexture(litEffect.GetTexture(), 0);
        renderer->SetPositionStream(geometry->vertices.Get());
        renderer->SetNormalStream(geometry->normals.Get());

        const Light* light = litEffect.GetLight();
        const Color none(0.0f, 0.0f, 0.0f, 0.0f);
        const Color& lightAmbient = light ? light->ambient : none;
        const Color& lightDiffuse = light ? light->diffuse : none;
        const Color& lightSpecular = light ? light->specular : none;
        const Vector3 l = TowardsLightInModelSpace(light, *geometry);
        const Vector4 eye = EyeInModelSpace(*renderer);
        const float w = light ? 0.0f : 1.0f;
        // The programs are chosen per level, the constants by the vertex level: a card whose
        // levels differ in being 1.x still gets a vertex and a pixel program of one kind.
        if (renderer->GetVertexShaderLevel() == ShaderLevel1) {
            float vectors[4 * 11];
            Put(vectors, 0, block->materialAmbient);
            Put(vectors, 1, block->materialDiffuse);
            Put(vectors, 2, block->materialSpecular);
            Put(vectors, 3, block->materialEmissive);
            Put(vectors, 4, block->specularPower, 0.0f, 0.0f, 0.0f);
            Put(vectors, 5, lightAmbient);
            Put(vectors, 6, lightDiffuse);
            Put(vectors, 7, lightSpecular);
            Put(vectors, 8, l.x, l.y, l.z, w);
            Put(vectors, 9, eye.x, eye.y, eye.z, 1.0f);
            Put(vectors, 10, litEffect.fogDensity, litEffect.fogExponent, litEffect.windAmplitude, litEffect.windSpeed);
            return ApplyModelConstants(*renderer, vectors, 11);
        }
        const float vectors[8] = { eye.x,
                                   eye.y,
                                   eye.z,
                                   1.0f,
                                   litEffect.fogDensity,
                                   litEffect.fogExponent,
                                   litEffect.windAmplitude,
                                   litEffect.windSpeed };
        const int status = ApplyModelConstants(*renderer, vectors, 2);
        if (status != StatusOk)
            return status;
        float pixel[4 * 10];
        Put(pixel, 0, lightSpecular);
        Put(pixel, 1, block->materialSpecular);
        Put(pixel, 2, l.x, l.y, l.z, w);
        Put(pixel, 3, 0.0f, 0.0f, 0.0f, 0.0f);
        Put(pixel, 4, block->specularPower, 0.0f, 0.0f, 0.0f);
        Put(pixel, 5, block->materialAmbient);
        Put(pixel, 6, lightAmbient);
        Put(pixel, 7, block->materialDiffuse);
        Put(pixel, 8, lightDiffuse);
        Put(pixel, 9, block->materialEmissive);
        renderer->SetPixelShaderConstants(0, pixel, 10);
        return StatusOk;
    }

private:
    Texture1DLEffect& litEffect;
};

// The fixed-function pipeline lights the vertices with the light as it is (its own type,
// colours and attenuation); stage 0 modulates the texture with the lit colour. The
// geometry's draw loop pops and switches off the light after the draw.
class LitFixedPass : public GeometryNodeEffectPass {
public:
    explicit LitFixedPass(Texture1DLEffect* owner) : GeometryNodeEffectPass(owner), litEffect(*owner) {}

    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        const GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
        const Camera* camera = renderer ? renderer->GetCamera() : nullptr;
        if (!geometry || !camera)
            return StatusMissing;
        renderer->SetPositionStream(geometry->vertices.Get());
        renderer->SetNormalStream(geometry->normals.Get());
        renderer->SetIndices(geometry->indices.Get());
        renderer->SetTexCoordStream(geometry->GetTextureCoordinates(litEffect.GetTextureCoordinateSet()), 0);
        renderer->SetTexture(litEffect.GetTexture(), 0);
        renderer->SetProjectionMatrix(camera->GetProjectionMatrix());
        renderer->SetViewMatrix(camera->GetViewMatrix());
        renderer->SetWorldMatrix(geometry->worldTransform.ToMatrix());
        if (renderer->GetEnabledLights().Append(litEffect.GetLight()) != 0)
            return StatusNoMemory;
        renderer->EnableLight(litEffect.GetLight());
        return StatusOk;
    }

private:
    Texture1DLEffect& litEffect;
};

bool LightingRuns()
{
    const Renderer* renderer = GetRenderer();
    return renderer && renderer->GetMaxSimultaneousTextures() >= 2 && renderer->GetMaxActiveLights() >= 1;
}

class LitShaderTechnique : public Technique {
public:
    explicit LitShaderTechnique(Texture1DLEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        if (!RendererRunsPrograms() || !LightingRuns())
            return false;
        return passes.GetCount() > 0 || AddPass(new LitShaderPass(static_cast<Texture1DLEffect*>(effect))) == 0;
    }
};

class LitFixedTechnique : public Technique {
public:
    explicit LitFixedTechnique(Texture1DLEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        if (!LightingRuns())
            return false;
        return passes.GetCount() > 0 || AddPass(new LitFixedPass(static_cast<Texture1DLEffect*>(effect))) == 0;
    }
};

} // namespace

Texture1DLEffect::Texture1DLEffect(const String& effectName) : TextureEffect(effectName)
{
    AddTechnique(new LitFixedTechnique(this));
    AddTechnique(new LitShaderTechnique(this));
}

const ShaderProgramTables& Texture1DLEffect::GetProgramTables()
{
    return litPrograms;
}

Object* Texture1DLEffect::GetObjectByName(const String& wanted)
{
    if (Object* found = TextureEffect::GetObjectByName(wanted))
        return found;
    return LightHolder::GetObjectByName(wanted);
}

void Texture1DLEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    TextureEffect::CollectObjectsByType(type, found);
    LightHolder::CollectObjectsByType(type, found);
}

int Texture1DLEffect::Save(Stream& stream)
{
    if (TextureEffect::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    if (LightHolder::Save(stream) != 0) {
        LogError("Невозможно сохранить источник света. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int Texture1DLEffect::Load(Stream& stream)
{
    if (TextureEffect::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    if (LightHolder::Load(stream) != 0) {
        LogError("Невозможно загрузить источник света. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
