#include "tools/vorn-town/TownBake.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>
#include <thread>

#include "engine/core/MathUtil.h"
#include "tools/vorn-town/TownRays.h"

namespace Vorn {

namespace Town {

namespace {

// Sample points stand this far off their face, clear of its own triangles and of the
// rounding of the corners' positions.
constexpr float Offset = 0.004f;

// The sky's light changes slowly across a face: it is traced at every SkyStride-th texel
// each way (and along the far edges), and filled in between.
constexpr int32_t SkyStride = 3;

bool SkyTraced(int32_t i, int32_t count)
{
    return i % SkyStride == 0 || i == count - 1;
}

// The traced columns (or rows) around i and how far i lies from the first to the second.
void SkyBetween(int32_t i, int32_t count, int32_t& first, int32_t& second, float& along)
{
    first = i - i % SkyStride;
    second = i % SkyStride == 0 ? i : std::min(first + SkyStride, count - 1);
    along = second > first ? float(i - first) / float(second - first) : 0.0f;
}

Vector3 Unit(const Vector3& v, const Vector3& otherwise)
{
    const float length = v.Length();
    return length > 1e-12f ? v * (1.0f / length) : otherwise;
}

// Two directions at right angles to `n` and to each other.
void Basis(const Vector3& n, Vector3& first, Vector3& second)
{
    const Vector3 helper = std::fabs(n.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    first = Unit(n.Cross(helper), Vector3(1, 0, 0));
    second = n.Cross(first);
}

// A small hash of the texel and the sample, so that each texel's rays are its own
// whatever thread works it out.
uint32_t Mix(uint32_t a)
{
    a ^= a >> 16;
    a *= 0x7feb352du;
    a ^= a >> 15;
    a *= 0x846ca68bu;
    a ^= a >> 16;
    return a;
}

float Unit01(uint32_t bits)
{
    return float(bits >> 8) * (1.0f / 16777216.0f);
}

float RadicalInverse(uint32_t bits)
{
    bits = (bits << 16) | (bits >> 16);
    bits = ((bits & 0x55555555u) << 1) | ((bits & 0xAAAAAAAAu) >> 1);
    bits = ((bits & 0x33333333u) << 2) | ((bits & 0xCCCCCCCCu) >> 2);
    bits = ((bits & 0x0F0F0F0Fu) << 4) | ((bits & 0xF0F0F0F0u) >> 4);
    bits = ((bits & 0x00FF00FFu) << 8) | ((bits & 0xFF00FF00u) >> 8);
    return float(bits) * (1.0f / 4294967296.0f);
}

Color Scaled(const Color& c, float s)
{
    return Color(c.r * s, c.g * s, c.b * s, 1.0f);
}

Color Added(const Color& a, const Color& b)
{
    return Color(a.r + b.r, a.g + b.g, a.b + b.b, 1.0f);
}

Color Times(const Color& a, const Color& b)
{
    return Color(a.r * b.r, a.g * b.g, a.b * b.b, 1.0f);
}

Color SkyRadiance(const Sunlight& light, const Vector3& direction)
{
    const float up = std::clamp(direction.y, 0.0f, 1.0f);
    const float t = std::asin(up) / HalfPi;
    if (t < 1.0f / 3.0f) {
        const float f = t * 3.0f;
        return Added(Scaled(light.skyHorizon, 1 - f), Scaled(light.skyMiddle, f));
    }
    const float f = (t - 1.0f / 3.0f) * 1.5f;
    return Added(Scaled(light.skyMiddle, 1 - f), Scaled(light.skyZenith, f));
}

// The cosine-weighted direction of hemisphere sample (a, b) about n.
Vector3 Hemisphere(const Vector3& n, const Vector3& first, const Vector3& second, float a, float b)
{
    const float r = std::sqrt(a), phi = TwoPi * b;
    const float up = std::sqrt(std::max(0.0f, 1.0f - a));
    return Unit(first * (r * std::cos(phi)) + second * (r * std::sin(phi)) + n * up, n);
}

struct Plane2 {
    float s, t;
};

// Where the 2D point p lies on triangle (a, b, c), as weights of b and c; whether inside.
bool Weights(const Plane2& p, const Plane2& a, const Plane2& b, const Plane2& c, float& wb, float& wc)
{
    const float e1s = b.s - a.s, e1t = b.t - a.t, e2s = c.s - a.s, e2t = c.t - a.t;
    const float det = e1s * e2t - e2s * e1t;
    if (std::fabs(det) < 1e-12f) {
        wb = wc = 0.0f;
        return false;
    }
    const float ps = p.s - a.s, pt = p.t - a.t;
    wb = (ps * e2t - e2s * pt) / det;
    wc = (e1s * pt - ps * e1t) / det;
    return wb >= 0 && wc >= 0 && wb + wc <= 1;
}

// The point of segment (a, b) nearest p, as the fraction along it.
float NearestAlong(const Plane2& p, const Plane2& a, const Plane2& b, float& squared)
{
    const float ds = b.s - a.s, dt = b.t - a.t, length = ds * ds + dt * dt;
    const float f = length > 0 ? std::clamp(((p.s - a.s) * ds + (p.t - a.t) * dt) / length, 0.0f, 1.0f) : 0.0f;
    const float es = a.s + ds * f - p.s, et = a.t + dt * f - p.t;
    squared = es * es + et * et;
    return f;
}

// The world point of the chart's face under the texel centre (s, t) of its rectangle, or
// the face's nearest point when the centre lies off the face.
Vector3 SamplePoint(const LightChart& chart, const std::vector<Plane2>& flat, float s, float t)
{
    const Plane2 p{ s, t };
    float bestSquared = std::numeric_limits<float>::max();
    Vector3 best = chart.corners[0];
    for (size_t i = 0; i + 2 < chart.triangles.size(); i += 3) {
        const int32_t ia = chart.triangles[i], ib = chart.triangles[i + 1], ic = chart.triangles[i + 2];
        const Vector3 &A = chart.corners[size_t(ia)], &B = chart.corners[size_t(ib)], &C = chart.corners[size_t(ic)];
        float wb, wc;
        if (Weights(p, flat[size_t(ia)], flat[size_t(ib)], flat[size_t(ic)], wb, wc))
            return A + (B - A) * wb + (C - A) * wc;
        const Plane2* ends[3][2] = { { &flat[size_t(ia)], &flat[size_t(ib)] },
                                     { &flat[size_t(ib)], &flat[size_t(ic)] },
                                     { &flat[size_t(ic)], &flat[size_t(ia)] } };
        const Vector3* points[3][2] = { { &A, &B }, { &B, &C }, { &C, &A } };
        for (int e = 0; e < 3; ++e) {
            float squared;
            const float f = NearestAlong(p, *ends[e][0], *ends[e][1], squared);
            if (squared < bestSquared) {
                bestSquared = squared;
                best = *points[e][0] + (*points[e][1] - *points[e][0]) * f;
            }
        }
    }
    return best;
}

struct Texel {
    Color sun, sky;
    bool traced; // whether its sky was traced, or is to be filled from its neighbours'
};

// The triangles a ray can reach, those whose box comes within `radius` of `centre`, with
// the long ones (a boardwalk's edge, a wall) cut into pieces no longer than a few metres, so
// that the ray tree's boxes stay tight around what they hold; each piece keeps the albedo of
// its triangle. Land far off is left whole: its few wide triangles lie flat or far away.
LightScene Pieces(const LightScene& scene, const Vector3& centre, float radius)
{
    constexpr float Longest = 4.0f, Land = 40.0f;
    constexpr int Deepest = 6;
    LightScene cut;
    struct Part {
        Vector3 a, b, c;
        int depth;
    };
    std::vector<Part> work;
    for (size_t t = 0; t + 2 < scene.corners.size(); t += 3) {
        const Vector3 &a = scene.corners[t], &b = scene.corners[t + 1], &c = scene.corners[t + 2];
        const Vector3 nearest(std::clamp(centre.x, std::min({ a.x, b.x, c.x }), std::max({ a.x, b.x, c.x })),
                              std::clamp(centre.y, std::min({ a.y, b.y, c.y }), std::max({ a.y, b.y, c.y })),
                              std::clamp(centre.z, std::min({ a.z, b.z, c.z }), std::max({ a.z, b.z, c.z })));
        if ((nearest - centre).Length() > radius)
            continue;
        work.assign(1, Part{ a, b, c, 0 });
        while (!work.empty()) {
            const Part p = work.back();
            work.pop_back();
            const float ab = (p.b - p.a).SquaredLength(), bc = (p.c - p.b).SquaredLength(), ca = (p.a - p.c).SquaredLength();
            const float longest = std::max(ab, std::max(bc, ca));
            if (longest <= Longest * Longest || longest >= Land * Land || p.depth >= Deepest) {
                cut.corners.push_back(p.a);
                cut.corners.push_back(p.b);
                cut.corners.push_back(p.c);
                cut.albedo.push_back(scene.albedo[t / 3]);
                continue;
            }
            // Halve the longest edge; both halves keep the winding.
            if (longest == ab) {
                const Vector3 m = (p.a + p.b) * 0.5f;
                work.push_back({ m, p.b, p.c, p.depth + 1 });
                work.push_back({ p.a, m, p.c, p.depth + 1 });
            } else if (longest == bc) {
                const Vector3 m = (p.b + p.c) * 0.5f;
                work.push_back({ p.a, m, p.c, p.depth + 1 });
                work.push_back({ p.a, p.b, m, p.depth + 1 });
            } else {
                const Vector3 m = (p.c + p.a) * 0.5f;
                work.push_back({ m, p.b, p.c, p.depth + 1 });
                work.push_back({ p.a, p.b, m, p.depth + 1 });
            }
        }
    }
    return cut;
}

class Baker {
public:
    Baker(const LightScene& s, LightAtlas& a, const Sunlight& l, const BakeSettings& b, const Vector3& centre,
          float radius)
        : scene(Pieces(s, centre, radius)), atlas(a), light(l), settings(b), tree(scene.corners), openSky(OpenSky(l))
    {
        Basis(light.sun, sunFirst, sunSecond);
        normals.reserve(scene.albedo.size());
        for (size_t i = 0; i + 2 < scene.corners.size(); i += 3)
            normals.push_back(Unit((scene.corners[i + 1] - scene.corners[i]).Cross(scene.corners[i + 2] - scene.corners[i]),
                                   Vector3(0, 1, 0)));
    }
    int32_t GetPieceCount() const { return tree.GetTriangleCount(); }

    int64_t Run(std::vector<std::vector<uint8_t>>& pages, int32_t threadCount);

private:
    struct Task {
        int32_t chart, row0, row1;
    };

    void FindSide(LightChart& chart, int64_t& rays) const;
    Texel Light(const Vector3& p, const Vector3& n, uint32_t seed, bool sky, int64_t& rays) const;
    Color Bounce(const RayTree::Hit& hit, const Vector3& from, const Vector3& direction, int64_t& rays) const;
    void Work(const Task& task, int64_t& rays);

    const LightScene scene;
    LightAtlas& atlas;
    const Sunlight& light;
    const BakeSettings& settings;
    RayTree tree;
    Color openSky;
    Vector3 sunFirst, sunSecond;
    std::vector<Vector3> normals;
    std::vector<std::vector<Plane2>> flats; // each chart's corners in its texel plane
    std::vector<size_t> firstTexel;         // each chart's first entry in texels
    std::vector<Texel> texels;
};

// For a face whose builder did not say which side shows: the side that sees more of the
// sky, or (neither seeing it) has more room before it. The inside of a closed box, the back
// of a window pane laid on a wall or the top of a porch's ceiling boards see none.
void Baker::FindSide(LightChart& chart, int64_t& rays) const
{
    if (!chart.findSide)
        return;
    Vector3 centre(0, 0, 0), winding(0, 0, 0);
    for (const Vector3& c : chart.corners)
        centre += c;
    centre *= 1.0f / float(chart.corners.size());
    for (size_t i = 0; i + 2 < chart.triangles.size(); i += 3) {
        const Vector3& a = chart.corners[size_t(chart.triangles[i])];
        winding += (chart.corners[size_t(chart.triangles[i + 1])] - a).Cross(chart.corners[size_t(chart.triangles[i + 2])] - a);
    }
    const Vector3 n = Unit(winding, chart.normal);
    chart.normal = n;
    const int probes = 24;
    const float far = 4.0f;
    float room[2] = { 0, 0 };
    for (int side = 0; side < 2; ++side) {
        const Vector3 out = side == 0 ? n : n * -1.0f;
        Vector3 first, second;
        Basis(out, first, second);
        for (int k = 0; k < probes; ++k) {
            const Vector3 d = Hemisphere(out, first, second, (float(k) + 0.5f) / float(probes), RadicalInverse(uint32_t(k)));
            RayTree::Hit hit;
            ++rays;
            // A ray out to the sky counts far more than room: a big room behind a wall
            // cluttered with a porch still never sees the sky.
            room[side] += tree.Nearest(centre + out * Offset, d, settings.reach, hit) ? std::min(hit.distance, far)
                                                                                      : 1000.0f;
        }
    }
    if (room[1] > room[0] * 1.05f)
        chart.normal = n * -1.0f;
}

Color Baker::Bounce(const RayTree::Hit& hit, const Vector3& from, const Vector3& direction, int64_t& rays) const
{
    Vector3 n = normals[size_t(hit.triangle)];
    if (n.Dot(direction) > 0)
        n = n * -1.0f;
    const Vector3 at = from + direction * hit.distance + n * Offset;
    Color received = Scaled(openSky, 0.5f + 0.5f * n.y);
    const float facing = n.Dot(light.sun);
    if (facing > 0) {
        ++rays;
        if (!tree.Blocked(at, light.sun, settings.reach))
            received = Added(received, Scaled(light.sunColour, facing));
    }
    return Times(received, scene.albedo[size_t(hit.triangle)]);
}

Texel Baker::Light(const Vector3& p, const Vector3& n, uint32_t seed, bool traceSky, int64_t& rays) const
{
    Texel result{ Color(0, 0, 0, 1), Color(0, 0, 0, 1), traceSky };
    const float spin = Unit01(Mix(seed ^ 0x9e3779b9u));
    // The sun's disc: a spiral of points over it, turned by the texel's own angle.
    const int32_t sunSamples = std::max(1, settings.sunSamples);
    float lit = 0.0f;
    bool decided = false;
    if (n.Dot(light.sun) > -std::sin(light.sunRadius)) {
        // Two rays to opposite edges of the disc first: where they agree the texel lies
        // wholly in the light or wholly in shadow, and only the others, at the edges of
        // shadows, take the whole spiral.
        bool seen[2];
        for (int e = 0; e < 2; ++e) {
            const float a = TwoPi * (spin + 0.5f * float(e));
            const Vector3 d = Unit(light.sun + sunFirst * (light.sunRadius * std::cos(a)) +
                                   sunSecond * (light.sunRadius * std::sin(a)), light.sun);
            ++rays;
            seen[e] = n.Dot(d) > 0 && !tree.Blocked(p, d, settings.reach);
        }
        if (seen[0] == seen[1]) {
            result.sun = Scaled(light.sunColour, seen[0] ? std::max(0.0f, n.Dot(light.sun)) : 0.0f);
            decided = true;
        }
        for (int32_t k = 0; k < sunSamples && !decided; ++k) {
            const float r = light.sunRadius * std::sqrt((float(k) + 0.5f) / float(sunSamples));
            const float a = TwoPi * (float(k) * 0.618034f + spin);
            const Vector3 d = Unit(light.sun + sunFirst * (r * std::cos(a)) + sunSecond * (r * std::sin(a)), light.sun);
            const float facing = n.Dot(d);
            if (facing <= 0)
                continue;
            ++rays;
            if (!tree.Blocked(p, d, settings.reach))
                lit += facing;
        }
    }
    if (!decided)
        result.sun = Scaled(light.sunColour, lit / float(sunSamples));
    if (!traceSky)
        return result;
    // The sky: a Hammersley set over the cosine-weighted hemisphere, shifted by the texel's
    // own offsets so that neighbours do not share their gaps.
    Vector3 first, second;
    Basis(n, first, second);
    const int32_t skySamples = std::max(1, settings.skySamples);
    const float shiftA = Unit01(Mix(seed * 3u + 1u)), shiftB = Unit01(Mix(seed * 7u + 5u));
    Color sky(0, 0, 0, 1);
    for (int32_t k = 0; k < skySamples; ++k) {
        float a = (float(k) + 0.5f) / float(skySamples) + shiftA, b = RadicalInverse(uint32_t(k)) + shiftB;
        a -= std::floor(a);
        b -= std::floor(b);
        const Vector3 d = Hemisphere(n, first, second, a, b);
        RayTree::Hit hit;
        ++rays;
        if (tree.Nearest(p, d, settings.reach, hit)) {
            if (settings.bounce)
                sky = Added(sky, Bounce(hit, p, d, rays));
        } else {
            sky = Added(sky, d.y > 0 ? SkyRadiance(light, d) : light.below);
        }
    }
    result.sky = Scaled(sky, 1.0f / float(skySamples));
    return result;
}

void Baker::Work(const Task& task, int64_t& rays)
{
    const LightChart& chart = atlas.GetChart(task.chart);
    const std::vector<Plane2>& flat = flats[size_t(task.chart)];
    Vector3 centre(0, 0, 0);
    for (const Vector3& c : chart.corners)
        centre += c;
    centre *= 1.0f / float(chart.corners.size());
    for (int32_t j = task.row0; j < task.row1; ++j)
        for (int32_t i = 0; i < chart.width; ++i) {
            Vector3 p = SamplePoint(chart, flat, float(i) + 0.5f, float(j) + 0.5f);
            // A hair towards the middle, so that no sample sits on the edge another face
            // meets.
            const Vector3 inward = centre - p;
            const float length = inward.Length();
            if (length > 0.002f)
                p += inward * (0.002f / length);
            p += chart.normal * (Offset + chart.lift);
            const size_t index = firstTexel[size_t(task.chart)] + size_t(j) * size_t(chart.width) + size_t(i);
            const bool sky = SkyTraced(i, chart.width) && SkyTraced(j, chart.height);
            texels[index] = Light(p, chart.normal, uint32_t(index) * 2654435761u + 12345u, sky, rays);
        }
}

int64_t Baker::Run(std::vector<std::vector<uint8_t>>& pages, int32_t threadCount)
{
    const int32_t chartCount = atlas.GetChartCount();
    int64_t rays = 0;
    flats.resize(size_t(chartCount));
    firstTexel.resize(size_t(chartCount));
    size_t total = 0;
    std::vector<Task> tasks;
    for (int32_t c = 0; c < chartCount; ++c) {
        LightChart& chart = atlas.GetChart(c);
        FindSide(chart, rays);
        for (const Vector3& corner : chart.corners)
            flats[size_t(c)].push_back({ (corner - chart.origin).Dot(chart.uAxis), (corner - chart.origin).Dot(chart.vAxis) });
        firstTexel[size_t(c)] = total;
        total += size_t(chart.width) * size_t(chart.height);
        // Tasks of a few hundred texels, so that the threads finish together.
        const int32_t rows = std::max(1, 256 / chart.width);
        for (int32_t j = 0; j < chart.height; j += rows)
            tasks.push_back({ c, j, std::min(chart.height, j + rows) });
    }
    texels.assign(total, Texel{});
    std::atomic<size_t> next{ 0 };
    std::vector<int64_t> counted(size_t(threadCount), 0);
    auto worker = [&](int32_t t) {
        for (size_t k = next++; k < tasks.size(); k = next++)
            Work(tasks[k], counted[size_t(t)]);
    };
    std::vector<std::thread> threads;
    for (int32_t t = 1; t < threadCount; ++t)
        threads.emplace_back(worker, t);
    worker(0);
    for (std::thread& thread : threads)
        thread.join();
    rays += std::accumulate(counted.begin(), counted.end(), int64_t(0));

    // The sky's noise smoothed over each chart's 3 × 3 neighbourhood (its own texels only);
    // the sun's edges stay as they were traced.
    const int32_t size = atlas.GetPageSize(), pad = atlas.GetPadding();
    pages.assign(size_t(atlas.GetPageCount()), std::vector<uint8_t>(size_t(size) * size_t(size) * 3, 128));
    std::vector<Color> lit;
    for (int32_t c = 0; c < chartCount; ++c) {
        const LightChart& chart = atlas.GetChart(c);
        Texel* own = &texels[firstTexel[size_t(c)]];
        const int32_t w = chart.width, h = chart.height;
        // The untraced texels' sky, bilinear between the four traced ones around them.
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) {
                Texel& t = own[size_t(j) * size_t(w) + size_t(i)];
                if (t.traced)
                    continue;
                int32_t x0, x1, y0, y1;
                float fx, fy;
                SkyBetween(i, w, x0, x1, fx);
                SkyBetween(j, h, y0, y1, fy);
                auto at = [&](int32_t x, int32_t y) { return own[size_t(y) * size_t(w) + size_t(x)].sky; };
                t.sky = Added(Added(Scaled(at(x0, y0), (1 - fx) * (1 - fy)), Scaled(at(x1, y0), fx * (1 - fy))),
                              Added(Scaled(at(x0, y1), (1 - fx) * fy), Scaled(at(x1, y1), fx * fy)));
            }
        lit.assign(size_t(w) * size_t(h), Color(0, 0, 0, 1));
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) {
                Color sky(0, 0, 0, 1);
                float weight = 0;
                for (int32_t dj = -1; dj <= 1; ++dj)
                    for (int32_t di = -1; di <= 1; ++di) {
                        const int32_t x = i + di, y = j + dj;
                        if (x < 0 || y < 0 || x >= w || y >= h)
                            continue;
                        const float f = (di == 0 ? 2.0f : 1.0f) * (dj == 0 ? 2.0f : 1.0f);
                        sky = Added(sky, Scaled(own[size_t(y) * size_t(w) + size_t(x)].sky, f));
                        weight += f;
                    }
                lit[size_t(j) * size_t(w) + size_t(i)] = Added(own[size_t(j) * size_t(w) + size_t(i)].sun, Scaled(sky, 1.0f / weight));
            }
        std::vector<uint8_t>& page = pages[size_t(chart.page)];
        const int32_t x0 = std::max(0, chart.x - pad), x1 = std::min(size, chart.x + w + pad);
        const int32_t y0 = std::max(0, chart.y - pad), y1 = std::min(size, chart.y + h + pad);
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                // Padding repeats the nearest texel of the chart's own.
                const int32_t i = std::clamp(x - chart.x, 0, w - 1), j = std::clamp(y - chart.y, 0, h - 1);
                const Color& c2 = lit[size_t(j) * size_t(w) + size_t(i)];
                uint8_t* out = &page[(size_t(y) * size_t(size) + size_t(x)) * 3];
                out[0] = uint8_t(std::lround(std::clamp(c2.r, 0.0f, 1.0f) * 255.0f));
                out[1] = uint8_t(std::lround(std::clamp(c2.g, 0.0f, 1.0f) * 255.0f));
                out[2] = uint8_t(std::lround(std::clamp(c2.b, 0.0f, 1.0f) * 255.0f));
            }
    }
    return rays;
}

} // namespace

