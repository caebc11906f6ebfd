/*
 * Builds the cloud layer's two techniques and streams the effect's fields. The programmable
 * technique cross-fades two slices of the composite texture. The fixed-function technique shows
 * slice 0, scaled and scrolled through a texture matrix. Both passes keep a reference to the
 * effect and read its fields at each Apply, so changes to scrollSpeed, textureScale, frameRate,
 * color or windTime show on the next draw without a refresh. GetFrameMix turns frameRate x
 * windTime into the frame pair and fade fraction the programmable pass uploads. Each pass
 * reapplies the depth rule after every refresh, so a blend change also changes depth writing.
 */
#include "engine/animation/CloudsEffect.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "engine/animation/NoiseTextureController.h"
#include "engine/core/Log.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/EffectProgramText.h"
#include "engine/render/Renderer.h"
#include "engine/render/Technique.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/Image.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(CloudsEffect, ColorEffect, "Vorn.CloudsEffect")

namespace {

// c0-c3 world x view x projection, c4-c7 world x view, c8 (scroll offset, scale), c9 the
// cross-fade fraction in x, c10 the colour, c11 (fog density, fog exponent, -, -). Both
// frames are looked up at the same scaled and scrolled coordinates; t2 hands the fraction
// to the pixel program.
const char CloudsVertexProgram[] = "vs_1_1\n"
                                   "def c12, 1, 2.71828, 0, 0\n"
                                   "dcl_position v0\n"
                                   "dcl_texcoord0 v7\n"
                                   "m4x4 oPos, v0, c0\n"
                                   "mov oD0, c10\n"
                                   "mov r0, c8\n"
                                   "mad oT0.xy, v7, r0.zw, r0.xy\n"
                                   "mad oT1.xy, v7, r0.zw, r0.xy\n"
                                   "mov oT2, c9\n" VORN_FOG_USING("v0", "c11", "c12.x", "c12.y");

// Colour x ((1 - f) x frame n + f x frame n + 1), colour and alpha alike.
const char CloudsPixelProgram[] = "ps.1.1\n"
                                  "def c0, 1.000000, 0.000000, 0.000000, 0.000000\n"
                                  "tex t0\n"
                                  "tex t1\n"
                                  "texcoord t2\n"
                                  "dp3 t3.rgb, c0, t2\n"
                                  "dp3 t2.rgb, c0, t2\n"
                                  "+ mov_sat t2.a, t3.b\n"
                                  "mul r0.rgb, t1, t2\n"
                                  "+ mul r1.a, t1.a, t2.b\n"
                                  "mad t0.rgb, 1-t2.a, t0, r0\n"
                                  "+ mad t0.a, 1-t2.a, t0.a, r1\n"
                                  "mul r0, v0, t0\n";

// The same vertex and pixel program fills every entry of the pair and every pair of the tables, so
// any variant picked from the tables runs the cloud programs.
const ShaderProgramPair cloudsPair = { { CloudsVertexProgram, CloudsVertexProgram, CloudsVertexProgram },
                                       { CloudsPixelProgram, CloudsPixelProgram, CloudsPixelProgram } };
const ShaderProgramTables cloudsPrograms = { cloudsPair, cloudsPair, cloudsPair };

// Blended clouds lay light over what is behind them and keep out of the depth buffer, so
// that cloud layers and whatever is drawn through them later are not cut away.
void KeepBlendedOutOfDepth(RenderStateBlock* block)
{
    // A null block is left alone. When alpha blending is off, depth writing is turned on, as for
    // an opaque surface.
    if (block)
        block->depthWrite = !block->alphaBlend;
}

// The slice for frame `frame` of a composite texture of `count` slices, counting on
// round the slices (and backwards round them for a negative frame).
int32_t SliceOf(int32_t frame, int32_t count)
{
    // C++ % keeps the sign of the dividend. With 4 slices, frame 5 gives 1, while frame -1 gives
    // -1, which the next line moves to 3. The caller must pass a count above zero.
    const int32_t slice = frame % count;
    return slice < 0 ? slice + count : slice;
}

// Slice `index` of the effect's composite texture, split from its volume first if it
// needs it, or null when there is no texture or no slice.
Texture* SliceFor(const CloudsEffect& clouds, int32_t frame)
{
    CompositeTexture* composite = clouds.GetCompositeTexture();
    if (!composite)
        return nullptr;
    composite->GetImage(false);
    const int32_t count = composite->GetSliceCount();
    // A zero slice count returns null before SliceOf, which would otherwise divide by zero. With
    // one slice, frames n and n + 1 both wrap to slice 0.
    return count > 0 ? composite->GetSlice(SliceOf(frame, count)) : nullptr;
}

// Programmable pass: it binds the current geometry's positions, indices and chosen coordinate set,
// puts frame n in stage 0 and frame n + 1 in stage 1, and uploads four constant vectors for the
// vertex program.
class CloudsShaderPass : public GeometryShaderPass {
public:
    explicit CloudsShaderPass(CloudsEffect* owner) : GeometryShaderPass(owner, cloudsPrograms), clouds(*owner)
    {
        // The depth rule is applied once the base pass has built its state block, and again after
        // every refresh, so it holds on whatever state the base refresh leaves.
        KeepBlendedOutOfDepth(renderStateBlock.Get());
    }

