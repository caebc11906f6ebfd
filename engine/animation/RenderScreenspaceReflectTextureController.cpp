#include "engine/animation/RenderScreenspaceReflectTextureController.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(RenderScreenspaceReflectTextureController, PostUpdateController,
                     "Vorn.RenderScreenspaceReflectTextureController")

RenderScreenspaceReflectTextureController::RenderScreenspaceReflectTextureController(const String& controllerName)
    : PostUpdateController(controllerName)
{
}

Matrix4 RenderScreenspaceReflectTextureController::MirrorMatrix(float h)
{
    Matrix4 mirror;
    mirror(1, 1) = -1.0f;
    mirror(3, 1) = 2.0f * h;
    return mirror;
}

Matrix4 RenderScreenspaceReflectTextureController::ObliqueProjection(const Matrix4& projection,
                                                                     const Matrix4& inverseTranspose, float h)
{
    // The plane y = h, as the row (0, -1, 0, h), carried into the clip space of the
    // unmirrored view-projection.
    Vector4 q = Vector4(0.0f, -1.0f, 0.0f, h) * inverseTranspose;
    if (q.w == 0.0f)
        return projection;
    const float squared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(squared >= Epsilon)) {
        q = Vector4(0, 0, 0, 0);
    } else {
        const float length = std::sqrt(squared);
        q = Vector4(q.x / length, q.y / length, q.z / length, q.w / length);
    }
    if (q.w > 0.0f) {
        q = Vector4(-q.x, -q.y, -q.z, -q.w);
        q.w += 1.0f;
    }
    Matrix4 k;
    k(0, 2) = q.x;
    k(1, 2) = q.y;
    k(2, 2) = q.z;
    k(3, 2) = q.w;
    return projection * k;
}

void RenderScreenspaceReflectTextureController::PostUpdate()
{
    Renderer* renderer = GetRenderer();
    Object* controlled = GetControlledObject();
    if (!renderer || !controlled || !controlled->IsKindOf(Texture::TYPE))
        return;
    Pointer<Camera> camera = renderer->GetCamera();
    if (!camera)
        return;
    // A mirror out of sight is not drawn: when the plane node is the water's own mesh and
    // its bound lies outside the eye's frustum, the texture keeps its last picture until
    // the water comes into view, on which frame it is drawn before the water is.
    if (planeNode && planeNode->IsKindOf(GeometryNode::TYPE) && planeNode->GetWorldBound()) {
        const int32_t planes = camera->planeState;
        camera->planeState = Camera::AllPlanes;
        const bool unseen = camera->Cull(*planeNode->GetWorldBound());
        camera->planeState = planes;
        if (unseen)
            return;
    }
    const int32_t width = renderer->GetViewportWidth(), height = renderer->GetViewportHeight();
    const bool band = renderer->letterboxActive;
    if (band) {
        renderer->SetViewport(0.0f, 0.125f * float(height), float(width), 0.75f * float(height));
        camera->SetMatrices(camera->GetViewMatrix(), camera->ComputeProjectionMatrix());
    }
    const Matrix4 view = camera->GetViewMatrix(), projection = camera->GetProjectionMatrix();
    const Matrix4 inverseTranspose = camera->GetViewProjectionMatrix().Inverse().Transposed();
    const float h = planeNode ? planeNode->GetWorldPosition().y : 0.0f;

    // Culling: an upright camera at the eye's mirror image, looking along the mirrored
    // direction, sees what the reflection shows.
    Vector3 eye = camera->GetWorldPosition();
    eye.y = 2.0f * h - eye.y;
    Vector3 d = camera->GetWorldDirection();
    d.y = -d.y;
    d = d.Normalized();
    const Vector3 r = Vector3(0, 1, 0).Cross(d).Normalized();
    const Vector3 u = d.Cross(r).Normalized();
    const Matrix4 cull = Camera::ViewMatrixFrom(r, u, d, eye);
    camera->SetMatrices(cull, projection);
    camera->ComputeFrustumPlanes();

    // Drawing: the view mirrored in the plane, clipped at the plane by the near plane.
    camera->SetMatrices(MirrorMatrix(h) * view, ObliqueProjection(projection, inverseTranspose, h));
    renderer->SetRenderTarget(static_cast<Texture*>(controlled));
    renderer->Clear(ClearColor | ClearDepth, renderer->GetClearColor(), 1.0f, 0);
    renderer->mirroredView = true;
    nodes.Draw();
    // Blended geometry waits in the renderer's sorted list until it is flushed: drawn
    // here, into the reflection, not later into the frame with the camera put back.
    renderer->FlushSortedGeometry();
    renderer->SetRenderTarget(nullptr);
    renderer->mirroredView = false;

    camera->SetMatrices(view, projection);
    if (band)
        renderer->SetViewport(0.0f, 0.0f, float(width), float(height));
    camera->ComputeFrustumPlanes();
}

int RenderScreenspaceReflectTextureController::Save(Stream& stream)
{
    if (Controller::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteObject(planeNode) != 0) {
        LogError("Невозможно сохранить узел. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    if (nodes.Save(stream) != 0) {
        LogError("Невозможно сохранить узлы. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int RenderScreenspaceReflectTextureController::Load(Stream& stream)
{
    if (Controller::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    if (stream.ReadBorrowedObject(planeNode) != 0) {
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
