// The device side of the Direct3D 9 renderer: display modes, device creation and
// capabilities, frames and device loss, transforms, viewport and gamma.
#include "engine/render/d3d9/D3D9Renderer.h"

#include <cstdlib>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/render/RenderStateBlock.h"
#include "engine/render/d3d9/D3D9Common.h"

namespace Vorn {

namespace {

// The SDK version the renderer is written against.
constexpr UINT Direct3DVersion = 31;

// Order sets the order in which display-mode records are appended, adapter format by adapter
// format.
constexpr D3DFORMAT adapterFormatCandidates[] = {
    D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A2R10G10B10,
};
// Every entry has a row in colorFormatBits, so FindColorBits never returns null for these.
constexpr D3DFORMAT backBufferFormatCandidates[] = {
    D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5,
};
// Every entry has a row in depthFormatBits, so FindDepthBits never returns null for these.
constexpr D3DFORMAT depthFormatCandidates[] = {
    D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D16,
};
// Sample index 1 is no multisampling; index i above 1 is i samples.
constexpr int32_t numSampleIndices = 16;

D3DMULTISAMPLE_TYPE SampleType(int32_t sampleIndex)
{
    // Example: index 1 gives D3DMULTISAMPLE_NONE, 4 gives the four-sample type, and 0 or 17 also
    // give none.
    return sampleIndex <= 1 || sampleIndex > numSampleIndices ? D3DMULTISAMPLE_NONE
                                                               : static_cast<D3DMULTISAMPLE_TYPE>(sampleIndex);
}

struct ColorFormatBits {
    D3DFORMAT format;
    int32_t color, red, green, blue, alpha;
};

// An unused fourth channel counts as alpha: the records tell the formats apart by it.
constexpr ColorFormatBits colorFormatBits[] = {
    { D3DFMT_A8R8G8B8, 32, 8, 8, 8, 8 },
    { D3DFMT_X8R8G8B8, 32, 8, 8, 8, 8 },
    { D3DFMT_A2R10G10B10, 32, 10, 10, 10, 2 },
    { D3DFMT_R5G6B5, 16, 5, 6, 5, 0 },
    { D3DFMT_X1R5G5B5, 16, 5, 5, 5, 1 },
    { D3DFMT_A1R5G5B5, 16, 5, 5, 5, 1 },
};

struct DepthFormatBits {
    D3DFORMAT format;
    int32_t depth, stencil;
};

constexpr DepthFormatBits depthFormatBits[] = {
    { D3DFMT_D32, 32, 0 },   { D3DFMT_D15S1, 15, 1 },   { D3DFMT_D24S8, 24, 8 },
    { D3DFMT_D24X8, 24, 0 }, { D3DFMT_D24X4S4, 24, 4 }, { D3DFMT_D16, 16, 0 },
};

// Linear search over the table; null for a format with no row.
const ColorFormatBits* FindColorBits(D3DFORMAT format)
{
    for (const ColorFormatBits& row : colorFormatBits)
        if (row.format == format)
            return &row;
    return nullptr;
}

const DepthFormatBits* FindDepthBits(D3DFORMAT format)
{
    for (const DepthFormatBits& row : depthFormatBits)
        if (row.format == format)
            return &row;
    return nullptr;
}

// Back-buffer format of a mode record.
D3DFORMAT BackBufferFormat(const DisplayMode& mode)
{
    // Chosen from colour, alpha and green bits: 16 bits with alpha 0 and green 6 gives R5G6B5,
    // with green 5 gives X1R5G5B5. Any other combination gives D3DFMT_UNKNOWN.
    if (mode.colorBits == 16) {
        if (mode.alphaBits == 0)
            return mode.greenBits != 5 ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
        if (mode.alphaBits == 1)
            return D3DFMT_A1R5G5B5;
    } else if (mode.colorBits == 32) {
        if (mode.alphaBits == 0)
            return D3DFMT_X8R8G8B8;
        if (mode.alphaBits == 2)
            return D3DFMT_A2R10G10B10;
        if (mode.alphaBits == 8)
            return D3DFMT_A8R8G8B8;
    }
    return D3DFMT_UNKNOWN;
}

// The display itself never shows alpha: the same rule without the alpha formats.
D3DFORMAT AdapterFormat(const DisplayMode& mode)
{
    // Example: a record that maps to A1R5G5B5 for its back buffer is shown on an X1R5G5B5 display.
    const D3DFORMAT format = BackBufferFormat(mode);
    if (format == D3DFMT_A8R8G8B8)
        return D3DFMT_X8R8G8B8;
    if (format == D3DFMT_A1R5G5B5)
        return D3DFMT_X1R5G5B5;
    return format;
}

D3DFORMAT DepthFormat(int32_t depthBits, int32_t stencilBits)
{
    // The first row matching both counts wins: 24 and 8 give D24S8, 24 and 0 give D24X8, and 24
    // and 2 match none and give D3DFMT_UNKNOWN.
    for (const DepthFormatBits& row : depthFormatBits)
        if (row.depth == depthBits && row.stencil == stencilBits)
            return row.format;
    return D3DFMT_UNKNOWN;
}

int32_t VertexShaderLevel(DWORD version)
{
    // Only exact versions count: any other reported value gives ShaderNone.
    if (version == D3DVS_VERSION(1, 1))
        return ShaderLevel1;
    if (version == D3DVS_VERSION(2, 0))
        return ShaderLevel2;
    if (version == D3DVS_VERSION(3, 0))
        return ShaderLevel3;
    return ShaderNone;
}

int32_t PixelShaderLevel(DWORD version)
{
    // Pixel versions 1.1 to 1.4 all count as level 1; 1.0 and other versions count as none.
    if (version >= D3DPS_VERSION(1, 1) && version <= D3DPS_VERSION(1, 4))
        return ShaderLevel1;
    if (version == D3DPS_VERSION(2, 0))
        return ShaderLevel2;
    if (version == D3DPS_VERSION(3, 0))
        return ShaderLevel3;
    return ShaderNone;
}

// Viewport corners and sizes arrive as floats and are truncated; anything negative or
// not a number becomes 0.
uint32_t ToPixels(float value)
{
    // 4294967040 is the largest float below 2^32, so the cast stays in range; NaN fails both
    // comparisons. Example: 639.9 gives 639 and -3.5 gives 0.
    return value > 0.0f && value < 4294967040.0f ? static_cast<uint32_t>(value) : 0;
}

} // namespace

D3D9Renderer::D3D9Renderer()
    : direct3D(nullptr),
      device(nullptr),
      presentParameters(),
      registry(32), sharedShaders(32), sharedDeclarations(16), sharedStateLists(16),
      stateCache(callSink),
      vertexElements(),
      numVertexElements(0),
      numStreams(0),
      currentDeclaration(nullptr),
      recording(false),
      activePass(nullptr),
      renderTargets(4, 4),
      displayFormat(D3DFMT_UNKNOWN),
      depthFormat(D3DFMT_UNKNOWN),
      maxVertexIndex(0xFFFF),
      inScene(false),
      simulatedCooperativeLevel(D3D_OK),
      gammaRamp(),
      gammaSet(false),
      numRecordedStateBlocks(0)
{
    // Without a Direct3D object no modes are found and CreateDevice fails at its first test.
    ordersOpaqueGeometry = true;
    direct3D = Direct3DCreate9(Direct3DVersion);
    if (!direct3D) {
        LogError("Невозможно создать экземпляр D3D9.");
        return;
    }
    DiscoverDisplayModes();
}

D3D9Renderer::~D3D9Renderer()
{
    // A nonzero result from CloseWindow is logged, but the destructor goes on releasing.
    if (device && CloseWindow() != 0)
        LogError("Невозможно закрыть окно рендеринга.");
    // CloseWindow stops early when there is no window; the device must go all the same.
    if (device)
        ReleaseDevice();
    // The Direct3D object goes after the device that was made from it.
    D3D9::Release(direct3D);
    registry.Clear();
    ReleaseRenderTargetStack();
}

void D3D9Renderer::DiscoverDisplayModes()
{
    // The desktop mode is used only to mark the first full-screen record that matches it.
    D3DDISPLAYMODE desktop{};
    direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop);