// --- LightAtlas ------------------------------------------------------------------------------

LightAtlas::LightAtlas(int32_t size, int32_t border, float texelsPerMetre)
    : pageSize(std::max(8, size)), padding(std::clamp(border, 0, 8)), density(texelsPerMetre)
{
}

int32_t LightAtlas::AddFace(const Vector3* corners, int32_t count)
{
    LightChart chart;
    for (int32_t i = 0; i < count; ++i)
        chart.corners.push_back(corners[i]);
    for (int32_t i = 1; i + 1 < count; ++i)
        for (int32_t k : { 0, i, i + 1 })
            chart.triangles.push_back(k);
    // The face's plane: its normal by Newell's sum (sound for any flat polygon), the first
    // axis along its first edge.
    Vector3 normal(0, 0, 0);
    for (int32_t i = 0; i < count; ++i) {
        const Vector3& a = corners[i];
        const Vector3& b = corners[(i + 1) % count];
        normal += Vector3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    normal = Unit(normal, Vector3(0, 1, 0));
    chart.normal = normal;
    Vector3 first, second;
    Basis(normal, first, second);
    if (count > 1) {
        const Vector3 edge = corners[1] - corners[0];
        const Vector3 across = edge - normal * edge.Dot(normal);
        if (across.Length() > 1e-6f) {
            first = Unit(across, first);
            second = normal.Cross(first);
        }
    }
    float low[2] = { std::numeric_limits<float>::max(), std::numeric_limits<float>::max() };
    float high[2] = { -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max() };
    for (int32_t i = 0; i < count; ++i) {
        const float u = (corners[i] - corners[0]).Dot(first), v = (corners[i] - corners[0]).Dot(second);
        low[0] = std::min(low[0], u), high[0] = std::max(high[0], u);
        low[1] = std::min(low[1], v), high[1] = std::max(high[1], v);
    }
    const int32_t most = pageSize - 2 * padding;
    int32_t sides[2];
    float scale[2];
    for (int a = 0; a < 2; ++a) {
        const float extent = std::max(0.0f, high[a] - low[a]);
        sides[a] = std::clamp(int32_t(std::ceil(extent * density - 0.01f)), 1, most);
        scale[a] = extent > 1e-5f ? float(sides[a]) / extent : 0.0f;
    }
    chart.width = sides[0];
    chart.height = sides[1];
    chart.origin = corners[0] + first * low[0] + second * low[1];
    chart.uAxis = first * scale[0];
    chart.vAxis = second * scale[1];
    charts.push_back(chart);
    return int32_t(charts.size()) - 1;
}

void LightAtlas::Place()
{
    std::vector<int32_t> order;
    for (int32_t i = placed; i < int32_t(charts.size()); ++i)
        if (charts[size_t(i)].page < 0)
            order.push_back(i);
    placed = int32_t(charts.size());
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return charts[size_t(a)].height > charts[size_t(b)].height; });
    for (int32_t index : order) {
        LightChart& chart = charts[size_t(index)];
        const int32_t w = chart.width + 2 * padding, h = chart.height + 2 * padding;
        if (pageCount == 0 || rowX + w > pageSize) {
            // A new row under the last one, or a new page when none fits.
            rowY += rowHeight;
            rowX = 0;
            rowHeight = 0;
        }
        if (pageCount == 0 || rowY + h > pageSize) {
            ++pageCount;
            rowX = rowY = rowHeight = 0;
        }
        chart.page = pageCount - 1;
        chart.x = rowX + padding;
        chart.y = rowY + padding;
        // Move the origin so that the rectangle's corner maps to (x, y).
        rowX += w;
        rowHeight = std::max(rowHeight, h);
    }
}

