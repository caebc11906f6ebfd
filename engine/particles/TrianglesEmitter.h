// Emits from random points of a triangle mesh, into the cone of PointEmitter about the
// mesh node's +y axis. The mesh's triangles are read as consecutive corners: triangle t
// has the vertices 3t, 3t + 1 and 3t + 2 of the vertex buffer (the indices only say how
// many triangles there are), so a mesh that shares vertices between triangles does not
// suit it. A point is drawn as A = K + (L - K) r1, B = K + (M - K) r2, P = A + (B - A) r3,
// which covers the triangle but not uniformly over its area.
#pragma once

#include "engine/core/Pointer.h"
#include "engine/particles/PointEmitter.h"
#include "engine/scene/Triangles.h"

namespace Vorn {

class TrianglesEmitter : public PointEmitter {
    VORN_DECLARE_CLASS(TrianglesEmitter)
public:
    explicit TrianglesEmitter(const String& emitterName = String());

    // Streaming, after PointEmitter's part: the mesh reference.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    // Object's search, then the mesh's.
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    // Without a mesh: from (0, 0, 0) straight down, and true. With one: a point of a
    // random candidate triangle carried by the mesh's world transform, and true; false
    // (nothing written) when the mesh has no whole triangle, its vertices are not a
    // Vector3Buffer or the chosen triangle's corners lie past the end of the vertices.
    bool Emit(Vector3& position, Vector3& direction) override;

    void SetMesh(Triangles* newMesh) { mesh = newMesh; }
    Triangles* GetMesh() const { return mesh.Get(); }

private:
    Pointer<Triangles> mesh; // null
};

VORN_REGISTER_CLASS(TrianglesEmitter)

} // namespace Vorn
