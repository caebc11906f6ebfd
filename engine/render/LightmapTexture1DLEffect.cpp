/*
 * Builds the lit lightmap effect from two techniques. The shader technique has one pass that binds
 * texture, lightmap and light, then writes per-vertex or per-pixel constants depending on the
 * vertex shader level. The fixed technique has two passes: the lit pass, then the lightmap
 * multiply. The light comes from the LightHolder base and the lightmap from the
 * LightmapTextureEffect base. Streaming and searches run the lightmap effect's part first, then
 * the light's.
 */
#include "engine/render/LightmapTexture1DLEffect.h"

#include "engine/core/Status.h"
#include "engine/render/LitEffectParts.h"
#include "engine/render/LitPrograms.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(LightmapTexture1DLEffect, LightmapTextureEffect, "Vorn.LightmapTexture1DLEffect")

namespace {

// The plain per-pixel colour, emissive included, times the lightmap at t1; the normal in
// t2, the eye vector in t3.
const char LightmapPixelProgram[] = "ps_2_0\n"
                                    "def c3, 0, 0, 0, 0\n"
                                    "dcl t0.xy\n"
                                    "dcl t1.xy\n"
                                    "dcl t2.xyz\n"
                                    "dcl t3.xyz\n"
                                    "dcl_2d s0\n"
                                    "dcl_2d s1\n"
                                    "texld r0, t0, s0\n"
                                    "texld r10, t1, s1\n" VORN_PIXEL_LIGHT_TERMS("t2", "t3") "mad r7, r9, r6.x, r7\n"
                                    "add r7, r7, c9\n"
                                    "mul r7, r7, r10\n"
                                    "mov oC0, r7\n";

// The programs do not skin: the skinned variant draws with the plain one.
const ShaderProgramTables programs = {
    { { LitReflectedSwayProgram, PerPixelTwoSetSwayProgram, PerPixelTwoSetSwayProgram },
      { LitLightmapPixelProgram, LightmapPixelProgram, LightmapPixelProgram } },
    { { LitReflectedVertexProgram, PerPixelTwoSetVertexProgram, PerPixelTwoSetVertexProgram },
      { LitLightmapPixelProgram, LightmapPixelProgram, LightmapPixelProgram } },
    { { LitReflectedVertexProgram, PerPixelTwoSetVertexProgram, PerPixelTwoSetVertexProgram },
      { LitLightmapPixelProgram, LightmapPixelProgram, LightmapPixelProgram } },
};

// The pixel program in this file reads c9 as the emissive colour written by SetPixelLight and adds
// it before the lightmap multiplies the sum. Its program table has three rows; the first is built
// on the sway vertex programs and the other two are alike.
class ShaderPass : public LitShaderPass {
public:
    explicit ShaderPass(LightmapTexture1DLEffect* owner) : LitShaderPass(owner, *owner, programs), lightmapped(*owner) {}

    // The texture's streams and the lightmap on stage 1 from its own set at every level;
    // the per-vertex layout at 1.x, from 2.0 c8 the eye, c9 fog, c10 the wind and the
    // plain per-pixel layout.
    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        const GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
        if (!geometry)
            return StatusMissing;
        BindTexturedSurface(*renderer, *geometry);
        // The lightmap goes to stream and stage 1 after the surface binding has filled stage 0;
        // its coordinate set is read again at each apply.
        renderer->SetTexCoordStream(geometry->GetTextureCoordinates(lightmapped.GetLightmapCoordinateSet()), 1);
        renderer->SetTexture(lightmapped.GetLightmap(), 1);
        const LightTerms terms = LightTermsFor(holder.GetLight(), *geometry);
        if (LightsPerVertex(*renderer))
            return ApplyPerVertexLight(*renderer, terms);
        // From level 2.0 only the eye, fog and wind go to vertex constants. The light goes to the
        // pixel constants, which are written only when the vertex constants succeeded, so a failed
        // apply leaves them untouched.
        const int status = ApplyEyeAndFog(*renderer);
        if (status == StatusOk)
            SetPixelLight(*renderer, terms);
        return status;
    }

private:
    LightmapTexture1DLEffect& lightmapped;
};

Pass* MakeShaderPass(Effect& owner)
{
    return new ShaderPass(static_cast<LightmapTexture1DLEffect*>(&owner));
}

Pass* MakeFixedPass(Effect& owner)
{
    LightmapTexture1DLEffect* effect = static_cast<LightmapTexture1DLEffect*>(&owner);
    return new LitFixedPass(effect, *effect);
}

Pass* MakeLightmapPass(Effect& owner)
{
    return new LitLightmapPass(static_cast<LightmapTexture1DLEffect*>(&owner));
}

} // namespace

LightmapTexture1DLEffect::LightmapTexture1DLEffect(const String& effectName) : LightmapTextureEffect(effectName)
{
    // The fixed technique is added first. It needs no programs, two texture stages and one light,
    // and makes the lit pass and then the lightmap pass. The shader technique asks for the same
    // with programs and makes a single pass.
    AddTechnique(new LitTechnique(this, { false, 2, 1 }, MakeFixedPass, MakeLightmapPass));
    AddTechnique(new LitTechnique(this, { true, 2, 1 }, MakeShaderPass));
}

const ShaderProgramTables& LightmapTexture1DLEffect::GetProgramTables()
{
    return programs;
}

Object* LightmapTexture1DLEffect::GetObjectByName(const String& wanted)
{
    if (Object* found = LightmapTextureEffect::GetObjectByName(wanted))
        return found;
    return LightHolder::GetObjectByName(wanted);
}

void LightmapTexture1DLEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    LightmapTextureEffect::CollectObjectsByType(type, found);
    LightHolder::CollectObjectsByType(type, found);
}

int LightmapTexture1DLEffect::Save(Stream& stream)
{
    // The lightmap effect's Save runs before the helper, which checks its result and then streams
    // the light through the holder's own Save.
    return SaveLightAfterFirstBase(LightmapTextureEffect::Save(stream), stream, *this, *this);
}

int LightmapTexture1DLEffect::Load(Stream& stream)
{
    return LoadLightAfterFirstBase(LightmapTextureEffect::Load(stream), stream, *this, *this);
}

} // namespace Vorn
