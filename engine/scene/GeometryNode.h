// A drawable leaf: vertex attribute buffers, an index buffer (primitives are always drawn
// indexed), a model-space bound and the geometry effect that draws it. Without an effect,
// or with a disabled one, it is never drawn. Opaque geometry draws at once, pass by pass;
// geometry whose effect blends is queued in the renderer and drawn at the next flush,
// nearest first. The concrete classes differ only in the primitive type they report.
#pragma once

#include <cstdint>

#include "engine/core/Pointer.h"
#include "engine/render/GeometryNodeEffect.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/BoundingVolume.h"
#include "engine/scene/Node.h"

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

// How a primitive type uses its indices: a list takes `perPrimitive` indices for each
// primitive; a strip (one index a primitive) shares the `shared` indices before it.
struct IndexGrouping {
    int32_t perPrimitive;
    int32_t shared; // 0 for a list
    // The primitives `numIndices` indices make, 0 when they are too few.
    int32_t PrimitivesOf(int32_t numIndices) const;
    bool IsStrip() const { return shared > 0; }
};
// The grouping of a PrimitiveType; codes outside the type are grouped as points.
IndexGrouping GroupingOf(int32_t primitiveType);

class GeometryNode : public Node {
    VORN_DECLARE_CLASS(GeometryNode)
public:
    static constexpr int32_t TextureCoordinateSetCount = 8;

    // Releases every buffer, the model bound and the effect.
    ~GeometryNode() override;

    // Streaming, after Node's part: the effect, the buffers (vertices, point sizes,
    // colours, normals, tangents, the eight texture coordinate sets, indices) and the
    // model bound's type code. Loading passes each value through its setter and then
    // fits the model bound.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    // Node's search, then the effect and the buffers; the colour buffer is not searched.
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    // Controllers, world transform, then the effect's per-frame update.
    void UpdateWorldData(double elapsedSeconds) override;
    // The model bound carried into world space by the world transform.
    void UpdateWorldBound() override;
    // Nothing without an enabled effect; a blended effect queues the node in the
    // renderer's sorted list; otherwise it goes to the renderer's opaque list, which draws
    // it (DrawSorted) at once or in the renderer's order. Indices new since the last check
    // are checked first (CheckIndices).
    void Draw(Renderer& renderer) override;

    // Geometry ----------------------------------------------------------------------------
    virtual int32_t GetPrimitiveType() const = 0;
    virtual void UpdateModelNormals() {}
    virtual void UpdateModelTangents(int32_t textureCoordinateSet) { (void)textureCoordinateSet; }
    // Fits the model bound around the vertices when they are a Vector3Buffer.
    virtual void UpdateModelBound();
    virtual void UpdateModelState(bool updateNormals, bool updateTangents);
    // The node becomes the current geometry and is drawn once per pass that applies;
    // the lights a pass switched on are switched off after its draw.
    virtual void DrawSorted(Renderer& renderer);
    // Drops every primitive that names a vertex outside the vertices (a strip is cut
    // before its first such index), with one warning, so that the device never sees an
    // index it cannot take. The index buffer is replaced by a checked copy, since another
    // node may share it. A pairing of indices and vertices is checked once: at the end of
    // Load and again before a draw when a setter or a count has changed since.
    void CheckIndices();

    // Setters: each takes hold of the new buffer and marks the chosen technique's passes
    // changed, since their vertex layout depends on the buffers. New vertices drop the
    // tangents, which were computed from the old positions.
    void SetVertices(Buffer* buffer);
    void SetPointSizes(FloatBuffer* buffer);
    void SetColors(ColorBuffer* buffer);
    void SetNormals(Vector3Buffer* buffer);
    void SetTangents(Vector3Buffer* buffer);
    // set 0 to 7; other sets are ignored.
    void SetTextureCoordinates(int32_t set, Buffer* buffer);
    void SetIndices(IntBuffer* buffer);
    // Makes this node the effect's owner; passes are not refreshed.
    void SetEffect(GeometryNodeEffect* newEffect);

    GeometryNodeEffect* GetEffect() const { return effect.Get(); }
    BoundingVolume* GetModelBound() const { return modelBound.Get(); }
    // Null for a set outside 0 to 7.
    Buffer* GetTextureCoordinates(int32_t set) const;

    // Public for the renderer, which binds them as streams; code that replaces one should
    // use its setter so that the passes learn of it.
    Pointer<Buffer> vertices;               // positions; a Vector3Buffer for bounds, normals, tangents
    Pointer<FloatBuffer> pointSizes;        // one size per vertex (points)
    Pointer<ColorBuffer> colors;            // one colour per vertex
    Pointer<Vector3Buffer> normals;         // one per vertex
    Pointer<Vector3Buffer> tangents;        // one per vertex
    Pointer<Buffer> textureCoordinates[TextureCoordinateSetCount]; // Float, Vector2, 3 or 4 buffers
    Pointer<IntBuffer> indices;

protected:
    explicit GeometryNode(const String& nodeName = String());

    // The vertex positions when they are a Vector3Buffer, else null.
    Vector3Buffer* GetPositions() const;

    // The node becomes the current geometry and is drawn once per pass that applies:
    // indexed as a whole for a negative count, else that many primitives from the start of
    // its streams; the lights a pass switched on are switched off after its draw.
    void DrawPasses(Renderer& renderer, int32_t primitiveCount);

    Pointer<BoundingVolume> modelBound;  // owned; a sphere from construction
    Pointer<GeometryNodeEffect> effect;  // null: the node is not drawn

private:
    // What CheckIndices last found sound; counts of -1 before any check.
    const IntBuffer* checkedIndices = nullptr;
    int32_t checkedIndexCount = -1;
    int32_t checkedVertexCount = -1;

    // The effect, four vertex buffers, the coordinate sets, the indices and the model bound.
    static constexpr int32_t SearchedObjectCount = 7 + TextureCoordinateSetCount;
    int32_t GetSearchedObjects(Object* (&owned)[SearchedObjectCount]) const;
};

VORN_REGISTER_CLASS(GeometryNode)

} // namespace Vorn
