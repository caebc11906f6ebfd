// The viewer: its world transform gives the eye and the orientation (it looks along its
// local +z axis with +y up), three numbers give the perspective. Each world-data update
// rebuilds the projection, view and view-projection matrices and the six world-space
// frustum planes, whose normals point into the frustum. The renderer draws through one
// current camera; planeState holds the planes still to test while culling a subtree.
#pragma once

#include <cstdint>

#include "engine/core/Matrix4.h"
#include "engine/core/Plane.h"
#include "engine/scene/Node.h"

namespace Vorn {

class Camera : public Node {
    VORN_DECLARE_CLASS(Camera)
public:
    // Frustum planes in their order, with their bits in planeState.
    enum FrustumPlane : int32_t { PlaneNear, PlaneFar, PlaneLeft, PlaneRight, PlaneTop, PlaneBottom, PlaneCount };
    static constexpr int32_t AllPlanes = -1;

    explicit Camera(const String& cameraName = String());

    // Node's part, then the field of view, near and far distances (four bytes each).
    // Matrices and planes are rebuilt at the next update.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Controllers, world transform, then UpdateMatrices.
    void UpdateWorldData(double elapsedSeconds) override;
    // Projection (from the current renderer's window size), view, view-projection, then
    // the frustum planes.
    void UpdateMatrices();

    // True when the bound lies entirely outside one of the planes still set in planeState
    // (tested near first). Planes the bound lies entirely inside are cleared from the
    // mask, so the bound's children are not tested against them.
    bool Cull(const BoundingVolume& bound);

    float GetFieldOfView() const { return fieldOfView; }
    float GetNearDistance() const { return nearDistance; }
    float GetFarDistance() const { return farDistance; }
    // Take effect at the next update.
    void SetFieldOfView(float radians) { fieldOfView = radians; }
    void SetNearDistance(float distance) { nearDistance = distance; }
    void SetFarDistance(float distance) { farDistance = distance; }
    // Sets the matrices directly (the view-projection becomes view × projection), for
    // drawing in a plane such as the screen. The frustum planes are left as they were, and
    // the next update rebuilds everything from the transform and the perspective again.
    void SetMatrices(const Matrix4& view, const Matrix4& projection);
    const Matrix4& GetProjectionMatrix() const { return projectionMatrix; }
    const Matrix4& GetViewMatrix() const { return viewMatrix; }
    const Matrix4& GetViewProjectionMatrix() const { return viewProjectionMatrix; }
    const Plane& GetFrustumPlane(int32_t plane) const { return frustumPlanes[plane]; }
    // The perspective for the current renderer's viewport, and the frustum planes of the
    // view-projection matrix the camera holds now (for a camera whose matrices were set
    // by hand, as a reflection's are).
    Matrix4 ComputeProjectionMatrix() const;
    void ComputeFrustumPlanes();
    // The view matrix of an eye at `eye` whose right, up and looking directions are the
    // given unit axes: a point becomes (its distance along right, along up, along the
    // direction) from the eye.
    static Matrix4 ViewMatrixFrom(const Vector3& right, const Vector3& up, const Vector3& direction,
                                  const Vector3& eye);

    // Bit 5 (32) near, 16 far, 8 left, 4 right, 2 top, 1 bottom. The renderer sets all
    // ones when it takes the camera and at each frame; every node's OnDraw restores it.
    int32_t planeState = AllPlanes;

protected:
    Matrix4 ComputeViewMatrix() const;

    float fieldOfView;  // vertical, radians; pi / 4
    float nearDistance; // 0.1
    float farDistance;  // 10000
    Plane frustumPlanes[PlaneCount];
    Matrix4 projectionMatrix;     // identity until the first update
    Matrix4 viewMatrix;           // identity until the first update
    Matrix4 viewProjectionMatrix; // identity until the first update
};

VORN_REGISTER_CLASS(Camera)

} // namespace Vorn
