// A glow: one camera-facing textured square at the node's own place, drawn by the
// SpriteEffect the flare makes for itself. On a card with point sprites it is one point
// (a vertex, a point size, a colour and a coordinate); otherwise two triangles that every
// update turns to face the current camera, with the texture upright. The vertices are
// world positions, so the sprite pass draws them with an identity world matrix. The choice
// follows the renderer's point-sprite answer at every update: buffers that do not fit it
// (a scene saved on another card, or a damaged one) are made again, and a flare draws
// only as many primitives as its buffers hold.
#pragma once

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/scene/CameraCard.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

class Flare : public GeometryNode {
    VORN_DECLARE_CLASS(Flare)
public:
    // Builds the buffers for the current renderer's choice (the quad without a renderer)
    // and gives itself a new SpriteEffect.
    explicit Flare(const String& nodeName = String());

    // Streaming, after the geometry node's part: the colour and the size. A stored size
    // below 0 (or no number) loads as 0. The buffers and the effect come back through the
    // geometry node's part.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // The geometry node's update (controllers, world transform, effect), then the point or
    // the quad is written at the world position in the colour and size.
    void UpdateWorldData(double elapsedSeconds) override;
    // Nothing without an enabled effect or vertices; a blended effect queues the flare in
    // the renderer's sorted list, any other in its opaque list.
    void Draw(Renderer& renderer) override;
    // The flare is the current geometry and each pass that applies draws the point or the
    // two triangles, when the buffers hold them.
    void DrawSorted(Renderer& renderer) override;
    // Points with point sprites, triangles without (the current renderer's answer).
    int32_t GetPrimitiveType() const override;
    // A sphere at the node's origin of radius 5000 x size, so that a glow is culled only
    // far outside the view.
    void UpdateModelBound() override;

    // Below 0, or no number, becomes 0; the model bound follows.
    void SetSize(float newSize);
    float GetSize() const { return size; }

    Color color = Color(1.0f, 1.0f, 1.0f, 1.0f); // of every vertex

    static constexpr int32_t QuadVertexCount = CameraCard::VertexCount;
    static constexpr float BoundRadiusPerSize = 5000.0f;

private:
    // The current renderer's point-sprite answer; false without a renderer.
    static bool UsesPointSprites();
    // Whether the buffers hold what a draw of that kind reads: the vertices, colours and
    // coordinates of one point (and its size) or of the six corners, and no point sizes
    // shorter than the vertices.
    bool BuffersFit(bool points) const;
    // New buffers as at construction; false (logged) when memory runs out, with the old
    // buffers kept.
    bool BuildBuffers(bool points);
    void WritePoint();
    void WriteQuad(const Node& camera);
    // How many primitives a draw takes: 1 point, 2 triangles, or 0 when the buffers do not
    // fit the renderer's answer.
    int32_t GetDrawnPrimitiveCount() const;

    float size = 0.01f; // point size, or the size of the square; never negative
};

VORN_REGISTER_CLASS(Flare)

} // namespace Vorn
