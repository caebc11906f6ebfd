/*
 * A lit surface with a glossmap: one light, held through LightHolder, lights a textured surface
 * whose specular highlight is scaled by a glossmap. A fixed-function technique and a shader
 * technique are added in that order, each with a factory for its pass. At the 1.x pixel level the
 * shader pass lights per vertex, from 2.0 it lights per pixel. Object search and streaming run the
 * glossmap effect's part first, then the light's.
 */
#include "engine/render/GlossmapTexture1DLEffect.h"

#include "engine/core/Status.h"
#include "engine/render/LitEffectParts.h"
#include "engine/render/LitPrograms.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(GlossmapTexture1DLEffect, GlossmapTextureEffect, "Vorn.GlossmapTexture1DLEffect")

namespace {

// Texture x diffuse output + specular output x glossmap, colour and alpha alike.
const char LitGlossmapPixelProgram[] = "ps.1.1\n"
                                       "tex t0\n"
                                       "tex t1\n"
                                       "mul r0.rgb, v1, t1\n"
                                       "+ mul r1.a, v1.a, t1.a\n"
                                       "mad r0.rgb, t0, v0, r0\n"
                                       "+ mad r0.a, t0.a, v0.a, r1\n";

// The plain per-pixel colour with the highlight scaled by the glossmap at t1; the normal in
// t2, the eye vector in t3.
const char GlossmapPixelProgram[] = "ps_2_0\n"
                                    "def c3, 0, 0, 0, 0\n"
                                    "dcl t0.xy\n"
                                    "dcl t1.xy\n"
                                    "dcl t2.xyz\n"
                                    "dcl t3.xyz\n"
                                    "dcl_2d s0\n"
                                    "dcl_2d s1\n"
                                    "texld r0, t0, s0\n"
                                    "texld r10, t1, s1\n" VORN_PIXEL_LIGHT_TERMS("t2", "t3") "mul r9, r9, r10\n"
                                    "mad r7, r9, r6.x, r7\n"
                                    "add r7, r7, c9\n"
                                    "mov oC0, r7\n";

// No sway and no skinning: every variant draws with the plain programs.
const ShaderProgramTables programs = {
    { { LitTwoSetVertexProgram, PerPixelTwoSetVertexProgram, PerPixelTwoSetVertexProgram },
      { LitGlossmapPixelProgram, GlossmapPixelProgram, GlossmapPixelProgram } },
    { { LitTwoSetVertexProgram, PerPixelTwoSetVertexProgram, PerPixelTwoSetVertexProgram },
      { LitGlossmapPixelProgram, GlossmapPixelProgram, GlossmapPixelProgram } },
    { { LitTwoSetVertexProgram, PerPixelTwoSetVertexProgram, PerPixelTwoSetVertexProgram },
      { LitGlossmapPixelProgram, GlossmapPixelProgram, GlossmapPixelProgram } },
};

class ShaderPass : public LitShaderPass {
public:
    // LightHolder is a base of the owner, so *owner fills both the effect and light holder
    // parameters.
    explicit ShaderPass(GlossmapTexture1DLEffect* owner) : LitShaderPass(owner, *owner, programs), glossy(*owner) {}

    // The texture's streams and the glossmap on stage 1 from its own set; the per-vertex
    // layout at 1.x, from 2.0 c8 the eye, c9 fog and the plain per-pixel layout. Nothing
    // sways, so no wind register is written.
    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        const GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
        if (!geometry)
            return StatusMissing;
        // The texture's own streams and stage 0 come first. The glossmap then takes coordinate
        // stream 1 and stage 1 from its own set.
        BindTexturedSurface(*renderer, *geometry);
        renderer->SetTexCoordStream(geometry->GetTextureCoordinates(glossy.GetGlossmapCoordinateSet()), 1);
        renderer->SetTexture(glossy.GetGlossmap(), 1);
        // The light terms are computed once and used by either path below.
        const LightTerms terms = LightTermsFor(holder.GetLight(), *geometry);
        // The renderer's level decides the path. Per vertex, the lighting constants are written
        // with the model constants. Otherwise the eye and fog go first.
        if (LightsPerVertex(*renderer))
            return ApplyPerVertexLight(*renderer, terms, false);
        const int status = ApplyEyeAndFog(*renderer, false);
        // The per-pixel light is written only when the eye and fog constants succeeded, so a
        // missing geometry or camera leaves the light registers untouched.
        if (status == StatusOk)
            SetPixelLight(*renderer, terms);
        return status;
    }

private:
    GlossmapTexture1DLEffect& glossy;
};

Pass* MakeShaderPass(Effect& owner)
{
    // The cast holds because the techniques that call this factory are constructed in the effect's
    // own constructor, with `this` as owner.
    return new ShaderPass(static_cast<GlossmapTexture1DLEffect*>(&owner));
}

Pass* MakeFixedPass(Effect& owner)
{
    GlossmapTexture1DLEffect* effect = static_cast<GlossmapTexture1DLEffect*>(&owner);
    return new LitFixedPass(effect, *effect);
}

} // namespace

GlossmapTexture1DLEffect::GlossmapTexture1DLEffect(const String& effectName) : GlossmapTextureEffect(effectName)
{
    // Added before the shader technique.
    AddTechnique(new LitTechnique(this, { false, 1, 1 }, MakeFixedPass));
    AddTechnique(new LitTechnique(this, { true, 2, 1 }, MakeShaderPass));
}

const ShaderProgramTables& GlossmapTexture1DLEffect::GetProgramTables()
{
    return programs;
}

Object* GlossmapTexture1DLEffect::GetObjectByName(const String& wanted)
{
    if (Object* found = GlossmapTextureEffect::GetObjectByName(wanted))
        return found;
    // The light holder is searched only when the glossmap effect's search finds nothing.
    return LightHolder::GetObjectByName(wanted);
}

void GlossmapTexture1DLEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    GlossmapTextureEffect::CollectObjectsByType(type, found);
    LightHolder::CollectObjectsByType(type, found);
}

int GlossmapTexture1DLEffect::Save(Stream& stream)
{
    // The parent's Save runs first and its status is passed in, with the parent's part written
    // before the light link.
    return SaveLightAfterFirstBase(GlossmapTextureEffect::Save(stream), stream, *this, *this);
}

int GlossmapTexture1DLEffect::Load(Stream& stream)
{
    // The parent's Load runs first and its status is passed in, matching the order Save writes.
    return LoadLightAfterFirstBase(GlossmapTextureEffect::Load(stream), stream, *this, *this);
}

} // namespace Vorn
