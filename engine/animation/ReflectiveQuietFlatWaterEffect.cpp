/*
 * Renders flat water that shows a screen-space reflection distorted by two moving ripple lookups.
 * The effect owns a 512 × 256 RGBA reflection texture, made in the constructor with a
 * RenderScreenspaceReflectTextureController attached and set again by Load. Update, the name
 * search and the type collection reach into that texture after the base effect.
 * WaterShaderTechnique adds its single WaterShaderPass on the first successful validation. That
 * pass binds the geometry, the normal map and the reflection, then uploads the colour, eye, wave
 * and fog constants, with the wave offsets from WaveConstant turning as time passes.
 */
#include "engine/animation/ReflectiveQuietFlatWaterEffect.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "engine/animation/RenderScreenspaceReflectTextureController.h"
#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/core/Vector4.h"
#include "engine/resources/Image.h"
#include "engine/render/EffectProgramText.h"
#include "engine/render/Renderer.h"
#include "engine/render/Technique.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(ReflectiveQuietFlatWaterEffect, TextureEffect, "Vorn.ReflectiveQuietFlatWaterEffect")

namespace {

// c0-c3 world x view x projection, c4-c7 world x view, c8 the colour, c9 the eye in model
// space, c10 (ripple scale, first lookup's offset), c11 (fog density, fog exponent, -, -).
// Out: t1 the clip position's (x, y, w) for the screen lookup, t2 and t3 the two ripple
// lookups circling opposite ways, t4 the eye-to-vertex vector in model space.
const char WaterVertexProgram[] = "vs_2_0\n"
                                  "def c12, 1, 2.71828, 0, 0\n"
                                  "dcl_position v0\n"
                                  "dcl_texcoord1 v8\n"
                                  "m4x4 r0, v0, c0\n"
                                  "mov oPos, r0\n"
                                  "mov oD0, c8\n"
                                  "mov oT1.xy, r0.xy\n"
                                  "mov oT1.z, r0.w\n"
                                  "mul r1.xy, v8, c10.xy\n"
                                  "mov r2.x, c10.z\n"
                                  "mov r2.y, -c10.w\n"
                                  "add oT2.xy, r1, r2\n"
                                  "add oT3.xy, r1, -r2\n"
                                  "add oT4.xyz, v0, -c9\n"
                                  "mov oT4.w, c12.w\n" VORN_FOG_USING("v0", "c11", "c12.x", "c12.y");

// s0 the ripple map, s1 the reflection. D = (ripple at t2 - ripple at t3) x distortion
// pushes the screen lookup by (D.x, D.z); the highlight is saturate(D . v) squared, v the
// unit view vector, and the alpha v.x^2 + v.z^2: clear straight down, a mirror at grazing
// angles.
const char WaterPixelProgram[] = "ps_2_0\n"
                                 "def c1, 0.5, -0.5, 0, 1\n"
                                 "dcl v0\n"
                                 "dcl t1.xyz\n"
                                 "dcl t2.xy\n"
                                 "dcl t3.xy\n"
                                 "dcl t4.xyz\n"
                                 "dcl_2d s0\n"
                                 "dcl_2d s1\n"
                                 "texld r0, t2, s0\n"
                                 "texld r1, t3, s0\n"
                                 "add r0.rgb, r0, -r1\n"
                                 "mul r0.rgb, r0, c0.x\n"
                                 "rcp r2.w, t1.z\n"
                                 "mul r2.xy, t1, r2.w\n"
                                 "mad r3.x, r2.x, c1.x, c1.x\n"
                                 "mad r3.y, r2.y, c1.y, c1.x\n"
                                 "add r3.x, r3.x, r0.x\n"
                                 "add r3.y, r3.y, r0.z\n"
                                 "mov r3.zw, c1.z\n"
                                 "texld r4, r3, s1\n"
                                 "nrm r5.xyz, t4\n"
                                 "dp3_sat r6.x, r0, r5\n"
                                 "mul r6.x, r6.x, r6.x\n"
                                 "add r7.rgb, r4, r6.x\n"
                                 "mul r6.y, r5.x, r5.x\n"
                                 "mad r7.a, r5.z, r5.z, r6.y\n"
                                 "mul r7, r7, v0\n"
                                 "mov oC0, r7\n";

// Levels 2.0 and 3.0 only; sway and skinning play no part in the water.
const ShaderProgramPair waterPair = { { nullptr, WaterVertexProgram, WaterVertexProgram },
                                      { nullptr, WaterPixelProgram, WaterPixelProgram } };
// Each of the three table slots holds the same pair, so whichever slot the renderer uses, the
// water runs the same two programs.
const ShaderProgramTables waterPrograms = { waterPair, waterPair, waterPair };

class WaterShaderPass : public GeometryShaderPass {
public:
    explicit WaterShaderPass(ReflectiveQuietFlatWaterEffect* owner)
        : GeometryShaderPass(owner, waterPrograms), water(*owner)
    {
        // The ripples push the lookup past the reflection's edges: clamp, not wrap round
        // to the other side of the picture.
        if (RenderStateBlock* block = renderStateBlock.Get()) {
            // Stage 1 is the reflection sampler, s1 in the pixel program; stage 0, the ripple map,
            // keeps the block's default addressing.
            block->stages[1].addressU = TextureStage::AddressClamp;
            block->stages[1].addressV = TextureStage::AddressClamp;
        }
    }

