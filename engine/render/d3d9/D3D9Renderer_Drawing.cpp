// Passes, vertex streams and draw calls of the Direct3D 9 renderer. A pass's render states
// are recorded once into a list and its streams described once as a vertex declaration,
// both shared with every pass that records the same; setting the pass again applies the
// list through the state cache, which lets through only what the device does not have.
#include <new>

#include "engine/core/Pointer.h"
#include "engine/render/Pass.h"
#include "engine/render/RenderStateBlock.h"
#include "engine/render/TextureEffect.h"
#include "engine/render/d3d9/D3D9Common.h"
#include "engine/render/d3d9/D3D9Renderer.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

namespace {

using D3D9::FloatBits;
using D3D9::Lookup;

template <class Value, size_t numRows>
constexpr size_t RowCount(const Value (&)[numRows])
{
    return numRows;
}

// Engine codes to Direct3D values, one row per code -----------------------------------

constexpr D3DBLEND blendFactors[] = {
    D3DBLEND_ZERO,         // BlendZero
    D3DBLEND_ONE,          // BlendOne
    D3DBLEND_SRCCOLOR,     // BlendSourceColor
    D3DBLEND_INVSRCCOLOR,  // BlendInverseSourceColor
    D3DBLEND_SRCALPHA,     // BlendSourceAlpha
    D3DBLEND_INVSRCALPHA,  // BlendInverseSourceAlpha
    D3DBLEND_DESTCOLOR,    // BlendDestinationColor
    D3DBLEND_INVDESTCOLOR, // BlendInverseDestinationColor
    D3DBLEND_DESTALPHA,    // BlendDestinationAlpha
    D3DBLEND_INVDESTALPHA, // BlendInverseDestinationAlpha
};
static_assert(RowCount(blendFactors) == BlendFactorCount, "one row per BlendFactor");

constexpr D3DCMPFUNC compareFunctions[] = {
    D3DCMP_NEVER,        // CompareNever
    D3DCMP_LESS,         // CompareLess
    D3DCMP_LESSEQUAL,    // CompareLessEqual
    D3DCMP_EQUAL,        // CompareEqual
    D3DCMP_NOTEQUAL,     // CompareNotEqual
    D3DCMP_GREATER,      // CompareGreater
    D3DCMP_GREATEREQUAL, // CompareGreaterEqual
    D3DCMP_ALWAYS,       // CompareAlways
};
static_assert(RowCount(compareFunctions) == CompareFunctionCount, "one row per CompareFunction");

constexpr D3DSTENCILOP stencilOperations[] = {
    D3DSTENCILOP_KEEP,    // StencilKeep
    D3DSTENCILOP_ZERO,    // StencilZero
    D3DSTENCILOP_REPLACE, // StencilReplace
    D3DSTENCILOP_INVERT,  // StencilInvert
    D3DSTENCILOP_INCR,    // StencilIncrement
    D3DSTENCILOP_DECR,    // StencilDecrement
};
static_assert(RowCount(stencilOperations) == StencilOperationCount, "one row per StencilOperation");

constexpr D3DCULL cullOrders[] = {
    D3DCULL_CW,  // CullClockwise
    D3DCULL_CCW, // CullCounterClockwise
};
// The same winding seen in a mirror.
constexpr D3DCULL mirroredCullOrders[] = {
    D3DCULL_CCW, // CullClockwise
    D3DCULL_CW,  // CullCounterClockwise
};
static_assert(RowCount(cullOrders) == CullOrderCount && RowCount(mirroredCullOrders) == CullOrderCount,
              "one row per CullOrder");

constexpr D3DFOGMODE fogModes[] = {
    D3DFOG_LINEAR, // FogLinear
    D3DFOG_EXP,    // FogExponential
    D3DFOG_EXP2,   // FogSquaredExponential
};
static_assert(RowCount(fogModes) == FogModeCount, "one row per FogMode");

constexpr D3DSHADEMODE shadeModes[] = {
    D3DSHADE_FLAT,    // ShadeFlat
    D3DSHADE_GOURAUD, // ShadeGouraud
};
static_assert(RowCount(shadeModes) == ShadeModeCount, "one row per ShadeMode");

constexpr D3DTEXTUREFILTERTYPE magFilters[] = {
    D3DTEXF_POINT,       // MagNearest
    D3DTEXF_LINEAR,      // MagLinear
    D3DTEXF_ANISOTROPIC, // MagAnisotropic
};
static_assert(RowCount(magFilters) == TextureStage::MagFilterCount, "one row per MagFilter");

struct MinificationFilter {
    D3DTEXTUREFILTERTYPE min;
    D3DTEXTUREFILTERTYPE mip;
};
constexpr MinificationFilter minFilters[] = {
    { D3DTEXF_POINT, D3DTEXF_NONE },    // MinNearest
    { D3DTEXF_LINEAR, D3DTEXF_NONE },   // MinLinear
    { D3DTEXF_POINT, D3DTEXF_POINT },   // MinNearestMipNearest
    { D3DTEXF_POINT, D3DTEXF_LINEAR },  // MinNearestMipLinear
    { D3DTEXF_LINEAR, D3DTEXF_POINT },  // MinLinearMipNearest
    { D3DTEXF_LINEAR, D3DTEXF_LINEAR }, // MinLinearMipLinear
};
static_assert(RowCount(minFilters) == TextureStage::MinFilterCount, "one row per MinFilter");

constexpr D3DTEXTUREADDRESS addressModes[] = {
    D3DTADDRESS_CLAMP,  // AddressClamp
    D3DTADDRESS_WRAP,   // AddressWrap
    D3DTADDRESS_BORDER, // AddressBorder
};
static_assert(RowCount(addressModes) == TextureStage::AddressModeCount, "one row per AddressMode");

struct CoordinateGeneration {
    DWORD indexFlag;         // added to the stage's coordinate index
    DWORD transformFlags;    // texture-transform flags it sets, or 0 for none
    bool normalizeNormals;
};
constexpr CoordinateGeneration coordinateGenerations[] = {
    { 0, 0, false },                                                  // CoordinatesFromVertex
    { D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, D3DTTFF_COUNT3, true }, // CoordinatesReflectionVector
    { D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT3, true },           // CoordinatesCameraNormal
    { D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT3, true },         // CoordinatesCameraPosition
    { D3DTSS_TCI_SPHEREMAP, D3DTTFF_COUNT3, true },                   // CoordinatesSphereMap
    { 0, D3DTTFF_PROJECTED, false },                                  // CoordinatesProjected
};
static_assert(RowCount(coordinateGenerations) == TextureStage::CoordinateGenerationCount,
              "one row per CoordinateGeneration");

// One colour or alpha combination: the operation and its arguments 1, 2 and 0 (only the
// first `numArguments` are set).
struct Combination {
    D3DTEXTUREOP operation;
    DWORD arguments[3];
    int32_t numArguments;
};

struct CombineMode {
    Combination color;
    Combination alpha;
};

constexpr CombineMode combineModes[] = {
    // ModeReplace
    { { D3DTOP_SELECTARG1, { D3DTA_TEXTURE, 0, 0 }, 1 }, { D3DTOP_SELECTARG1, { D3DTA_TEXTURE, 0, 0 }, 1 } },
    // ModeDecal
    { { D3DTOP_BLENDTEXTUREALPHA, { D3DTA_TEXTURE, D3DTA_CURRENT, 0 }, 2 },
      { D3DTOP_SELECTARG1, { D3DTA_CURRENT, 0, 0 }, 1 } },
    // ModeModulate
    { { D3DTOP_MODULATE, { D3DTA_TEXTURE, D3DTA_CURRENT, 0 }, 2 },
      { D3DTOP_MODULATE, { D3DTA_TEXTURE, D3DTA_CURRENT, 0 }, 2 } },
    // ModeFactorBlend: the texture weighs the factor colour against the current colour
    { { D3DTOP_LERP, { D3DTA_TFACTOR, D3DTA_CURRENT, D3DTA_TEXTURE }, 3 },
      { D3DTOP_MODULATE, { D3DTA_TEXTURE, D3DTA_CURRENT, 0 }, 2 } },
    // ModeAdd
    { { D3DTOP_ADD, { D3DTA_TEXTURE, D3DTA_CURRENT, 0 }, 2 }, { D3DTOP_ADD, { D3DTA_TEXTURE, D3DTA_CURRENT, 0 }, 2 } },
};
static_assert(RowCount(combineModes) == TextureStage::ModeCustom, "one row per fixed combine mode");

struct CustomOperation {
    D3DTEXTUREOP operation;
    int32_t numArguments;
};
constexpr CustomOperation customOperations[] = {
    { D3DTOP_SELECTARG1, 1 }, // OperationSelectArg1
    { D3DTOP_MODULATE, 2 },   // OperationModulate
    { D3DTOP_ADD, 2 },        // OperationAdd
    { D3DTOP_SUBTRACT, 2 },   // OperationSubtract
    { D3DTOP_ADDSIGNED, 2 },  // OperationAddSigned
    { D3DTOP_LERP, 3 },       // OperationInterpolate
};
static_assert(RowCount(customOperations) == TextureStage::OperationCount, "one row per Operation");

constexpr DWORD argumentSources[] = {
    D3DTA_TEXTURE, // SourceTexture
    D3DTA_DIFFUSE, // SourceDiffuse
    D3DTA_TFACTOR, // SourceFactor
    D3DTA_CURRENT, // SourceCurrent
};
static_assert(RowCount(argumentSources) == TextureStage::SourceCount, "one row per Source");

constexpr DWORD argumentModifiers[] = {
    0,                                       // ModifierNone
    D3DTA_COMPLEMENT,                        // ModifierComplement
    D3DTA_ALPHAREPLICATE,                    // ModifierAlphaReplicate
    D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE, // ModifierComplementAlphaReplicate
};
static_assert(RowCount(argumentModifiers) == TextureStage::ModifierCount, "one row per Modifier");

// The device's primitive type of each PrimitiveType, whose indices group as GroupingOf says.
constexpr D3DPRIMITIVETYPE primitiveTypes[] = {
    D3DPT_POINTLIST,     // PrimitivePoints
    D3DPT_LINELIST,      // PrimitiveLines
    D3DPT_LINESTRIP,     // PrimitiveLineStrip
    D3DPT_TRIANGLELIST,  // PrimitiveTriangles
    D3DPT_TRIANGLESTRIP, // PrimitiveTriangleStrip
};
static_assert(RowCount(primitiveTypes) == PrimitiveTypeCount, "one row per PrimitiveType");

const D3DPRIMITIVETYPE* FindPrimitiveType(const GeometryNode* node)
{
    if (!node)
        return nullptr;
    const int32_t type = node->GetPrimitiveType();
    return type >= 0 && type < PrimitiveTypeCount ? &primitiveTypes[type] : nullptr;
}

// Vertex element type and stride of a buffer of one to four float components.
struct StreamFormat {
    BYTE type;
    UINT stride;
};

bool FindFloatFormat(const Buffer& buffer, StreamFormat& format)
{
    if (buffer.IsKindOf(FloatBuffer::TYPE))
        format = { D3DDECLTYPE_FLOAT1, 4 };
    else if (buffer.IsKindOf(Vector2Buffer::TYPE))
        format = { D3DDECLTYPE_FLOAT2, 8 };
    else if (buffer.IsKindOf(Vector3Buffer::TYPE))
        format = { D3DDECLTYPE_FLOAT3, 12 };
    else if (buffer.IsKindOf(Vector4Buffer::TYPE))
        format = { D3DDECLTYPE_FLOAT4, 16 };
    else
        return false;
    return true;
}

D3DCOLORVALUE ColorValue(const Color& color)
{
    return D3DCOLORVALUE{ color.r, color.g, color.b, color.a };
}

void SetCombination(DeviceStateCache& cache, DWORD stage, bool alpha, const Combination& combination)
{
    static constexpr D3DTEXTURESTAGESTATETYPE colorStates[] = { D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                                                D3DTSS_COLORARG0 };
    static constexpr D3DTEXTURESTAGESTATETYPE alphaStates[] = { D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2,
                                                                D3DTSS_ALPHAARG0 };
    const D3DTEXTURESTAGESTATETYPE* states = alpha ? alphaStates : colorStates;
    cache.SetTextureStageState(stage, states[0], combination.operation);
    for (int32_t i = 0; i < combination.numArguments && i < 3; ++i)
        cache.SetTextureStageState(stage, states[1 + i], combination.arguments[i]);
}

DWORD CustomArgument(int32_t source, int32_t modifier)
{
    return Lookup(argumentSources, source, TextureStage::SourceTexture) | Lookup(argumentModifiers, modifier, TextureStage::ModifierNone);
}

Combination CustomCombination(int32_t operation, int32_t arg1, int32_t arg1Modifier, int32_t arg2,
                              int32_t arg2Modifier, int32_t arg0, int32_t arg0Modifier)
{
    const CustomOperation row = Lookup(customOperations, operation, TextureStage::OperationModulate);
    return Combination{ row.operation,
                        { CustomArgument(arg1, arg1Modifier), CustomArgument(arg2, arg2Modifier),
                          CustomArgument(arg0, arg0Modifier) },
                        row.numArguments };
}

void SetBlending(DeviceStateCache& cache, const RenderStateBlock& block)
{
    cache.SetRenderState(D3DRS_ALPHABLENDENABLE, block.alphaBlend ? TRUE : FALSE);
    if (block.alphaBlend) {
        cache.SetRenderState(D3DRS_SRCBLEND, Lookup(blendFactors, block.sourceBlend, BlendSourceAlpha));
        cache.SetRenderState(D3DRS_DESTBLEND, Lookup(blendFactors, block.destinationBlend, BlendInverseSourceAlpha));
    }
}

void SetAlphaTest(DeviceStateCache& cache, const RenderStateBlock& block)
{
    cache.SetRenderState(D3DRS_ALPHATESTENABLE, block.alphaTest ? TRUE : FALSE);
    if (block.alphaTest) {
        cache.SetRenderState(D3DRS_ALPHAREF, static_cast<DWORD>(block.alphaReference) & 0xFF);
        cache.SetRenderState(D3DRS_ALPHAFUNC, Lookup(compareFunctions, block.alphaFunction, CompareAlways));
    }
}

void SetFog(DeviceStateCache& cache, const RenderStateBlock& block)
{
    cache.SetRenderState(D3DRS_FOGENABLE, block.fog ? TRUE : FALSE);
    if (!block.fog)
        return;
    cache.SetRenderState(D3DRS_FOGCOLOR, block.fogColor.ToArgb());
    const D3DFOGMODE mode = Lookup(fogModes, block.fogMode, FogLinear);
    if (mode == D3DFOG_LINEAR) {
        cache.SetRenderState(D3DRS_FOGSTART, FloatBits(block.fogStart));
        cache.SetRenderState(D3DRS_FOGEND, FloatBits(block.fogEnd));
    } else {
        cache.SetRenderState(D3DRS_FOGDENSITY, FloatBits(block.fogDensity));
    }
    cache.SetRenderState(D3DRS_FOGTABLEMODE, block.fogTable ? mode : D3DFOG_NONE);
    cache.SetRenderState(D3DRS_FOGVERTEXMODE, block.fogTable ? D3DFOG_NONE : mode);
}

void SetMaterial(DeviceStateCache& cache, const RenderStateBlock& block)
{
    D3DMATERIAL9 material;
    material.Diffuse = ColorValue(block.materialDiffuse);
    material.Ambient = ColorValue(block.materialAmbient);
    material.Specular = ColorValue(block.materialSpecular);
    material.Emissive = ColorValue(block.materialEmissive);
    material.Power = block.specularPower;
    cache.SetMaterial(reinterpret_cast<const float*>(&material));
}

void SetStencil(DeviceStateCache& cache, const RenderStateBlock& block)
{
    cache.SetRenderState(D3DRS_STENCILENABLE, block.stencil ? TRUE : FALSE);
    if (block.stencil) {
        cache.SetRenderState(D3DRS_STENCILFUNC, Lookup(compareFunctions, block.stencilFunction, CompareAlways));
        cache.SetRenderState(D3DRS_STENCILREF, static_cast<DWORD>(block.stencilReference));
        cache.SetRenderState(D3DRS_STENCILFAIL, Lookup(stencilOperations, block.stencilFail, StencilKeep));
        cache.SetRenderState(D3DRS_STENCILZFAIL, Lookup(stencilOperations, block.stencilDepthFail, StencilKeep));
        cache.SetRenderState(D3DRS_STENCILPASS, Lookup(stencilOperations, block.stencilPass, StencilKeep));
    }
    cache.SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, block.twoSidedStencil ? TRUE : FALSE);
    if (block.twoSidedStencil) {
        cache.SetRenderState(D3DRS_CCW_STENCILFUNC, Lookup(compareFunctions, block.backStencilFunction, CompareAlways));
        cache.SetRenderState(D3DRS_CCW_STENCILFAIL, Lookup(stencilOperations, block.backStencilFail, StencilKeep));
        cache.SetRenderState(D3DRS_CCW_STENCILZFAIL, Lookup(stencilOperations, block.backStencilDepthFail, StencilKeep));
        cache.SetRenderState(D3DRS_CCW_STENCILPASS, Lookup(stencilOperations, block.backStencilPass, StencilKeep));
    }
}

