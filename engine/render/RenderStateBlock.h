// The fixed-function states of one pass: blending, alpha test, culling, fog, material,
// shading, stencil, depth, the eight texture stages and point sprites. The renderer
// records them once into a device state block (kept through the RendererResource part)
// and replays that block on later draws. Codes are the engine's own; the renderer maps
// them to the graphics interface.
#pragma once

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/resources/RendererResource.h"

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

// Increment and decrement wrap around.
enum StencilOperation : int32_t {
    StencilKeep = 0,
    StencilZero = 1,
    StencilReplace = 2,
    StencilInvert = 3,
    StencilIncrement = 4,
    StencilDecrement = 5,
    StencilOperationCount = 6,
};

// The winding of the faces that culling removes.
enum CullOrder : int32_t {
    CullClockwise = 0,
    CullCounterClockwise = 1,
    CullOrderCount = 2,
};

enum FogMode : int32_t {
    FogLinear = 0,             // between start and end
    FogExponential = 1,        // by density
    FogSquaredExponential = 2, // by density
    FogModeCount = 3,
};

enum ShadeMode : int32_t {
    ShadeFlat = 0,
    ShadeGouraud = 1,
    ShadeModeCount = 2,
};

struct TextureStage {
    enum MagFilter : int32_t { MagNearest = 0, MagLinear = 1, MagAnisotropic = 2, MagFilterCount = 3 };
    // Filtering within a level, then between mip levels.
    enum MinFilter : int32_t {
        MinNearest = 0,
        MinLinear = 1,
        MinNearestMipNearest = 2,
        MinNearestMipLinear = 3,
        MinLinearMipNearest = 4,
        MinLinearMipLinear = 5,
        MinFilterCount = 6,
    };
    enum AddressMode : int32_t { AddressClamp = 0, AddressWrap = 1, AddressBorder = 2, AddressModeCount = 3 };
    // Combine modes; the ones before ModeCustom are fixed combinations.
    enum Mode : int32_t { ModeReplace = 0, ModeDecal = 1, ModeModulate = 2, ModeFactorBlend = 3, ModeAdd = 4, ModeCustom = 5 };
    // Operations of the custom combine mode.
    enum Operation : int32_t {
        OperationSelectArg1 = 0,
        OperationModulate = 1,
        OperationAdd = 2,
        OperationSubtract = 3,
        OperationAddSigned = 4,
        OperationInterpolate = 5, // argument 0 is the weight
        OperationCount = 6,
    };
    // Argument sources of the custom combine mode.
    enum Source : int32_t { SourceTexture = 0, SourceDiffuse = 1, SourceFactor = 2, SourceCurrent = 3, SourceCount = 4 };
    enum Modifier : int32_t {
        ModifierNone = 0,
        ModifierComplement = 1,
        ModifierAlphaReplicate = 2,
        ModifierComplementAlphaReplicate = 3,
        ModifierCount = 4,
    };
    // Where a stage's texture coordinates come from; the camera-space ones are generated.
    enum CoordinateGeneration : int32_t {
        CoordinatesFromVertex = 0,
        CoordinatesReflectionVector = 1,
        CoordinatesCameraNormal = 2,
        CoordinatesCameraPosition = 3,
        CoordinatesSphereMap = 4,
        CoordinatesProjected = 5,
        CoordinateGenerationCount = 6,
    };

    int32_t magFilter = MagLinear;
    int32_t minFilter = MinLinearMipLinear;
    int32_t addressU = AddressWrap;
    int32_t addressV = AddressWrap;
    int32_t addressW = AddressWrap;
    Color borderColor{ 0.0f, 1.0f, 0.0f, 1.0f };
    int32_t mode = ModeModulate;
    Color factorColor{ 1.0f, 1.0f, 1.0f, 1.0f };
    // Custom mode only.
    int32_t colorOperation = OperationModulate;
    int32_t alphaOperation = OperationModulate;
    int32_t colorArg1 = SourceTexture;
    int32_t colorArg2 = SourceCurrent;
    int32_t colorArg0 = SourceFactor;
    int32_t alphaArg1 = SourceTexture;
    int32_t alphaArg2 = SourceCurrent;
    int32_t alphaArg0 = SourceFactor;
    int32_t colorArg1Modifier = ModifierNone;
    int32_t colorArg2Modifier = ModifierNone;
    int32_t colorArg0Modifier = ModifierNone;
    int32_t alphaArg1Modifier = ModifierAlphaReplicate;
    int32_t alphaArg2Modifier = ModifierAlphaReplicate;
    int32_t alphaArg0Modifier = ModifierAlphaReplicate;
    int32_t texCoordGeneration = CoordinatesFromVertex;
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
    int32_t cullOrder = CullCounterClockwise; // the culled winding
    bool fog = false;
    float fogStart = 0.0f;
    float fogEnd = 1000.0f;
    float fogDensity = 1.0f;
    Color fogColor{ 0.5f, 0.5f, 0.5f, 1.0f };
    int32_t fogMode = FogLinear;
    bool fogTable = false; // per-pixel fog instead of per-vertex fog
    Color materialDiffuse{ 0.7f, 0.7f, 0.7f, 1.0f };
    Color materialAmbient{ 0.2f, 0.2f, 0.2f, 1.0f };
    Color materialSpecular{ 0.0f, 0.0f, 0.0f, 1.0f };
    Color materialEmissive{ 0.0f, 0.0f, 0.0f, 1.0f };
    float specularPower = 1.0f;
    int32_t shadeMode = ShadeGouraud;
    bool wireframe = false;
    bool depthTest = true;
    bool depthWrite = true;
    int32_t depthFunction = CompareLessEqual;
    bool stencil = false;
    int32_t stencilFunction = CompareAlways;
    int32_t stencilReference = 0;
    int32_t stencilFail = StencilKeep;
    int32_t stencilDepthFail = StencilKeep;
    int32_t stencilPass = StencilKeep;
    bool twoSidedStencil = false;
    int32_t backStencilFunction = CompareAlways; // counter-clockwise faces
    int32_t backStencilFail = StencilKeep;
    int32_t backStencilDepthFail = StencilKeep;
    int32_t backStencilPass = StencilKeep;
    TextureStage stages[StageCount];
    bool pointSprites = false;
};

VORN_REGISTER_CLASS(RenderStateBlock)

} // namespace Vorn
