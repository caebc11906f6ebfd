// The church closing the street from the north: a white nave with tall windows, the tower
// on the street's axis with the clock facing south down the street, a spire, and on top
// a weather vane that turns slowly back and forth in the wind.
#include <cmath>

#include "engine/animation/ClockHourController.h"
#include "engine/animation/ClockMinuteController.h"
#include "engine/animation/NodeAnimationController.h"
#include "engine/core/MathUtil.h"
#include "engine/render/ColorEffect.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tools/vorn-town/TownLayout.h"
#include "tools/vorn-town/TownSections.h"
#include "tools/vorn-town/TownStreetParts.h"

namespace Vorn {

namespace Town {

namespace {

const Color Chalk = Paint(Rgb(217, 207, 188), Rgb(214, 200, 176));
const Color Wood = Rgb(170, 150, 130);

// The tower's sides, south face just behind the dial.
constexpr float TowerHalf = 2.2f;
constexpr float TowerTop = 17.4f;
constexpr float SpireTop = 23.2f;

float TowerSouth()
{
    return Layout::ClockDial.z + 0.1f;
}

// The clock: its dial and, in front of it, the hour and minute hands on nodes of their own
// turned by the clock-hand controllers. The clock's own x axis points out of the dial
// into the street, so that the hands, which turn the negative way about it, go clockwise
// for someone looking at the dial.
void Clock(SceneNode& street, MeshBuilder& mesh)
{
    const Vector3 c = Layout::ClockDial;
    const float r = Layout::ClockRadius;
    const Vector2 uv[4] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
    // Seen from the street (looking north), west is on the left.
    const Vector3 dial[4] = { { c.x - r, c.y - r, c.z }, { c.x + r, c.y - r, c.z }, { c.x + r, c.y + r, c.z },
                              { c.x - r, c.y + r, c.z } };
    Face4(mesh, "dial.tga", dial, uv, Vector3(0, 0, -1), MeshBuilder::White, 1.0f);
    // A stone surround a hand wider than the dial, behind it.
    Ring(mesh, "stone.jpg", c + Vector3(0, 0, 0.04f), Vector3(0, 0, -1), r + 0.3f, r - 0.05f, 24, MeshBuilder::White);

    SceneNode* clock =
        Group(street, "Clock", Transform(c, Quaternion::FromAxisAngle(Vector3(0, 1, 0), -HalfPi), Vector3(1, 1, 1)));
    const struct {
        const char* name;
        float length, width, offset;
        bool hour;
    } hands[] = { { "Hour Hand", 0.95f, 0.2f, 0.06f, true }, { "Minute Hand", 1.4f, 0.13f, 0.1f, false } };
    for (const auto& hand : hands) {
        SceneNode* pivot = Group(*clock, hand.name, At(hand.offset, 0, 0));
        if (hand.hour)
            pivot->AttachController(new ClockHourController(String(hand.name)));
        else
            pivot->AttachController(new ClockMinuteController(String(hand.name)));
        const Vector3 blade[4] = { { 0, -0.2f, -hand.width / 2 }, { 0, -0.2f, hand.width / 2 },
                                   { 0, hand.length, hand.width / 2 }, { 0, hand.length, -hand.width / 2 } };
        SceneAuthoring::AttachChild(*pivot, Quad(hand.name, blade, 1, 1, Colored(hand.name, Rgb(30, 26, 23))));
    }
}

// The vane on the spire's tip: a fixed rod with the compass arms, and the arrow on a node
// of its own that swings slowly a little either way of the wind.
void WeatherVane(SceneNode& street, MeshBuilder& mesh, const Materials& materials, const Vector3& tip)
{
    const Color iron = MeshBuilder::White;
    Bar(mesh, "iron.jpg", tip, tip + Vector3(0, 1.6f, 0), 0.05f, iron);
    const float arms = 0.85f;
    Bar(mesh, "iron.jpg", tip + Vector3(-arms, 0.7f, 0), tip + Vector3(arms, 0.7f, 0), 0.035f, iron);
    Bar(mesh, "iron.jpg", tip + Vector3(0, 0.7f, -arms), tip + Vector3(0, 0.7f, arms), 0.035f, iron);

    const Vector3 at = tip + Vector3(0, 1.25f, 0);
    SceneNode* vane = Group(street, "Weather Vane", At(at));
    // Uneven swings, as the wind shifts: turns in radians about the vertical.
    const float turns[] = { 0.0f, 0.45f, 0.3f, 0.7f, 0.1f, -0.35f, -0.15f, -0.5f, 0.0f };
    const int count = int(sizeof turns / sizeof turns[0]);
    std::vector<NodeKey> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back({ double(i) / (count - 1), at, Quaternion::FromAxisAngle(Vector3(0, 1, 0), 1.2f + turns[i]),
                         Vector3(1, 1, 1) });
    vane->AttachController(Looping("Weather Vane", 26.0, keys));

    MeshBuilder arrow(materials);
    Bar(arrow, "iron.jpg", Vector3(-0.75f, 0, 0), Vector3(0.7f, 0, 0), 0.04f, iron);
    for (float side : { -1.0f, 1.0f }) {
        const Vector3 head[3] = { { 0.95f, 0, 0 }, { 0.62f, 0.16f * side, 0 }, { 0.62f, 0, 0 } };
        const Vector2 uv[3] = { { 1, 0.5f }, { 0, side > 0 ? 0.0f : 1.0f }, { 0, 0.5f } };
        arrow.Triangle("iron.jpg", head, uv, iron, 0.8f);
    }
    // The tail: a cut sheet that catches the wind.
    const Vector3 tail[4] = { { -0.95f, -0.05f, 0 }, { -0.55f, -0.05f, 0 }, { -0.45f, 0.32f, 0 }, { -0.95f, 0.25f, 0 } };
    const Vector2 uv[4] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
    arrow.Face("iron.jpg", tail, uv, iron, 0.8f);
    arrow.Commit(*vane, "Weather Vane");
}

} // namespace

void BuildChurch(SceneNode& street, MeshBuilder& mesh, const Materials& materials)
{
    const Vector3 c = Layout::Church;
    const float halfWidth = 6.0f, length = 18.0f, eaves = 7.0f, ridge = 10.6f;
    const float south = c.z, north = c.z + length, west = c.x - halfWidth, east = c.x + halfWidth;
    // The nave: walls, gable ends, the roof, tall windows along both sides.
    Upright(mesh, "siding.jpg", Vector3(west, 0, south), Vector3(east, 0, south), 0, eaves, 2.0f, Chalk);
    Upright(mesh, "siding.jpg", Vector3(east, 0, north), Vector3(west, 0, north), 0, eaves, 2.0f, Chalk);
    Upright(mesh, "siding.jpg", Vector3(west, 0, north), Vector3(west, 0, south), 0, eaves, 2.0f, Chalk);
    Upright(mesh, "siding.jpg", Vector3(east, 0, south), Vector3(east, 0, north), 0, eaves, 2.0f, Chalk);
    for (float z : { south, north }) {
        const float out = z == south ? -1.0f : 1.0f;
        const Vector3 gable[3] = { { z == south ? west : east, eaves, z }, { z == south ? east : west, eaves, z },
                                   { c.x, ridge, z } };
        const Vector2 uv[3] = { { 0, 0 }, { 6, 0 }, { 3, -1.8f } };
        mesh.Triangle("siding.jpg", gable, uv, Chalk, SunShade(Vector3(0, 0, out)));
    }
    const float over = 0.4f;
    for (float side : { -1.0f, 1.0f }) {
        const float edge = c.x + side * (halfWidth + over);
        const Vector3 slope[4] = { { edge, eaves - 0.2f, side > 0 ? south - over : north + over },
                                   { edge, eaves - 0.2f, side > 0 ? north + over : south - over },
                                   { c.x, ridge, side > 0 ? north + over : south - over },
                                   { c.x, ridge, side > 0 ? south - over : north + over } };
        const Vector3 out(side * (ridge - eaves), halfWidth, 0);
        Face4(mesh, "shingles.jpg", slope, out, 1.6f, Rgb(200, 190, 185), RoofShade(out));
        for (float z = south + 3.5f; z < north - 1.5f; z += 3.6f) {
            const float x = c.x + side * (halfWidth + 0.03f);
            Decal(mesh, "window.jpg", Vector3(x, 0, side > 0 ? z - 0.55f : z + 0.55f),
                  Vector3(x, 0, side > 0 ? z + 0.55f : z - 0.55f), 2.0f, 5.2f, MeshBuilder::White);
            GroundShadow(mesh, x - 0.5f, z - 1.6f, x + 0.5f, z + 1.6f);
        }
    }
    GroundShadow(mesh, east - 0.2f, south, east + 2.4f, north + 0.5f);
    GroundShadow(mesh, west - 1.0f, north - 0.2f, east + 1.5f, north + 2.2f);

    // The tower: its shaft, a cornice, the belfry's louvred openings, the spire.
    const float ts = TowerSouth(), tn = ts + 2 * TowerHalf, tw = c.x - TowerHalf, te = c.x + TowerHalf;
    Block(mesh, "siding.jpg", Vector3(tw, 0, ts), Vector3(te, TowerTop, tn), 2.0f, Chalk);
    Block(mesh, "planks.jpg", Vector3(tw - 0.25f, TowerTop - 0.1f, ts - 0.25f), Vector3(te + 0.25f, TowerTop + 0.25f, tn + 0.25f),
          1.6f, Rgb(236, 226, 206), UndersideShade);
    Block(mesh, "planks.jpg", Vector3(tw - 0.15f, 11.0f, ts - 0.15f), Vector3(te + 0.15f, 11.25f, tn + 0.15f), 1.6f,
          Rgb(236, 226, 206), UndersideShade);
    Decal(mesh, "window.jpg", Vector3(tw - 0.03f, 0, tn - 1.2f), Vector3(tw - 0.03f, 0, ts + 1.2f), 8.0f, 10.2f,
          Rgb(120, 110, 100));
    Decal(mesh, "window.jpg", Vector3(te + 0.03f, 0, ts + 1.2f), Vector3(te + 0.03f, 0, tn - 1.2f), 8.0f, 10.2f,
          Rgb(120, 110, 100));
    Decal(mesh, "window.jpg", Vector3(c.x - 0.9f, 0, ts - 0.03f), Vector3(c.x + 0.9f, 0, ts - 0.03f), 8.0f, 10.2f,
          Rgb(120, 110, 100));
    // The door at the tower's foot, up two stone steps.
    Decal(mesh, "door.jpg", Vector3(c.x - 0.85f, 0, ts - 0.03f), Vector3(c.x + 0.85f, 0, ts - 0.03f), 0.4f, 3.3f,
          MeshBuilder::White);
    Block(mesh, "planks.jpg", Vector3(c.x - 1.05f, 3.3f, ts - 0.1f), Vector3(c.x + 1.05f, 3.5f, ts), 1.6f, Rgb(236, 226, 206));
    Block(mesh, "stone.jpg", Vector3(c.x - 1.6f, 0, ts - 1.2f), Vector3(c.x + 1.6f, 0.2f, ts), 2.0f, MeshBuilder::White);
    Block(mesh, "stone.jpg", Vector3(c.x - 1.4f, 0, ts - 0.6f), Vector3(c.x + 1.4f, 0.4f, ts), 2.0f, MeshBuilder::White);
    // The spire: four sloping triangles from the cornice to the tip.
    const float base = TowerTop + 0.25f, half = TowerHalf + 0.1f;
    const Vector3 tip(c.x, SpireTop, ts + TowerHalf);
    const Vector3 around[4] = { { c.x - half, base, ts - 0.1f }, { c.x + half, base, ts - 0.1f },
                                { c.x + half, base, tn + 0.1f }, { c.x - half, base, tn + 0.1f } };
    for (int i = 0; i < 4; ++i) {
        const Vector3& a = around[i];
        const Vector3& b = around[(i + 1) % 4];
        const Vector3 corners[3] = { a, b, tip };
        const Vector3 middle = (a + b) * 0.5f;
        const Vector3 flat(middle.x - tip.x, 0, middle.z - tip.z);
        const float flatLength = flat.Length();
        const Vector3 out = flat * ((SpireTop - base) / (flatLength * flatLength)) + Vector3(0, 1, 0);
        const Vector2 uv[3] = { { 0, 3.6f }, { 2.9f, 3.6f }, { 1.45f, 0 } };
        mesh.Triangle("shingles.jpg", corners, uv, Rgb(200, 190, 185), RoofShade(out));
    }
    GroundShadow(mesh, tw - 0.3f, ts - 1.0f, te + 2.5f, tn + 0.3f);

    Clock(street, mesh);
    WeatherVane(street, mesh, materials, tip);
}

} // namespace Town

} // namespace Vorn
