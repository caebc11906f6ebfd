#include "engine/scene/Camera.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/Renderer.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(Camera, Node, "Vorn.Camera")

namespace {

// Corners of the clip-space box: the near face (depth 0), then the far face (depth 1).
const Vector4 clipCorners[8] = {
    { -1.0f, -1.0f, 0.0f, 1.0f }, { 1.0f, -1.0f, 0.0f, 1.0f }, { 1.0f, 1.0f, 0.0f, 1.0f }, { -1.0f, 1.0f, 0.0f, 1.0f },
    { -1.0f, -1.0f, 1.0f, 1.0f }, { 1.0f, -1.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f }, { -1.0f, 1.0f, 1.0f, 1.0f },
};

// The three corners of each plane, in FrustumPlane order, wound so the normal points in.
const int planeCorners[Camera::PlaneCount][3] = {
    { 0, 1, 2 }, // near
    { 6, 4, 7 }, // far
    { 0, 3, 7 }, // left
    { 2, 1, 6 }, // right
    { 3, 2, 6 }, // top
    { 1, 0, 5 }, // bottom
};

int32_t PlaneBit(int32_t plane)
{
    return 1 << (Camera::PlaneCount - 1 - plane);
}

} // namespace

Camera::Camera(const String& cameraName)
    : Node(cameraName), fieldOfView(0.7853982f), nearDistance(0.1f), farDistance(10000.0f)
{
}

void Camera::UpdateWorldData(double elapsedSeconds)
{
    Node::UpdateWorldData(elapsedSeconds);
    UpdateMatrices();
}

void Camera::UpdateMatrices()
{
    projectionMatrix = ComputeProjectionMatrix();
    viewMatrix = ComputeViewMatrix();
    viewProjectionMatrix = viewMatrix * projectionMatrix;
    ComputeFrustumPlanes();
}

void Camera::SetMatrices(const Matrix4& view, const Matrix4& projection)
{
    viewMatrix = view;
    projectionMatrix = projection;
    viewProjectionMatrix = view * projection;
}

// The picture keeps its proportions in whatever viewport it is drawn: the widescreen band
// of the film look is wider than the window. A renderer that reports no viewport gives the
// window's shape; without a renderer, or before it has a window, the picture is taken to
// be square rather than dividing by a zero height.
Matrix4 Camera::ComputeProjectionMatrix() const
{
    float aspect = 1.0f;
    if (Renderer* renderer = GetRenderer()) {
        int32_t width = renderer->GetViewportWidth();
        int32_t height = renderer->GetViewportHeight();
        if (width <= 0 || height <= 0) {
            width = renderer->GetWindowWidth();
            height = renderer->GetWindowHeight();
        }
        if (width > 0 && height > 0)
            aspect = static_cast<float>(width) / static_cast<float>(height);
    }
    const float ys = 1.0f / std::tan(fieldOfView * 0.5f);
    const float xs = ys / aspect;
    const float q = farDistance / (farDistance - nearDistance);
    Matrix4 projection = Matrix4::Zero();
    projection(0, 0) = xs;
    projection(1, 1) = ys;
    projection(2, 2) = q;
    projection(2, 3) = 1.0f;
    projection(3, 2) = -q * nearDistance;
    return projection;
}

Matrix4 Camera::ComputeViewMatrix() const
{
    return ViewMatrixFrom(GetWorldRight(), GetWorldUp(), GetWorldDirection(), GetWorldPosition());
}

Matrix4 Camera::ViewMatrixFrom(const Vector3& r, const Vector3& u, const Vector3& d, const Vector3& p)
{
    const float elements[16] = {
        r.x, u.x, d.x, 0.0f,
        r.y, u.y, d.y, 0.0f,
        r.z, u.z, d.z, 0.0f,
        -p.Dot(r), -p.Dot(u), -p.Dot(d), 1.0f,
    };
    return Matrix4(elements);
}

void Camera::ComputeFrustumPlanes()
{
    const Matrix4 inverse = viewProjectionMatrix.Inverse();
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i) {
        const Vector4 carried = clipCorners[i] * inverse;
        // A singular matrix gives w = 0; the corner then stays at the origin instead of
        // becoming infinite, and the planes come out degenerate (zero normals).
        const float w = carried.w != 0.0f ? carried.w : 1.0f;
        corners[i] = Vector3(carried.x / w, carried.y / w, carried.z / w);
    }
    for (int32_t plane = 0; plane < PlaneCount; ++plane) {
        const int* c = planeCorners[plane];
        frustumPlanes[plane] = Plane(corners[c[0]], corners[c[1]], corners[c[2]]);
    }
}

bool Camera::Cull(const BoundingVolume& bound)
{
    for (int32_t plane = 0; plane < PlaneCount; ++plane) {
        const int32_t bit = PlaneBit(plane);
        if ((planeState & bit) == 0)
            continue;
        const int side = bound.WhichSide(frustumPlanes[plane]);
        if (side < 0)
            return true;
        if (side > 0)
            planeState &= ~bit;
    }
    return false;
}

int Camera::Save(Stream& stream)
{
    if (Node::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    stream.WriteFloat(fieldOfView);
    stream.WriteFloat(nearDistance);
    if (stream.WriteFloat(farDistance) != 0) {
        LogError("Невозможно сохранить данные камеры. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int Camera::Load(Stream& stream)
{
    if (Node::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    stream.ReadFloat(fieldOfView);
    stream.ReadFloat(nearDistance);
    if (stream.ReadFloat(farDistance) != 0) {
        LogError("Невозможно загрузить данные камеры. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
