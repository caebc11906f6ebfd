/*
 * Draws geometry with one texture, modulated by the effect's colour. Each of the two techniques
 * creates its pass on the first Validate that succeeds: the shader technique needs a renderer that
 * runs programs, and the fixed technique needs at least one texture stage. On every Apply, both
 * passes bind the current texture and the chosen coordinate set as coordinate stream 0, then leave
 * the colour and matrix constants to the base pass helpers. Streaming adds the texture and the
 * coordinate set after the colour effect's part, and loading routes both through the setters.
 */
#include "engine/render/TextureEffect.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/EffectProgramText.h"
#include "engine/render/Renderer.h"
#include "engine/render/Technique.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(TextureEffect, ColorEffect, "Vorn.TextureEffect")

namespace {

// The texture coordinates come through unchanged in v7 (the set the effect chose is bound
// as coordinate stream 0).
const char TextureProgram[] = "vs_1_1\n" VORN_FOG_CONSTANTS "dcl_position v0\n"
                              "dcl_texcoord0 v7\n"
                              "m4x4 oPos, v0, c0\n"
                              "mov oD0, c8\n"
                              "mov oT0.xy, v7\n" VORN_FOG_FROM("v0");

// The swayed position r5 is transformed, but the fog distance is still taken from the unswayed v0.
const char TextureSwayProgram[] = "vs_1_1\n" VORN_FOG_CONSTANTS VORN_SWAY_CONSTANTS "dcl_position v0\n"
                                  "dcl_texcoord0 v7\n" VORN_SWAY "m4x4 oPos, r5, c0\n"
                                  "mov oD0, c8\n"
                                  "mov oT0.xy, v7\n" VORN_FOG_FROM("v0");

// Skinned layout: c0-c3 view x projection, c4-c7 view, bones from c8 (four registers
// each, transposed), c208 the colour, c209 the fog factors. Each of the four blend indices
// is truncated and selects bone c(8 + 4i); the weighted sum of the four bone-transformed
// positions is used as it is, without renormalising the weights.
#define VORN_BONE(component, accumulate)                                                                               \
    "mova a0.x, r0." component "\n"                                                                                    \
    "dp4 r1.x, v0, c[a0.x + 8]\n"                                                                                      \
    "dp4 r1.y, v0, c[a0.x + 9]\n"                                                                                      \
    "dp4 r1.z, v0, c[a0.x + 10]\n" accumulate

// Example: blend index 2.7 gives frc 0.7, so r0 holds 2.0; multiplied by c210.x (4) that is 8, and
// the dp4s read c16 to c18. r2.w is set to 1 because the blend builds only xyz. For fog, r3.x is
// the blended position dotted with c6 and scaled by c209.x. The first lit raises it to the power
// c209.y (0 when not positive), the second raises c210.z to that result, and oFog takes the
// reciprocal, so a non-positive distance gives oFog 1.
const char TextureSkinnedProgram[] = "vs_2_0\n"
                                     "def c210, 4, 1, 2.71828, 0\n"
                                     "dcl_position v0\n"
                                     "dcl_blendweight v1\n"
                                     "dcl_blendindices v2\n"
                                     "dcl_texcoord0 v7\n"
                                     "frc r0, v2\n"
                                     "add r0, v2, -r0\n"
                                     "mul r0, r0, c210.x\n" VORN_BONE("x", "mul r2.xyz, r1, v1.x\n")
                                         VORN_BONE("y", "mad r2.xyz, r1, v1.y, r2\n")
                                             VORN_BONE("z", "mad r2.xyz, r1, v1.z, r2\n")
                                                 VORN_BONE("w", "mad r2.xyz, r1, v1.w, r2\n") "mov r2.w, c210.y\n"
                                     "m4x4 oPos, r2, c0\n"
                                     "mov oD0, c208\n"
                                     "mov oT0.xy, v7\n"
                                     "dp4 r3.x, r2, c6\n"
                                     "mul r3.xy, r3.x, c209.x\n"
                                     "mov r3.w, c209.y\n"
                                     "lit r4, r3\n"
                                     "mov r5.x, c210.y\n"
                                     "mov r5.y, c210.z\n"
                                     "mov r5.w, r4.z\n"
                                     "lit r6, r5\n"
                                     "rcp oFog, r6.z\n";

#undef VORN_BONE

// Multiplies the diffuse colour, which the vertex programs fill from the colour constant, by the
// stage-0 texel.
const char TexturePixelProgram[] = "ps.1.1\n"
                                   "tex t0\n"
                                   "mul r0, v0, t0\n";

const ShaderProgramTables texturePrograms = {
    { { TextureSwayProgram, TextureSwayProgram, TextureSwayProgram },
      { TexturePixelProgram, TexturePixelProgram, TexturePixelProgram } },
    // vs_1_1 has too few constants for the bones: there the processor skins.
    { { TextureProgram, TextureSkinnedProgram, TextureSkinnedProgram },
      { TexturePixelProgram, TexturePixelProgram, TexturePixelProgram } },
    { { TextureProgram, TextureProgram, TextureProgram },
      { TexturePixelProgram, TexturePixelProgram, TexturePixelProgram } },
};

Buffer* CoordinatesOf(const TextureEffect& effect, const GeometryNode& geometry)
{
    return geometry.GetTextureCoordinates(effect.GetTextureCoordinateSet());
}

class TextureShaderPass : public GeometryShaderPass {
public:
    explicit TextureShaderPass(TextureEffect* owner) : GeometryShaderPass(owner, texturePrograms), textureEffect(*owner)
    {
    }

    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        const GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
        if (!geometry)
            return StatusMissing;
        // Indices, coordinate stream 0 and texture stage 0 are bound on every Apply, so a texture
        // or coordinate set changed since the last draw takes effect without rebuilding the pass.
        renderer->SetIndices(geometry->indices.Get());
        renderer->SetTexCoordStream(CoordinatesOf(textureEffect, *geometry), 0);
        renderer->SetTexture(textureEffect.GetTexture(), 0);
        // Only the plain path binds the vertex positions here before writing its constants.
        if (SkinsOnCard())
            return ApplySkinnedConstants(*renderer, textureEffect.color);
        renderer->SetPositionStream(geometry->vertices.Get());
        return ApplyPlainConstants(*renderer, textureEffect.color);
    }

private:
    TextureEffect& textureEffect;
};