int32_t LightAtlas::AddGround(float x0, float z0, float x1, float z1, float y, float lift)
{
    LightChart chart;
    chart.corners = { Vector3(x0, y, z0), Vector3(x1, y, z0), Vector3(x1, y, z1), Vector3(x0, y, z1) };
    chart.triangles = { 0, 2, 1, 0, 3, 2 };
    chart.normal = Vector3(0, 1, 0);
    chart.findSide = false;
    chart.lift = lift;
    chart.origin = Vector3(x0, y, z0);
    chart.uAxis = Vector3(float(pageSize) / (x1 - x0), 0, 0);
    chart.vAxis = Vector3(0, 0, float(pageSize) / (z1 - z0));
    chart.page = pageCount++;
    chart.x = chart.y = 0;
    chart.width = chart.height = pageSize;
    // The next faces go on a page after it.
    rowX = rowY = rowHeight = pageSize;
    charts.push_back(chart);
    return int32_t(charts.size()) - 1;
}

Vector2 LightAtlas::Coordinates(int32_t index, const Vector3& point) const
{
    const LightChart& chart = charts[size_t(index)];
    const Vector3 d = point - chart.origin;
    return Vector2((float(chart.x) + d.Dot(chart.uAxis)) / float(pageSize),
                   (float(chart.y) + d.Dot(chart.vAxis)) / float(pageSize));
}

