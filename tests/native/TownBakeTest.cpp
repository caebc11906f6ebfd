// The town's light baker: its ray tree against a plain search of every triangle, its
// charts on the atlas pages, the light it works out on small scenes whose answer is known,
// and the same pages whatever the number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/vorn-town/TownBake.h"
#include "tools/vorn-town/TownKit.h"
#include "tools/vorn-town/TownRays.h"

using namespace Vorn;
using namespace Vorn::Town;

namespace {

// The nearest hit of every triangle tried in turn (both sides count), or -1.
float BruteNearest(const std::vector<Vector3>& corners, const Vector3& o, const Vector3& d, float limit)
{
    float best = -1.0f;
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        const Vector3 e1 = corners[i + 1] - corners[i], e2 = corners[i + 2] - corners[i];
        const Vector3 p = d.Cross(e2);
        const double det = e1.Dot(p);
        if (std::fabs(det) < 1e-12)
            continue;
        const Vector3 s = o - corners[i];
        const double u = s.Dot(p) / det;
        const Vector3 q = s.Cross(e1);
        const double v = d.Dot(q) / det;
        const double t = e2.Dot(q) / det;
        if (u < 0 || v < 0 || u + v > 1 || t <= 0 || t >= limit)
            continue;
        if (best < 0 || t < best)
            best = float(t);
    }
    return best;
}

Vector3 RandomIn(Scatter& scatter, float size)
{
    return Vector3(scatter.Between(-size, size), scatter.Between(-size, size), scatter.Between(-size, size));
}

// A square face of the scene's triangles and, when wanted, of the atlas's charts.
void AddQuad(LightScene& scene, const Vector3 (&q)[4])
{
    for (int k : { 0, 1, 2, 0, 2, 3 })
        scene.corners.push_back(q[k]);
    scene.albedo.push_back(Color(0.5f, 0.5f, 0.5f, 1));
    scene.albedo.push_back(Color(0.5f, 0.5f, 0.5f, 1));
}

// The baked value (red, 0 to 255) under texel centre (i, j) of a chart.
int TexelOf(const std::vector<std::vector<uint8_t>>& pages, const LightAtlas& atlas, int32_t chart, int32_t i, int32_t j)
{
    const LightChart& c = atlas.GetChart(chart);
    return pages[size_t(c.page)][(size_t(c.y + j) * size_t(atlas.GetPageSize()) + size_t(c.x + i)) * 3];
}

Sunlight SunOnly(const Vector3& towards, float strength)
{
    Sunlight light;
    light.sun = towards.Normalized();
    light.sunRadius = 0.0f;
    light.sunColour = Color(strength, strength, strength, 1);
    light.skyZenith = light.skyMiddle = light.skyHorizon = light.below = Color(0, 0, 0, 1);
    return light;
}

Sunlight SkyOnly(float strength)
{
    Sunlight light = SunOnly(Vector3(0, 1, 0), 0.0f);
    light.skyZenith = light.skyMiddle = light.skyHorizon = Color(strength, strength, strength, 1);
    return light;
}

} // namespace

// Random triangles and rays in a box, and rays along the axes (whose zero direction
// components the tree's slab test must survive): the nearest hit and whether anything is in
// the way agree with trying every triangle.
TEST(TownBakeTest, RayTreeAgreesWithTryingEveryTriangle)
{
    Scatter scatter(20261214);
    for (int triangleCount : { 0, 1, 3, 40, 900 }) {
        std::vector<Vector3> corners;
        for (int t = 0; t < triangleCount; ++t) {
            const Vector3 centre = RandomIn(scatter, 10.0f);
            for (int k = 0; k < 3; ++k)
                corners.push_back(centre + RandomIn(scatter, 1.5f));
        }
        const RayTree tree(corners);
        EXPECT_EQ(tree.GetTriangleCount(), triangleCount);
        int hits = 0;
        for (int r = 0; r < 600; ++r) {
            const Vector3 origin = RandomIn(scatter, 12.0f);
            Vector3 direction = RandomIn(scatter, 1.0f);
            if (r % 5 == 0)
                direction = Vector3(r % 3 == 0 ? 1.0f : 0.0f, r % 3 == 1 ? -1.0f : 0.0f, r % 3 == 2 ? 1.0f : 0.0f);
            if (direction.Length() < 1e-3f)
                continue;
            direction = direction.Normalized();
            const float limit = r % 2 ? 30.0f : 6.0f;
            const float expected = BruteNearest(corners, origin, direction, limit);
            RayTree::Hit hit{};
            const bool found = tree.Nearest(origin, direction, limit, hit);
            ASSERT_EQ(found, expected >= 0) << "triangles " << triangleCount << " ray " << r;
            EXPECT_EQ(tree.Blocked(origin, direction, limit), expected >= 0) << "ray " << r;
            if (found) {
                ++hits;
                EXPECT_NEAR(hit.distance, expected, 1e-3f * (1 + expected)) << "ray " << r;
                // The hit lies on the triangle it names, where its weights say.
                const size_t i = size_t(hit.triangle) * 3;
                const Vector3 on = corners[i] + (corners[i + 1] - corners[i]) * hit.u + (corners[i + 2] - corners[i]) * hit.v;
                EXPECT_LT((on - (origin + direction * hit.distance)).Length(), 1e-3f) << "ray " << r;
            }
        }
        if (triangleCount >= 900) {
            EXPECT_GT(hits, 100) << "the rays hardly meet the triangles: the comparison says little";
        }
    }
}