    Array<AdapterMode> adapterModes(16, 16);
    // Marks adapter formats that enumerated at least one mode; only those produce records below.
    bool formatFound[sizeof adapterFormatCandidates / sizeof adapterFormatCandidates[0]] = {};
    for (size_t f = 0; f < sizeof adapterFormatCandidates / sizeof adapterFormatCandidates[0]; ++f) {
        const D3DFORMAT format = adapterFormatCandidates[f];
        const UINT numModes = direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, format);
        for (UINT i = 0; i < numModes; ++i) {
            D3DDISPLAYMODE mode{};
            if (FAILED(direct3D->EnumAdapterModes(D3DADAPTER_DEFAULT, format, i, &mode)))
                continue;
            formatFound[f] = true;
            bool known = false;
            // Modes differing only in refresh rate collapse into one entry, since the record keeps
            // width, height and format.
            for (int32_t k = 0; k < adapterModes.GetCount() && !known; ++k)
                known = adapterModes[k].width == mode.Width && adapterModes[k].height == mode.Height &&
                        adapterModes[k].format == mode.Format;
            if (!known)
                adapterModes.Append(AdapterMode{ mode.Width, mode.Height, mode.Format });
        }
    }
    // Sorted by width, then height, then format, so the full-screen records of one depth and
    // sample count come in ascending size.
    if (adapterModes.GetCount() > 1) {
        qsort(&adapterModes[0], static_cast<size_t>(adapterModes.GetCount()), sizeof(AdapterMode),
              [](const void* a, const void* b) {
                  const AdapterMode& l = *static_cast<const AdapterMode*>(a);
                  const AdapterMode& r = *static_cast<const AdapterMode*>(b);
                  if (l.width != r.width)
                      return l.width < r.width ? -1 : 1;
                  if (l.height != r.height)
                      return l.height < r.height ? -1 : 1;
                  if (l.format != r.format)
                      return l.format < r.format ? -1 : 1;
                  return 0;
              });
    }

    for (size_t f = 0; f < sizeof adapterFormatCandidates / sizeof adapterFormatCandidates[0]; ++f) {
        if (!formatFound[f])
            continue;
        // For each back-buffer candidate the full-screen records come before the windowed ones.
        for (D3DFORMAT backBuffer : backBufferFormatCandidates) {
            AppendDisplayModes(adapterFormatCandidates[f], backBuffer, true, adapterModes, desktop);
            AppendDisplayModes(adapterFormatCandidates[f], backBuffer, false, adapterModes, desktop);
        }
    }
}