    void Refresh() override
    {
        GeometryShaderPass::Refresh();
        KeepBlendedOutOfDepth(renderStateBlock.Get());
    }

    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        const GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
        // With no renderer or no current geometry, StatusMissing is returned before any stream or
        // texture is bound.
        if (!geometry)
            return StatusMissing;
        renderer->SetPositionStream(geometry->vertices.Get());
        renderer->SetIndices(geometry->indices.Get());
        renderer->SetTexCoordStream(geometry->GetTextureCoordinates(clouds.GetTextureCoordinateSet()), 0);
        const CloudsEffect::FrameMix mix = clouds.GetFrameMix();
        Texture* from = SliceFor(clouds, mix.frame);
        renderer->SetTexture(from, 0);
        // Stage 1 is filled only when stage 0 got a slice. With no texture, both stages are
        // cleared.
        renderer->SetTexture(from ? SliceFor(clouds, mix.frame + 1) : nullptr, 1);
        const float time = clouds.windTime;
        const Color& color = clouds.color;
        // The four vectors are laid out for c8 to c11 of the vertex program: (offset x, offset y,
        // scale x, scale y), (fraction, 0, 0, 1), the colour, then fog density and exponent
        // followed by wind amplitude and speed. For example, windTime 10 and scrollSpeed (0.02, 0)
        // give an offset of (0.2, 0).
        const float vectors[16] = {
            clouds.scrollSpeed.x * time, clouds.scrollSpeed.y * time, clouds.textureScale.x, clouds.textureScale.y,
            mix.fraction,                0.0f,                        0.0f,                  1.0f,
            color.r,                     color.g,                     color.b,               color.a,
            clouds.fogDensity,           clouds.fogExponent,          clouds.windAmplitude,  clouds.windSpeed,
        };
        return ApplyModelConstants(*renderer, vectors, 4);
    }

private:
    // The pass holds its effect by reference, so it relies on the effect staying alive as long as
    // the pass does.
    CloudsEffect& clouds;
};

// The first frame only, its coordinates scaled and scrolled by the stage's texture matrix.
class CloudsFixedPass : public GeometryNodeEffectPass {
public:
    explicit CloudsFixedPass(CloudsEffect* owner) : GeometryNodeEffectPass(owner), clouds(*owner)
    {
        KeepBlendedOutOfDepth(renderStateBlock.Get());
    }