// Faces of every size, added in groups as the street's builder adds them: each chart lies
// with its padding inside its page, none overlaps another, and every corner of its face
// maps into its own rectangle; a face too long for a page is shrunk to fit.
TEST(TownBakeTest, ChartsStayInsideTheirPagesWithoutOverlapping)
{
    LightAtlas atlas(256, 3, 10.0f);
    const int32_t ground = atlas.AddGround(-50, -50, 50, 50, 0, 0.05f);
    Scatter scatter(7);
    std::vector<int32_t> charts;
    for (int group = 0; group < 12; ++group) {
        for (int f = 0; f < 40; ++f) {
            const float w = f == 0 && group == 3 ? 80.0f : 0.01f + 6.0f * scatter.Next() * scatter.Next();
            const float h = 0.01f + 4.0f * scatter.Next() * scatter.Next();
            const Vector3 at = RandomIn(scatter, 30.0f);
            const float turn = 6.0f * scatter.Next();
            const Vector3 along(std::cos(turn) * w, 0, std::sin(turn) * w), up(0, h, 0);
            const Vector3 quad[4] = { at, at + along, at + along + up, at + up };
            const Vector3 triangle[3] = { at, at + along, at + up * 0.5f + along * 0.5f };
            charts.push_back(f % 4 == 3 ? atlas.AddFace(triangle, 3) : atlas.AddFace(quad, 4));
        }
        atlas.Place();
    }
    EXPECT_GT(atlas.GetPageCount(), 2);
    const int32_t size = atlas.GetPageSize(), pad = atlas.GetPadding();
    EXPECT_EQ(atlas.GetChart(ground).page, 0);
    for (size_t a = 0; a < charts.size(); ++a) {
        const LightChart& c = atlas.GetChart(charts[a]);
        ASSERT_GT(c.page, 0) << "faces share no page with the ground";
        ASSERT_LT(c.page, atlas.GetPageCount());
        EXPECT_GE(c.x - pad, 0);
        EXPECT_GE(c.y - pad, 0);
        EXPECT_LE(c.x + c.width + pad, size);
        EXPECT_LE(c.y + c.height + pad, size);
        for (const Vector3& corner : c.corners) {
            const Vector2 uv = atlas.Coordinates(charts[a], corner);
            EXPECT_GE(uv.x * float(size), float(c.x) - 1e-2f);
            EXPECT_LE(uv.x * float(size), float(c.x + c.width) + 1e-2f);
            EXPECT_GE(uv.y * float(size), float(c.y) - 1e-2f);
            EXPECT_LE(uv.y * float(size), float(c.y + c.height) + 1e-2f);
        }
        for (size_t b = a + 1; b < charts.size(); ++b) {
            const LightChart& d = atlas.GetChart(charts[b]);
            if (d.page != c.page)
                continue;
            const bool apart = c.x + c.width + pad <= d.x - pad || d.x + d.width + pad <= c.x - pad ||
                               c.y + c.height + pad <= d.y - pad || d.y + d.height + pad <= c.y - pad;
            ASSERT_TRUE(apart) << "charts " << a << " and " << b << " overlap on page " << c.page;
        }
    }
}

