#include "engine/render/NormalmapTexture1DLEffect.h"

#include "engine/core/Status.h"
#include "engine/render/LitEffectParts.h"
#include "engine/render/LitPrograms.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(NormalmapTexture1DLEffect, NormalmapTextureEffect, "Vorn.NormalmapTexture1DLEffect")

namespace {

// n = 2 (normal map at t1 - 0.5); the eye and light vectors in tangent space in t2 and t3,
// the self-shadow factor in t4.x; the normal-map layout from c0. Colour = (T x diffuse x d
// + specular x highlight) x shadow + T x ambient + emissive.
const char NormalmapPixelProgram[] = "ps_2_0\n" VORN_BUMP_CONSTANTS_C4 "dcl t0.xy\n"
                                     "dcl t1.xy\n"
                                     "dcl t2.xyz\n"
                                     "dcl t3.xyz\n"
                                     "dcl t4.x\n"
                                     "dcl_2d s0\n"
                                     "dcl_2d s1\n"
                                     "texld r0, t0, s0\n"
                                     "texld r1, t1, s1\n" VORN_BUMP_LIGHT_FROM_C0("r0", "r1", "t2", "t3", "t4.x")
                                     "mov oC0, r8\n";

// Level 1.x is the plain texture's per-vertex lighting, without sway; the programs do not
// skin.
const ShaderProgramTables programs = {
    { { LitVertexProgram, NormalmapSwayProgram, NormalmapSwayProgram },
      { LitPixelProgram, NormalmapPixelProgram, NormalmapPixelProgram } },
    { { LitVertexProgram, NormalmapVertexProgram, NormalmapVertexProgram },
      { LitPixelProgram, NormalmapPixelProgram, NormalmapPixelProgram } },
    { { LitVertexProgram, NormalmapVertexProgram, NormalmapVertexProgram },
      { LitPixelProgram, NormalmapPixelProgram, NormalmapPixelProgram } },
};

class ShaderPass : public LitShaderPass {
public:
    explicit ShaderPass(NormalmapTexture1DLEffect* owner) : LitShaderPass(owner, *owner, programs), bumped(*owner) {}

    // Level 1.x: the texture's streams and the per-vertex layout (no wind, as nothing
    // sways there). From 2.0 also the normal map on stage 1 and the tangents as stage 2's
    // coordinates, c8 the eye, c9 l, c10 fog, c11 the wind, the normal-map pixel layout.
    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
        if (!geometry)
            return StatusMissing;
        BindTexturedSurface(*renderer, *geometry);
        const LightTerms terms = LightTermsFor(holder.GetLight(), *geometry);
        if (LightsPerVertex(*renderer))
            return ApplyPerVertexLight(*renderer, terms, false);
        renderer->SetTexCoordStream(geometry->GetTextureCoordinates(bumped.GetNormalmapCoordinateSet()), 1);
        renderer->SetTexture(bumped.GetNormalmap(), 1);
        renderer->SetTexCoordStream(TangentsOf(*geometry, bumped.GetNormalmapCoordinateSet()), 2);
        const int status = ApplyEyeLightAndFog(*renderer, terms);
        if (status == StatusOk)
            SetBumpPixelLight(*renderer, terms, 0);
        return status;
    }

private:
    NormalmapTexture1DLEffect& bumped;
};

Pass* MakeShaderPass(Effect& owner)
{
    return new ShaderPass(static_cast<NormalmapTexture1DLEffect*>(&owner));
}

Pass* MakeFixedPass(Effect& owner)
{
    NormalmapTexture1DLEffect* effect = static_cast<NormalmapTexture1DLEffect*>(&owner);
    return new LitFixedPass(effect, *effect);
}

} // namespace

NormalmapTexture1DLEffect::NormalmapTexture1DLEffect(const String& effectName) : NormalmapTextureEffect(effectName)
{
    AddTechnique(new LitTechnique(this, { false, 2, 1 }, MakeFixedPass));
    AddTechnique(new LitTechnique(this, { true, 3, 0 }, MakeShaderPass));
}

const ShaderProgramTables& NormalmapTexture1DLEffect::GetProgramTables()
{
    return programs;
}

Object* NormalmapTexture1DLEffect::GetObjectByName(const String& wanted)
{
    if (Object* found = NormalmapTextureEffect::GetObjectByName(wanted))
        return found;
    return LightHolder::GetObjectByName(wanted);
}

void NormalmapTexture1DLEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    NormalmapTextureEffect::CollectObjectsByType(type, found);
    LightHolder::CollectObjectsByType(type, found);
}

int NormalmapTexture1DLEffect::Save(Stream& stream)
{
    return SaveLightAfterFirstBase(NormalmapTextureEffect::Save(stream), stream, *this, *this);
}

int NormalmapTexture1DLEffect::Load(Stream& stream)
{
    return LoadLightAfterFirstBase(NormalmapTextureEffect::Load(stream), stream, *this, *this);
}

} // namespace Vorn
