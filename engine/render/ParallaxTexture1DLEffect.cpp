#include "engine/render/ParallaxTexture1DLEffect.h"

#include "engine/core/Status.h"
#include "engine/render/LitEffectParts.h"
#include "engine/render/LitPrograms.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(ParallaxTexture1DLEffect, ParallaxTextureEffect, "Vorn.ParallaxTexture1DLEffect")

namespace {

// The normal map on s0 at t1 (its alpha the height), the texture on s1 at t0; v = the
// tangent-space eye vector in t2. Both lookups move by (height x c0.x - c1.x) x (v.x,
// -v.y), then the normal-mapped lighting with the light vector in t3 and the self-shadow
// factor in t4.x. c0 (scale, ...), c1 (bias, ...), the normal-map layout from c2.
const char ParallaxPixelProgram[] = "ps_2_0\n"
                                    "def c6, 0.5, 2, 0, 0\n"
                                    "dcl t0.xy\n"
                                    "dcl t1.xy\n"
                                    "dcl t2.xyz\n"
                                    "dcl t3.xyz\n"
                                    "dcl t4.x\n"
                                    "dcl_2d s0\n"
                                    "dcl_2d s1\n"
                                    "texld r1, t1, s0\n"
                                    "nrm r4.xyz, t2\n"
                                    "mul r10.x, r1.w, c0.x\n"
                                    "add r10.x, r10.x, -c1.x\n"
                                    "mul r11.x, r4.x, r10.x\n"
                                    "mul r11.y, r4.y, -r10.x\n"
                                    "mov r12, c6.z\n"
                                    "add r12.xy, t0, r11\n"
                                    "mov r13, c6.z\n"
                                    "add r13.xy, t1, r11\n"
                                    "texld r0, r12, s1\n"
                                    "texld r1, r13, s0\n" VORN_BUMP_LIGHT("r0", "r1", "t2", "t3", "t4.x", "c2", "c3", "c4",
                                                                          "c5", "c6", "c7", "c8", "c9", "c10")
                                    "mov oC0, r8\n";

// Level 1.x is the plain texture's per-vertex lighting, with its sway; from 2.0 the normal
// map's vertex programs. The programs do not skin.
const ShaderProgramTables programs = {
    { { LitSwayProgram, NormalmapSwayProgram, NormalmapSwayProgram },
      { LitPixelProgram, ParallaxPixelProgram, ParallaxPixelProgram } },
    { { LitVertexProgram, NormalmapVertexProgram, NormalmapVertexProgram },
      { LitPixelProgram, ParallaxPixelProgram, ParallaxPixelProgram } },
    { { LitVertexProgram, NormalmapVertexProgram, NormalmapVertexProgram },
      { LitPixelProgram, ParallaxPixelProgram, ParallaxPixelProgram } },
};

class ShaderPass : public LitShaderPass {
public:
    explicit ShaderPass(ParallaxTexture1DLEffect* owner) : LitShaderPass(owner, *owner, programs), relief(*owner) {}

    // The bias first becomes half the scale, so the middle height stays put (and is saved
    // so). Level 1.x: the texture's streams and the per-vertex layout. From 2.0 the
    // texture's coordinates on stage 0 and the normal map's on stage 1, the normal map
    // bound on stage 0 and the texture on stage 1, the tangents as stage 2's coordinates,
    // the normal map's vertex layout and the parallax pixel layout.
    int Apply() override
    {
        relief.parallaxBias = relief.parallaxScale * 0.5f;
        Renderer* renderer = GetRenderer();
        GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
        if (!geometry)
            return StatusMissing;
        const LightTerms terms = LightTermsFor(holder.GetLight(), *geometry);
        if (LightsPerVertex(*renderer)) {
            BindTexturedSurface(*renderer, *geometry);
            return ApplyPerVertexLight(*renderer, terms);
        }
        renderer->SetIndices(geometry->indices.Get());
        renderer->SetPositionStream(geometry->vertices.Get());
        renderer->SetNormalStream(geometry->normals.Get());
        renderer->SetTexCoordStream(geometry->GetTextureCoordinates(relief.GetTextureCoordinateSet()), 0);
        renderer->SetTexCoordStream(geometry->GetTextureCoordinates(relief.GetNormalmapCoordinateSet()), 1);
        renderer->SetTexture(relief.GetNormalmap(), 0);
        renderer->SetTexture(relief.GetTexture(), 1);
        renderer->SetTexCoordStream(TangentsOf(*geometry, relief.GetNormalmapCoordinateSet()), 2);
        const int status = ApplyEyeLightAndFog(*renderer, terms);
        if (status != StatusOk)
            return status;
        const float parallax[8] = { relief.parallaxScale, 0.0f, 0.0f, 0.0f, relief.parallaxBias, 0.0f, 0.0f, 0.0f };
        renderer->SetPixelShaderConstants(0, parallax, 2);
        SetBumpPixelLight(*renderer, terms, 2);
        return StatusOk;
    }

private:
    ParallaxTexture1DLEffect& relief;
};

Pass* MakeShaderPass(Effect& owner)
{
    return new ShaderPass(static_cast<ParallaxTexture1DLEffect*>(&owner));
}

Pass* MakeFixedPass(Effect& owner)
{
    ParallaxTexture1DLEffect* effect = static_cast<ParallaxTexture1DLEffect*>(&owner);
    return new LitFixedPass(effect, *effect);
}

} // namespace

ParallaxTexture1DLEffect::ParallaxTexture1DLEffect(const String& effectName) : ParallaxTextureEffect(effectName)
{
    AddTechnique(new LitTechnique(this, { false, 2, 1 }, MakeFixedPass));
    AddTechnique(new LitTechnique(this, { true, 3, 0 }, MakeShaderPass));
}

const ShaderProgramTables& ParallaxTexture1DLEffect::GetProgramTables()
{
    return programs;
}

Object* ParallaxTexture1DLEffect::GetObjectByName(const String& wanted)
{
    if (Object* found = ParallaxTextureEffect::GetObjectByName(wanted))
        return found;
    return LightHolder::GetObjectByName(wanted);
}

void ParallaxTexture1DLEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    ParallaxTextureEffect::CollectObjectsByType(type, found);
    LightHolder::CollectObjectsByType(type, found);
}

int ParallaxTexture1DLEffect::Save(Stream& stream)
{
    return SaveLightAfterFirstBase(ParallaxTextureEffect::Save(stream), stream, *this, *this);
}

int ParallaxTexture1DLEffect::Load(Stream& stream)
{
    return LoadLightAfterFirstBase(ParallaxTextureEffect::Load(stream), stream, *this, *this);
}

} // namespace Vorn