void SetDepth(DeviceStateCache& cache, const RenderStateBlock& block)
{
    cache.SetRenderState(D3DRS_ZENABLE, block.depthTest ? D3DZB_TRUE : D3DZB_FALSE);
    if (block.depthTest) {
        cache.SetRenderState(D3DRS_ZWRITEENABLE, block.depthWrite ? TRUE : FALSE);
        cache.SetRenderState(D3DRS_ZFUNC, Lookup(compareFunctions, block.depthFunction, CompareLessEqual));
    }
}

void SetPointSprites(DeviceStateCache& cache, const RenderStateBlock& block)
{
    cache.SetRenderState(D3DRS_POINTSPRITEENABLE, block.pointSprites ? TRUE : FALSE);
    if (block.pointSprites) {
        // Sizes fall off with distance: size = 0.1 / distance.
        cache.SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
        cache.SetRenderState(D3DRS_POINTSIZE, FloatBits(0.1f));
        cache.SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(0.0f));
        cache.SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
        cache.SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
        cache.SetRenderState(D3DRS_POINTSCALE_C, FloatBits(1.0f));
    }
}

} // namespace

// Passes --------------------------------------------------------------------------------

// A pass applies its recorded states only together with its vertex declaration: a pass
// missing either (or marked changed) drops both and records again. Every pass starts
// with the first seven texture stages and both programs unbound; its Apply binds what it
// draws with, and the cache sends only what differs at the draw.
void D3D9Renderer::SetPass(Pass* pass)
{
    if (!device)
        return;
    // Whatever draws now comes after the opaque geometry queued before it.
    FlushOpaqueGeometry();
    AbandonRecording();
    activePass = nullptr;
    currentDeclaration = nullptr;
    numStreams = 0;
    numVertexElements = 0;
    if (!pass)
        return;
    RenderStateBlock* block = pass->GetRenderStateBlock();
    auto* declaration = FetchObject<IDirect3DVertexDeclaration9>(*pass);
    auto* states = block ? FetchObject<D3D9StateListObject>(*block) : nullptr;
    if (pass->IsChanged() || !declaration || !states) {
        if (declaration || states)
            ReleasePass(pass);
        declaration = nullptr;
        states = nullptr;
    }
    activePass = pass;
    currentDeclaration = declaration;
    for (DWORD stage = 0; stage < UnboundStageCount; ++stage)
        stateCache.SetTexture(stage, nullptr);
    // A stage fed by the vertices' own coordinates uses them as they are, whatever
    // matrix an earlier pass left on it (a scrolling cloud layer's, say); a pass that
    // wants one sets it in its Apply, after this. Outside the recording: the list is
    // replayed at the first draw, after that Apply.
    for (int32_t stage = 0; stage < RenderStateBlock::StageCount; ++stage)
        if (!block || block->stages[stage].texCoordGeneration == TextureStage::CoordinatesFromVertex)
            stateCache.SetTextureStageState(static_cast<DWORD>(stage), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    stateCache.SetVertexShader(nullptr);
    stateCache.SetPixelShader(nullptr);
    if (states) {
        stateCache.Apply(states->list);
        return;
    }
    // Recorded now, applied at the first draw, when the layout is known.
    recording = true;
    recordingList.Clear();
    if (block) {
        stateCache.BeginRecording(recordingList);
        RecordRenderStates(*block);
        stateCache.EndRecording();
    }
}

// A pass that was set but never drew leaves its recording open; it is dropped unapplied,
// and the pass records again the next time it is drawn.
void D3D9Renderer::AbandonRecording()
{
    recording = false;
}

void D3D9Renderer::RecordRenderStates(const RenderStateBlock& block)
{
    SetBlending(stateCache, block);
    SetAlphaTest(stateCache, block);
    stateCache.SetRenderState(D3DRS_CULLMODE, block.cull ? Lookup(cullOrders, block.cullOrder, CullCounterClockwise) : D3DCULL_NONE);
    SetFog(stateCache, block);
    SetMaterial(stateCache, block);
    stateCache.SetRenderState(D3DRS_SHADEMODE, Lookup(shadeModes, block.shadeMode, ShadeGouraud));
    SetStencil(stateCache, block);
    stateCache.SetRenderState(D3DRS_FILLMODE, block.wireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    SetDepth(stateCache, block);
    for (int32_t stage = 0; stage < RenderStateBlock::StageCount; ++stage)
        RecordTextureStage(static_cast<DWORD>(stage), block.stages[stage]);
    SetPointSprites(stateCache, block);
}

void D3D9Renderer::RecordTextureStage(DWORD stage, const TextureStage& settings)
{
    if (settings.mode == TextureStage::ModeCustom) {
        SetCombination(stateCache, stage, false,
                       CustomCombination(settings.colorOperation, settings.colorArg1, settings.colorArg1Modifier,
                                         settings.colorArg2, settings.colorArg2Modifier, settings.colorArg0,
                                         settings.colorArg0Modifier));
        SetCombination(stateCache, stage, true,
                       CustomCombination(settings.alphaOperation, settings.alphaArg1, settings.alphaArg1Modifier,
                                         settings.alphaArg2, settings.alphaArg2Modifier, settings.alphaArg0,
                                         settings.alphaArg0Modifier));
    } else {
        const CombineMode& mode = Lookup(combineModes, settings.mode, TextureStage::ModeModulate);
        SetCombination(stateCache, stage, false, mode.color);
        SetCombination(stateCache, stage, true, mode.alpha);
    }
    // One factor colour serves every stage, so the last stage's value stays in force.
    stateCache.SetRenderState(D3DRS_TEXTUREFACTOR, settings.factorColor.ToArgb());
    stateCache.SetSamplerState(stage, D3DSAMP_MAGFILTER, Lookup(magFilters, settings.magFilter, TextureStage::MagLinear));
    const MinificationFilter minFilter = Lookup(minFilters, settings.minFilter, TextureStage::MinLinearMipLinear);
    stateCache.SetSamplerState(stage, D3DSAMP_MINFILTER, minFilter.min);
    stateCache.SetSamplerState(stage, D3DSAMP_MIPFILTER, minFilter.mip);
    stateCache.SetSamplerState(stage, D3DSAMP_ADDRESSU, Lookup(addressModes, settings.addressU, TextureStage::AddressWrap));
    stateCache.SetSamplerState(stage, D3DSAMP_ADDRESSV, Lookup(addressModes, settings.addressV, TextureStage::AddressWrap));
    stateCache.SetSamplerState(stage, D3DSAMP_ADDRESSW, Lookup(addressModes, settings.addressW, TextureStage::AddressWrap));
    stateCache.SetSamplerState(stage, D3DSAMP_BORDERCOLOR, settings.borderColor.ToArgb());
    const CoordinateGeneration& generation = Lookup(coordinateGenerations, settings.texCoordGeneration, TextureStage::CoordinatesFromVertex);
    stateCache.SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage | generation.indexFlag);
    if (generation.transformFlags)
        stateCache.SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, generation.transformFlags);
    if (generation.normalizeNormals)
        stateCache.SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
}

