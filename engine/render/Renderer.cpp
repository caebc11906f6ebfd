/*
 * Provides the device-independent part of the renderer: window lifetime, the per-frame sequence
 * and deferred drawing queues. BeginFrame sets up the camera and matrices, begins the scene and
 * runs the post-update handlers registered that frame. During the frame, geometry is either queued
 * as opaque, ordered by distance layer, state key and arrival, or queued as sorted, ordered by a
 * float key. SetCamera flushes the opaque queue, and EndFrame flushes opaque and then sorted
 * before presenting. Shader levels, point sprites and depth textures keep the device's capability
 * and a caller's limit separately, and each setter recomputes the effective value.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/resources/ModuleManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GeometryNode.h"
#include "engine/scene/SphereBoundingVolume.h"

namespace Vorn {

namespace {

Pointer<Renderer> currentRenderer;
FrameCameraFunction frameCameraFunction = nullptr;

// A NaN key (from a bound or camera gone bad) sorts after every number and equal to
// another NaN, so the comparison stays a consistent order, as the sort requires.
int CompareSortKeys(const void* a, const void* b)
{
    // Takes qsort's untyped pointers as SortedGeometry entries. Keys sort ascending, so a smaller
    // key, such as a nearer squared distance, is drawn first.
    const float first = static_cast<const SortedGeometry*>(a)->key;
    const float second = static_cast<const SortedGeometry*>(b)->key;
    const bool firstNaN = first != first;
    const bool secondNaN = second != second;
    if (firstNaN || secondNaN)
        return firstNaN == secondNaN ? 0 : (firstNaN ? 1 : -1);
    return first < second ? -1 : (first > second ? 1 : 0);
}

} // namespace

Renderer::Renderer()
    : displayModes(1, 1), desktopModeIndex(-1), window(nullptr), windowX(0), windowY(0), windowWidth(0),
      windowHeight(0), fullScreen(false), colorBits(0), alphaBits(0), depthBits(0), stencilBits(0),
      multisampleIndex(1), maxSimultaneousTextures(0), maxActiveLights(0), projectedTextures(false),
      volumeTextures(false), cubeTextures(false), vertexShaderLevel(ShaderNone), pixelShaderLevel(ShaderNone),
      deviceVertexShaderLevel(ShaderNone), devicePixelShaderLevel(ShaderNone), vertexShaderLimit(ShaderLevel3), pixelShaderLimit(ShaderLevel3), pointSprites(false), devicePointSprites(false), pointSpritesAllowed(true), depthTextures(false), deviceDepthTextures(false), depthTexturesAllowed(true), currentPass(nullptr), enabledLights(1, 1), postUpdateList(1, 1),
      sortedList(1, 1), opaqueList(256, 256)
{
}

namespace {

// Codes in order of capability: none below 1.x below 2.0 below 3.0.
int32_t Capability(int32_t level)
{
    // Maps any value that is not one of the three known levels, ShaderNone included, to -1, which
    // ranks below every real level.
    return level == ShaderLevel1 || level == ShaderLevel2 || level == ShaderLevel3 ? level : -1;
}

int32_t Lesser(int32_t level, int32_t limit)
{
    // Returns the lower of device level and limit. For example, device 3.0 with limit 2.0 gives
    // 2.0, device 1.x with limit 3.0 gives 1.x, and device 2.0 with limit ShaderNone gives
    // ShaderNone.
    return Capability(limit) < Capability(level) ? (Capability(limit) < 0 ? int32_t(ShaderNone) : limit) : level;
}

} // namespace

void Renderer::LimitShaderLevels(int32_t vertexLimit, int32_t pixelLimit)
{
    vertexShaderLimit = vertexLimit;
    pixelShaderLimit = pixelLimit;
    ApplyShaderLimits();
}

void Renderer::SetPointSpritesAllowed(bool allowed)
{
    pointSpritesAllowed = allowed;
    ApplyPointSpriteLimit();
}

void Renderer::SetDepthTexturesAllowed(bool allowed)
{
    depthTexturesAllowed = allowed;
    ApplyDepthTextureLimit();
}

void Renderer::ApplyShaderLimits()
{
    vertexShaderLevel = Lesser(deviceVertexShaderLevel, vertexShaderLimit);
    pixelShaderLevel = Lesser(devicePixelShaderLevel, pixelShaderLimit);
    // With no pixel programs, vertex programs are turned off too, so the two are never used
    // separately.
    if (pixelShaderLevel == ShaderNone)
        vertexShaderLevel = ShaderNone;
}

// The renderer owns the display mode objects it holds and deletes each one.
Renderer::~Renderer()
{
    for (int32_t i = 0; i < displayModes.GetCount(); ++i)
        delete displayModes[i];
}

int Renderer::OpenWindow(int32_t modeIndex, const String& title, WindowHandle parent, int32_t x, int32_t y,
                         int32_t width, int32_t height)
{
    // An open window is closed first, and a failure there stops the call.
    if (window && CloseWindow() != 0) {
        LogError("Закрытие окна неудачно.");
        return StatusFailed;
    }
    if (modeIndex < 0 || modeIndex >= displayModes.GetCount())
        return StatusMissing;
    // A full-screen mode covers the screen from its corner at its own size.
    const DisplayMode& mode = *displayModes[modeIndex];
    const bool full = mode.fullScreen != 0;
    // For a full-screen mode the position is 0,0 and the size is the mode's, and the caller's x,
    // y, width and height are not used for the window.
    windowX = full ? 0 : x;
    windowY = full ? 0 : y;
    windowWidth = full ? mode.width : width;
    windowHeight = full ? mode.height : height;
    if (CreateSystemWindow(&window, title, parent, full, mode.colorBits, windowX, windowY, windowWidth,
                           windowHeight) != 0) {
        // Clears the handle so a failed creation does not leave a stale window for the next
        // CloseWindow.
        window = nullptr;
        LogError("Создание окна неудачно.");
        return StatusFailed;
    }
    return CreateDevice(modeIndex, title, parent, x, y, width, height);
}

int Renderer::CloseWindow()
{
    // Drops the camera and geometry before the device goes away, so nothing keeps pointing at them
    // afterwards.
    currentCamera = nullptr;
    currentGeometry = nullptr;
    if (ReleaseDevice() != 0)
        return StatusFailed;
    // The device is released even when there is no window, and then StatusMissing is returned.
    if (!window)
        return StatusMissing;
    if (DestroySystemWindow(window) != 0) {
        LogError("Закрытие окна неудачно.");
        return StatusFailed;
    }
    window = nullptr;
    return StatusOk;
}

int Renderer::BeginFrame()
{
    drawCallCount = 0;
    if (!currentCamera) {
        // Without a camera, a default one is created so the frame can still set its matrices.
        Camera* camera = new (std::nothrow) Camera();
        if (!camera)
            return StatusFailed;
        SetCamera(camera);
    }
    Camera& camera = *currentCamera;
    camera.UpdateGeometricState(0.0, true);
    camera.planeState = Camera::AllPlanes;
    SetViewMatrix(camera.GetViewMatrix());
    SetProjectionMatrix(camera.GetProjectionMatrix());
    // The BeginScene status is returned only after the post-update handlers and the frame camera
    // function have run, even when it failed.
    const int status = BeginScene();
    // The list is emptied every frame, since controllers register again each update; one
    // that stops being updated is not called again. The count is read each step so that a
    // controller registering another from its PostUpdate still gets it run this frame.
    for (int32_t i = 0; i < postUpdateList.GetCount(); ++i)
        postUpdateList[i]->PostUpdate();
    postUpdateList.Clear();
    if (frameCameraFunction)
        frameCameraFunction(camera);
    return status;
}

int Renderer::EndFrame()
{
    // Flushing sorted geometry also flushes the opaque queue first, so opaque geometry is drawn
    // before sorted geometry.
    FlushSortedGeometry();
    currentGeometry = nullptr;
    return Present();
}

void Renderer::SetCamera(Camera* camera)
{
    // Queued opaque geometry is drawn with the camera it was queued under before the camera
    // changes.
    if (camera != currentCamera.Get())
        FlushOpaqueGeometry();
    currentCamera = camera;
    if (camera)
        camera->planeState = Camera::AllPlanes;
}

void Renderer::SetCurrentGeometry(GeometryNode* geometry)
{
    currentGeometry = geometry;
}

void Renderer::AddSortedGeometry(GeometryNode* geometry)
{
    if (!geometry)
        return;
    const BoundingVolume* bound = geometry->GetWorldBound();
    // Falls back to the node's world position when there is no bound. With no camera the eye is
    // the origin.
    const Vector3 center = bound ? bound->GetCenter() : geometry->GetWorldPosition();
    const Vector3 eye = currentCamera ? currentCamera->GetWorldPosition() : Vector3();
    AddSortedGeometry(geometry, (center - eye).SquaredLength());
}

void Renderer::AddSortedGeometry(GeometryNode* geometry, float key)
{
    sortedList.Append(SortedGeometry{ geometry, key });
}

namespace {

// The layer of a bound whose far edge is this far from the eye: 0 up to 1, then one more
// for each doubling. Distances that are no number go last.
int32_t DistanceLayer(float farEdge)
{
    // NaN fails the self-comparison and goes to layer 64, after every finite layer.
    if (!(farEdge == farEdge))
        return 64;
    if (farEdge <= 1.0f)
        return 0;
    // ilogb gives the binary exponent. For example, 5 gives 2 and layer 3, 2 gives 1 and layer 2,
    // and 1.5 gives 0 and layer 1. The layer is capped at 63.
    return std::min(63, std::ilogb(farEdge) + 1);
}

} // namespace

uint64_t Renderer::OpaqueStateKey(const GeometryNode&)
{
    // The base version returns 0 for every geometry, so ordering within a layer falls back to
    // arrival.
    return 0;
}

void Renderer::AddOpaqueGeometry(GeometryNode* geometry)
{
    if (!geometry)
        return;
    // When ordering is off, each geometry is drawn immediately in the order it is submitted.
    if (!ordersOpaqueGeometry) {
        geometry->DrawSorted(*this);
        return;
    }
    int32_t layer = 0;
    if (layersOpaqueGeometry) {
        const BoundingVolume* bound = geometry->GetWorldBound();
        const Vector3 center = bound ? bound->GetCenter() : geometry->GetWorldPosition();
        // Only a sphere bound adds a radius, measured to its far edge. Other bounds count from
        // their centre.
        const float radius = bound && bound->IsKindOf(SphereBoundingVolume::TYPE)
                                 ? static_cast<const SphereBoundingVolume*>(bound)->GetRadius()
                                 : 0.0f;
        const Vector3 eye = currentCamera ? currentCamera->GetWorldPosition() : Vector3();
        layer = DistanceLayer((center - eye).Length() + std::fabs(radius));
    }
    // The arrival index is the count before the append, so equal layers and keys keep the order of
    // submission. The current mirroring is stored per entry.
    const OpaqueGeometry entry{ geometry, layer, OpaqueStateKey(*geometry), opaqueList.GetCount(), mirroredView };
    // Without room in the list it is drawn now, in the scene's order.
    if (opaqueList.Append(entry) != StatusOk)
        geometry->DrawSorted(*this);
}

void Renderer::FlushOpaqueGeometry()
{
    const int32_t count = opaqueList.GetCount();
    // The drawingOpaque flag stops a draw that changes the camera from flushing again while the
    // list is being walked.
    if (count == 0 || drawingOpaque)
        return;
    std::sort(&opaqueList[0], &opaqueList[0] + count, [](const OpaqueGeometry& a, const OpaqueGeometry& b) {
        if (a.layer != b.layer)
            return a.layer < b.layer;
        if (a.stateKey != b.stateKey)
            return a.stateKey < b.stateKey;
        return a.arrival < b.arrival;
    });
    drawingOpaque = true;
    const bool mirrored = mirroredView;
    for (int32_t i = 0; i < count; ++i) {
        // Each entry is drawn with the mirroring it was queued under, and the caller's setting is
        // restored afterwards.
        mirroredView = opaqueList[i].mirrored;
        opaqueList[i].geometry->DrawSorted(*this);
    }
    mirroredView = mirrored;
    drawingOpaque = false;
    opaqueList.Clear();
}

void Renderer::FlushSortedGeometry()
{
    FlushOpaqueGeometry();
    const int32_t count = sortedList.GetCount();
    // Sorting is skipped for zero or one entry.
    if (count > 1)
        std::qsort(&sortedList[0], static_cast<size_t>(count), sizeof(SortedGeometry), &CompareSortKeys);
    for (int32_t i = 0; i < count; ++i)
        sortedList[i].geometry->DrawSorted(*this);
    sortedList.Clear();
}

void Renderer::RegisterPostUpdate(PostUpdateHandler* controller)
{
    // Null handlers and repeated registrations of the same handler are ignored, so each one runs
    // at most once per frame.
    if (controller && postUpdateList.Find(controller) < 0)
        postUpdateList.Append(controller);
}

void SetFrameCameraFunction(FrameCameraFunction function)
{
    frameCameraFunction = function;
}

Renderer* GetRenderer()
{
    return currentRenderer.Get();
}

int CreateRendererFromModule(const String& name)
{
    Module* module = nullptr;
    // A module that fails to load gives StatusMissing with a warning, and the current renderer is
    // left as it was.
    if (ModuleManager::LoadModule(name, &module) != 0 || !module) {
        LogWarning("Невозможно загрузить библиотеку рендерера [%s].", name.GetBuffer());
        return StatusMissing;
    }
    CreateRendererFunction create = nullptr;
    if (FindFunction(*module, &create, String("CreateRenderer")) != 0 || !create) {
        LogError("В модуле не найдена функция создания рендерера [%s].", name.GetBuffer());
        return StatusMissing;
    }
    Renderer* created = nullptr;
    if (create(&created) != 0 || !created) {
        LogError("Создание рендерера [%s] неудачно.", name.GetBuffer());
        return StatusFailed;
    }
    // The new renderer replaces the current one, and the module that created it is recorded in it.
    currentRenderer = created;
    created->module = module;
    return StatusOk;
}

int DestroyRenderer()
{
    // Clears the current renderer, so GetRenderer returns null afterwards.
    currentRenderer = nullptr;
    return StatusOk;
}

} // namespace Vorn
