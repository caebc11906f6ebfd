// The engine's abstract drawing device. Exactly one renderer is current at a time; it is
// created by name from a renderer module and reached through GetRenderer(). Scene nodes,
// effects, passes, textures, buffers and shaders never talk to the graphics API: they call
// the operations below, and the renderer makes the device objects they need at their first
// use (see RendererResource). The virtual operations keep a fixed order; back ends override
// them all. The renderer draws through the scene and the scene through the renderer; what
// lives above both (post-update controllers, the audio listener) is reached through the
// PostUpdateHandler list and the frame camera function, so that nothing here names it.
#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Platform.h"
#include "engine/core/Pointer.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/render/PostUpdateHandler.h"
#include "engine/resources/Module.h"
#include "engine/resources/RendererResource.h"

namespace Vorn {

class BaseTexture;
class Buffer;
class Camera;
class ColorBuffer;
class CubeTexture;
class FloatBuffer;
class GeometryNode;
class IntBuffer;
class Light;
class OcclusionQuery;
class Pass;
class PixelShader;
class Shader;
class Texture;
class Vector3Buffer;
class Vector4Buffer;
class VertexShader;

// Shader model the device runs; Level3 is never reported below ShaderNone's code.
enum ShaderLevel : int32_t {
    ShaderLevel1 = 0, // 1.x
    ShaderLevel2 = 1, // 2.0
    ShaderLevel3 = 2, // 3.0
    ShaderNone = 4,   // none, or a version the engine does not use
};

// Flags of Clear.
enum ClearFlags : int32_t {
    ClearColor = 1,
    ClearDepth = 2,
    ClearStencil = 4,
};

// One usable combination of screen size, formats and sampling found by the renderer.
struct DisplayMode {
    int32_t reserved[2] = { 0, 0 };
    int32_t width = 0;  // full-screen records only
    int32_t height = 0; // full-screen records only
    uint8_t fullScreen = 0;
    int32_t colorBits = 0;
    int32_t redBits = 0;
    int32_t greenBits = 0;
    int32_t blueBits = 0;
    int32_t alphaBits = 0; // also counts an unused fourth channel: 8 for X8R8G8B8, 1 for X1R5G5B5
    int32_t depthBits = 0;
    int32_t stencilBits = 0;
    int32_t multisampleIndex = 1; // 1 for none, then one per supported sample count
};

// One entry of the opaque list, drawn by ascending layer, then state key, then arrival.
struct OpaqueGeometry {
    GeometryNode* geometry;
    int32_t layer;      // how far the far edge of its bound is (a power of two)
    uint64_t stateKey;  // the back end's grouping of its programs, states and textures
    int32_t arrival;    // its place in the scene's order
    bool mirrored;      // the renderer's mirroredView when it came
};

// One entry of the sorted list: geometry drawn after the opaque scene, by ascending key.
struct SortedGeometry {
    GeometryNode* geometry;
    float key;
    bool operator==(const SortedGeometry& other) const { return geometry == other.geometry && key == other.key; }
};

class Renderer : public DeviceObjectOwner {
public:
    ~Renderer() override;

    // Window and device ---------------------------------------------------------------
    // Closes an open window first; creates the system window (full screen at 0, 0 with the
    // mode's size, or windowed at the given rectangle) and then the device. StatusOk,
    // StatusFailed, or StatusMissing for a mode index outside the list.
    int OpenWindow(int32_t modeIndex, const String& title, WindowHandle parent, int32_t x, int32_t y,
                   int32_t windowWidth, int32_t windowHeight);
    // Releases the device and every device object, then destroys the window. StatusOk,
    // StatusFailed, or StatusMissing when no window is open.
    int CloseWindow();
    int32_t GetDisplayModeCount() const { return displayModes.GetCount(); }
    const DisplayMode* GetDisplayMode(int32_t index) const { return displayModes[index]; }
    int32_t GetDesktopModeIndex() const { return desktopModeIndex; }
    WindowHandle GetWindow() const { return window; }
    // Size of the window in use, in pixels; 0 before a window is open.
    int32_t GetWindowWidth() const { return windowWidth; }
    int32_t GetWindowHeight() const { return windowHeight; }