// Streams -------------------------------------------------------------------------------

// Each element has a stream of its own, numbered in the order the pass binds them. The
// buffers are bound on every draw, not only while the layout is described: geometry can
// replace a buffer object without marking its pass changed. The cache sends a binding
// only when the stream holds another buffer.
void D3D9Renderer::AddStream(Buffer* buffer, BYTE type, BYTE usage, BYTE usageIndex, UINT stride, bool packColors)
{
    if (!device)
        return;
    const int32_t stream = numStreams++;
    if (!currentDeclaration && numVertexElements < MaxVertexElements)
        vertexElements[numVertexElements++] =
            D3DVERTEXELEMENT9{ WORD(stream), 0, type, D3DDECLMETHOD_DEFAULT, usage, usageIndex };
    if (!buffer || stream >= MaxVertexElements)
        return;
    if (IDirect3DVertexBuffer9* vertexBuffer = AcquireVertexBuffer(*buffer, packColors))
        stateCache.SetStreamSource(UINT(stream), vertexBuffer, stride);
}

void D3D9Renderer::SetPositionStream(Buffer* buffer)
{
    StreamFormat format{ D3DDECLTYPE_FLOAT3, 12 };
    if (buffer && !FindFloatFormat(*buffer, format))
        buffer = nullptr;
    AddStream(buffer, format.type, D3DDECLUSAGE_POSITION, 0, format.stride, false);
}