// Full-screen records come per depth format, per sample count, per adapter mode; a
// windowed record has no size, so there is one per depth format and sample count.
void D3D9Renderer::AppendDisplayModes(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, bool fullScreenModes,
                                      const Array<AdapterMode>& adapterModes, const D3DDISPLAYMODE& desktop)
{
    const BOOL windowed = fullScreenModes ? FALSE : TRUE;
    // A combination the hardware cannot present gives no records at all.
    if (FAILED(direct3D->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, adapterFormat, backBufferFormat, windowed)))
        return;
    const ColorFormatBits* colorBitsRow = FindColorBits(backBufferFormat);
    for (D3DFORMAT depth : depthFormatCandidates) {
        // A depth format must be usable both on its own and with this back buffer, or it is
        // skipped.
        if (FAILED(direct3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                               D3DRTYPE_SURFACE, depth)) ||
            FAILED(direct3D->CheckDepthStencilMatch(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, adapterFormat,
                                                    backBufferFormat, depth)))
            continue;
        const DepthFormatBits* depthBitsRow = FindDepthBits(depth);
        for (int32_t sampleIndex = 1; sampleIndex <= numSampleIndices; ++sampleIndex) {
            const D3DMULTISAMPLE_TYPE samples = SampleType(sampleIndex);
            // Sample index 1 is never checked: no multisampling is always offered.
            if (samples != D3DMULTISAMPLE_NONE &&
                FAILED(direct3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, backBufferFormat,
                                                            windowed, samples, nullptr)))
                continue;
            DisplayMode record;
            record.fullScreen = fullScreenModes ? 1 : 0;
            record.colorBits = colorBitsRow->color;
            record.redBits = colorBitsRow->red;
            record.greenBits = colorBitsRow->green;
            record.blueBits = colorBitsRow->blue;
            record.alphaBits = colorBitsRow->alpha;
            record.depthBits = depthBitsRow->depth;
            record.stencilBits = depthBitsRow->stencil;
            record.multisampleIndex = sampleIndex;
            // Full-screen: one pass per adapter mode, keeping only modes of this adapter format.
            // Windowed: a single record whose width and height stay as DisplayMode constructs
            // them.
            const int32_t numRecords = fullScreenModes ? adapterModes.GetCount() : 1;
            for (int32_t m = 0; m < numRecords; ++m) {
                if (fullScreenModes) {
                    if (adapterModes[m].format != adapterFormat)
                        continue;
                    record.width = static_cast<int32_t>(adapterModes[m].width);
                    record.height = static_cast<int32_t>(adapterModes[m].height);
                }
                DisplayMode* stored = new (std::nothrow) DisplayMode(record);
                // On an allocation or append failure, enumeration for this combination stops, and
                // the records already stored stay.
                if (!stored || displayModes.Append(stored) != 0) {
                    delete stored;
                    return;
                }
                // Only the first full-screen record matching the desktop's size and format becomes
                // desktopModeIndex.
                if (fullScreenModes && desktopModeIndex < 0 && adapterModes[m].width == desktop.Width &&
                    adapterModes[m].height == desktop.Height && adapterFormat == desktop.Format)
                    desktopModeIndex = displayModes.GetCount() - 1;
            }
        }
    }
}

