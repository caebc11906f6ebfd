// Geometry drawn as a triangle list, three indices per triangle. It can generate its own
// area-weighted vertex normals and its tangents from a texture coordinate set; scene
// files normally carry both, so only tools call these.
#pragma once

#include "engine/scene/GeometryNode.h"

namespace Vorn {

class Triangles : public GeometryNode {
    VORN_DECLARE_CLASS(Triangles)
public:
    explicit Triangles(const String& nodeName = String()) : GeometryNode(nodeName) {}

    int32_t GetPrimitiveType() const override { return PrimitiveTriangles; }
    // New normals: each triangle adds its unnormalised face normal (so larger triangles
    // weigh more) to its three vertices; a vertex no triangle uses gets (0, 0, 0).
    void UpdateModelNormals() override;
    // New tangents along the direction in which u grows, from a Vector2, 3 or 4 buffer
    // set. Triangles whose texture mapping is degenerate (zero determinant) add nothing.
    void UpdateModelTangents(int32_t textureCoordinateSet) override;
};

VORN_REGISTER_CLASS(Triangles)

} // namespace Vorn
