// A volume that encloses a node or its geometry: view-frustum culling, merging the bounds
// of a subtree, the distance sort of blended geometry and intersection tests use it. The
// scene file stores only a volume's type code; the volume itself is rebuilt from the
// geometry, so CreateBoundingVolume is the one place that turns a code into a volume.
#pragma once

#include <cstdint>

#include "engine/core/Object.h"
#include "engine/core/Plane.h"
#include "engine/core/Transform.h"
#include "engine/core/Vector3.h"

namespace Vorn {

class Vector3Buffer;

// A half-line; the direction is taken to be of unit length.
struct Ray {
    Vector3 origin;
    Vector3 direction;
};

class BoundingVolume : public Object {
    VORN_DECLARE_CLASS(BoundingVolume)
public:
    // Status results: StatusOk, or StatusMissing for a null argument (logged as a warning).
    virtual int32_t GetBoundType() const = 0;
    // Fits the volume around every vertex of the buffer.
    virtual int ComputeFromData(const Vector3Buffer* vertices) = 0;
    virtual int CopyFrom(const BoundingVolume* other) = 0;
    // True when the ray's line meets the volume; t0 >= t1 are the two crossing distances.
    virtual bool TestRayIntersection(const Ray& ray, float& t0, float& t1) const = 0;
    virtual bool TestIntersection(const BoundingVolume* other) const = 0;
    virtual int GrowToContain(const BoundingVolume* other) = 0;
    // The output comes first: output = this volume carried by the transform.
    virtual int TransformBy(BoundingVolume* output, const Transform& transform) const = 0;
    // -1 entirely on the negative side, +1 entirely on the positive side, 0 straddling.
    virtual int WhichSide(const Plane& plane) const = 0;
    virtual Vector3 GetCenter() const = 0;

protected:
    explicit BoundingVolume(const String& volumeName = String()) : Object(volumeName) {}
};

VORN_REGISTER_CLASS(BoundingVolume)

// Type codes of the volumes; every code, known or not, gives a sphere.
enum BoundType : int32_t {
    BoundSphere = 0,
};

// A new volume with an empty name for the type code, or null when memory runs out.
BoundingVolume* CreateBoundingVolume(int32_t boundType);

} // namespace Vorn
