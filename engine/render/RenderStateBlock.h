// The fixed-function states of one pass: blending, alpha test, culling, fog, material,
// shading, stencil, depth, the eight texture stages and point sprites. The renderer
// records them once into a device state block (kept through the RendererResource part)
// and replays that block on later draws. Codes are the engine's own; the renderer maps
// them to the graphics interface.
#pragma once

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/render/RendererResource.h"

namespace Vorn {

enum BlendFactor : int32_t {
    BlendZero = 0,
    BlendOne = 1,
    BlendSourceColor = 2,
    BlendInverseSourceColor = 3,
    BlendSourceAlpha = 4,
    BlendInverseSourceAlpha = 5,
    BlendDestinationColor = 6,
    BlendInverseDestinationColor = 7,
    BlendDestinationAlpha = 8,
    BlendInverseDestinationAlpha = 9,
    BlendFactorCount = 10,
};

enum CompareFunction : int32_t {
    CompareNever = 0,
    CompareLess = 1,
    CompareLessEqual = 2,
    CompareEqual = 3,
    CompareNotEqual = 4,
    CompareGreater = 5,
    CompareGreaterEqual = 6,
    CompareAlways = 7,
    CompareFunctionCount = 8,
};

struct TextureStage {
    // Texture sources of the custom combine mode.
    enum Source : int32_t { SourceTexture = 0, SourceDiffuse = 1, SourceFactor = 2, SourceCurrent = 3 };
    // Combine modes.
    enum Mode : int32_t { ModeReplace = 0, ModeDecal = 1, ModeModulate = 2, ModeFactorBlend = 3, ModeAdd = 4, ModeCustom = 5 };

    int32_t magFilter = 1;      // 0 nearest, 1 linear, 2 anisotropic
    int32_t minFilter = 5;      // 0 nearest, 1 linear, 2-5 nearest/linear with nearest/linear mip
    int32_t addressU = 1;       // 0 clamp, 1 wrap, 2 border colour
    int32_t addressV = 1;
    int32_t addressW = 1;
    Color borderColor{ 0.0f, 1.0f, 0.0f, 1.0f };
    int32_t mode = ModeModulate;
    Color factorColor{ 1.0f, 1.0f, 1.0f, 1.0f };
    // Custom mode: 0 select argument 1, 1 modulate, 2 add, 3 subtract, 4 add signed,
    // 5 interpolate (argument 0 is the weight).
    int32_t colorOperation = 1;
    int32_t alphaOperation = 1;
    int32_t colorArg1 = SourceTexture;
    int32_t colorArg2 = SourceCurrent;
    int32_t colorArg0 = SourceFactor;
    int32_t alphaArg1 = SourceTexture;
    int32_t alphaArg2 = SourceCurrent;
    int32_t alphaArg0 = SourceFactor;
    // Modifiers: 0 none, 1 complement, 2 alpha replicated, 3 both.
    int32_t colorArg1Modifier = 0;
    int32_t colorArg2Modifier = 0;
    int32_t colorArg0Modifier = 0;
    int32_t alphaArg1Modifier = 2;
    int32_t alphaArg2Modifier = 2;
    int32_t alphaArg0Modifier = 2;
    // 0 vertex coordinates, 1 camera-space reflection vector, 2 camera-space normal,
    // 3 camera-space position, 4 sphere map, 5 projected coordinates.
    int32_t texCoordGeneration = 0;
};

class RenderStateBlock : public Object, public RendererResource {
    VORN_DECLARE_CLASS(RenderStateBlock)
public:
    static constexpr int32_t StageCount = 8;

    // Its recorded state block is released together with its pass's (ReleasePass), so
    // the block needs no release of its own.
    RenderStateBlock();

    bool alphaBlend = false;
    int32_t sourceBlend = BlendSourceAlpha;
    int32_t destinationBlend = BlendInverseSourceAlpha;
    bool alphaTest = false;
    int32_t alphaFunction = CompareAlways;
    int32_t alphaReference = 1; // 0 to 255
    bool cull = true;           // false draws both sides
    int32_t cullOrder = 1;      // culled winding: 0 clockwise, 1 counter-clockwise
    bool fog = false;
    float fogStart = 0.0f;
    float fogEnd = 1000.0f;
    float fogDensity = 1.0f;
    Color fogColor{ 0.5f, 0.5f, 0.5f, 1.0f };
    int32_t fogMode = 0; // 0 linear, 1 exponential, 2 squared exponential
    bool fogTable = false; // per-pixel fog instead of per-vertex fog
    Color materialDiffuse{ 0.7f, 0.7f, 0.7f, 1.0f };
    Color materialAmbient{ 0.2f, 0.2f, 0.2f, 1.0f };
    Color materialSpecular{ 0.0f, 0.0f, 0.0f, 1.0f };
    Color materialEmissive{ 0.0f, 0.0f, 0.0f, 1.0f };
    float specularPower = 1.0f;
    int32_t shadeMode = 1; // 0 flat, 1 Gouraud
    bool wireframe = false;
    bool depthTest = true;
    bool depthWrite = true;
    int32_t depthFunction = CompareLessEqual;
    bool stencil = false;
    int32_t stencilFunction = CompareAlways;
    int32_t stencilReference = 0;
    // Stencil operations: 0 keep, 1 zero, 2 replace, 3 invert, 4 increment, 5 decrement.
    int32_t stencilFail = 0;
    int32_t stencilDepthFail = 0;
    int32_t stencilPass = 0;
    bool twoSidedStencil = false;
    int32_t backStencilFunction = CompareAlways; // counter-clockwise faces
    int32_t backStencilFail = 0;
    int32_t backStencilDepthFail = 0;
    int32_t backStencilPass = 0;
    TextureStage stages[StageCount];
    bool pointSprites = false;
};

VORN_REGISTER_CLASS(RenderStateBlock)

} // namespace Vorn
