/*
 * Supplies the flat-colour effect's passes. A program pass binds the current geometry's positions
 * and indices and hands the colour to ApplyPlainConstants; a fixed-function pass goes through
 * ApplyFlatColorFixedFunction. Each technique creates its single pass the first time Validate gets
 * that far, and the constructor adds the fixed technique before the program technique. The colour
 * is streamed after the geometry effect's data, and each failure is logged with the effect's ID.
 */
#include "engine/render/ColorEffect.h"

#include <new>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/Renderer.h"
#include "engine/render/EffectProgramText.h"
#include "engine/render/Technique.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(ColorEffect, GeometryNodeEffect, "Vorn.ColorEffect")

namespace {

// The position goes through the matrix in c0 to c3, and the colour constant c8 becomes the diffuse
// output; fog is taken from v0. The sway variant transforms r5 instead of v0.
const char ColorProgram[] = "vs_1_1\n" VORN_FOG_CONSTANTS "dcl_position v0\n"
                            "m4x4 oPos, v0, c0\n"
                            "mov oD0, c8\n" VORN_FOG_FROM("v0");

const char ColorSwayProgram[] = "vs_1_1\n" VORN_FOG_CONSTANTS VORN_SWAY_CONSTANTS "dcl_position v0\n" VORN_SWAY
                                "m4x4 oPos, r5, c0\n"
                                "mov oD0, c8\n" VORN_FOG_FROM("v0");

// Passes the interpolated diffuse colour through unchanged.
const char ColorPixelProgram[] = "ps.1.1\n"
                                 "mov r0, v0\n";

// Three rows of vertex and pixel programs, each with three entries by shader level; only the first
// row uses the sway program.
const ShaderProgramTables colorPrograms = {
    { { ColorSwayProgram, ColorSwayProgram, ColorSwayProgram },
      { ColorPixelProgram, ColorPixelProgram, ColorPixelProgram } },
    // Colour alone needs no skinned program: the controller skins on the processor.
    { { ColorProgram, ColorProgram, ColorProgram }, { ColorPixelProgram, ColorPixelProgram, ColorPixelProgram } },
    { { ColorProgram, ColorProgram, ColorProgram }, { ColorPixelProgram, ColorPixelProgram, ColorPixelProgram } },
};

class ColorShaderPass : public GeometryShaderPass {
public:
    explicit ColorShaderPass(ColorEffect* owner) : GeometryShaderPass(owner, colorPrograms), colorEffect(*owner) {}

    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        const GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
        // Without a current geometry the pass binds nothing and reports StatusMissing.
        if (!geometry)
            return StatusMissing;
        renderer->SetPositionStream(geometry->vertices.Get());
        renderer->SetIndices(geometry->indices.Get());
        return ApplyPlainConstants(*renderer, colorEffect.color);
    }

private:
    ColorEffect& colorEffect;
};

class ColorFixedPass : public GeometryNodeEffectPass {
public:
    explicit ColorFixedPass(ColorEffect* owner) : GeometryNodeEffectPass(owner), colorEffect(*owner) {}

    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        return renderer ? ApplyFlatColorFixedFunction(colorEffect.color, *renderer) : StatusMissing;
    }

private:
    ColorEffect& colorEffect;
};

// Needs vertex and pixel programs of some level the tables cover.
class ColorShaderTechnique : public Technique {
public:
    explicit ColorShaderTechnique(ColorEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        if (!RendererRunsPrograms())
            return false;
        // The pass is added only while none is listed, and a failing AddPass fails validation.
        if (passes.GetCount() == 0 && AddPass(new ColorShaderPass(static_cast<ColorEffect*>(effect))) != 0)
            return false;
        return true;
    }
};

class ColorFixedTechnique : public Technique {
public:
    explicit ColorFixedTechnique(ColorEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        // Asks nothing of the renderer: the technique is valid once its pass is listed.
        return passes.GetCount() > 0 || AddPass(new ColorFixedPass(static_cast<ColorEffect*>(effect))) == 0;
    }
};

} // namespace

ColorEffect::ColorEffect(const String& effectName) : GeometryNodeEffect(effectName)
{
    AddTechnique(new ColorFixedTechnique(this));
    AddTechnique(new ColorShaderTechnique(this));
}

const ShaderProgramTables& ColorEffect::GetProgramTables()
{
    return colorPrograms;
}

int ColorEffect::Save(Stream& stream)
{
    if (GeometryNodeEffect::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteColor(color) != 0) {
        LogError("Невозможно сохранить цвет. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int ColorEffect::Load(Stream& stream)
{
    if (GeometryNodeEffect::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    if (stream.ReadColor(color) != 0) {
        LogError("Невозможно загрузить цвет. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

int ApplyFlatColorFixedFunction(const Color& color, Renderer& renderer)
{
    GeometryNode* geometry = renderer.GetCurrentGeometry();
    const Camera* camera = renderer.GetCamera();
    if (!geometry || !camera || !geometry->vertices)
        return StatusMissing;
    const int32_t numVertices = geometry->vertices->GetCount();
    // A missing buffer, or one of the wrong length, is replaced, so there is one colour per
    // vertex; the geometry takes the new buffer through SetColors.
    if (!geometry->colors || geometry->colors->GetCount() != numVertices) {
        ColorBuffer* colors = new (std::nothrow) ColorBuffer(numVertices);
        // If either the buffer object or the elements of a non-empty buffer fail to allocate, the
        // result is StatusNoMemory and the geometry is left untouched.
        if (!colors || (numVertices > 0 && !colors->GetElements())) {
            delete colors;
            return StatusNoMemory;
        }
        geometry->SetColors(colors);
    }
    ColorBuffer& colors = *geometry->colors;
    // Marked changed on every apply because every element is rewritten below.
    colors.SetChanged(true);
    for (int32_t i = 0; i < colors.GetCount(); ++i)
        colors.GetElements()[i] = color;
    renderer.SetColorStream(&colors);
    renderer.SetPositionStream(geometry->vertices.Get());
    renderer.SetIndices(geometry->indices.Get());
    // The matrices come from the renderer's current camera and the geometry's world transform.
    renderer.SetProjectionMatrix(camera->GetProjectionMatrix());
    renderer.SetViewMatrix(camera->GetViewMatrix());
    renderer.SetWorldMatrix(geometry->worldTransform.ToMatrix());
    return StatusOk;
}

} // namespace Vorn
