// The engine's renderer on Direct3D 9 (HAL device, default adapter). It turns buffers,
// textures, shaders, passes and queries into device objects at their first use, keeps each
// one in its owner's RendererResource part and lists it in a registry keyed by the owner's
// object ID, so that a lost or released device can drop every one of them at once and the
// engine objects rebuild them lazily. Only this folder sees the Direct3D headers.
#pragma once

#include <cstdint>

#include <d3d9.h>

#include "engine/core/Array.h"
#include "engine/core/HashTable.h"
#include "engine/render/DeviceStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/d3d9/D3D9DeviceState.h"
#include "engine/resources/RendererResource.h"

namespace Vorn {

class Object;
class RenderStateBlock;
struct TextureStage;

class D3D9Renderer : public Renderer {
public:
    // Creates the Direct3D object and discovers the display modes; without a Direct3D
    // object the mode list stays empty and no window can be opened.
    D3D9Renderer();
    ~D3D9Renderer() override;

    // Device ---------------------------------------------------------------------------
    int CreateDevice(int32_t modeIndex, const String& title, WindowHandle parent, int32_t x, int32_t y,
                     int32_t windowWidth, int32_t windowHeight) override;
    int ReleaseDevice() override;

    // Releasing device objects ---------------------------------------------------------
    void ReleaseBuffer(Buffer* buffer) override;
    void ReleaseTexture(BaseTexture* texture) override;
    void ReleaseShader(Shader* shader) override;
    void ReleasePass(Pass* pass) override;
    void ReleaseQuery(OcclusionQuery* query) override;

    // Queries, textures, shaders -------------------------------------------------------
    void BeginQuery(OcclusionQuery* query) override;
    void EndQuery(OcclusionQuery* query) override;
    void SetTexture(BaseTexture* texture, int32_t stage) override;
    void SetVertexShader(VertexShader* shader) override;
    void SetVertexShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount) override;
    void SetPixelShader(PixelShader* shader) override;
    void SetPixelShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount) override;

    // Streams, passes and drawing ------------------------------------------------------
    void SetTexCoordStream(Buffer* buffer, int32_t set) override;
    void SetColorStream(ColorBuffer* buffer) override;
    void SetPositionStream(Buffer* buffer) override;
    void SetPointSizeStream(FloatBuffer* buffer) override;
    void SetNormalStream(Vector3Buffer* buffer) override;
    void SetBlendWeightStream(Vector4Buffer* buffer) override;
    void SetBlendIndexStream(Vector4Buffer* buffer) override;
    void SetIndices(IntBuffer* buffer) override;
    void SetPass(Pass* pass) override;
    void DrawCurrentGeometry() override;
    void DrawIndexedStreams(Buffer* positions, IntBuffer* indices, Vector4Buffer* stream1,
                            Vector4Buffer* stream2) override;
    void Draw(int32_t primitiveCount) override;

    // Frames ---------------------------------------------------------------------------
    int Clear(int32_t flags, const Color& color, float depth, int32_t stencil) override;
    int BeginScene() override;
    int Present() override;

    // Transforms, lights, targets, viewport, gamma -------------------------------------
    void GetWorldMatrix(Matrix4& matrix) override;
    void SetWorldMatrix(const Matrix4& matrix) override;
    void GetViewMatrix(Matrix4& matrix) override;
    void SetViewMatrix(const Matrix4& matrix) override;
    void GetProjectionMatrix(Matrix4& matrix) override;
    void SetProjectionMatrix(const Matrix4& matrix) override;
    void GetTextureMatrix(int32_t stage, Matrix4& matrix) override;
    // The identity switches the stage's texture transformation off; any other matrix
    // transforms three coordinates.
    void SetTextureMatrix(int32_t stage, const Matrix4& matrix) override;
    // The light goes to the device slot of its place on the enabled-light stack (the count
    // minus one) and switches lighting on; null switches the top slot off.
    void EnableLight(Light* light) override;
    // Switches off the slot above the new top; lighting goes off with the last light.
    void DisableLight() override;
    void SetCubeRenderTarget(int32_t face, CubeTexture* texture) override;
    void SetRenderTarget(Texture* texture) override;
    // depthBias is in units of 2^-24 of the depth range.
    void SetDepthRenderTarget(Texture* texture, float depthBias, float slopeScaledBias) override;
    int32_t GetViewportWidth() override;
    int32_t GetViewportHeight() override;
    void SetViewport(float x, float y, float viewportWidth, float viewportHeight) override;
    void SetGamma(int32_t gamma) override;

    // Back-end access for tests, tools and the benchmark -------------------------------
    IDirect3D9* GetDirect3D() const { return direct3D; }
    IDirect3DDevice9* GetDevice() const { return device; }
    int32_t GetRegisteredObjectCount() const { return registry.GetCount(); }
    // What EnableLight hands the device for a light: directional, point or spot by its
    // type, placed and aimed by its world frame, unlimited range, attenuation (1, 0, 0)
    // unless it attenuates, and cone angles only for spots.
    static D3DLIGHT9 DescribeLight(const Light& light);
    // How many passes have recorded their states since the renderer was made.
    int32_t GetRecordedStateBlockCount() const { return numRecordedStateBlocks; }
    // Device calls made since the renderer was made, by kind: benchmarks take the
    // difference over a frame.
    const DeviceCallCounts& GetDeviceCallCounts() const { return stateCache.GetCounts(); }
    // Test hook: off, every state and binding goes to the device as it is set, whether or
    // not the device already has it. On (the start), only changes go.
    void SetStateCacheEnabled(bool enable) { stateCache.SetEnabled(enable); }
    // For code that sets device state itself, behind the renderer's back (tests): the
    // renderer then sets everything afresh.
    void ForgetDeviceState() { stateCache.Invalidate(); }
    // Test hook: textures, programs, streams and indices reach the device at the next draw
    // that uses them; this sends the pending ones now, so that the device can be asked.
    void SendPendingBindings() { stateCache.Flush(); }
    // Benchmark hook: how the opaque geometry of a frame is ordered. 0 the scene's order
    // (each node drawn as it comes), 1 by states (the start), 2 by distance layer, then
    // states.
    void SetOpaqueOrder(int32_t order)
    {
        FlushOpaqueGeometry();
        ordersOpaqueGeometry = order > 0;
        layersOpaqueGeometry = order > 1;
    }
    // The ramp of the last SetGamma; it is set again after a device reset.
    const D3DGAMMARAMP& GetGammaRamp() const { return gammaRamp; }
    // Test hook: while the value is not D3D_OK, BeginScene takes it as the device's
    // cooperative level instead of asking the device, so device loss (D3DERR_DEVICELOST)
    // and a device ready to be reset (D3DERR_DEVICENOTRESET) can be simulated.
    void SimulateCooperativeLevel(HRESULT level) { simulatedCooperativeLevel = level; }
    // Test hook: index buffers are made 16-bit when this is at most 0xFFFF. Device
    // creation sets it from the device's capabilities.
    void SetMaxVertexIndex(uint32_t maxIndex) { maxVertexIndex = maxIndex; }

