// The engine's one bounding volume: a centre and a radius, type code 0. Fitting gives the
// sphere around the centre of the vertices' axis-aligned box, not the smallest enclosing
// sphere. Volume arguments are taken to be spheres whatever their type.
#pragma once

#include "engine/scene/BoundingVolume.h"

namespace Vorn {

class SphereBoundingVolume : public BoundingVolume {
    VORN_DECLARE_CLASS(SphereBoundingVolume)
public:
    explicit SphereBoundingVolume(const String& volumeName = String());
    SphereBoundingVolume(const Vector3& sphereCenter, float sphereRadius);

    // Object's part, the centre, then the radius's four bytes.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    int32_t GetBoundType() const override { return BoundSphere; }
    int ComputeFromData(const Vector3Buffer* vertices) override;
    int CopyFrom(const BoundingVolume* other) override;
    bool TestRayIntersection(const Ray& ray, float& t0, float& t1) const override;
    bool TestIntersection(const BoundingVolume* other) const override;
    // Becomes the smallest sphere holding both (or a copy of the other when that one
    // already holds this sphere).
    int GrowToContain(const BoundingVolume* other) override;
    // The radius follows the transform's x scale (rotated), not its largest component.
    int TransformBy(BoundingVolume* output, const Transform& transform) const override;
    int WhichSide(const Plane& plane) const override;
    Vector3 GetCenter() const override { return center; }

    float GetRadius() const { return radius; }
    void Set(const Vector3& sphereCenter, float sphereRadius)
    {
        center = sphereCenter;
        radius = sphereRadius;
    }

private:
    Vector3 center; // (0, 0, 0)
    float radius;   // 0
};

VORN_REGISTER_CLASS(SphereBoundingVolume)

} // namespace Vorn