// --- Baking ----------------------------------------------------------------------------------

Color OpenSky(const Sunlight& light)
{
    // A fine fixed set: the same answer on every call.
    const int n = 1024;
    Color sum(0, 0, 0, 1);
    for (int k = 0; k < n; ++k) {
        const Vector3 d = Hemisphere(Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, -1), (float(k) + 0.5f) / float(n),
                                     RadicalInverse(uint32_t(k)));
        sum = Added(sum, SkyRadiance(light, d));
    }
    return Scaled(sum, 1.0f / float(n));
}

std::vector<std::vector<uint8_t>> BakeLight(const LightScene& scene, LightAtlas& atlas, const Sunlight& light,
                                            const BakeSettings& settings, BakeStats* stats)
{
    const auto start = std::chrono::steady_clock::now();
    int32_t threads = settings.threads;
    if (threads <= 0)
        threads = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min(threads, 64);
    // Every triangle needs its albedo; a short list is padded with mid grey.
    LightScene own;
    const LightScene* used = &scene;
    if (scene.albedo.size() < scene.corners.size() / 3) {
        own = scene;
        own.albedo.resize(scene.corners.size() / 3, Color(0.5f, 0.5f, 0.5f, 1));
        used = &own;
    }
    // Rays start within the charts' bounding sphere and end at the reach.
    Vector3 low(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    Vector3 high = low * -1.0f;
    for (int32_t c = 0; c < atlas.GetChartCount(); ++c)
        for (const Vector3& p : atlas.GetChart(c).corners) {
            low = Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
    const Vector3 centre = atlas.GetChartCount() > 0 ? (low + high) * 0.5f : Vector3(0, 0, 0);
    const float radius = atlas.GetChartCount() > 0 ? (high - low).Length() * 0.5f + settings.reach + 1.0f : 0.0f;
    Baker baker(*used, atlas, light, settings, centre, radius);
    std::vector<std::vector<uint8_t>> pages;
    const int64_t rays = baker.Run(pages, threads);
    if (stats) {
        stats->triangles = baker.GetPieceCount();
        stats->texels = 0;
        for (int32_t c = 0; c < atlas.GetChartCount(); ++c)
            stats->texels += int64_t(atlas.GetChart(c).width) * atlas.GetChart(c).height;
        stats->rays = rays;
        stats->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return pages;
}

} // namespace Town

} // namespace Vorn