    int Apply() override
    {
        // Returns StatusMissing without a renderer or current geometry. Otherwise it binds
        // positions and indices, the normal map's coordinate set as stream 1 (v8 through
        // dcl_texcoord1), the normal map on sampler 0 and the reflection on sampler 1.
        Renderer* renderer = GetRenderer();
        const GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
        if (!geometry)
            return StatusMissing;
        renderer->SetPositionStream(geometry->vertices.Get());
        renderer->SetIndices(geometry->indices.Get());
        renderer->SetTexCoordStream(geometry->GetTextureCoordinates(water.GetNormalmapCoordinateSet()), 1);
        renderer->SetTexture(water.GetNormalmap(), 0);
        renderer->SetTexture(water.GetReflectionTexture(), 1);
        const Vector4 eye = EyeInModelSpace(*renderer);
        const Vector4 wave = water.WaveConstant();
        const Color& color = water.color;
        // The four vectors are ordered as the vertex program reads c8 to c11: colour, eye, wave,
        // then fog density and exponent with the wind amplitude and speed in c11's last two slots.
        const float vectors[16] = { color.r,          color.g,           color.b,             color.a,
                                    eye.x,            eye.y,             eye.z,               eye.w,
                                    wave.x,           wave.y,            wave.z,              wave.w,
                                    water.fogDensity, water.fogExponent, water.windAmplitude, water.windSpeed };
        const int status = ApplyModelConstants(*renderer, vectors, 4);
        // A failure from the model constants is passed back before the pixel constant is set.
        if (status != StatusOk)
            return status;
        // c0.x scales the ripple difference in the pixel program. For example, a distortion of
        // 0.05 turns a difference of 0.2 into a push of 0.01 in screen texture space.
        const float pixelConstant[4] = { water.distortion, 0.0f, 0.0f, 0.0f };
        renderer->SetPixelShaderConstants(0, pixelConstant, 1);
        return StatusOk;
    }

private:
    ReflectiveQuietFlatWaterEffect& water;
};

// The programs need pixel shader 2.0 and a vertex level of 2.0 or 3.0 to go with it (there
// is no vs_1_1 form of the water).
class WaterShaderTechnique : public Technique {
public:
    explicit WaterShaderTechnique(ReflectiveQuietFlatWaterEffect* owner) : Technique(owner) {}
    // Both shader levels must be 2 or 3. Once a pass exists, the || short-circuits, so AddPass
    // runs only on the first successful validation, and a return of 0 from it counts as success.
    bool Validate() override
    {
        const Renderer* renderer = GetRenderer();
        if (!renderer)
            return false;
        const int32_t vertexLevel = renderer->GetVertexShaderLevel();
        const int32_t pixelLevel = renderer->GetPixelShaderLevel();
        if ((vertexLevel != ShaderLevel2 && vertexLevel != ShaderLevel3) ||
            (pixelLevel != ShaderLevel2 && pixelLevel != ShaderLevel3))
            return false;
        return passes.GetCount() > 0 ||
               AddPass(new WaterShaderPass(static_cast<ReflectiveQuietFlatWaterEffect*>(effect))) == 0;
    }
};

} // namespace

