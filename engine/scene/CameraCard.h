// A textured square turned to face the camera, drawn as two triangles: the flares and the
// sprite particles draw one where the card has no point sprites. Its six corners, as the
// camera sees them: lower left, upper left, lower right; upper left, upper right, lower
// right. Coordinate (0, 0) is the upper left, so the picture stands upright. The square's
// diagonal is its size.
#pragma once

#include <cstdint>

#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace Vorn {

class CameraCard {
public:
    static constexpr int32_t VertexCount = 6;
    // The texture coordinates of the six corners, in their order.
    static const Vector2 Coordinates[VertexCount];

    // For a camera whose world right and up are given.
    CameraCard(const Vector3& right, const Vector3& up)
        : rising((up + right).Normalized() * 0.5f), falling((up - right).Normalized() * 0.5f)
    {
    }

    // The six corners of a card of `size` centred on `centre`.
    void WriteCorners(const Vector3& centre, float size, Vector3* corners) const
    {
        const Vector3 across = rising * size, down = falling * size;
        corners[0] = centre - across;
        corners[1] = centre + down;
        corners[2] = centre - down;
        corners[3] = centre + down;
        corners[4] = centre + across;
        corners[5] = centre - down;
    }

private:
    Vector3 rising;  // half a diagonal, from the lower left corner to the upper right
    Vector3 falling; // half a diagonal, from the lower right corner to the upper left
};

} // namespace Vorn
