/*
 * Picks spawn points on a mesh for the particle emitter and carries the mesh through searches and
 * streaming. Emit falls back to the origin without a mesh; otherwise it draws a triangle, checks
 * it against the vertex count and blends its corners. The name and type searches and Save/Load
 * each run PointEmitter's part first and the mesh's after it.
 */
#include "engine/particles/TrianglesEmitter.h"

#include <cstdlib>

#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/resources/Buffer.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(TrianglesEmitter, PointEmitter, "Vorn.TrianglesEmitter")

TrianglesEmitter::TrianglesEmitter(const String& emitterName) : PointEmitter(emitterName) {}

bool TrianglesEmitter::Emit(Vector3& position, Vector3& direction)
{
    Triangles* surface = mesh.Get();
    if (!surface) {
        position = Vector3();
        direction = Vector3(0.0f, -1.0f, 0.0f);
        return true;
    }
    // An index count that is not a multiple of three drops its remainder: 7 indices give 2
    // triangles, and 2 give none.
    const int32_t numTriangles = surface->indices ? surface->indices->GetCount() / 3 : 0;
    Buffer* buffer = surface->vertices.Get();
    if (numTriangles <= 0 || !buffer || !buffer->IsKindOf(Vector3Buffer::TYPE))
        return false;
    const Vector3Buffer& corners = static_cast<const Vector3Buffer&>(*buffer);
    // numTriangles > 0 above makes the modulo defined, and t lies in 0 to numTriangles - 1.
    const int32_t t = std::rand() % numTriangles;
    // 3t + 3 stays far inside 32 bits: t is below a third of an index count.
    if (3 * t + 3 > corners.GetCount())
        return false;
    const Vector3& k = corners.GetElements()[3 * t];
    const Vector3& l = corners.GetElements()[3 * t + 1];
    const Vector3& m = corners.GetElements()[3 * t + 2];
    const Vector3 a = k + (l - k) * UnitRandom();
    const Vector3 b = k + (m - k) * UnitRandom();
    const Vector3 p = a + (b - a) * UnitRandom();
    const Transform& world = surface->worldTransform;
    // The corners are in the mesh's own space. Its world transform moves the point and the cone
    // direction into world space, and the direction is normalized again because the transform may
    // scale.
    position = world.ApplyToPoint(p);
    direction = world.ApplyToVector(DrawConeDirection()).Normalized();
    return true;
}

Object* TrianglesEmitter::GetObjectByName(const String& wanted)
{
    if (Object* found = PointEmitter::GetObjectByName(wanted))
        return found;
    return mesh ? mesh->GetObjectByName(wanted) : nullptr;
}

void TrianglesEmitter::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    PointEmitter::CollectObjectsByType(type, found);
    if (mesh)
        mesh->CollectObjectsByType(type, found);
}

int TrianglesEmitter::Save(Stream& stream)
{
    if (PointEmitter::Save(stream) != 0)
        return StatusFailed;
    return stream.WriteObject(mesh.Get()) != 0 ? StatusFailed : StatusOk;
}

int TrianglesEmitter::Load(Stream& stream)
{
    if (PointEmitter::Load(stream) != 0)
        return StatusFailed;
    Triangles* loaded = nullptr;
    if (stream.ReadOwnedObject(loaded) != 0)
        return StatusFailed;
    // The mesh is replaced only after both reads succeed; on a failure it stays as it was.
    mesh = loaded;
    return StatusOk;
}

} // namespace Vorn