// A floor of 10 × 4 m, its western half under a roof 2 m up. The sun alone, from up and
// to the east: texels whose way to the sun passes under the roof get nothing, the others the
// sun times the cosine of its angle. The sky alone (no bounce), over a longer floor closed
// by a wall 6 m high at its eastern end: the open middle gets nearly the whole sky (the
// wall 20 m off and the roof 15 m off hide 3 % of it), the corner at the wall's foot about
// half, and under the roof only the low sky beyond its edges is seen (about a tenth).
TEST(TownBakeTest, FloorUnderARoofGetsTheSunOnlyInTheOpenAndLessSkyInTheCorner)
{
    LightScene scene;
    const Vector3 floor[4] = { { 0, 0, 0 }, { 0, 0, 4 }, { 10, 0, 4 }, { 10, 0, 0 } };
    const Vector3 roof[4] = { { -5, 2, -20 }, { -5, 2, 20 }, { 5, 2, 20 }, { 5, 2, -20 } };
    AddQuad(scene, floor);
    AddQuad(scene, roof);
    const float strength = 0.8f;
    const Vector3 sun(0.3f, 0.9f, 0.0f);
    const float cosine = 0.9f / std::sqrt(0.9f * 0.9f + 0.3f * 0.3f);
    BakeSettings settings;
    settings.bounce = false;
    settings.threads = 2;
    {
        LightAtlas atlas(256, 2, 4.0f); // 4 texels a metre: texel i covers x from i / 4 to (i + 1) / 4
        const int32_t chart = atlas.AddFace(floor, 4);
        atlas.GetChart(chart).findSide = false;
        atlas.Place();
        const auto pages = BakeLight(scene, atlas, SunOnly(sun, strength), settings, nullptr);
        const LightChart& c = atlas.GetChart(chart);
        ASSERT_EQ(c.width * c.height, 40 * 16);
        ASSERT_GT(c.normal.y, 0.99f);
        // Sunward from x the ray rises 2 m over 2/3 m: shade for x below 5 - 2/3.
        const int lit = int(std::lround(strength * cosine * 255.0f));
        for (int32_t i = 0; i < c.width; ++i)
            for (int32_t j = 0; j < c.height; ++j) {
                // Along the first edge (z) or across: find the texel's x from its place.
                const Vector3 centre = c.origin + c.uAxis * ((float(i) + 0.5f) / c.uAxis.SquaredLength()) +
                                       c.vAxis * ((float(j) + 0.5f) / c.vAxis.SquaredLength());
                const int value = TexelOf(pages, atlas, chart, i, j);
                if (centre.x < 4.2f) {
                    EXPECT_EQ(value, 0) << "x " << centre.x;
                } else if (centre.x > 4.5f) {
                    EXPECT_NEAR(value, lit, 1) << "x " << centre.x;
                }
            }
    }
    {
        LightScene walled;
        const Vector3 longFloor[4] = { { 0, 0, 0 }, { 0, 0, 4 }, { 40, 0, 4 }, { 40, 0, 0 } };
        const Vector3 wall[4] = { { 40, 0, -20 }, { 40, 6, -20 }, { 40, 6, 20 }, { 40, 0, 20 } };
        AddQuad(walled, longFloor);
        AddQuad(walled, roof);
        AddQuad(walled, wall);
        LightAtlas atlas(256, 2, 4.0f);
        const int32_t chart = atlas.AddFace(longFloor, 4);
        atlas.GetChart(chart).findSide = false;
        atlas.Place();
        settings.skySamples = 256;
        const auto pages = BakeLight(walled, atlas, SkyOnly(0.6f), settings, nullptr);
        const LightChart& c = atlas.GetChart(chart);
        auto valueAt = [&](float x) {
            // The texel nearest (x, 2).
            const Vector3 d = Vector3(x, 0, 2) - c.origin;
            return TexelOf(pages, atlas, chart, int32_t(d.Dot(c.uAxis)), int32_t(d.Dot(c.vAxis)));
        };
        const int open = int(std::lround(0.6f * 255.0f));
        EXPECT_NEAR(valueAt(20.0f), open * 0.97, open * 0.03);
        EXPECT_NEAR(valueAt(39.9f), open * 0.5, open * 0.1);
        EXPECT_NEAR(valueAt(2.0f), open * 0.1, open * 0.05);
    }
}