    void Refresh() override
    {
        GeometryNodeEffectPass::Refresh();
        KeepBlendedOutOfDepth(renderStateBlock.Get());
    }

    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        if (!renderer)
            return StatusMissing;
        // The flat-colour fixed-function state is set first, and any status other than StatusOk is
        // returned before textures or matrices are touched.
        const int status = ApplyFlatColorFixedFunction(clouds.color, *renderer);
        if (status != StatusOk)
            return status;
        const GeometryNode& geometry = *renderer->GetCurrentGeometry();
        renderer->SetTexCoordStream(geometry.GetTextureCoordinates(clouds.GetTextureCoordinateSet()), 0);
        // Only slice 0 is used: with no second stage to fade into, frameRate has no effect on this
        // path.
        renderer->SetTexture(SliceFor(clouds, 0), 0);
        // Two-component coordinates reach the matrix as (s, t, 1, 0) on some devices and
        // (s, t, 0, 1) on others: the offset in both the third and the fourth row moves
        // them once either way.
        const float u = clouds.scrollSpeed.x * clouds.windTime;
        const float v = clouds.scrollSpeed.y * clouds.windTime;
        Matrix4 scroll;
        scroll(0, 0) = clouds.textureScale.x;
        scroll(1, 1) = clouds.textureScale.y;
        // Example: with scale (2, 2) and offset (0.1, 0), (s, t, 1, 0) and (s, t, 0, 1) both come
        // out with s' = 2s + 0.1. Entries (2, 2) and (3, 2) set the third output to 0, and entries
        // (2, 3) and (3, 3) set the fourth to 1 either way.
        scroll(2, 0) = u;
        scroll(2, 1) = v;
        scroll(2, 2) = 0.0f;
        scroll(2, 3) = 1.0f;
        scroll(3, 0) = u;
        scroll(3, 1) = v;
        scroll(3, 2) = 0.0f;
        scroll(3, 3) = 1.0f;
        renderer->SetTextureMatrix(0, scroll);
        return StatusOk;
    }

private:
    CloudsEffect& clouds;
};

class CloudsShaderTechnique : public Technique {
public:
    explicit CloudsShaderTechnique(CloudsEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        if (!RendererRunsPrograms())
            return false;
        // The pass is made on the first validation that finds programs, and later validations add
        // no second pass. Validation fails if AddPass returns non-zero.
        return passes.GetCount() > 0 || AddPass(new CloudsShaderPass(static_cast<CloudsEffect*>(effect))) == 0;
    }
};

class CloudsFixedTechnique : public Technique {
public:
    explicit CloudsFixedTechnique(CloudsEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        const Renderer* renderer = GetRenderer();
        // The fixed path needs a renderer with at least one texture stage.
        if (!renderer || renderer->GetMaxSimultaneousTextures() < 1)
            return false;
        return passes.GetCount() > 0 || AddPass(new CloudsFixedPass(static_cast<CloudsEffect*>(effect))) == 0;
    }
};

} // namespace

CloudsEffect::CloudsEffect(const String& effectName) : ColorEffect(effectName)
{
    AddTechnique(new CloudsFixedTechnique(this));
    AddTechnique(new CloudsShaderTechnique(this));

    // Both allocations are nothrow. If either fails, the volume is freed, an error is logged, and
    // the effect goes on with no texture, which SliceFor then treats as null.
    VolumeImage* volume = new (std::nothrow) VolumeImage(String(), PixelRgba, 64, 64, 64);
    CompositeTexture* composite = volume ? new (std::nothrow) CompositeTexture(String(), volume, 0) : nullptr;
    if (!composite) {
        delete volume;
        LogError("Недостаточно памяти для создания текстуры облаков. ID[%d]", GetID());
    } else {
        char compositeName[40];
        // 40 bytes hold the 18-character prefix, any int and the terminator. snprintf truncates
        // rather than overrunning.
        std::snprintf(compositeName, sizeof compositeName, "Composite Texture %d", static_cast<int>(composite->GetID()));
        composite->SetName(String(compositeName));
        // If the controller cannot be allocated, the texture is still kept, just without noise.
        if (NoiseTextureController* noise = new (std::nothrow) NoiseTextureController()) {
            noise->color = Color(1.0f, 1.0f, 1.0f, 1.0f);
            composite->AttachController(noise);
        }
        compositeTexture = composite;
    }
    // RefreshPasses follows each blend change, so the passes' state, and with it the depth rule,
    // is brought up to date.
    sourceBlend = BlendSourceAlpha;
    RefreshPasses();
    destinationBlend = BlendOne;
    RefreshPasses();
}