    // Capabilities of the device in use ----------------------------------------------
    int32_t GetVertexShaderLevel() const { return vertexShaderLevel; }
    int32_t GetPixelShaderLevel() const { return pixelShaderLevel; }
    // Makes the device look no more capable than these ShaderLevel codes, now and after
    // every device the renderer creates later (ShaderNone: no programs at all, so effects
    // fall back to their fixed-function techniques). For diagnostics and tests; effects
    // that have already chosen a technique keep it.
    void LimitShaderLevels(int32_t vertexLimit, int32_t pixelLimit);
    int32_t GetMaxSimultaneousTextures() const { return maxSimultaneousTextures; }
    int32_t GetMaxActiveLights() const { return maxActiveLights; }
    bool HasProjectedTextures() const { return projectedTextures; }
    bool HasVolumeTextures() const { return volumeTextures; }
    bool HasCubeTextures() const { return cubeTextures; }
    bool HasPointSprites() const { return pointSprites; }
    // Makes a device with point sprites look as if it had none (false), now and after every
    // device the renderer creates later, or lets its own answer stand again (true). For
    // diagnostics and tests: flares choose their geometry from the answer at their next
    // update.
    void SetPointSpritesAllowed(bool allowed);
    bool HasDepthTextures() const { return depthTextures; }
    // The same for depth textures: without them no shadow maps are drawn.
    void SetDepthTexturesAllowed(bool allowed);
    const String& GetAdapterDescription() const { return adapterDescription; }
    const String& GetDriverName() const { return driverName; }
    int32_t GetColorBits() const { return colorBits; }
    int32_t GetAlphaBits() const { return alphaBits; }
    int32_t GetDepthBits() const { return depthBits; }
    int32_t GetStencilBits() const { return stencilBits; }
    int32_t GetMultisampleIndex() const { return multisampleIndex; }
    bool IsFullScreen() const { return fullScreen; }
    const Color& GetClearColor() const { return clearColor; }

    // Frames --------------------------------------------------------------------------
    // Makes a default camera current when none is, brings the camera's matrices up to date
    // with its transform and resets its culling mask, hands its view and projection to the
    // device, begins the scene, runs the registered post-update controllers once and hands
    // the camera to the frame camera function (the audio listener turns with it);
    // StatusFailed when the device is lost (the frame is skipped) or no camera could be made.
    int BeginFrame();
    // Draws the sorted geometry and presents.
    int EndFrame();
    // Draw calls the back end has made on its device since the last BeginFrame: what a
    // frame costs the driver, for benchmarks and diagnostics.
    int32_t GetDrawCallCount() const { return drawCallCount; }
    // The camera everything is drawn through; taking one resets its culling mask.
    void SetCamera(Camera* camera);
    Camera* GetCamera() const { return currentCamera.Get(); }
    void SetCurrentGeometry(GeometryNode* geometry);
    GeometryNode* GetCurrentGeometry() const { return currentGeometry.Get(); }
    void SetCurrentPass(Pass* pass) { currentPass = pass; }
    Pass* GetCurrentPass() const { return currentPass; }
    // Geometry of blended effects waits here until the next flush, nearest (lowest key)
    // first. The key is the squared distance from the centre of the geometry's world bound
    // to the current camera's position. No reference is taken: a queued node must stay
    // alive until the flush.
    void AddSortedGeometry(GeometryNode* geometry);
    void AddSortedGeometry(GeometryNode* geometry, float key);
    // Draws the opaque list, then the sorted list.
    void FlushSortedGeometry();
    int32_t GetSortedGeometryCount() const { return sortedList.GetCount(); }
    // Opaque geometry. A back end that orders it (the Direct3D 9 renderer) keeps it until
    // the next flush, or until anything else is drawn or the camera, a target or the
    // viewport changes, and then draws it grouped by its states, so that fewer of them
    // change; with layers on, nearer layers first (a layer spans a power of two in
    // distance to the far edge of the bound, so that the ground, the mesas and the sky
    // come after what stands before them) and by states within a layer. Other renderers
    // draw it at once. No reference is taken: a queued node must stay alive until the
    // flush.
    void AddOpaqueGeometry(GeometryNode* geometry);
    void FlushOpaqueGeometry();
    int32_t GetOpaqueGeometryCount() const { return opaqueList.GetCount(); }
    // Post-update controllers register once per frame during the scene update; a null
    // controller or one already registered is ignored. No reference is taken: the list
    // lives only from the scene update to the next BeginFrame.
    void RegisterPostUpdate(PostUpdateHandler* controller);
    int32_t GetPostUpdateCount() const { return postUpdateList.GetCount(); }

