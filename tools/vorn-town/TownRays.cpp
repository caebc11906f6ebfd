/*
 * The tree is built once from flat corner triples: the constructor stores each triangle as a
 * corner, two edges and its index in the input, and Split then reorders triangles and their
 * centres in place while appending nodes depth first. As a result an inner node's first child sits
 * right after it, and `first` holds the second child's index. Trace walks that node array with a
 * fixed stack, testing leaves with a two-sided ray–triangle test and shrinking the search distance
 * as hits come in. Nearest and Blocked are its two instantiations; Blocked returns at the first
 * hit it finds. After construction the tree is only read.
 */
#include "tools/vorn-town/TownRays.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vorn {

namespace Town {

namespace {

// A node with this many triangles or fewer becomes a leaf.
constexpr int32_t LeafSize = 4;
constexpr int32_t Bins = 12;
constexpr int32_t MaxDepth = 48; // the traversal's stack holds one entry per level

// Axis 0 gives x, 1 gives y and any other value gives z.
float Component(const Vector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Starts inverted (low = max, high = -max), so the first Add sets both bounds and adding an empty
// box changes nothing.
struct Box {
    float low[3] = { std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                     std::numeric_limits<float>::max() };
    float high[3] = { -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                      -std::numeric_limits<float>::max() };
    void Add(const Vector3& p)
    {
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], Component(p, a));
            high[a] = std::max(high[a], Component(p, a));
        }
    }
    void Add(const Box& b)
    {
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], b.low[a]);
            high[a] = std::max(high[a], b.high[a]);
        }
    }
    // Returns half the surface area (xy + yz + zx); the common factor of two does not change which
    // split costs least.
    float Area() const
    {
        // An empty box has low = max above high = -max, so checking x alone is enough.
        if (low[0] > high[0])
            return 0.0f;
        const float x = high[0] - low[0], y = high[1] - low[1], z = high[2] - low[2];
        return x * y + y * z + z * x;
    }
};

} // namespace

struct RayTree::Ray {
    Vector3 origin, direction;
    float inverse[3];
    int negative[3];
};

RayTree::RayTree(const std::vector<Vector3>& corners)
{
    // Corners beyond a whole multiple of three are dropped: 10 corners give 3 triangles.
    const int32_t count = int32_t(corners.size() / 3);
    triangles.reserve(size_t(count));
    std::vector<Vector3> centres;
    centres.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const Vector3& a = corners[size_t(3 * i)];
        const Vector3& b = corners[size_t(3 * i + 1)];
        const Vector3& c = corners[size_t(3 * i + 2)];
        triangles.push_back({ a, b - a, c - a, i });
        centres.push_back((a + b + c) * (1.0f / 3.0f));
    }
    // An estimate only: 100 triangles reserve 2·100/4 + 1 = 51 nodes, and push_back grows the
    // vector past that if needed.
    nodes.reserve(size_t(std::max(1, 2 * count / LeafSize + 1)));
    // With no triangles this makes one empty leaf, and Trace returns false on the empty triangle
    // list.
    Split(0, count, centres, 0);
}

