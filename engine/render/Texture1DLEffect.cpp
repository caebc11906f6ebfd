/*
 * Builds the one-light textured effect from a fixed-function technique and a shader technique,
 * each given a factory that makes its pass. The shader pass binds the textured surface, works out
 * the light terms for the current geometry and then lights either per vertex or per pixel,
 * depending on the renderer. Streaming and object searches run the texture effect's part first and
 * the light holder's part second.
 */
#include "engine/render/Texture1DLEffect.h"

#include "engine/core/Status.h"
#include "engine/render/LitEffectParts.h"
#include "engine/render/LitPrograms.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(Texture1DLEffect, TextureEffect, "Vorn.Texture1DLEffect")

namespace {

// Per vertex at level 1.x (with sway), per pixel from 2.0; the programs do not skin: the
// processor skins, the plain programs draw it.
const ShaderProgramTables litPrograms = {
    { { LitSwayProgram, PerPixelSwayProgram, PerPixelSwayProgram },
      { LitPixelProgram, PerPixelProgram, PerPixelProgram } },
    { { LitVertexProgram, PerPixelVertexProgram, PerPixelVertexProgram },
      { LitPixelProgram, PerPixelProgram, PerPixelProgram } },
    { { LitVertexProgram, PerPixelVertexProgram, PerPixelVertexProgram },
      { LitPixelProgram, PerPixelProgram, PerPixelProgram } },
};

class LitTextureShaderPass : public LitShaderPass {
public:
    explicit LitTextureShaderPass(Texture1DLEffect* owner) : LitShaderPass(owner, *owner, litPrograms) {}

    int Apply() override
    {
        // A missing renderer or current geometry returns StatusMissing before any state is bound.
        Renderer* renderer = GetRenderer();
        const GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
        if (!geometry)
            return StatusMissing;
        BindTexturedSurface(*renderer, *geometry);
        const LightTerms terms = LightTermsFor(holder.GetLight(), *geometry);
        // The per-vertex path returns its own status. The per-pixel path writes the eye and fog
        // constants first and sets the pixel light only when that succeeded, returning that status
        // either way.
        if (LightsPerVertex(*renderer))
            return ApplyPerVertexLight(*renderer, terms);
        const int status = ApplyEyeAndFog(*renderer);
        if (status == StatusOk)
            SetPixelLight(*renderer, terms);
        return status;
    }
};

Pass* MakeShaderPass(Effect& owner)
{
    return new LitTextureShaderPass(static_cast<Texture1DLEffect*>(&owner));
}

Pass* MakeFixedPass(Effect& owner)
{
    Texture1DLEffect* effect = static_cast<Texture1DLEffect*>(&owner);
    return new LitFixedPass(effect, *effect);
}

} // namespace

Texture1DLEffect::Texture1DLEffect(const String& effectName) : TextureEffect(effectName)
{
    // Each LitTechnique receives the factory for its kind of pass: the fixed-function pass for the
    // first and the shader pass for the second.
    AddTechnique(new LitTechnique(this, { false, 2, 1 }, MakeFixedPass));
    AddTechnique(new LitTechnique(this, { true, 2, 1 }, MakeShaderPass));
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
    // The texture effect's status is passed in, so the helper sees the outcome of the first part
    // before it handles the light's link; Load mirrors this order.
    return SaveLightAfterFirstBase(TextureEffect::Save(stream), stream, *this, *this);
}

int Texture1DLEffect::Load(Stream& stream)
{
    return LoadLightAfterFirstBase(TextureEffect::Load(stream), stream, *this, *this);
}

} // namespace Vorn