void D3D9Renderer::SetTexCoordStream(Buffer* buffer, int32_t set)
{
    if (set < 0 || set > 15)
        return;
    StreamFormat format{ D3DDECLTYPE_FLOAT2, 8 };
    if (buffer && !FindFloatFormat(*buffer, format))
        buffer = nullptr;
    AddStream(buffer, format.type, D3DDECLUSAGE_TEXCOORD, BYTE(set), format.stride, false);
}

// The fixed-function pipeline takes packed colours, so devices drawn without vertex
// programs get them. While the layout is described the pass also switches vertex colours
// on, with the diffuse colour still from the material.
void D3D9Renderer::SetColorStream(ColorBuffer* buffer)
{
    const bool packed = vertexShaderLevel == ShaderNone;
    if (device && buffer && !currentDeclaration) {
        if (recording) {
            recordingList.Add(StateList::RenderStateKind, 0, D3DRS_COLORVERTEX, TRUE);
            recordingList.Add(StateList::RenderStateKind, 0, D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        } else {
            stateCache.SetRenderState(D3DRS_COLORVERTEX, TRUE);
            stateCache.SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        }
    }
    AddStream(buffer, packed ? D3DDECLTYPE_D3DCOLOR : D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_COLOR, 0, packed ? 4 : 16,
              packed);
}

void D3D9Renderer::SetPointSizeStream(FloatBuffer* buffer)
{
    AddStream(buffer, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0, 4, false);
}

void D3D9Renderer::SetNormalStream(Vector3Buffer* buffer)
{
    AddStream(buffer, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12, false);
}

void D3D9Renderer::SetBlendWeightStream(Vector4Buffer* buffer)
{
    AddStream(buffer, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDWEIGHT, 0, 16, false);
}

void D3D9Renderer::SetBlendIndexStream(Vector4Buffer* buffer)
{
    AddStream(buffer, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDINDICES, 0, 16, false);
}

void D3D9Renderer::SetIndices(IntBuffer* buffer)
{
    if (device)
        stateCache.SetIndices(buffer ? AcquireIndexBuffer(*buffer) : nullptr);
}

// Drawing -------------------------------------------------------------------------------

// Ends the recording of the pass being described: the recorded states, shared with every
// pass that recorded the same, are kept with the pass's render state block and applied.
// Without a pass they serve this draw only.
void D3D9Renderer::EndRecording()
{
    if (!recording)
        return;
    recording = false;
    ++numRecordedStateBlocks;
    RenderStateBlock* block = activePass ? activePass->GetRenderStateBlock() : nullptr;
    D3D9StateListObject* shared = block ? AcquireStateList(recordingList) : nullptr;
    if (!shared) {
        stateCache.Apply(recordingList);
        return;
    }
    stateCache.Apply(shared->list);
    StoreObject(*block, *block, shared);
}

void D3D9Renderer::FinishLayout()
{
    EndRecording();
    IDirect3DVertexDeclaration9* declaration = AcquireDeclaration(vertexElements, numVertexElements);
    if (!declaration)
        return;
    stateCache.SetVertexDeclaration(declaration);
    if (activePass && StoreObject(*activePass, *activePass, declaration) == 0) {
        activePass->SetChanged(false);
        currentDeclaration = declaration;
    } else if (!activePass) {
        // The shared table keeps it alive for the draw.
        declaration->Release();
    }
}

IDirect3DVertexDeclaration9* D3D9Renderer::AcquireDeclaration(const D3DVERTEXELEMENT9* elements, int32_t count)
{
    D3DVERTEXELEMENT9 terminated[MaxVertexElements + 1];
    for (int32_t i = 0; i < count; ++i)
        terminated[i] = elements[i];
    terminated[count] = D3DVERTEXELEMENT9 D3DDECL_END();
    const String key(reinterpret_cast<const char*>(terminated), int32_t(sizeof terminated[0]) * count);
    if (IDirect3DVertexDeclaration9* const* shared = sharedDeclarations.Find(key)) {
        (*shared)->AddRef();
        return *shared;
    }
    IDirect3DVertexDeclaration9* declaration = nullptr;
    if (D3D9::Status(device->CreateVertexDeclaration(terminated, &declaration), "CreateVertexDeclaration") !=
            StatusOk ||
        !declaration)
        return nullptr;
    // Without a table entry the declaration is merely not shared.
    if (sharedDeclarations.Insert(key, declaration) == StatusOk)
        declaration->AddRef();
    return declaration;
}

D3D9StateListObject* D3D9Renderer::AcquireStateList(const StateList& list)
{
    Array<uint8_t> bytes(1024, 1024);
    list.AppendKey(bytes);
    const String key(reinterpret_cast<const char*>(&bytes[0]), bytes.GetCount());
    if (D3D9StateListObject* const* shared = sharedStateLists.Find(key)) {
        (*shared)->AddRef();
        return *shared;
    }
    D3D9StateListObject* made = new (std::nothrow) D3D9StateListObject();
    if (!made || !made->list.CopyFrom(list)) {
        if (made)
            made->Release();
        return nullptr;
    }
    if (sharedStateLists.Insert(key, made) == StatusOk)
        made->AddRef();
    return made;
}

// Shared start of the three draw calls: the layout is finished or set, a mirrored view
// culls the other winding, and the bindings the draw uses reach the device.
bool D3D9Renderer::BeginDraw()
{
    if (!device)
        return false;
    if (currentDeclaration)
        stateCache.SetVertexDeclaration(currentDeclaration);
    else
        FinishLayout();
    if (mirroredView && activePass && activePass->GetRenderStateBlock()) {
        const RenderStateBlock& block = *activePass->GetRenderStateBlock();
        stateCache.SetRenderState(D3DRS_CULLMODE, block.cull ? Lookup(mirroredCullOrders, block.cullOrder, CullCounterClockwise) : D3DCULL_NONE);
    }
    stateCache.Flush();
    return true;
}

// The key's high half tells the effect class and its program-choosing settings apart
// (from the class name, so that the order is the same in every run), its low half the
// texture (by object ID).
uint64_t D3D9Renderer::OpaqueStateKey(const GeometryNode& geometry)
{
    const GeometryNodeEffect* effect = geometry.GetEffect();
    if (!effect)
        return 0;
    uint32_t kind = 2166136261u;
    const String& className = effect->GetType().GetName();
    for (int32_t i = 0; i < className.GetLength(); ++i)
        kind = (kind ^ uint8_t(className.GetBuffer()[i])) * 16777619u;
    const uint32_t settings = (effect->alphaTest ? 1u : 0u) | (effect->IsFogEnabled() ? 2u : 0u) |
                              (effect->IsWindEnabled() ? 4u : 0u) | (effect->cullBackFaces ? 8u : 0u);
    kind = (kind ^ settings) * 16777619u;
    uint32_t texture = 0;
    if (effect->IsKindOf(TextureEffect::TYPE))
        if (const BaseTexture* bound = static_cast<const TextureEffect*>(effect)->GetTexture())
            texture = uint32_t(bound->GetID());
    return (uint64_t(kind) << 32) | texture;
}

// Geometry checks its indices against its vertices; a device that cannot address that
// many vertices would take its indices cut to their low halves (16-bit index buffers) or
// beyond its range, so such geometry is not drawn.
bool D3D9Renderer::Addressable(int32_t numVertices) const
{
    return numVertices > 0 && uint32_t(numVertices - 1) <= maxVertexIndex;
}

void D3D9Renderer::DrawCurrentGeometry()
{
    if (!BeginDraw())
        return;
    const GeometryNode* node = currentGeometry.Get();
    const D3DPRIMITIVETYPE* primitive = FindPrimitiveType(node);
    if (!primitive || !node->vertices || !node->indices)
        return;
    const int32_t numPrimitives = GroupingOf(node->GetPrimitiveType()).PrimitivesOf(node->indices->GetCount());
    if (numPrimitives <= 0 || !Addressable(node->vertices->GetCount()))
        return;
    device->DrawIndexedPrimitive(*primitive, 0, 0, UINT(node->vertices->GetCount()), 0, UINT(numPrimitives));
    stateCache.CountDraw();
    ++drawCallCount;
}

void D3D9Renderer::DrawIndexedStreams(Buffer* positions, IntBuffer* indices, Vector4Buffer* stream1,
                                      Vector4Buffer* stream2)
{
    if (!BeginDraw() || !positions || !indices)
        return;
    StreamFormat format{};
    if (!FindFloatFormat(*positions, format))
        return;
    IDirect3DVertexBuffer9* positionBuffer = AcquireVertexBuffer(*positions, false);
    IDirect3DIndexBuffer9* indexBuffer = AcquireIndexBuffer(*indices);
    if (!positionBuffer || !indexBuffer)
        return;
    stateCache.SetStreamSource(0, positionBuffer, format.stride);
    stateCache.SetIndices(indexBuffer);
    Vector4Buffer* extraStreams[] = { stream1, stream2 };
    for (UINT i = 0; i < 2; ++i)
        if (extraStreams[i])
            if (IDirect3DVertexBuffer9* extra = AcquireVertexBuffer(*extraStreams[i], false))
                stateCache.SetStreamSource(1 + i, extra, 16);
    stateCache.Flush();
    const D3DPRIMITIVETYPE* primitive = FindPrimitiveType(currentGeometry.Get());
    if (!primitive)
        return;
    const int32_t numPrimitives = GroupingOf(currentGeometry->GetPrimitiveType()).PrimitivesOf(indices->GetCount());
    if (numPrimitives > 0 && Addressable(positions->GetCount())) {
        device->DrawIndexedPrimitive(*primitive, 0, 0, UINT(positions->GetCount()), 0, UINT(numPrimitives));
        stateCache.CountDraw();
        ++drawCallCount;
    }
}

// A count of 0 draws nothing but still finishes the pass's layout.
void D3D9Renderer::Draw(int32_t primitiveCount)
{
    if (!BeginDraw())
        return;
    const D3DPRIMITIVETYPE* primitive = FindPrimitiveType(currentGeometry.Get());
    if (primitive && primitiveCount > 0) {
        device->DrawPrimitive(*primitive, 0, UINT(primitiveCount));
        stateCache.CountDraw();
        ++drawCallCount;
    }
}

} // namespace Vorn
