// A drawable leaf: vertex attribute buffers, an index buffer and the primitive type its
// concrete class reports. Primitives are always drawn indexed. The renderer draws the
// current geometry node with the streams the pass bound.
//
// For now the node derives from Object and carries only what drawing needs; it becomes a
// scene-graph Node with its bound, its effect and its persistence when the scene graph
// lands.
#pragma once

#include <cstdint>

#include "engine/core/Object.h"
#include "engine/core/Pointer.h"
#include "engine/resources/Buffer.h"

namespace Vorn {

class Renderer;

enum PrimitiveType : int32_t {
    PrimitivePoints = 0,        // point list
    PrimitiveLines = 1,         // line list, two indices per line
    PrimitiveLineStrip = 2,     // one connected polyline
    PrimitiveTriangles = 3,     // triangle list, three indices per triangle
    PrimitiveTriangleStrip = 4, // understood by the renderer, reported by no engine class
    PrimitiveTypeCount = 5,
};

class GeometryNode : public Object {
    VORN_DECLARE_CLASS(GeometryNode)
public:
    static constexpr int32_t TextureCoordinateSetCount = 8;

    ~GeometryNode() override;

    virtual int32_t GetPrimitiveType() const = 0;
    // Drawing from the renderer's sorted list.
    virtual void DrawSorted(Renderer& renderer);

    Pointer<Vector3Buffer> vertices;
    Pointer<FloatBuffer> pointSizes;
    Pointer<ColorBuffer> colors;
    Pointer<Vector3Buffer> normals;
    Pointer<Vector3Buffer> tangents;
    Pointer<Buffer> textureCoordinates[TextureCoordinateSetCount]; // Float, Vector2, 3 or 4 buffers
    Pointer<IntBuffer> indices;

protected:
    explicit GeometryNode(const String& nodeName = String());
};

VORN_REGISTER_CLASS(GeometryNode)

} // namespace Vorn