class TextureFixedPass : public GeometryNodeEffectPass {
public:
    explicit TextureFixedPass(TextureEffect* owner) : GeometryNodeEffectPass(owner), textureEffect(*owner) {}

    // Stage 0 keeps its default combine mode, modulate: texture times vertex colour.
    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        if (!renderer)
            return StatusMissing;
        // The coordinates and the texture are bound only after the flat-colour setup succeeded; a
        // failing status from it is returned unchanged.
        const int status = ApplyFlatColorFixedFunction(textureEffect.color, *renderer);
        if (status != StatusOk)
            return status;
        renderer->SetTexCoordStream(CoordinatesOf(textureEffect, *renderer->GetCurrentGeometry()), 0);
        renderer->SetTexture(textureEffect.GetTexture(), 0);
        return StatusOk;
    }

private:
    TextureEffect& textureEffect;
};

class TextureShaderTechnique : public Technique {
public:
    explicit TextureShaderTechnique(TextureEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        if (!RendererRunsPrograms())
            return false;
        // The pass is made only by the first call that gets past the program check; later calls
        // find the array non-empty and answer true without allocating.
        return passes.GetCount() > 0 || AddPass(new TextureShaderPass(static_cast<TextureEffect*>(effect))) == 0;
    }
};

class TextureFixedTechnique : public Technique {
public:
    explicit TextureFixedTechnique(TextureEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        const Renderer* renderer = GetRenderer();
        // Stage 0 is the only stage used, so one simultaneous texture is enough.
        if (!renderer || renderer->GetMaxSimultaneousTextures() < 1)
            return false;
        return passes.GetCount() > 0 || AddPass(new TextureFixedPass(static_cast<TextureEffect*>(effect))) == 0;
    }
};

} // namespace

TextureEffect::TextureEffect(const String& effectName) : ColorEffect(effectName)
{
    AddTechnique(new TextureFixedTechnique(this));
    AddTechnique(new TextureShaderTechnique(this));
}

bool TextureEffect::ProgramsSkin() const
{
    const Renderer* renderer = GetRenderer();
    const int32_t level = renderer ? renderer->GetVertexShaderLevel() : ShaderNone;
    // Both conditions must hold: at level 1.x the shader technique still gives false, and at level
    // 2.0 so does the fixed technique, which leaves skinning to the processor.
    return (level == ShaderLevel2 || level == ShaderLevel3) &&
           dynamic_cast<const TextureShaderTechnique*>(GetCurrentTechnique()) != nullptr;
}

const ShaderProgramTables& TextureEffect::GetProgramTables()
{
    return texturePrograms;
}

int32_t ClampCoordinateSet(int32_t set)
{
    // Negative values are checked first, then values that are too large; for example, -3 gives 0
    // and 12 gives TextureCoordinateSetCount - 1.
    return set < 0 ? 0 : set >= GeometryNode::TextureCoordinateSetCount ? GeometryNode::TextureCoordinateSetCount - 1 : set;
}

void TextureEffect::SetTextureCoordinateSet(int32_t set)
{
    textureCoordinateSet = ClampCoordinateSet(set);
    // Unlike SetTexture, a new coordinate set refreshes the passes.
    RefreshPasses();
}

void TextureEffect::Update(double elapsedSeconds)
{
    ColorEffect::Update(elapsedSeconds);
    // The colour effect's controllers advance first; a null texture is skipped.
    if (texture)
        texture->Update(elapsedSeconds);
}

Object* TextureEffect::GetObjectByName(const String& wanted)
{
    // The effect's own search wins over the texture's, so when a name occurs in both, the effect's
    // object is returned.
    if (Object* found = ColorEffect::GetObjectByName(wanted))
        return found;
    return texture ? texture->GetObjectByName(wanted) : nullptr;
}

void TextureEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    ColorEffect::CollectObjectsByType(type, found);
    if (texture)
        texture->CollectObjectsByType(type, found);
}

int TextureEffect::Save(Stream& stream)
{
    // The write order here (colour part, texture object, coordinate set) is the order Load reads
    // back.
    const char* const name = GetName().GetBuffer();
    if (ColorEffect::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    if (stream.WriteObject(texture.Get()) != 0) {
        LogError("Невозможно сохранить текстуру. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    if (stream.WriteInt32(textureCoordinateSet) != 0) {
        LogError("Невозможно сохранить номер набора текстурных координат. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int TextureEffect::Load(Stream& stream)
{
    if (ColorEffect::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    BaseTexture* loaded = nullptr;
    // The texture is read as an owned object into a raw pointer and then passed to SetTexture, so
    // a failed read leaves the current texture unchanged.
    if (stream.ReadOwnedObject(loaded) != 0) {
        LogError("Невозможно загрузить текстуру. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    SetTexture(loaded);
    int32_t set = 0;
    if (stream.ReadInt32(set) != 0) {
        LogError("Невозможно загрузить номер набора текстурных координат. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    // The stored number goes through the setter, so a value outside the range is clamped and the
    // passes are refreshed; a failed read before this returns with the new texture already set.
    SetTextureCoordinateSet(set);
    return StatusOk;
}

} // namespace Vorn
