// Geometry in one flat colour. Two techniques: vertex and pixel programs, which add
// per-vertex exponential fog, sway in the wind and skinning on the graphics card, and the
// fixed-function pipeline for cards without programs. Every material effect derives from
// this one, so its program conventions (constant registers, fog, sway) are theirs too.
#pragma once

#include "engine/core/Color.h"
#include "engine/render/GeometryNodeEffect.h"
#include "engine/render/GeometryShaderPass.h"

namespace Vorn {

class ColorEffect : public GeometryNodeEffect {
    VORN_DECLARE_CLASS(ColorEffect)
public:
    explicit ColorEffect(const String& effectName = String());

    // Streaming, after the geometry effect's part: the colour.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // The colour and the sway programs of this class, by shader level.
    static const ShaderProgramTables& GetProgramTables();

    Color color = Color(1.0f, 1.0f, 1.0f, 1.0f);
};

VORN_REGISTER_CLASS(ColorEffect)

// Fills the colour buffer of the renderer's current geometry with the colour (making one
// when the geometry has none) and binds colours, positions, indices and the camera's and
// geometry's matrices for the fixed-function pipeline. The geometry's own vertex colours
// are lost.
int ApplyFlatColorFixedFunction(const Color& color, Renderer& renderer);

} // namespace Vorn