int D3D9Renderer::CreateDevice(int32_t modeIndex, const String&, WindowHandle, int32_t x, int32_t y,
                               int32_t requestedWidth, int32_t requestedHeight)
{
    if (!direct3D)
        return StatusFailed;
    // An index outside the record list is StatusMissing rather than StatusFailed.
    if (modeIndex < 0 || modeIndex >= displayModes.GetCount())
        return StatusMissing;
    // Any previous device goes first, with everything made on it.
    if (device)
        ReleaseDevice();
    const DisplayMode& mode = *displayModes[modeIndex];
    const bool modeFullScreen = mode.fullScreen != 0;

    presentParameters = D3DPRESENT_PARAMETERS();
    // Full-screen takes the mode's size; windowed takes the size the caller asked for.
    presentParameters.BackBufferWidth = static_cast<UINT>(modeFullScreen ? mode.width : requestedWidth);
    presentParameters.BackBufferHeight = static_cast<UINT>(modeFullScreen ? mode.height : requestedHeight);
    presentParameters.BackBufferFormat = BackBufferFormat(mode);
    presentParameters.BackBufferCount = 1;
    presentParameters.MultiSampleType = SampleType(mode.multisampleIndex);
    presentParameters.MultiSampleQuality = 0;
    presentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParameters.hDeviceWindow = static_cast<HWND>(window);
    presentParameters.Windowed = modeFullScreen ? FALSE : TRUE;
    presentParameters.EnableAutoDepthStencil = TRUE;
    presentParameters.AutoDepthStencilFormat = DepthFormat(mode.depthBits, mode.stencilBits);
    presentParameters.Flags = 0;
    presentParameters.FullScreen_RefreshRateInHz = D3DPRESENT_RATE_DEFAULT;
    presentParameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

    // The runtime may write into the parameters it is given, so it gets a copy and the stored set
    // stays as built.
    D3DPRESENT_PARAMETERS parameters = presentParameters;
    const HRESULT hardware = direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, static_cast<HWND>(window),
                                                   D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device);
    if (SUCCEEDED(hardware)) {
        LogInfo("Created HARDWARE VERTEXPROCESSING");
    } else {
        // A card without vertex processing of its own still draws with the processor's, so
        // only a failure of that second attempt is an error.
        LogWarning("Ошибка вызова Direct3D 9 [%s]. HRESULT[0x%08lX].", "CreateDevice HARDWARE_VERTEXPROCESSING",
                   static_cast<unsigned long>(hardware));
        device = nullptr;
        // The software attempt starts again from the parameters as built, not from what the failed
        // attempt left in them.
        parameters = presentParameters;
        if (D3D9::Status(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, static_cast<HWND>(window),
                                                D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
                         "CreateDevice SOFTWARE_VERTEXPROCESSING") != StatusOk) {
            device = nullptr;
            return StatusFailed;
        }
        LogInfo("Created SOFTWARE VERTEXPROCESSING");
    }
    // What the runtime accepted is kept, so a later Reset and the window size below use it.
    presentParameters = parameters;
    callSink.SetDevice(device);
    // A new device starts at its own defaults, so nothing the cache remembers from before still
    // holds.
    stateCache.Invalidate();

    fullScreen = modeFullScreen;
    // A full-screen window sits at the origin.
    windowX = modeFullScreen ? 0 : x;
    windowY = modeFullScreen ? 0 : y;
    windowWidth = static_cast<int32_t>(presentParameters.BackBufferWidth);
    windowHeight = static_cast<int32_t>(presentParameters.BackBufferHeight);
    colorBits = mode.colorBits;
    alphaBits = mode.alphaBits;
    depthBits = mode.depthBits;
    stencilBits = mode.stencilBits;
    multisampleIndex = mode.multisampleIndex;
    LogInfo("COLOR BPP %d", colorBits);
    LogInfo("Alpha BPP %d", alphaBits);
    LogInfo("Depth BPP %d", depthBits);
    LogInfo("Stencil BPP %d", stencilBits);
    LogInfo("Samples %d", multisampleIndex);

    D3DADAPTER_IDENTIFIER9 identifier{};
    if (D3D9::Status(direct3D->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier), "GetAdapterIdentifier") ==
        StatusOk) {
        // The adapter strings are terminated at their last byte before being copied.
        identifier.Description[sizeof identifier.Description - 1] = '\0';
        identifier.Driver[sizeof identifier.Driver - 1] = '\0';
        adapterDescription = identifier.Description;
        driverName = identifier.Driver;
    }

    // Capabilities are checked against the format the display shows, without alpha.
    displayFormat = AdapterFormat(mode);
    depthFormat = presentParameters.AutoDepthStencilFormat;
    ReadCapabilities(displayFormat, depthFormat);

    // These two states are set on every new device, after every reset and at each BeginScene.
    stateCache.SetRenderState(D3DRS_LIGHTING, FALSE);
    stateCache.SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    // A ramp chosen before the device existed takes effect now.
    if (gammaSet)
        device->SetGammaRamp(0, D3DSGR_CALIBRATE, &gammaRamp);
    inScene = false;
    return StatusOk;
}

