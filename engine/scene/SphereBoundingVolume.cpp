/*
 * Stores a sphere as a centre and a radius, and implements the bounding-volume operations on it:
 * fitting to vertices, copying, ray and sphere tests, merging, transforming and plane
 * classification. Each operation that takes another volume reads it as a sphere through AsSphere,
 * with no type check. Save and Load handle Object's data, then the centre, then the radius, and
 * the two must stay in that order.
 */
#include "engine/scene/SphereBoundingVolume.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/resources/Buffer.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(SphereBoundingVolume, BoundingVolume, "Vorn.SphereBoundingVolume")

namespace {

// Volume arguments are spheres: the engine has no other kind.
const SphereBoundingVolume& AsSphere(const BoundingVolume& volume)
{
    return static_cast<const SphereBoundingVolume&>(volume);
}

} // namespace

SphereBoundingVolume::SphereBoundingVolume(const String& volumeName) : BoundingVolume(volumeName), radius(0.0f) {}

SphereBoundingVolume::SphereBoundingVolume(const Vector3& sphereCenter, float sphereRadius)
    : center(sphereCenter), radius(sphereRadius)
{
}

int SphereBoundingVolume::Save(Stream& stream)
{
    if (Object::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    stream.WriteVector3(center);
    if (stream.WriteFloat(radius) != 0) {
        LogError("Невозможно сохранить данные окружающего объёма. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int SphereBoundingVolume::Load(Stream& stream)
{
    if (Object::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    stream.ReadVector3(center);
    if (stream.ReadFloat(radius) != 0) {
        LogError("Невозможно загрузить данные окружающего объёма. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

int SphereBoundingVolume::ComputeFromData(const Vector3Buffer* vertices)
{
    if (!vertices) {
        LogWarning("Указатель на вершины равен 0 при генерации. Имя[%s] ID[%d].", GetName().GetBuffer(), GetID());
        return StatusMissing;
    }
    const Vector3* points = vertices->GetElements();
    const int32_t count = vertices->GetCount();
    // An empty buffer has nothing to fit: treated like one without data.
    if (!points || count <= 0) {
        LogWarning("Нет вершин в буффере при генерации объёма. Имя[%s] ID[%d].", GetName().GetBuffer(), GetID());
        return StatusMissing;
    }
    // Both corners start at the first point, so no sentinel extremes are needed; revisiting point
    // 0 in the loop changes nothing.
    Vector3 low = points[0];
    Vector3 high = points[0];
    for (int32_t i = 0; i < count; ++i) {
        const Vector3& p = points[i];
        low = Vector3(std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z));
        high = Vector3(std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z));
    }
    // Example: points (0,0,0), (2,0,0) and (0,1,0) give the box (0,0,0)–(2,1,0) and centre
    // (1,0.5,0). Each point is then √1.25 away, so the radius is about 1.118.
    center = (low + high) * 0.5f;
    float largest = 0.0f;
    for (int32_t i = 0; i < count; ++i)
        largest = std::fmax(largest, (points[i] - center).SquaredLength());
    // Only one square root is taken, after the largest squared distance has been found.
    radius = std::sqrt(largest);
    return StatusOk;
}

int SphereBoundingVolume::CopyFrom(const BoundingVolume* other)
{
    if (!other) {
        LogWarning("Указатель на объём равен 0 при генерации. Имя[%s] ID[%d].", GetName().GetBuffer(), GetID());
        return StatusMissing;
    }
    center = AsSphere(*other).center;
    radius = AsSphere(*other).radius;
    return StatusOk;
}

bool SphereBoundingVolume::TestRayIntersection(const Ray& ray, float& t0, float& t1) const
{
    // The quadratic's leading term is taken as 1, so the ray's direction is treated as unit
    // length, and b is half the linear coefficient.
    const Vector3 d = ray.origin - center;
    const float b = d.Dot(ray.direction);
    const float c = d.SquaredLength() - radius * radius;
    const float discriminant = b * b - c;
    // Written so that a NaN answers "no intersection".
    if (!(discriminant >= 0.0f))
        return false;
    const float root = std::sqrt(discriminant);
    // Example: origin (0,0,-5), direction (0,0,1), centre at the origin and radius 1 give b = -5
    // and c = 24. The root is then 1, so t0 = 6 and t1 = 4.
    t0 = root - b;
    t1 = -b - root;
    return true;
}

bool SphereBoundingVolume::TestIntersection(const BoundingVolume* other) const
{
    if (!other)
        return false;
    const SphereBoundingVolume& sphere = AsSphere(*other);
    // Comparing squares avoids a square root; spheres that just touch count as intersecting.
    const float reach = sphere.radius + radius;
    return (sphere.center - center).SquaredLength() <= reach * reach;
}

int SphereBoundingVolume::GrowToContain(const BoundingVolume* other)
{
    if (!other) {
        LogWarning("Указатель на объём равен 0 при слиянии. Имя[%s] ID[%d].", GetName().GetBuffer(), GetID());
        return StatusMissing;
    }
    const SphereBoundingVolume& sphere = AsSphere(*other);
    const Vector3 d = sphere.center - center;
    const float dr = sphere.radius - radius;
    const float squaredDistance = d.SquaredLength();
    // When the gap between the centres is no more than the radius difference, one sphere holds the
    // other. Example: this sphere has radius 1 at the origin and the other radius 3 at (1,0,0);
    // dr² = 4 ≥ 1, so this sphere becomes a copy of the other.
    if (dr * dr >= squaredDistance) {
        if (dr > 0.0f) {
            center = sphere.center;
            radius = sphere.radius;
        }
        return StatusOk;
    }
    // Here the distance is above |dr| >= 0, so the division is safe.
    const float distance = std::sqrt(squaredDistance);
    // Example: radius 1 at the origin merged with radius 1 at (4,0,0) gives distance 4 and dr 0.
    // The centre moves by d·(4/8) to (2,0,0), and the radius becomes (4+1+1)/2 = 3.
    center += d * ((dr + distance) / (2.0f * distance));
    radius = (distance + sphere.radius + radius) * 0.5f;
    return StatusOk;
}

int SphereBoundingVolume::TransformBy(BoundingVolume* output, const Transform& transform) const
{
    if (!output) {
        LogWarning("Указатель на объём равен 0 при трансформации. Имя[%s] ID[%d].", GetName().GetBuffer(), GetID());
        return StatusMissing;
    }
    const Vector3 carriedCenter = transform.ApplyToPoint(center);
    const float carriedRadius = transform.ApplyToVector(Vector3(radius, 0.0f, 0.0f)).Length();
    // Every geometry node carries its bound this way each frame: a sphere output takes the
    // values directly rather than through a temporary volume, which as an Object would
    // cost an identifier and a name allocation per call.
    if (output->GetBoundType() == BoundSphere) {
        static_cast<SphereBoundingVolume*>(output)->Set(carriedCenter, carriedRadius);
        return StatusOk;
    }
    // Any other output type is filled through CopyFrom from a sphere on the stack.
    const SphereBoundingVolume carried(carriedCenter, carriedRadius);
    return output->CopyFrom(&carried);
}

int SphereBoundingVolume::WhichSide(const Plane& plane) const
{
    // Example: with radius 2, a signed distance of -3 gives -1, 1 gives 0 and 2 gives 1; a sphere
    // that just touches the plane counts as on that side.
    const float side = plane.SignedDistance(center);
    if (side <= -radius)
        return -1;
    if (side >= radius)
        return 1;
    return 0;
}

} // namespace Vorn
