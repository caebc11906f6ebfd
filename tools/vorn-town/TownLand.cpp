// The land: the sky dome over the valley, the dusty ground fading into the haze, the
// street's surface and the road leaving town to the south, and the mesas closing the view.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tools/vorn-town/TownLayout.h"
#include "tools/vorn-town/TownLightmaps.h"
#include "tools/vorn-town/TownPalette.h"
#include "tools/vorn-town/TownSections.h"
#include "tools/vorn-town/TownStreetParts.h"

namespace Vorn {

namespace Town {

namespace {

// The haze the distance fades into, the sky's own colour at its horizon.
const Color FogColour = Rgb(int(Palette::Fog >> 16), int((Palette::Fog >> 8) & 255), int(Palette::Fog & 255));
// Squared exponential: the mesas keep about three quarters of their colour, the ground at
// the edge of the world less than half.
constexpr float FogDensity = 0.0016f;
// The street's dirt lies this far above the ground, the road's fading ends a little higher.
constexpr float RoadLift = 0.02f;

void Fog(GeometryNodeEffect& effect)
{
    effect.fogColor = FogColour;
    effect.fogDensity = FogDensity;
    effect.fogExponent = 2.0f;
    effect.SetFogEnabled(true);
}

// The light on a mesh lying on the ground: from the ground's lightmap page when all of it
// lies on that page, else the light of open ground. Its effect is a fogged TextureEffect.
void GroundLight(Triangles& mesh, const Materials& materials)
{
    Lightmaps* lightmaps = materials.lightmaps;
    TextureEffect* paint = static_cast<TextureEffect*>(mesh.GetEffect());
    const Vector3Buffer* positions = static_cast<const Vector3Buffer*>(mesh.vertices.Get());
    if (!lightmaps || !paint || !positions || !mesh.indices)
        return;
    bool onPage = true;
    for (int32_t i = 0; i < mesh.indices->GetCount(); ++i) {
        const Vector3& p = positions->GetElements()[mesh.indices->GetElements()[i]];
        onPage = onPage && lightmaps->OnGroundMap(p.x, p.z);
    }
    if (!onPage) {
        lightmaps->LightAsOpenGround(paint);
        return;
    }
    const int32_t chart = lightmaps->GetGroundChart();
    std::vector<Vector2> uv;
    for (int32_t i = 0; i < positions->GetCount(); ++i)
        uv.push_back(lightmaps->GetAtlas().Coordinates(chart, positions->GetElements()[i]));
    SetLightmapCoordinates(mesh, uv);
    TextureEffect* lit = Lightmapped(mesh.GetName().GetBuffer(), static_cast<Texture*>(paint->GetTexture()), paint->color,
                                     lightmaps->Page(lightmaps->GetAtlas().GetChart(chart).page));
    lit->blended = paint->blended;
    Fog(*lit);
    mesh.SetEffect(lit);
}

// The sky: a dome of rings with the picture's horizon (its bottom row) on the ground line
// and a skirt of the same haze below it, so that no camera sees under the sky's edge. The
// picture goes once around: at this radius its pixels are near square at the horizon.
void Sky(SceneNode& root, const Materials& materials)
{
    const float radius = Layout::SkyRadius;
    const int around = 64, rings = 12;
    std::vector<Vector3> positions;
    std::vector<Vector2> uv;
    std::vector<int32_t> indices;
    // Rows from the skirt's foot up to the ring below the top; the picture's v is 1 at the
    // horizon and 0 overhead, kept off the very edges so that wrapping never samples the
    // other end of the picture.
    std::vector<std::pair<float, float>> rows; // (elevation, v)
    rows.push_back({ -0.45f, 0.996f });
    rows.push_back({ 0.0f, 0.996f });
    for (int r = 1; r < rings; ++r) {
        const float e = HalfPi * float(r) / float(rings);
        rows.push_back({ e, std::max(0.004f, 0.996f - e / HalfPi) });
    }
    for (const auto& [elevation, v] : rows)
        for (int i = 0; i <= around; ++i) {
            // The seam's column is doubled: u runs 0 to 1 once around without wrapping back.
            const float a = TwoPi * float(i) / float(around);
            positions.push_back(Vector3(radius * std::cos(elevation) * std::sin(a), radius * std::sin(elevation),
                                        radius * std::cos(elevation) * std::cos(a)));
            uv.push_back(Vector2(float(i) / float(around), v));
        }
    const int row = around + 1;
    for (int r = 0; r + 1 < int(rows.size()); ++r)
        for (int i = 0; i < around; ++i) {
            const int32_t a = r * row + i, b = a + 1, c = a + row, d = c + 1;
            for (int32_t index : { a, b, d, a, d, c })
                indices.push_back(index);
        }
    // The cap: one point overhead per column, so each wedge keeps its own u.
    const int32_t top = int32_t(rows.size() - 1) * row;
    for (int i = 0; i < around; ++i) {
        const int32_t apex = int32_t(positions.size());
        positions.push_back(Vector3(0, radius, 0));
        uv.push_back(Vector2((float(i) + 0.5f) / float(around), 0.004f));
        for (int32_t index : { top + i, top + i + 1, apex })
            indices.push_back(index);
    }
    // A touch darker than the picture, so that its horizon meets the fog's colour.
    TextureEffect* paint = Textured("Sky", materials.Get("sky.jpg"), Color(0.935f, 0.93f, 0.926f, 1));
    SceneAuthoring::AttachChild(*Group(root, "Sky", At(0, 0, 0)), Mesh("Sky Dome", positions, uv, indices, paint));
}

// The ground: rings around the town, fine near it and wide far off, its picture repeating
// every few metres and the distance fading into the haze.
void Ground(SceneNode& root, const Materials& materials)
{
    const float radii[] = { 8, 18, 30, 45, 62, 82, 105, 135, 170, 215, 270, 340, 420, 510, Layout::GroundRadius };
    const int around = 72;
    // The picture's pebbles and tufts at their size; its repeats run askew to the street, so
    // that from high up they do not line up with the town.
    const float tile = 7.0f, skew = 0.45f, c = std::cos(skew) / tile, s = std::sin(skew) / tile;
    std::vector<Vector3> positions{ Vector3(0, 0, 0) };
    std::vector<Vector2> uv{ Vector2(0, 0) };
    std::vector<int32_t> indices;
    for (float r : radii)
        for (int i = 0; i < around; ++i) {
            const float a = TwoPi * float(i) / float(around);
            const Vector3 p(r * std::sin(a), 0, r * std::cos(a));
            positions.push_back(p);
            uv.push_back(Vector2(c * p.x + s * p.z, s * p.x - c * p.z));
        }
    for (int i = 0; i < around; ++i)
        for (int32_t index : { 0, 1 + (i + 1) % around, 1 + i })
            indices.push_back(index);
    // With baked light the rings near the town (out to NearGround) take it from the
    // ground's lightmap page, and those beyond, where nothing stands, the open ground's.
    const float NearGround = 105.0f;
    std::vector<int32_t> beyond;
    const int count = int(sizeof radii / sizeof radii[0]);
    for (int r = 0; r + 1 < count; ++r)
        for (int i = 0; i < around; ++i) {
            const int32_t a = 1 + r * around + i, b = 1 + r * around + (i + 1) % around;
            const int32_t c = a + around, d = b + around;
            for (int32_t index : { a, d, b, a, c, d })
                (materials.lightmaps && radii[r + 1] > NearGround ? beyond : indices).push_back(index);
        }
    const Color dirtColour(0.95f, 0.93f, 0.9f, 1);
    TextureEffect* dirt = Textured("Ground", materials.Get("ground.jpg"), dirtColour);
    Fog(*dirt);
    Triangles* ground = Mesh("Ground", positions, uv, indices, dirt);
    GroundLight(*ground, materials);
    SceneAuthoring::AttachChild(root, ground);
    if (!beyond.empty()) {
        TextureEffect* far = Textured("Ground Beyond", materials.Get("ground.jpg"), dirtColour);
        Fog(*far);
        Triangles* outer = Mesh("Ground Beyond", positions, uv, beyond, far);
        GroundLight(*outer, materials);
        SceneAuthoring::AttachChild(root, outer);
    }

    // Wide soft patches of shaded, harder ground, which break up the picture's repeats
    // where the ground is seen from high up; they lie under the roads and the shadows.
    std::vector<Vector3> patchCorners;
    std::vector<Vector2> patchUv;
    std::vector<int32_t> patchIndices;
    Scatter scatter(55411);
    for (int i = 0; i < 90; ++i) {
        const float a = TwoPi * scatter.Next(), r = 20 + 300 * std::sqrt(scatter.Next());
        const float turn = Pi * scatter.Next(), length = 20 + 40 * scatter.Next(), width = length * (0.3f + 0.4f * scatter.Next());
        // Far off, the depth buffer is coarser: the farther patches lie a little higher.
        const float lift = 0.008f + 0.01f * std::max(0.0f, (r - 100) / 100);
        const Vector3 centre(r * std::sin(a), lift, r * std::cos(a));
        const Vector3 along(std::cos(turn) * length / 2, 0, std::sin(turn) * length / 2);
        const Vector3 across(-std::sin(turn) * width / 2, 0, std::cos(turn) * width / 2);
        const int32_t first = int32_t(patchCorners.size());
        for (const Vector3& corner : { centre - along - across, centre + along - across, centre + along + across,
                                       centre - along + across })
            patchCorners.push_back(corner);
        for (const Vector2& t : { Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0) })
            patchUv.push_back(t);
        for (int32_t index : { 0, 1, 2, 0, 2, 3 })
            patchIndices.push_back(first + index);
    }
    TextureEffect* shade = Textured("Ground Patches", materials.Get(ShadowPicture), Color(1, 1, 1, 0.45f));
    shade->blended = true;
    Fog(*shade);
    SceneAuthoring::AttachChild(root, Mesh("Ground Patches", patchCorners, patchUv, patchIndices, shade));
}

// A strip of road along its centre line, `lift` above the ground; the ruts' picture is
// 9 m square, so across a wide street it repeats side by side.
struct RoadPoint {
    float x, z, halfWidth;
};

Triangles* RoadStrip(const char* name, const std::vector<RoadPoint>& line, float lift, float startV,
                     GeometryNodeEffect* effect)
{
    const float tile = 9.0f;
    std::vector<Vector3> positions;
    std::vector<Vector2> uv;
    std::vector<int32_t> indices;
    float along = startV;
    for (size_t i = 0; i < line.size(); ++i) {
        if (i > 0)
            along += std::hypot(line[i].x - line[i - 1].x, line[i].z - line[i - 1].z) / tile;
        const RoadPoint& p = line[i];
        positions.push_back(Vector3(p.x - p.halfWidth, lift, p.z));
        positions.push_back(Vector3(p.x + p.halfWidth, lift, p.z));
        uv.push_back(Vector2(1.0f - p.halfWidth / tile, -along));
        uv.push_back(Vector2(1.0f + p.halfWidth / tile, -along));
        if (i > 0) {
            const int32_t a = int32_t(2 * i - 2);
            for (int32_t index : { a, a + 1, a + 3, a, a + 3, a + 2 })
                indices.push_back(index);
        }
    }
    return Mesh(name, positions, uv, indices, effect);
}

// The road's centre and half width at z south of the street: it swings east to run along
// the telegraph line, narrowing to a cart track.
RoadPoint SouthRoadAt(float z)
{
    const float t = std::clamp((Layout::StreetSouth - z) / 45.0f, 0.0f, 1.0f);
    const float ease = t * t * (3 - 2 * t);
    return { Layout::SouthRoadX * ease, z, Layout::StreetHalfWidth + (3.2f - Layout::StreetHalfWidth) * ease };
}

void Roads(SceneNode& root, const Materials& materials)
{
    SceneNode* roads = Group(root, "Roads", At(0, 0, 0));
    auto effect = [&](const char* name, float alpha) {
        TextureEffect* dirt = Textured(name, materials.Get("road.jpg"), Color(0.95f, 0.93f, 0.9f, alpha));
        Fog(*dirt);
        if (alpha < 1)
            dirt->blended = true;
        return dirt;
    };
    // The street, from the south end of town out along the road until it starts to fade.
    std::vector<RoadPoint> line;
    for (float z = Layout::RoadFadeSouth; z < Layout::StreetSouth; z += 5.0f)
        line.push_back(SouthRoadAt(z));
    for (float z = Layout::StreetSouth; z <= Layout::StreetNorth + 4.0f; z += 6.0f)
        line.push_back({ 0, z, Layout::StreetHalfWidth });
    Triangles* road = RoadStrip("Road", line, RoadLift, 0.0f, effect("Road", 1));
    GroundLight(*road, materials);
    SceneAuthoring::AttachChild(*roads, road);

    // Both ends fade out in steps, each a little above the last so they never fight.
    auto fade = [&](const char* name, float from, float step, int steps, std::vector<RoadPoint> (*shape)(float, float),
                    float startV) {
        for (int s = 0; s < steps; ++s) {
            const float alpha = 1.0f - float(s + 1) / float(steps + 1);
            const std::string part = std::string(name) + " " + std::to_string(s + 1);
            Triangles* strip = RoadStrip(part.c_str(), shape(from + step * float(s), from + step * float(s + 1)),
                                         RoadLift + 0.002f * float(s + 1), startV + step * float(s) / 9.0f,
                                         effect(part.c_str(), alpha));
            GroundLight(*strip, materials);
            SceneAuthoring::AttachChild(*roads, strip);
        }
    };
    fade("Road South", Layout::RoadFadeSouth, -10.0f, 7,
         [](float z0, float z1) { return std::vector<RoadPoint>{ SouthRoadAt(z0), SouthRoadAt(z1) }; },
         (Layout::StreetSouth - Layout::RoadFadeSouth) / 9.0f);
    fade("Road North", Layout::StreetNorth + 4.0f, 3.0f, 4,
         [](float z0, float z1) {
             return std::vector<RoadPoint>{ { 0, z0, Layout::StreetHalfWidth }, { 0, z1, Layout::StreetHalfWidth } };
         },
         0.0f);
}

// The mesas around the valley: flat tops on cliffs of banded rock, their footprints
// irregular, a near ring and a farther one behind its gaps, all in the haze.
void Mesas(SceneNode& root, const Materials& materials)
{
    SceneNode* group = Group(root, "Mesas", At(0, 0, 0));
    MeshBuilder mesh(materials);
    Scatter scatter(90127);
    const Color rock = Color(1, 0.97f, 0.95f, 1);
    auto mesa = [&](float angle, float distance, float width, float height) {
        const Vector3 centre(distance * std::sin(angle), 0, distance * std::cos(angle));
        const int sides = 11;
        std::vector<Vector3> foot, top;
        for (int i = 0; i < sides; ++i) {
            const float a = TwoPi * float(i) / float(sides) + 0.3f * scatter.Next();
            // Long across the line of sight, short along it.
            const float r = width * (0.75f + 0.5f * scatter.Next());
            const Vector3 out(std::sin(a) * r, 0, std::cos(a) * r * 0.55f);
            // Turned so that its long side faces the town.
            const float c = std::cos(angle), s = std::sin(angle);
            const Vector3 turned(c * out.x + s * out.z, 0, -s * out.x + c * out.z);
            foot.push_back(centre + turned);
            top.push_back(centre + turned * (0.78f + 0.08f * scatter.Next()) + Vector3(0, height, 0));
        }
        // The cliffs: the picture is as tall as the cliff and twice as wide, whole repeats around.
        float perimeter = 0;
        for (int i = 0; i < sides; ++i)
            perimeter += (foot[size_t((i + 1) % sides)] - foot[size_t(i)]).Length();
        const float repeats = std::max(1.0f, std::round(perimeter / (2 * height)));
        float u = 0;
        for (int i = 0; i < sides; ++i) {
            const size_t j = size_t((i + 1) % sides);
            const float u1 = u + (foot[j] - foot[size_t(i)]).Length() / perimeter * repeats;
            const Vector3 corners[4] = { foot[size_t(i)], foot[j], top[j], top[size_t(i)] };
            const Vector2 uv[4] = { { u, 0.99f }, { u1, 0.99f }, { u1, 0.01f }, { u, 0.01f } };
            const Vector3 normal = (corners[1] - corners[0]).Cross(corners[3] - corners[0]);
            // Few shades, so that the mesas draw in few calls.
            const float shade = std::round(SunShade(normal) * 5.0f) / 5.0f;
            mesh.Face("mesa.jpg", corners, uv, rock, shade);
            u = u1;
        }
        // The flat top, in the cap's colour.
        for (int i = 0; i < sides; ++i) {
            const size_t j = size_t((i + 1) % sides);
            const Vector3 middle = centre + Vector3(0, height, 0);
            const Vector3 corners[3] = { middle, top[j], top[size_t(i)] };
            const Vector2 uv[3] = { { 0.5f, 0.05f }, { float(j) / sides, 0.03f }, { float(i) / sides, 0.07f } };
            mesh.Triangle("mesa.jpg", corners, uv, rock, 0.8f);
        }
    };
    const int nearCount = 15;
    for (int i = 0; i < nearCount; ++i) {
        const float angle = TwoPi * (float(i) + 0.3f * scatter.Next()) / float(nearCount);
        mesa(angle, Layout::MesaDistance + 40 * scatter.Next(), 55 + 35 * scatter.Next(), 30 + 35 * scatter.Next());
    }
    const int farCount = 11;
    for (int i = 0; i < farCount; ++i) {
        const float angle = TwoPi * (float(i) + 0.5f + 0.3f * scatter.Next()) / float(farCount);
        mesa(angle, Layout::MesaDistance + 130 + 40 * scatter.Next(), 80 + 40 * scatter.Next(), 50 + 30 * scatter.Next());
    }
    mesh.Commit(*group, "Mesa");
    for (int32_t i = 0; i < group->GetChildCount(); ++i)
        if (group->GetChild(i) && group->GetChild(i)->IsKindOf(Triangles::TYPE))
            Fog(*static_cast<Triangles*>(group->GetChild(i))->GetEffect());
}

} // namespace

void BuildLand(SceneNode& root, const Materials& materials)
{
    // Nearest first, the sky last: it is painted only where nothing stands before it.
    Roads(root, materials);
    Ground(root, materials);
    Mesas(root, materials);
    Sky(root, materials);
}

} // namespace Town

} // namespace Vorn
