/*
 * Draws a normal-mapped, lightmapped surface under one light through two techniques whose pass
 * factories downcast the owning effect. Each shader pass call binds the surface, lightmap and
 * tangents. It then either hands off to per-vertex lighting or also binds the normal map and sets
 * the eye, light, fog and pixel-light constants. Search and streaming take the normal-map and
 * lightmap effect first and the light holder second.
 */
#include "engine/render/NormalmapLightmapTexture1DLEffect.h"

#include "engine/core/Status.h"
#include "engine/render/LitEffectParts.h"
#include "engine/render/LitPrograms.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(NormalmapLightmapTexture1DLEffect, NormalmapLightmapTextureEffect, "Vorn.NormalmapLightmapTexture1DLEffect")

namespace {

// The normal-mapped colour (normal map on stage 2 at t2, eye and light vectors in t3 and
// t4, the self-shadow factor in t5.x) times the lightmap at t1; the normal-map layout from c0.
const char NormalmapLightmapPixelProgram[] = "ps_2_0\n" VORN_BUMP_CONSTANTS_C4 "dcl t0.xy\n"
                                             "dcl t1.xy\n"
                                             "dcl t2.xy\n"
                                             "dcl t3.xyz\n"
                                             "dcl t4.xyz\n"
                                             "dcl t5.x\n"
                                             "dcl_2d s0\n"
                                             "dcl_2d s1\n"
                                             "dcl_2d s2\n"
                                             "texld r0, t0, s0\n"
                                             "texld r1, t2, s2\n"
                                             "texld r10, t1, s1\n" VORN_BUMP_LIGHT_FROM_C0("r0", "r1", "t3", "t4", "t5.x")
                                             "mul r8, r8, r10\n"
                                             "mov oC0, r8\n";

// Level 1.x: the per-vertex half-vector lighting with the lightmap's coordinates passed
// on; the programs do not skin.
const ShaderProgramTables programs = {
    { { LitTwoSetSwayProgram, NormalmapLightmapSwayProgram, NormalmapLightmapSwayProgram },
      { LitLightmapPixelProgram, NormalmapLightmapPixelProgram, NormalmapLightmapPixelProgram } },
    { { LitTwoSetVertexProgram, NormalmapLightmapVertexProgram, NormalmapLightmapVertexProgram },
      { LitLightmapPixelProgram, NormalmapLightmapPixelProgram, NormalmapLightmapPixelProgram } },
    { { LitTwoSetVertexProgram, NormalmapLightmapVertexProgram, NormalmapLightmapVertexProgram },
      { LitLightmapPixelProgram, NormalmapLightmapPixelProgram, NormalmapLightmapPixelProgram } },
};

class ShaderPass : public LitShaderPass {
public:
    // bumped keeps the derived type for the normal-map and lightmap accessors; because it is a
    // reference, the effect must outlive the pass.
    explicit ShaderPass(NormalmapLightmapTexture1DLEffect* owner) : LitShaderPass(owner, *owner, programs), bumped(*owner)
    {
    }

    // At every level the texture's streams, the lightmap on stage 1 and the tangents as
    // stage 3's coordinates; the per-vertex layout at 1.x. From 2.0 also the normal map on
    // stage 2, c8 the eye, c9 l, c10 fog, c11 the wind and the normal-map pixel layout.
    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
        if (!geometry)
            return StatusMissing;
        BindTexturedSurface(*renderer, *geometry);
        // Stage 1 gets the lightmap's coordinates and texture, which match t1 and s1 in the pixel
        // program.
        renderer->SetTexCoordStream(geometry->GetTextureCoordinates(bumped.GetLightmapCoordinateSet()), 1);
        renderer->SetTexture(bumped.GetLightmap(), 1);
        // Tangents are bound before the level check, so the per-vertex path also gets them on
        // stage 3.
        renderer->SetTexCoordStream(TangentsOf(*geometry, bumped.GetNormalmapCoordinateSet()), 3);
        const LightTerms terms = LightTermsFor(holder.GetLight(), *geometry);
        // At 1.x the pass returns here, and stage 2 and the normal map stay unbound.
        if (LightsPerVertex(*renderer))
            return ApplyPerVertexLight(*renderer, terms);
        // Stage 2 carries the normal map, which the pixel program reads at t2 through s2.
        renderer->SetTexCoordStream(geometry->GetTextureCoordinates(bumped.GetNormalmapCoordinateSet()), 2);
        renderer->SetTexture(bumped.GetNormalmap(), 2);
        const int status = ApplyEyeLightAndFog(*renderer, terms);
        // The pixel light starts at c0 to match VORN_BUMP_LIGHT_FROM_C0. It is set only when eye,
        // light and fog succeeded, and the status is returned either way.
        if (status == StatusOk)
            SetBumpPixelLight(*renderer, terms, 0);
        return status;
    }

private:
    NormalmapLightmapTexture1DLEffect& bumped;
};

Pass* MakeShaderPass(Effect& owner)
{
    // The cast holds because these factories are handed only to techniques built in this effect's
    // constructor.
    return new ShaderPass(static_cast<NormalmapLightmapTexture1DLEffect*>(&owner));
}

Pass* MakeFixedPass(Effect& owner)
{
    NormalmapLightmapTexture1DLEffect* effect = static_cast<NormalmapLightmapTexture1DLEffect*>(&owner);
    return new LitFixedPass(effect, *effect);
}

Pass* MakeLightmapPass(Effect& owner)
{
    return new LitLightmapPass(static_cast<NormalmapLightmapTexture1DLEffect*>(&owner));
}

} // namespace

NormalmapLightmapTexture1DLEffect::NormalmapLightmapTexture1DLEffect(const String& effectName) : NormalmapLightmapTextureEffect(effectName)
{
    // Without programs the technique builds two passes in this order: the fixed lit pass, then the
    // lightmap pass.
    AddTechnique(new LitTechnique(this, { false, 2, 1 }, MakeFixedPass, MakeLightmapPass));
    AddTechnique(new LitTechnique(this, { true, 2, 1 }, MakeShaderPass));
}

const ShaderProgramTables& NormalmapLightmapTexture1DLEffect::GetProgramTables()
{
    return programs;
}

Object* NormalmapLightmapTexture1DLEffect::GetObjectByName(const String& wanted)
{
    // A name is looked up in the normal-map and lightmap effect first, so a match there hides one
    // held by the light.
    if (Object* found = NormalmapLightmapTextureEffect::GetObjectByName(wanted))
        return found;
    return LightHolder::GetObjectByName(wanted);
}

void NormalmapLightmapTexture1DLEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    NormalmapLightmapTextureEffect::CollectObjectsByType(type, found);
    LightHolder::CollectObjectsByType(type, found);
}

int NormalmapLightmapTexture1DLEffect::Save(Stream& stream)
{
    // The base part goes first, so the light's link follows the normal map and its set in the
    // stream; Load must read in that same order.
    return SaveLightAfterFirstBase(NormalmapLightmapTextureEffect::Save(stream), stream, *this, *this);
}

int NormalmapLightmapTexture1DLEffect::Load(Stream& stream)
{
    return LoadLightAfterFirstBase(NormalmapLightmapTextureEffect::Load(stream), stream, *this, *this);
}

} // namespace Vorn