void D3D9Renderer::ReadCapabilities(D3DFORMAT adapterFormat, D3DFORMAT modeDepthFormat)
{
    D3DCAPS9 caps{};
    // The caps result is not checked; on failure the zeroed structure yields no textures, lights
    // or shader levels.
    device->GetDeviceCaps(&caps);
    maxSimultaneousTextures = static_cast<int32_t>(caps.MaxSimultaneousTextures);
    maxActiveLights = static_cast<int32_t>(caps.MaxActiveLights);
    projectedTextures = (caps.TextureCaps & D3DPTEXTURECAPS_PROJECTED) != 0;
    volumeTextures = (caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP) != 0;
    cubeTextures = (caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) != 0;
    deviceVertexShaderLevel = VertexShaderLevel(caps.VertexShaderVersion);
    devicePixelShaderLevel = PixelShaderLevel(caps.PixelShaderVersion);
    // Effects pair vertex and pixel programs, so a device without pixel programs is
    // driven through the fixed-function paths only.
    ApplyShaderLimits();
    LogInfo("VERTEX SHADER %d", vertexShaderLevel);
    LogInfo("PIXEL SHADER %d", pixelShaderLevel);
    // Point sprites count as supported only when a point may be larger than one pixel.
    devicePointSprites = caps.MaxPointSize > 1.0f;
    ApplyPointSpriteLimit();
    // Depth textures need the mode's own depth format to be usable as a texture.
    deviceDepthTextures = SUCCEEDED(direct3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, adapterFormat,
                                                                D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, modeDepthFormat));
    ApplyDepthTextureLimit();
    // Replaces the 0xFFFF the constructor sets before any device exists.
    maxVertexIndex = caps.MaxVertexIndex;
}