    // Set and cleared by the effects that need them.
    bool letterboxActive = false; // the letterbox effect draws bars this frame
    bool mirroredView = false;    // a reflection is being rendered: culling is reversed

    // Lights pushed before EnableLight and popped before DisableLight.
    Array<Light*>& GetEnabledLights() { return enabledLights; }

    // Virtual operations, in their fixed order ------------------------------------------
    virtual int CreateDevice(int32_t modeIndex, const String& title, WindowHandle parent, int32_t x, int32_t y,
                             int32_t windowWidth, int32_t windowHeight) = 0;
    // Releases every stored device object, then the device.
    virtual int ReleaseDevice() = 0;
    void ReleaseBuffer(Buffer* buffer) override = 0;
    virtual void ReleaseTexture(BaseTexture* texture) = 0;
    virtual void ReleaseShader(Shader* shader) = 0;
    // The pass's vertex declaration and the state block of its render state block.
    virtual void ReleasePass(Pass* pass) = 0;
    virtual void ReleaseQuery(OcclusionQuery* query) = 0;
    virtual void BeginQuery(OcclusionQuery* query) = 0;
    // Stores the visible-pixel count in the query.
    virtual void EndQuery(OcclusionQuery* query) = 0;
    virtual void SetTexture(BaseTexture* texture, int32_t stage) = 0;
    virtual void SetVertexShader(VertexShader* shader) = 0;
    virtual void SetVertexShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount) = 0;
    virtual void SetPixelShader(PixelShader* shader) = 0;
    virtual void SetPixelShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount) = 0;
    // A FloatBuffer, Vector2Buffer, Vector3Buffer or Vector4Buffer.
    virtual void SetTexCoordStream(Buffer* buffer, int32_t set) = 0;
    virtual void SetColorStream(ColorBuffer* buffer) = 0;
    // A buffer of 1 to 4 components.
    virtual void SetPositionStream(Buffer* buffer) = 0;
    virtual void SetPointSizeStream(FloatBuffer* buffer) = 0;
    virtual void SetNormalStream(Vector3Buffer* buffer) = 0;
    virtual void SetBlendWeightStream(Vector4Buffer* buffer) = 0;
    virtual void SetBlendIndexStream(Vector4Buffer* buffer) = 0;
    virtual void SetIndices(IntBuffer* buffer) = 0;
    virtual void SetPass(Pass* pass) = 0;
    // Draws the current geometry node with the bound streams and indices.
    virtual void DrawCurrentGeometry() = 0;
    virtual void DrawIndexedStreams(Buffer* positions, IntBuffer* indices, Vector4Buffer* stream1,
                                    Vector4Buffer* stream2) = 0;
    // Non-indexed; the primitive type comes from the current geometry node.
    virtual void Draw(int32_t primitiveCount) = 0;
    virtual int Clear(int32_t flags, const Color& color, float depth, int32_t stencil) = 0;
    // StatusOk, or StatusFailed when the device is lost (the frame is skipped).
    virtual int BeginScene() = 0;
    virtual int Present() = 0;
    virtual void GetWorldMatrix(Matrix4& matrix) = 0;
    virtual void SetWorldMatrix(const Matrix4& matrix) = 0;
    virtual void GetViewMatrix(Matrix4& matrix) = 0;
    virtual void SetViewMatrix(const Matrix4& matrix) = 0;
    virtual void GetProjectionMatrix(Matrix4& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4& matrix) = 0;
    virtual void GetTextureMatrix(int32_t stage, Matrix4& matrix) = 0;
    virtual void SetTextureMatrix(int32_t stage, const Matrix4& matrix) = 0;
    // The light on top of the enabled-light stack, or null to switch the top slot off.
    // Either way the device lights the vertices from here on: with nothing in the slot they
    // take the material's emissive colour.
    virtual void EnableLight(Light* light) = 0;
    // After the caller popped the stack: disables the light above the new top.
    virtual void DisableLight() = 0;
    // Face 0 to 5 (+X, -X, +Y, -Y, +Z, -Z); a null texture restores the previous target.
    virtual void SetCubeRenderTarget(int32_t face, CubeTexture* texture) = 0;
    virtual void SetRenderTarget(Texture* texture) = 0;
    virtual void SetDepthRenderTarget(Texture* texture, float depthBias, float slopeScaledBias) = 0;
    virtual int32_t GetViewportWidth() = 0;
    virtual int32_t GetViewportHeight() = 0;
    virtual void SetViewport(float x, float y, float viewportWidth, float viewportHeight) = 0;
    virtual void SetGamma(int32_t gamma) = 0;