protected:
    // The effect's class and settings that choose its programs and states, then its
    // texture: nodes of one key draw one after another without a change between them.
    uint64_t OpaqueStateKey(const GeometryNode& geometry) override;

private:
    // One size and format the adapter lists, refresh rates folded together.
    struct AdapterMode {
        uint32_t width;
        uint32_t height;
        D3DFORMAT format;
    };

    struct RenderTargetRecord {
        int32_t textureId;             // ID of the texture being rendered into
        IDirect3DSurface9* color;      // colour target before the push (a reference)
        IDirect3DSurface9* depth;      // depth target before the push (a reference), or null
    };

    static constexpr int32_t MaxVertexElements = 16;
    static constexpr int32_t UnboundStageCount = 7; // stages a new pass unbinds before recording

    // Display modes and device (D3D9Renderer.cpp).
    void DiscoverDisplayModes();
    void AppendDisplayModes(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, bool fullScreenModes,
                            const Array<AdapterMode>& adapterModes, const D3DDISPLAYMODE& desktop);
    void ReadCapabilities(D3DFORMAT displayFormat, D3DFORMAT depthFormat);
    int ResetLostDevice();
    void SetViewportRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height);

    // Render-target stack (D3D9Renderer_Targets.cpp).
    IDirect3DBaseTexture9* AcquireRenderTarget(BaseTexture& texture, bool cube);
    IDirect3DTexture9* AcquireDepthTexture(Texture& texture);
    void PushRenderTarget(BaseTexture* texture, IDirect3DSurface9* color, IDirect3DSurface9* depth);
    void PopRenderTarget();
    bool IsRenderTarget(const BaseTexture& texture) const;
    void ReleaseRenderTargetStack();

    // Registry and device objects (D3D9Renderer_Resources.cpp).
    template <class Interface>
    Interface* FetchObject(const RendererResource& resource) const;
    int StoreObject(const Object& owner, RendererResource& resource, IUnknown* object);
    void ReleaseObject(const Object& owner, RendererResource& resource);
    void ReleaseAllObjects();
    IDirect3DVertexBuffer9* AcquireVertexBuffer(Buffer& buffer, bool packColors);
    IDirect3DIndexBuffer9* AcquireIndexBuffer(IntBuffer& buffer);
    IDirect3DBaseTexture9* AcquireTexture(BaseTexture& texture);
    IDirect3DBaseTexture9* AcquireImageTexture(Texture& texture);
    IDirect3DBaseTexture9* AcquireCubeTexture(CubeTexture& texture);
    int UploadCubeTexture(CubeTexture& texture, IDirect3DCubeTexture9* target);
    IUnknown* AcquireShader(Shader& shader);
    IUnknown* CreateDeviceShader(const Shader& shader);

    // Passes, streams and drawing (D3D9Renderer_Drawing.cpp).
    void AddStream(Buffer* buffer, BYTE type, BYTE usage, BYTE usageIndex, UINT stride, bool packColors);
    void AbandonRecording();
    // Ends the open recording, applies the block and keeps it with the pass's states.
    void EndRecording();
    void FinishLayout();
    bool BeginDraw();
    // Whether an index draw may name this many vertices on the device.
    bool Addressable(int32_t numVertices) const;
    void RecordRenderStates(const RenderStateBlock& block);
    void RecordTextureStage(DWORD stage, const TextureStage& settings);
    // The shared declaration of these elements (a new reference), made at the first use.
    IDirect3DVertexDeclaration9* AcquireDeclaration(const D3DVERTEXELEMENT9* elements, int32_t count);
    // The shared object holding the recorded list (a new reference), or null.
    D3D9StateListObject* AcquireStateList(const StateList& list);

    IDirect3D9* direct3D;
    IDirect3DDevice9* device;
    D3DPRESENT_PARAMETERS presentParameters;
    HashTable<int32_t, RendererResource*> registry; // owner's object ID -> owner's resource part
    // Every pass of an effect class has shader objects of its own with the same program
    // text; they share one device shader (this table holds a reference to each), so that
    // a text is assembled once and consecutive draws of such passes keep the device's
    // program instead of switching (and relinking) it per draw.
    HashTable<String, IUnknown*> sharedShaders; // kind letter and program text -> device shader
    // Passes of equal layouts and equal states share one declaration and one recorded
    // list (these tables hold a reference to each), so that drawing one mesh after another
    // of the same kind changes neither.
    HashTable<String, IDirect3DVertexDeclaration9*> sharedDeclarations; // element bytes -> declaration
    HashTable<String, D3D9StateListObject*> sharedStateLists;           // list key -> recorded list

    // Everything the renderer sets on the device goes through the cache.
    D3D9CallSink callSink;
    DeviceStateCache stateCache;
    StateList recordingList; // the states of the pass being recorded

    // The stream layout of the pass in progress.
    D3DVERTEXELEMENT9 vertexElements[MaxVertexElements + 1];
    int32_t numVertexElements;
    int32_t numStreams;                                // streams bound since SetPass
    IDirect3DVertexDeclaration9* currentDeclaration;   // the pass's, or null while describing
    bool recording;                                    // the active pass's states are being recorded
    Pass* activePass;                                  // the pass given to SetPass, or null

    Array<RenderTargetRecord> renderTargets;

    D3DFORMAT displayFormat;
    D3DFORMAT depthFormat;
    uint32_t maxVertexIndex;
    bool inScene;
    HRESULT simulatedCooperativeLevel; // D3D_OK: ask the device
    D3DGAMMARAMP gammaRamp;
    bool gammaSet;
    int32_t numRecordedStateBlocks;
};

// The device object stored for an owner, when this renderer stored it. The storage holds
// one interface pointer.
template <class Interface>
Interface* D3D9Renderer::FetchObject(const RendererResource& resource) const
{
    static_assert(sizeof(Interface*) <= RendererResource::StorageSize, "an interface pointer must fit the storage");
    if (resource.GetResourceRenderer() != this)
        return nullptr;
    Interface* object = nullptr;
    resource.FetchDeviceObject(&object, sizeof object);
    return object;
}

} // namespace Vorn