int D3D9Renderer::ReleaseDevice()
{
    // Releasing objects can drop the last outside reference to the renderer; the hold keeps it
    // alive to the end of this method.
    const D3D9::KeepAlive hold(this);
    // Recording ends first, then the objects made on the device, then the device itself.
    AbandonRecording();
    ReleaseAllObjects();
    ReleaseRenderTargetStack();
    activePass = nullptr;
    currentDeclaration = nullptr;
    inScene = false;
    D3D9::Release(device);
    // The sink no longer points at the released device, and the cache forgets its states.
    callSink.SetDevice(nullptr);
    stateCache.Invalidate();
    return StatusOk;
}

int D3D9Renderer::Clear(int32_t flags, const Color& color, float depth, int32_t stencil)
{
    // Queued opaque geometry is drawn before the clear, so the clear does not erase it.
    FlushOpaqueGeometry();
    // The clear colour is remembered even when there is no device.
    if (flags & ClearColor)
        clearColor = color;
    if (!device)
        return StatusFailed;
    // Only the target, depth and stencil bits pass to the device; any other bit in the flags is
    // dropped.
    const DWORD clearFlags = static_cast<DWORD>(flags) & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    stateCache.CountOther();
    return D3D9::Status(device->Clear(0, nullptr, clearFlags, color.ToArgb(), depth, static_cast<DWORD>(stencil)),
                        "Clear");
}

// A lost device cannot draw: everything made on it is dropped and rebuilt from the
// engine objects at its next use.
int D3D9Renderer::BeginScene()
{
    if (!device)
        return StatusFailed;
    const D3D9::KeepAlive hold(this);
    // A simulated level other than D3D_OK stands in for the device's answer, taking this path
    // without a real loss.
    const HRESULT level =
        simulatedCooperativeLevel != D3D_OK ? simulatedCooperativeLevel : device->TestCooperativeLevel();
    if (FAILED(level)) {
        AbandonRecording();
        ReleaseAllObjects();
        // While the device is still lost only the release happens; once it can be reset, the reset
        // is tried too. Either way the frame is skipped.
        if (level == D3DERR_DEVICENOTRESET)
            ResetLostDevice();
        return StatusFailed;
    }
    // A scene is begun once: a second BeginScene in the same frame does not call the device again.
    if (!inScene && D3D9::Status(device->BeginScene(), "BeginScene") == StatusOk)
        inScene = true;
    stateCache.SetRenderState(D3DRS_LIGHTING, FALSE);
    stateCache.SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    return StatusOk;
}