// Builds the node over triangles [begin, end) and returns its index. Binned surface area
// heuristic along the axis where the centres spread most; the order of the triangles
// depends only on the input, so that every build gives the same tree.
int32_t RayTree::Split(int32_t begin, int32_t end, std::vector<Vector3>& centres, int32_t depth)
{
    // The slot is taken before the children are built, so this node precedes its whole subtree; it
    // is filled in at the end.
    const int32_t index = int32_t(nodes.size());
    nodes.push_back({});
    Box bounds, centreBounds;
    for (int32_t i = begin; i < end; ++i) {
        const Triangle& t = triangles[size_t(i)];
        bounds.Add(t.corner);
        bounds.Add(t.corner + t.edge1);
        bounds.Add(t.corner + t.edge2);
        centreBounds.Add(centres[size_t(i)]);
    }
    auto leaf = [&]() {
        Node& node = nodes[size_t(index)];
        for (int a = 0; a < 3; ++a) {
            node.low[a] = bounds.low[a];
            node.high[a] = bounds.high[a];
        }
        node.first = begin;
        node.count = end - begin;
        return index;
    };
    const int32_t count = end - begin;
    // A node at depth MaxDepth - 1 becomes a leaf whatever its count, so deep leaves may hold more
    // than LeafSize triangles.
    if (count <= LeafSize || depth >= MaxDepth - 1)
        return leaf();
    // Picks the axis where the centres spread most; on ties the lower axis wins.
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (centreBounds.high[a] - centreBounds.low[a] > centreBounds.high[axis] - centreBounds.low[axis])
            axis = a;
    const float low = centreBounds.low[axis], extent = centreBounds.high[axis] - low;
    int32_t middle = begin;
    // Zero extent means every centre coincides on the widest axis, so binning cannot separate them
    // and the median split below is used.
    if (extent > 0) {
        Box binBoxes[Bins];
        int32_t binCounts[Bins] = {};
        auto binOf = [&](int32_t i) {
            // With extent 6, a centre 3 above low maps to bin 12·3/6 = 6; the centre at high maps
            // to 12 and is clamped to 11.
            const int b = int(float(Bins) * (Component(centres[size_t(i)], axis) - low) / extent);
            return std::min(Bins - 1, std::max(0, b));
        };
        for (int32_t i = begin; i < end; ++i) {
            const int b = binOf(i);
            const Triangle& t = triangles[size_t(i)];
            binBoxes[b].Add(t.corner);
            binBoxes[b].Add(t.corner + t.edge1);
            binBoxes[b].Add(t.corner + t.edge2);
            ++binCounts[b];
        }
        // Cost of each split after bin s: left area × left count + right area × right count.
        float leftArea[Bins], rightArea[Bins];
        int32_t leftCount[Bins], rightCount[Bins];
        Box running;
        int32_t sum = 0;
        // Prefix pass: leftArea[b] and leftCount[b] cover bins 0 through b, and the reverse pass
        // gives rightArea[b] over bins b through 11.
        for (int b = 0; b < Bins; ++b) {
            running.Add(binBoxes[b]);
            sum += binCounts[b];
            leftArea[b] = running.Area();
            leftCount[b] = sum;
        }
        running = Box();
        sum = 0;
        for (int b = Bins - 1; b >= 0; --b) {
            running.Add(binBoxes[b]);
            sum += binCounts[b];
            rightArea[b] = running.Area();
            rightCount[b] = sum;
        }
        int best = -1;
        // The baseline is the node left unsplit, for example 8 triangles × area 10 = 80, so best
        // stays -1 unless some bin split is cheaper.
        float bestCost = float(count) * bounds.Area();
        for (int b = 0; b + 1 < Bins; ++b) {
            // A split that leaves one side empty is skipped.
            if (leftCount[b] == 0 || rightCount[b + 1] == 0)
                continue;
            const float cost = leftArea[b] * float(leftCount[b]) + rightArea[b + 1] * float(rightCount[b + 1]);
            if (cost < bestCost) {
                bestCost = cost;
                best = b;
            }
        }
        if (best >= 0) {
            // Stable, so that equal keys keep their order on every build.
            std::vector<Triangle> left, right;
            std::vector<Vector3> leftCentres, rightCentres;
            for (int32_t i = begin; i < end; ++i) {
                // binOf gets the same inputs as in the counting pass, so each triangle lands on
                // the side that was costed.
                if (binOf(i) <= best) {
                    left.push_back(triangles[size_t(i)]);
                    leftCentres.push_back(centres[size_t(i)]);
                } else {
                    right.push_back(triangles[size_t(i)]);
                    rightCentres.push_back(centres[size_t(i)]);
                }
            }
            middle = begin + int32_t(left.size());
            std::copy(left.begin(), left.end(), triangles.begin() + begin);
            std::copy(right.begin(), right.end(), triangles.begin() + middle);
            std::copy(leftCentres.begin(), leftCentres.end(), centres.begin() + begin);
            std::copy(rightCentres.begin(), rightCentres.end(), centres.begin() + middle);
        }
    }
    if (middle == begin || middle == end) {
        // No split pays: halve at the median centre along the axis (its ties in the order
        // the list has, so every build halves alike).
        std::vector<int32_t> order(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            order[size_t(i)] = begin + i;
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            return Component(centres[size_t(a)], axis) < Component(centres[size_t(b)], axis);
        });
        std::vector<Triangle> sorted;
        std::vector<Vector3> sortedCentres;
        for (int32_t i : order) {
            sorted.push_back(triangles[size_t(i)]);
            sortedCentres.push_back(centres[size_t(i)]);
        }
        std::copy(sorted.begin(), sorted.end(), triangles.begin() + begin);
        std::copy(sortedCentres.begin(), sortedCentres.end(), centres.begin() + begin);
        // Count exceeds LeafSize here, so both halves are non-empty: 9 triangles split into 4 and
        // 5.
        middle = begin + count / 2;
    }
    // The first child is pushed immediately after this node, so its index is index + 1.
    Split(begin, middle, centres, depth + 1);
    const int32_t second = Split(middle, end, centres, depth + 1);
    // The reference is fetched again because the recursion may have reallocated nodes.
    Node& node = nodes[size_t(index)];
    for (int a = 0; a < 3; ++a) {
        node.low[a] = bounds.low[a];
        node.high[a] = bounds.high[a];
    }
    node.first = second;
    // A count of 0 marks an inner node; the only empty leaf is the root of an empty tree, which
    // Trace never reaches.
    node.count = 0;
    return index;
}

