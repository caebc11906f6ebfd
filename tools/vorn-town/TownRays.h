// Rays against the town's own triangles, for the light baker: a bounding volume hierarchy
// over a fixed set of triangles, built once and then read from any number of threads.
// Triangles are hit from both sides, as the town's faces are drawn from both sides.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Vector3.h"

namespace Vorn {

namespace Town {

class RayTree {
public:
    struct Hit {
        float distance;   // along the ray's direction, in its units
        int32_t triangle; // its index in the list the tree was built from
        float u, v;       // where on it: corner 0 + u (corner 1 - corner 0) + v (corner 2 - corner 0)
    };

    // Three corners per triangle; degenerate triangles are kept but never hit.
    explicit RayTree(const std::vector<Vector3>& corners);

    // The nearest triangle the ray meets at a distance above 0 and below `limit`.
    bool Nearest(const Vector3& origin, const Vector3& direction, float limit, Hit& hit) const;
    // Whether any triangle stands in the way before `limit`.
    bool Blocked(const Vector3& origin, const Vector3& direction, float limit) const;

    int32_t GetTriangleCount() const { return int32_t(triangles.size()); }
    int32_t GetNodeCount() const { return int32_t(nodes.size()); }

private:
    struct Triangle {
        Vector3 corner, edge1, edge2;
        int32_t index;
    };
    // A leaf holds `count` triangles from `first`; an inner node's first child follows it
    // and `first` is its second child.
    struct Node {
        float low[3], high[3];
        int32_t first;
        int32_t count;
    };
    struct Ray;

    int32_t Split(int32_t begin, int32_t end, std::vector<Vector3>& centres, int32_t depth);
    template <bool AnyHit>
    bool Trace(const Vector3& origin, const Vector3& direction, float limit, Hit* hit) const;

    std::vector<Triangle> triangles;
    std::vector<Node> nodes;
};

} // namespace Town

} // namespace Vorn