protected:
    Renderer();

    // The back end's grouping of a node's states: nodes of equal keys draw with the same
    // programs, states and textures. This one groups nothing.
    virtual uint64_t OpaqueStateKey(const GeometryNode& geometry);

    // The levels in use: the device's, lowered to the limits; a pixel level of none also
    // turns vertex programs off, since the effects pair the two.
    void ApplyShaderLimits();
    // The point-sprite answer in use: the device's, unless they are not allowed.
    void ApplyPointSpriteLimit() { pointSprites = devicePointSprites && pointSpritesAllowed; }
    void ApplyDepthTextureLimit() { depthTextures = deviceDepthTextures && depthTexturesAllowed; }

    // Device-independent part of the renderer's state, filled by the back end.
    Pointer<Module> module;
    Array<DisplayMode*> displayModes; // owned records
    int32_t desktopModeIndex;         // -1 until a full-screen mode matches the desktop
    WindowHandle window;
    int32_t windowX, windowY, windowWidth, windowHeight;
    bool fullScreen;
    int32_t colorBits, alphaBits, depthBits, stencilBits, multisampleIndex;
    String adapterDescription;
    String driverName;
    int32_t maxSimultaneousTextures;
    int32_t maxActiveLights;
    bool projectedTextures, volumeTextures, cubeTextures;
    int32_t vertexShaderLevel; // ShaderNone until a device exists
    int32_t pixelShaderLevel;  // ShaderNone until a device exists
    int32_t deviceVertexShaderLevel; // as the device reports them, before the limits
    int32_t devicePixelShaderLevel;
    int32_t vertexShaderLimit; // ShaderLevel3: the device's own levels stand
    int32_t pixelShaderLimit;
    bool pointSprites;         // the device's, unless SetPointSpritesAllowed(false)
    bool devicePointSprites;   // the largest point size is above 1, as the device reports it
    bool pointSpritesAllowed;  // true
    bool depthTextures;
    bool deviceDepthTextures;  // the device makes depth-stencil textures, as it reports
    bool depthTexturesAllowed; // true
    Color clearColor;
    Pointer<Camera> currentCamera;
    Pointer<GeometryNode> currentGeometry;
    Pass* currentPass;
    Array<Light*> enabledLights;
    Array<PostUpdateHandler*> postUpdateList;
    Array<SortedGeometry> sortedList;
    Array<OpaqueGeometry> opaqueList;
    bool ordersOpaqueGeometry = false; // set by a back end that draws the opaque list in its order
    // The order begins with the distance layer. Measured in the town under Wine's
    // software rasteriser, drawing nearer layers first gained nothing there, so it is off.
    bool layersOpaqueGeometry = false;
    bool drawingOpaque = false; // the opaque list is being drawn: its own draws do not flush it
    int32_t drawCallCount = 0; // counted by the back end's draws, reset by BeginFrame

private:
    friend int CreateRendererFromModule(const String& name);
};

// The current renderer, or null.
Renderer* GetRenderer();
// Loads the module, finds its "CreateRenderer" entry point and makes the renderer it
// creates the current one. StatusOk; StatusFailed when the module makes no renderer;
// StatusMissing when it cannot be loaded or has no such entry point. Logged.
int CreateRendererFromModule(const String& name);
// Lets go of the current renderer; always 0.
int DestroyRenderer();

// The renderer that stored the resource's device object, or null: only renderers store them.
inline Renderer* RendererOf(const RendererResource& resource)
{
    return static_cast<Renderer*>(resource.GetResourceRenderer());
}

// Called by every BeginFrame with the frame's camera, after the post-update controllers:
// the audio layer installs the function that turns its listener with the camera. One per
// process; null (the start) calls nothing.
using FrameCameraFunction = void (*)(const Camera& camera);
void SetFrameCameraFunction(FrameCameraFunction function);

// A renderer module's "CreateRenderer" entry point.
using CreateRendererFunction = int (*)(Renderer** renderer);

} // namespace Vorn