const ShaderProgramTables& CloudsEffect::GetProgramTables()
{
    return cloudsPrograms;
}

void CloudsEffect::SetCompositeTexture(CompositeTexture* texture)
{
    // The texture is replaced without refreshing the passes. The passes look it up again at every
    // Apply.
    compositeTexture = texture;
}

void CloudsEffect::SetTextureCoordinateSet(int32_t set)
{
    // A value out of range, for example from a file, is clamped rather than rejected, and the
    // passes are refreshed so they pick up the new set.
    textureCoordinateSet = ClampCoordinateSet(set);
    RefreshPasses();
}

CloudsEffect::FrameMix CloudsEffect::GetFrameMix() const
{
    // The product of two floats is taken in double before floor. Example: frameRate 0.1 and
    // windTime 25 give about 2.5, meaning frame 2 is half-way into frame 3. Negative values work
    // too: -0.25 gives frame -1 with fraction 0.75, which SliceOf wraps.
    const double at = static_cast<double>(frameRate) * static_cast<double>(windTime);
    // A rate from a damaged file (no number, or beyond what a frame count holds) stays on
    // the first frame.
    if (!std::isfinite(at) || std::fabs(at) >= 2147483647.0)
        return { 0, 0.0f };
    const double whole = std::floor(at);
    return { static_cast<int32_t>(whole), static_cast<float>(at - whole) };
}

void CloudsEffect::Update(double elapsedSeconds)
{
    GeometryNodeEffect::Update(elapsedSeconds);
    // Forwards the same elapsed time, so the noise controller on the texture advances with the
    // effect.
    if (compositeTexture)
        compositeTexture->Update(elapsedSeconds);
}

Object* CloudsEffect::GetObjectByName(const String& wanted)
{
    // The colour effect's own objects are searched first, and the composite texture is searched
    // only on a miss.
    if (Object* found = ColorEffect::GetObjectByName(wanted))
        return found;
    return compositeTexture ? compositeTexture->GetObjectByName(wanted) : nullptr;
}

void CloudsEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    // The texture's matches are appended after those of the base.
    ColorEffect::CollectObjectsByType(type, found);
    if (compositeTexture)
        compositeTexture->CollectObjectsByType(type, found);
}

int CloudsEffect::Save(Stream& stream)
{
    if (ColorEffect::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    if (SaveMapLink(stream, *this, compositeTexture.Get(), "текстуру") != 0)
        return StatusFailed;
    stream.WriteVector2(scrollSpeed);
    stream.WriteVector2(textureScale);
    stream.WriteFloat(frameRate);
    stream.WriteInt32(textureCoordinateSet);
    // The four value writes are checked together through the stream status after the last one, so
    // a failure in any of them gives one error line.
    if (stream.GetStatus() != 0) {
        LogError("Невозможно сохранить данные эффекта. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int CloudsEffect::Load(Stream& stream)
{
    if (ColorEffect::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    CompositeTexture* loaded = nullptr;
    if (stream.ReadOwnedObject(loaded) != 0) {
        LogError("Невозможно загрузить текстуру. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    // The loaded texture is set before the plain values are read, so it stays on the effect even
    // if a later read fails.
    SetCompositeTexture(loaded);
    // The coordinate set goes through a local and SetTextureCoordinateSet, so a damaged value is
    // clamped and the passes are refreshed. The other fields are read straight into the effect, so
    // a failed read can leave them partly overwritten.
    int32_t set = 0;
    stream.ReadVector2(scrollSpeed);
    stream.ReadVector2(textureScale);
    stream.ReadFloat(frameRate);
    stream.ReadInt32(set);
    if (stream.GetStatus() != 0) {
        LogError("Невозможно загрузить данные эффекта. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    SetTextureCoordinateSet(set);
    return StatusOk;
}

} // namespace Vorn
