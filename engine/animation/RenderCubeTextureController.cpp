/*
 * Draws the controlled cube texture's six faces from one point. PostUpdate swaps in a temporary
 * camera with a quarter-turn field of view at the centre node's world position. It turns that
 * camera to each entry of Faces in turn, binds that face as the target, clears it, draws the node
 * list and flushes blended geometry, then puts the saved camera back. After a full pass,
 * `rendered` lets later frames skip the work unless `regenerate` is set or the cube has no
 * resource renderer. Save and Load stream the same fields in the same order after Controller's
 * part, so they must change together.
 */
#include "engine/animation/RenderCubeTextureController.h"

#include "engine/core/Log.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Camera.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(RenderCubeTextureController, PostUpdateController, "Vorn.RenderCubeTextureController")

// In the device's face order: +X, -X, +Y, -Y, +Z, -Z.
const RenderCubeTextureController::Face RenderCubeTextureController::Faces[6] = {
    { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1) },  { Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) },
    { Vector3(0, 1, 0), Vector3(0, 0, -1), Vector3(1, 0, 0) },  { Vector3(0, -1, 0), Vector3(0, 0, 1), Vector3(1, 0, 0) },
    { Vector3(0, 0, 1), Vector3(0, 1, 0), Vector3(1, 0, 0) },   { Vector3(0, 0, -1), Vector3(0, 1, 0), Vector3(-1, 0, 0) },
};

RenderCubeTextureController::RenderCubeTextureController(const String& controllerName)
    : PostUpdateController(controllerName)
{
}

void RenderCubeTextureController::PostUpdate()
{
    Renderer* renderer = GetRenderer();
    Object* controlled = GetControlledObject();
    if (!renderer || !controlled || !controlled->IsKindOf(CubeTexture::TYPE))
        return;
    CubeTexture* cube = static_cast<CubeTexture*>(controlled);
    // Example: with regenerate false and rendered true, a cube whose resource renderer is gone is
    // drawn again; one that still has it is left as it is.
    if (!regenerate && rendered && cube->GetResourceRenderer())
        return;
    Pointer<Camera> saved = renderer->GetCamera();
    // If allocation fails, nothing is drawn and the renderer's camera is untouched.
    Pointer<Camera> camera = new (std::nothrow) Camera();
    if (!camera)
        return;
    // A quarter turn per face makes the six frusta meet edge to edge around the point.
    camera->SetFieldOfView(1.5707964f);
    // Without a current camera, the face camera keeps its own default near and far distances.
    if (saved) {
        camera->SetNearDistance(saved->GetNearDistance());
        camera->SetFarDistance(saved->GetFarDistance());
    }
    // Without a centre node the cube is rendered from the world origin.
    camera->localTransform.translation = centerNode ? centerNode->GetWorldPosition() : Vector3(0, 0, 0);
    for (int32_t face = 0; face < 6; ++face) {
        const Face& f = Faces[face];
        // Rows right, up, direction: the camera's world right, up and direction are these.
        camera->localTransform.rotation = Quaternion::FromMatrix3(Matrix3(f.right, f.up, f.direction, false));
        // Both flags are cleared after the rotation is written, so that the transform is not
        // treated as an identity one.
        camera->localTransform.isIdentity = false;
        camera->localTransform.rotationIsIdentity = false;
        renderer->SetCubeRenderTarget(face, cube);
        renderer->Clear(ClearColor | ClearDepth, renderer->GetClearColor(), 1.0f, 0);
        // The world transform is recomputed before SetCamera, so that the renderer reads this
        // face's orientation rather than the previous one's.
        camera->UpdateGeometricState(0.0, true);
        renderer->SetCamera(camera.Get());
        nodes.Draw();
        // Blended geometry drawn into this face, not left for the frame's sorted list.
        renderer->FlushSortedGeometry();
        // The face is unbound before the next one is set, so each face only ever receives its own
        // pass.
        renderer->SetCubeRenderTarget(face, nullptr);
    }
    // Restored even when there was no saved camera, so the renderer ends with the camera it had
    // before.
    renderer->SetCamera(saved.Get());
    // Only set after all six faces are drawn; an early return leaves the cube to be tried again
    // next frame.
    rendered = true;
}

int RenderCubeTextureController::Save(Stream& stream)
{
    if (Controller::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteBool(regenerate) != 0) {
        LogError("Невозможно сохранить флаг генерации. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteObject(centerNode) != 0) {
        LogError("Невозможно сохранить узел. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    if (nodes.Save(stream) != 0) {
        LogError("Невозможно сохранить узлы. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int RenderCubeTextureController::Load(Stream& stream)
{
    if (Controller::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    // Read in the order Save writes: flag, centre node, node list.
    if (stream.ReadBool(regenerate) != 0) {
        LogError("Невозможно загрузить флаг генерации. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    // Borrowed: the centre node is not owned by the controller, matching the raw pointer it is
    // kept in.
    if (stream.ReadBorrowedObject(centerNode) != 0) {
        LogError("Невозможно загрузить узел. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    if (nodes.Load(stream) != 0) {
        LogError("Невозможно загрузить узлы. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