ReflectiveQuietFlatWaterEffect::ReflectiveQuietFlatWaterEffect(const String& effectName)
    : NormalmapTextureEffect(effectName)
{
    AddTechnique(new WaterShaderTechnique(this));

    // If the image or the texture cannot be made, the picture, which may be null, is deleted and
    // the effect carries on without a reflection texture. Update and the searches then skip it.
    Image* picture = new (std::nothrow) Image(String(), PixelRgba, 512, 256);
    Texture* target = picture ? new (std::nothrow) Texture(String(), picture, 0) : nullptr;
    if (!target) {
        delete picture;
        LogError("Недостаточно памяти для создания карты отражения. ID[%d]", GetID());
        return;
    }
    char targetName[32];
    // The name comes from the texture's own ID, so ID 42 gives "Texture 42"; snprintf keeps the
    // text within the 32-byte buffer.
    std::snprintf(targetName, sizeof targetName, "Texture %d", static_cast<int>(target->GetID()));
    target->SetName(String(targetName));
    // The mirror controller is attached only if it could be allocated; the texture is kept either
    // way.
    if (RenderScreenspaceReflectTextureController* mirror = new (std::nothrow) RenderScreenspaceReflectTextureController())
        target->AttachController(mirror);
    reflectionTexture = target;
}

const ShaderProgramTables& ReflectiveQuietFlatWaterEffect::GetProgramTables()
{
    return waterPrograms;
}

Vector4 ReflectiveQuietFlatWaterEffect::WaveConstant() const
{
    // The vertex program adds (shift·sin a, −shift·cos a) to the first lookup and subtracts it
    // from the second. With waveShift 0.1, waveSpeed 0.5 and windTime π, a = π/2 and the constant
    // is (scale.x, scale.y, 0.1, 0), so t2 moves by (0.1, 0) and t3 by (−0.1, 0).
    const float angle = windTime * waveSpeed;
    return Vector4(waveScale.x, waveScale.y, waveShift * std::sin(angle), waveShift * std::cos(angle));
}

void ReflectiveQuietFlatWaterEffect::Update(double elapsedSeconds)
{
    NormalmapTextureEffect::Update(elapsedSeconds);
    // The reflection texture the effect holds gets the same elapsed time, right after the base
    // effect's update.
    if (reflectionTexture)
        reflectionTexture->Update(elapsedSeconds);
}

Object* ReflectiveQuietFlatWaterEffect::GetObjectByName(const String& wanted)
{
    // The base effect is searched first, so a name it knows shadows the same name inside the
    // reflection texture.
    if (Object* found = NormalmapTextureEffect::GetObjectByName(wanted))
        return found;
    return reflectionTexture ? reflectionTexture->GetObjectByName(wanted) : nullptr;
}

void ReflectiveQuietFlatWaterEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    // Matches are appended with the base effect's first, then the reflection texture's.
    NormalmapTextureEffect::CollectObjectsByType(type, found);
    if (reflectionTexture)
        reflectionTexture->CollectObjectsByType(type, found);
}

int ReflectiveQuietFlatWaterEffect::Save(Stream& stream)
{
    if (NormalmapTextureEffect::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    // After the base part come the reflection texture's link, then the wave scale, shift, speed
    // and distortion. The floats are checked together through the stream's status, and Load reads
    // them in the same order.
    if (SaveMapLink(stream, *this, reflectionTexture.Get(), "карту отражения") != 0)
        return StatusFailed;
    stream.WriteVector2(waveScale);
    stream.WriteFloat(waveShift);
    stream.WriteFloat(waveSpeed);
    stream.WriteFloat(distortion);
    if (stream.GetStatus() != 0) {
        LogError("Невозможно сохранить данные эффекта. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int ReflectiveQuietFlatWaterEffect::Load(Stream& stream)
{
    if (NormalmapTextureEffect::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    BaseTexture* loaded = nullptr;
    if (LoadMapLink(stream, *this, loaded, "карту отражения") != 0)
        return StatusFailed;
    // The link is handed to SetReflectionTexture before the floats are read, so it is set even
    // when a later read fails.
    SetReflectionTexture(loaded);
    stream.ReadVector2(waveScale);
    stream.ReadFloat(waveShift);
    stream.ReadFloat(waveSpeed);
    stream.ReadFloat(distortion);
    if (stream.GetStatus() != 0) {
        LogError("Невозможно загрузить данные эффекта. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