// Once the system gives the device back, a reset makes it usable again. Every
// default-pool object is already gone (they all live in the registry), and the device's
// own bindings are cleared so that it holds none either.
int D3D9Renderer::ResetLostDevice()
{
    // Everything that refers to default-pool objects is dropped or unbound, since a reset fails
    // while the device still holds them.
    ReleaseRenderTargetStack();
    // Sixteen texture stages and every vertex stream are unbound.
    for (DWORD stage = 0; stage < 16; ++stage)
        device->SetTexture(stage, nullptr);
    for (UINT stream = 0; stream < MaxVertexElements; ++stream)
        device->SetStreamSource(stream, nullptr, 0, 0);
    device->SetIndices(nullptr);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    // A reset puts every state back to the device's defaults; from here the cache knows
    // nothing of the device.
    stateCache.Invalidate();
    // After a reset no pass or declaration is bound, so the next draw binds them afresh.
    activePass = nullptr;
    currentDeclaration = nullptr;
    inScene = false;
    D3DPRESENT_PARAMETERS parameters = presentParameters;
    // The system may take the device away again before the reset; the next frame retries.
    if (D3D9::Status(device->Reset(&parameters), "Reset") != StatusOk)
        return StatusFailed;
    LogInfo("Устройство сброшено после потери.");
    // After a successful reset the usual states and a chosen gamma ramp are put back.
    stateCache.SetRenderState(D3DRS_LIGHTING, FALSE);
    stateCache.SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    if (gammaSet)
        device->SetGammaRamp(0, D3DSGR_CALIBRATE, &gammaRamp);
    return StatusOk;
}

int D3D9Renderer::Present()
{
    // Geometry still queued is drawn before the frame ends.
    FlushOpaqueGeometry();
    if (!device)
        return StatusFailed;
    // Any recording is dropped before the scene ends.
    AbandonRecording();
    // EndScene is called only when BeginScene succeeded this frame.
    if (inScene) {
        device->EndScene();
        inScene = false;
    }
    stateCache.CountOther();
    return D3D9::Status(device->Present(nullptr, nullptr, nullptr, nullptr), "Present");
}

// Matrix4 has the device's layout, so matrices go to the transform slots unchanged.
static_assert(sizeof(Matrix4) == sizeof(D3DMATRIX), "Matrix4 must match D3DMATRIX");

void D3D9Renderer::GetWorldMatrix(Matrix4& matrix)
{
    // Transforms are read back from the device, not from the cache; without a device the matrix is
    // left unchanged.
    if (device)
        device->GetTransform(D3DTS_WORLD, reinterpret_cast<D3DMATRIX*>(matrix.m));
}

void D3D9Renderer::SetWorldMatrix(const Matrix4& matrix)
{
    // Unlike view and projection, a world change does not flush queued opaque geometry first.
    if (device)
        stateCache.SetTransform(D3DTS_WORLD, matrix.m);
}

void D3D9Renderer::GetViewMatrix(Matrix4& matrix)
{
    if (device)
        device->GetTransform(D3DTS_VIEW, reinterpret_cast<D3DMATRIX*>(matrix.m));
}

void D3D9Renderer::SetViewMatrix(const Matrix4& matrix)
{
    // Queued opaque geometry is drawn under the old camera before the matrix changes.
    FlushOpaqueGeometry();
    if (device)
        stateCache.SetTransform(D3DTS_VIEW, matrix.m);
}

void D3D9Renderer::GetProjectionMatrix(Matrix4& matrix)
{
    if (device)
        device->GetTransform(D3DTS_PROJECTION, reinterpret_cast<D3DMATRIX*>(matrix.m));
}

void D3D9Renderer::SetProjectionMatrix(const Matrix4& matrix)
{
    FlushOpaqueGeometry();
    if (device)
        stateCache.SetTransform(D3DTS_PROJECTION, matrix.m);
}