// The baker chooses the open side of a face: the walls of a closed box, whichever way
// their corners run, are lit from outside.
TEST(TownBakeTest, FacesAreLitOnTheirOpenSide)
{
    LightScene scene;
    const Vector3 outward[4] = { { 0, 0, 0 }, { 2, 0, 0 }, { 2, 2, 0 }, { 0, 2, 0 } }; // south side
    const Vector3 inward[4] = { { 0, 0, 2 }, { 2, 0, 2 }, { 2, 2, 2 }, { 0, 2, 2 } };  // north side
    const Vector3 west[4] = { { 0, 0, 0 }, { 0, 2, 0 }, { 0, 2, 2 }, { 0, 0, 2 } };
    const Vector3 east[4] = { { 2, 0, 0 }, { 2, 2, 0 }, { 2, 2, 2 }, { 2, 0, 2 } };
    const Vector3 top[4] = { { 0, 2, 0 }, { 2, 2, 0 }, { 2, 2, 2 }, { 0, 2, 2 } };
    const Vector3 bottom[4] = { { 0, 0, 0 }, { 2, 0, 0 }, { 2, 0, 2 }, { 0, 0, 2 } };
    for (const auto* q : { &outward, &inward, &west, &east, &top, &bottom })
        AddQuad(scene, *q);
    LightAtlas atlas(128, 2, 4.0f);
    const int32_t south = atlas.AddFace(outward, 4), north = atlas.AddFace(inward, 4);
    const int32_t roof = atlas.AddFace(top, 4);
    atlas.Place();
    BakeSettings settings;
    settings.threads = 1;
    BakeLight(scene, atlas, SkyOnly(0.5f), settings, nullptr);
    EXPECT_LT(atlas.GetChart(south).normal.z, -0.99f);
    EXPECT_GT(atlas.GetChart(north).normal.z, 0.99f);
    EXPECT_GT(atlas.GetChart(roof).normal.y, 0.99f);
}

// The same scene baked on one thread and on three gives the same bytes, with the sun, the
// sky and the bounce all at work.
TEST(TownBakeTest, PagesAreTheSameWhateverTheThreads)
{
    LightScene scene;
    Scatter scatter(99);
    const Vector3 ground[4] = { { -10, 0, -10 }, { -10, 0, 10 }, { 10, 0, 10 }, { 10, 0, -10 } };
    AddQuad(scene, ground);
    std::vector<std::vector<Vector3>> boxes;
    for (int b = 0; b < 6; ++b) {
        const Vector3 at(scatter.Between(-8, 6), 0, scatter.Between(-8, 6));
        const float s = scatter.Between(0.5f, 2.0f);
        const Vector3 sides[5][4] = {
            { at, at + Vector3(s, 0, 0), at + Vector3(s, s, 0), at + Vector3(0, s, 0) },
            { at + Vector3(0, 0, s), at + Vector3(s, 0, s), at + Vector3(s, s, s), at + Vector3(0, s, s) },
            { at, at + Vector3(0, s, 0), at + Vector3(0, s, s), at + Vector3(0, 0, s) },
            { at + Vector3(s, 0, 0), at + Vector3(s, s, 0), at + Vector3(s, s, s), at + Vector3(s, 0, s) },
            { at + Vector3(0, s, 0), at + Vector3(s, s, 0), at + Vector3(s, s, s), at + Vector3(0, s, s) },
        };
        for (const auto& side : sides) {
            AddQuad(scene, side);
            boxes.push_back({ side[0], side[1], side[2], side[3] });
        }
    }
    Sunlight light = SunOnly(Vector3(-0.6f, 0.5f, -0.6f), 0.7f);
    light.sunRadius = 0.03f;
    light.skyZenith = Color(0.3f, 0.35f, 0.45f, 1);
    light.skyMiddle = Color(0.35f, 0.38f, 0.42f, 1);
    light.skyHorizon = Color(0.4f, 0.38f, 0.32f, 1);
    light.below = Color(0.2f, 0.18f, 0.15f, 1);
    std::vector<std::vector<uint8_t>> first;
    for (int threads : { 1, 3 }) {
        LightAtlas atlas(128, 2, 6.0f);
        atlas.AddGround(-10, -10, 10, 10, 0, 0.02f);
        for (const auto& side : boxes)
            atlas.AddFace(side.data(), 4);
        atlas.Place();
        BakeSettings settings;
        settings.threads = threads;
        settings.skySamples = 16;
        settings.sunSamples = 4;
        BakeStats stats;
        const auto pages = BakeLight(scene, atlas, light, settings, &stats);
        EXPECT_GT(stats.rays, stats.texels);
        std::vector<uint8_t> all;
        for (const auto& page : pages)
            all.insert(all.end(), page.begin(), page.end());
        if (first.empty()) {
            first.push_back(all);
        } else {
            EXPECT_TRUE(all == first[0]) << "three threads baked other bytes than one";
        }
    }
}