template <bool AnyHit>
bool RayTree::Trace(const Vector3& origin, const Vector3& direction, float limit, Hit* hit) const
{
    if (nodes.empty() || triangles.empty())
        return false;
    Ray ray;
    ray.origin = origin;
    ray.direction = direction;
    for (int a = 0; a < 3; ++a) {
        const float d = Component(direction, a);
        // A zero component becomes ±max with the sign of d, so -0.0 gives -max and counts as
        // negative.
        ray.inverse[a] = d != 0 ? 1.0f / d : std::copysign(std::numeric_limits<float>::max(), d);
        ray.negative[a] = ray.inverse[a] < 0 ? 1 : 0;
    }
    // Starts at limit and shrinks with each nearer hit; both the box tests and the triangle tests
    // reject anything at or beyond it.
    float nearest = limit;
    bool found = false;
    auto entry = [&](const Node& node) {
        // t0 starting at 0 ignores box spans behind the origin; a ray starting inside a box enters
        // it at 0.
        float t0 = 0.0f, t1 = nearest;
        for (int a = 0; a < 3; ++a) {
            const float o = Component(origin, a);
            float n = ((ray.negative[a] ? node.high[a] : node.low[a]) - o) * ray.inverse[a];
            float f = ((ray.negative[a] ? node.low[a] : node.high[a]) - o) * ray.inverse[a];
            // A zero direction component against a slab edge gives 0 × infinity.
            if (std::isnan(n))
                n = -std::numeric_limits<float>::max();
            if (std::isnan(f))
                f = std::numeric_limits<float>::max();
            t0 = std::max(t0, n);
            // Enlarges the exit distance by about two float ulps, so rounding does not make t0
            // exceed t1 for a ray that just touches a box face.
            t1 = std::min(t1, f * 1.00000024f);
        }
        // Returns the entry distance, or -1 for a miss.
        return t0 <= t1 ? t0 : -1.0f;
    };
    // Each waiting node with the distance at which the ray enters its box: one met since
    // then nearer than that spares the node.
    struct Waiting {
        int32_t node;
        float entered;
    };
    Waiting stack[MaxDepth + 1];
    int32_t top = 0;
    const float rootEntry = entry(nodes[0]);
    if (rootEntry < 0)
        return false;
    stack[top++] = { 0, rootEntry };
    while (top > 0) {
        const Waiting waiting = stack[--top];
        // A nearer hit found since this node was pushed makes the node unable to hold a better
        // one.
        if (waiting.entered >= nearest)
            continue;
        const Node& node = nodes[size_t(waiting.node)];
        if (node.count > 0) {
            for (int32_t i = node.first; i < node.first + node.count; ++i) {
                // Both sides count: the determinant's sign is not tested.
                const Triangle& t = triangles[size_t(i)];
                // Möller–Trumbore test: u and v are the hit's barycentric weights on edge1 and
                // edge2, and a determinant near zero means the ray is parallel or the triangle
                // degenerate.
                const Vector3 p = direction.Cross(t.edge2);
                const float determinant = t.edge1.Dot(p);
                if (std::fabs(determinant) < 1e-12f)
                    continue;
                const float inverse = 1.0f / determinant;
                const Vector3 s = origin - t.corner;
                const float u = s.Dot(p) * inverse;
                if (u < 0.0f || u > 1.0f)
                    continue;
                const Vector3 q = s.Cross(t.edge1);
                const float v = direction.Dot(q) * inverse;
                if (v < 0.0f || u + v > 1.0f)
                    continue;
                const float distance = t.edge2.Dot(q) * inverse;
                // Hits at or behind the origin are refused; at equal distances the triangle tested
                // first is kept.
                if (distance <= 0.0f || distance >= nearest)
                    continue;
                // Blocked passes a null hit, and this return comes before any write to it.
                if (AnyHit)
                    return true;
                nearest = distance;
                found = true;
                *hit = { distance, t.index, u, v };
            }
            continue;
        }
        // The first child's index is recovered from this node's position in the array.
        const int32_t first = int32_t(&node - nodes.data()) + 1, second = node.first;
        const float a = entry(nodes[size_t(first)]), b = entry(nodes[size_t(second)]);
        // The nearer child is taken first: pushed last.
        if (a >= 0 && b >= 0) {
            // With a = 2 and b = 5, the second child is pushed first and the first child is popped
            // next; when a equals b the first child goes first.
            stack[top++] = a <= b ? Waiting{ second, b } : Waiting{ first, a };
            stack[top++] = a <= b ? Waiting{ first, a } : Waiting{ second, b };
        } else if (a >= 0) {
            stack[top++] = { first, a };
        } else if (b >= 0) {
            stack[top++] = { second, b };
        }
    }
    return found;
}

// Returns false and leaves hit untouched when nothing lies between 0 and limit.
bool RayTree::Nearest(const Vector3& origin, const Vector3& direction, float limit, Hit& hit) const
{
    return Trace<false>(origin, direction, limit, &hit);
}

// Answers sooner than Nearest, because the first triangle found inside the limit ends the walk.
bool RayTree::Blocked(const Vector3& origin, const Vector3& direction, float limit) const
{
    return Trace<true>(origin, direction, limit, nullptr);
}

} // namespace Town

} // namespace Vorn