void D3D9Renderer::GetTextureMatrix(int32_t stage, Matrix4& matrix)
{
    // Stages outside 0 to StageCount-1 are ignored.
    if (device && stage >= 0 && stage < RenderStateBlock::StageCount)
        device->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage),
                             reinterpret_cast<D3DMATRIX*>(matrix.m));
}

void D3D9Renderer::SetTextureMatrix(int32_t stage, const Matrix4& matrix)
{
    if (!device || stage < 0 || stage >= RenderStateBlock::StageCount)
        return;
    stateCache.SetTransform(static_cast<uint32_t>(D3DTS_TEXTURE0 + stage), matrix.m);
    // The matrix is compared element by element with a default-constructed Matrix4.
    bool identity = true;
    const Matrix4 unit;
    for (int i = 0; i < 16 && identity; ++i)
        identity = matrix.m[i] == unit.m[i];
    // An unchanged matrix turns coordinate transformation off for the stage; any other matrix
    // transforms three components.
    stateCache.SetTextureStageState(static_cast<uint32_t>(stage), D3DTSS_TEXTURETRANSFORMFLAGS,
                                    identity ? D3DTTFF_DISABLE : D3DTTFF_COUNT3);
}

// The viewport is never part of a pass's recorded states: a pass that moves it (the
// widescreen band, a render target) does so afresh at every apply, and a replayed block
// must not move it back. So a change while a pass is being recorded ends the recording,
// and takes effect at once, as a clear that follows expects.
void D3D9Renderer::SetViewportRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    EndRecording();
    // The depth range is always 0 to 1.
    D3DVIEWPORT9 viewport{ x, y, width, height, 0.0f, 1.0f };
    // The device is called directly here; the cache only counts the call.
    stateCache.CountOther();
    device->SetViewport(&viewport);
}

int32_t D3D9Renderer::GetViewportWidth()
{
    D3DVIEWPORT9 viewport{};
    // 0 when there is no device or the device will not report its viewport.
    if (!device || D3D9::Status(device->GetViewport(&viewport), "GetViewport") != StatusOk)
        return 0;
    return static_cast<int32_t>(viewport.Width);
}

int32_t D3D9Renderer::GetViewportHeight()
{
    D3DVIEWPORT9 viewport{};
    if (!device || D3D9::Status(device->GetViewport(&viewport), "GetViewport") != StatusOk)
        return 0;
    return static_cast<int32_t>(viewport.Height);
}

void D3D9Renderer::SetViewport(float x, float y, float viewportWidth, float viewportHeight)
{
    // Queued geometry is drawn in the old viewport before it moves.
    FlushOpaqueGeometry();
    if (device)
        SetViewportRect(ToPixels(x), ToPixels(y), ToPixels(viewportWidth), ToPixels(viewportHeight));
}

// Entry i is gamma·200 + i·256, clamped: gamma 0 is the linear ramp, each step lifts the
// whole curve by 200.
void D3D9Renderer::SetGamma(int32_t gamma)
{
    for (int i = 0; i < 256; ++i) {
        // Example: gamma 1 gives 200 at entry 0 and 65480 at entry 255; gamma 2 reaches 65680 at
        // entry 255, clamped to 65535; gamma -1 starts at -200, clamped to 0.
        int64_t value = static_cast<int64_t>(gamma) * 200 + static_cast<int64_t>(i) * 256;
        value = value < 0 ? 0 : value > 65535 ? 65535 : value;
        gammaRamp.red[i] = gammaRamp.green[i] = gammaRamp.blue[i] = static_cast<WORD>(value);
    }
    // The ramp is kept, so a device created or reset later gets it too.
    gammaSet = true;
    if (device)
        device->SetGammaRamp(0, D3DSGR_CALIBRATE, &gammaRamp);
}

} // namespace Vorn
