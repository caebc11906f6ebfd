// What stands about the main street: hitching rails, barrels and crates, the wagon by the
// hotel, the well on the church square, fences, the water tower, the telegraph line out of
// town and the town's name over the road. All of it stands still and goes into the
// street's builder; only the telegraph wires are a node of their own (lines, not faces).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/render/ColorEffect.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/Lines.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "tools/vorn-town/TownLayout.h"
#include "tools/vorn-town/TownPictures.h"
#include "tools/vorn-town/TownSections.h"
#include "tools/vorn-town/TownStreetParts.h"

namespace Vorn {

namespace Town {

namespace {

const Color Wood = Rgb(170, 150, 130);     // posts and rails, weathered (on planks)
const Color Bleached = Rgb(215, 205, 195); // sun-bleached boards (on planks)

// A hitching rail: two posts and the bar between them, along the street.
void HitchingRail(MeshBuilder& mesh, float x, float zMiddle, float length = 2.6f)
{
    for (float z : { zMiddle - length / 2, zMiddle + length / 2 }) {
        Block(mesh, "planks.jpg", Vector3(x - 0.07f, 0, z - 0.07f), Vector3(x + 0.07f, 1.1f, z + 0.07f), 1.6f, Wood);
        GroundShadow(mesh, x - 0.35f, z - 0.35f, x + 0.35f, z + 0.35f);
    }
    Block(mesh, "planks.jpg", Vector3(x - 0.05f, 0.96f, zMiddle - length / 2 - 0.12f),
          Vector3(x + 0.05f, 1.06f, zMiddle + length / 2 + 0.12f), 1.6f, Wood);
    // A water trough under some of them would crowd the steps: the rail stands alone.
}

// Barrels standing together at `at` (on the ground or a boardwalk), the first at its
// centre and the others around it.
void Barrels(MeshBuilder& mesh, const Vector3& at, int count, float turn)
{
    const float place[4][2] = { { 0, 0 }, { 0.62f, 0.05f }, { 0.3f, 0.56f }, { -0.34f, 0.52f } };
    const float c = std::cos(turn), s = std::sin(turn);
    for (int i = 0; i < count && i < 4; ++i) {
        const Vector3 base = at + Vector3(c * place[i][0] + s * place[i][1], 0, -s * place[i][0] + c * place[i][1]);
        Barrel(mesh, base);
        GroundShadow(mesh, base.x - 0.45f, base.z - 0.4f, base.x + 0.6f, base.z + 0.65f, at.y);
    }
}

// A stack of crates: a row of `count` on the ground, a smaller one set askew on top.
void Crates(MeshBuilder& mesh, const Vector3& at, int count, float turn)
{
    const float c = std::cos(turn), s = std::sin(turn);
    for (int i = 0; i < count; ++i) {
        const float offset = 0.64f * float(i);
        const Vector3 base = at + Vector3(c * offset, 0, -s * offset);
        TurnedBlock(mesh, "crate.jpg", base, Vector3(0.6f, 0.6f, 0.6f), turn + 0.04f * float(i % 2), 0.6f,
                    MeshBuilder::White);
        GroundShadow(mesh, base.x - 0.45f, base.z - 0.45f, base.x + 0.6f, base.z + 0.6f, at.y);
    }
    if (count > 1)
        TurnedBlock(mesh, "crate.jpg", at + Vector3(c * 0.32f, 0.6f, -s * 0.32f), Vector3(0.5f, 0.5f, 0.5f),
                    turn + 0.35f, 0.5f, Rgb(230, 220, 205));
}

// The covered wagon by the hotel, its tongue towards the south: a plank bed on two axles,
// big wheels behind, smaller ones in front, and a canvas cover on hoops.
void Wagon(MeshBuilder& mesh)
{
    const Vector3 c = Layout::Wagon;
    const float halfWidth = 0.65f, halfLength = 1.7f, bed = 0.95f;
    Block(mesh, "planks.jpg", Vector3(c.x - halfWidth, bed, c.z - halfLength),
          Vector3(c.x + halfWidth, bed + 0.08f, c.z + halfLength), 1.6f, Wood, UndersideShade);
    // The bed's sides and ends, and the axles under it.
    for (float side : { -1.0f, 1.0f })
        Block(mesh, "planks.jpg", Vector3(c.x + side * halfWidth - 0.04f, bed, c.z - halfLength),
              Vector3(c.x + side * halfWidth + 0.04f, bed + 0.55f, c.z + halfLength), 1.6f, Wood);
    for (float end : { -1.0f, 1.0f })
        Block(mesh, "planks.jpg", Vector3(c.x - halfWidth, bed, c.z + end * halfLength - 0.04f),
              Vector3(c.x + halfWidth, bed + 0.5f, c.z + end * halfLength + 0.04f), 1.6f, Wood);
    const struct {
        float z, radius;
    } axles[] = { { c.z + 1.05f, 0.7f }, { c.z - 1.1f, 0.5f } };
    for (const auto& axle : axles) {
        Block(mesh, "iron.jpg", Vector3(c.x - halfWidth - 0.25f, axle.radius - 0.05f, axle.z - 0.05f),
              Vector3(c.x + halfWidth + 0.25f, axle.radius + 0.05f, axle.z + 0.05f), 0.5f, MeshBuilder::White);
        Block(mesh, "planks.jpg", Vector3(c.x - 0.1f, axle.radius + 0.05f, axle.z - 0.08f),
              Vector3(c.x + 0.1f, bed, axle.z + 0.08f), 1.6f, Wood);
        for (float side : { -1.0f, 1.0f })
            Wheel(mesh, Vector3(c.x + side * (halfWidth + 0.15f), axle.radius, axle.z), Vector3(side, 0, 0),
                  axle.radius, 12);
    }
    // The tongue, resting on the ground ahead, and the driver's bench.
    Bar(mesh, "planks.jpg", Vector3(c.x, 0.5f, c.z - 1.2f), Vector3(c.x, 0.08f, c.z - 4.2f), 0.1f, Wood);
    Block(mesh, "planks.jpg", Vector3(c.x - halfWidth, bed + 0.55f, c.z - halfLength + 0.05f),
          Vector3(c.x + halfWidth, bed + 0.62f, c.z - halfLength + 0.45f), 1.6f, Wood);
    // The cover: a half round of canvas from just inside one side to the other.
    const int steps = 7;
    const float base = bed + 0.5f, radius = halfWidth + 0.02f, rise = 0.95f;
    for (int i = 0; i < steps; ++i) {
        const float t0 = Pi * float(i) / steps, t1 = Pi * float(i + 1) / steps;
        const Vector3 p0(c.x + radius * std::cos(t0), base + rise * std::sin(t0), 0);
        const Vector3 p1(c.x + radius * std::cos(t1), base + rise * std::sin(t1), 0);
        const float z0 = c.z - halfLength + 0.4f, z1 = c.z + halfLength - 0.1f;
        const Vector3 corners[4] = { { p0.x, p0.y, z1 }, { p0.x, p0.y, z0 }, { p1.x, p1.y, z0 }, { p1.x, p1.y, z1 } };
        const float mid = (t0 + t1) / 2;
        const Vector2 uv[4] = { { 0, float(i) / steps }, { 2, float(i) / steps }, { 2, float(i + 1) / steps },
                                { 0, float(i + 1) / steps } };
        Face4(mesh, "canvas.jpg", corners, uv, Vector3(std::cos(mid), std::sin(mid) / rise * radius, 0),
              MeshBuilder::White);
    }
    // The hoops show as darker bands at the ends of the cover.
    for (float z : { c.z - halfLength + 0.4f, c.z + halfLength - 0.1f })
        for (int i = 0; i < steps; ++i) {
            const float t0 = Pi * float(i) / steps, t1 = Pi * float(i + 1) / steps;
            Bar(mesh, "planks.jpg", Vector3(c.x + radius * std::cos(t0), base + rise * std::sin(t0), z),
                Vector3(c.x + radius * std::cos(t1), base + rise * std::sin(t1), z), 0.05f, Wood);
        }
    GroundShadow(mesh, c.x - 1.3f, c.z - 2.3f, c.x + 1.8f, c.z + 2.6f);
    Crates(mesh, c + Vector3(-1.8f, 0, 1.9f), 2, 0.3f);
}

// The well on the church square: a stone kerb round dark water, two posts with a windlass
// and a little shingled roof, a bucket on the kerb.
void Well(MeshBuilder& mesh)
{
    const Vector3 w = Layout::Well;
    const float outer = 0.95f, inner = 0.75f, kerb = 0.85f;
    MeshBuilder& m = mesh;
    // The outer wall is drawn by the builder's own cylinder, whose sides are shaded outward.
    m.Cylinder("stone.jpg", w, outer, outer, kerb, 14, 1.5f);
    m.Cylinder("stone.jpg", w + Vector3(0, 0.3f, 0), inner, inner, kerb - 0.3f, 14, 1.5f, Rgb(150, 140, 130));
    Ring(mesh, "stone.jpg", w + Vector3(0, kerb, 0), Vector3(0, 1, 0), outer, inner, 14, MeshBuilder::White);
    Disc(mesh, "iron.jpg", w + Vector3(0, 0.3f, 0), Vector3(0, 1, 0), inner, 14, Rgb(60, 70, 80), 0.5f);
    for (float side : { -1.0f, 1.0f })
        Block(mesh, "planks.jpg", Vector3(w.x + side * 1.0f - 0.08f, 0, w.z - 0.08f),
              Vector3(w.x + side * 1.0f + 0.08f, 2.3f, w.z + 0.08f), 1.6f, Wood);
    Bar(mesh, "planks.jpg", Vector3(w.x - 1.0f, 1.45f, w.z), Vector3(w.x + 1.0f, 1.45f, w.z), 0.16f, Wood);
    Bar(mesh, "iron.jpg", Vector3(w.x + 1.08f, 1.45f, w.z), Vector3(w.x + 1.3f, 1.45f, w.z), 0.04f, MeshBuilder::White);
    Bar(mesh, "iron.jpg", Vector3(w.x + 1.3f, 1.45f, w.z), Vector3(w.x + 1.3f, 1.15f, w.z), 0.04f, MeshBuilder::White);
    Bar(mesh, "iron.jpg", Vector3(w.x, 1.45f, w.z), Vector3(w.x, 0.9f, w.z), 0.015f, MeshBuilder::White);
    // The roof: two slopes to a ridge across the square, with gable boards.
    const float eave = 2.2f, ridge = 2.85f, halfSpan = 0.95f, reach = 1.35f;
    const Vector3 south[4] = { { w.x + reach, eave, w.z - halfSpan }, { w.x - reach, eave, w.z - halfSpan },
                               { w.x - reach, ridge, w.z }, { w.x + reach, ridge, w.z } };
    const Vector3 north[4] = { { w.x - reach, eave, w.z + halfSpan }, { w.x + reach, eave, w.z + halfSpan },
                               { w.x + reach, ridge, w.z }, { w.x - reach, ridge, w.z } };
    Face4(mesh, "shingles.jpg", south, Vector3(0, halfSpan, -(ridge - eave)), 1.6f, MeshBuilder::White,
          RoofShade(Vector3(0, halfSpan, -(ridge - eave))));
    Face4(mesh, "shingles.jpg", north, Vector3(0, halfSpan, ridge - eave), 1.6f, MeshBuilder::White,
          RoofShade(Vector3(0, halfSpan, ridge - eave)));
    Barrel(mesh, w + Vector3(0.55f, kerb, -0.55f), 0.14f, 0.25f);
    GroundShadow(mesh, w.x - 1.4f, w.z - 1.2f, w.x + 1.9f, w.z + 1.9f);
}

// A post-and-rail fence through the points in order, posts about every 2.4 m.
void Fence(MeshBuilder& mesh, const std::vector<Vector3>& points, float height = 1.25f)
{
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Vector3 a = points[i], b = points[i + 1];
        const Vector3 span = b - a;
        const float length = span.Length();
        const int posts = std::max(1, int(std::ceil(length / 2.4f)));
        for (int p = 0; p <= posts; ++p) {
            if (p == 0 && i > 0)
                continue; // the corner post is already there
            const Vector3 at = a + span * (float(p) / float(posts));
            Block(mesh, "planks.jpg", Vector3(at.x - 0.07f, 0, at.z - 0.07f), Vector3(at.x + 0.07f, height, at.z + 0.07f),
                  1.6f, Wood);
        }
        for (float y : { height - 0.15f, height * 0.5f })
            Bar(mesh, "planks.jpg", a + Vector3(0, y, 0), b + Vector3(0, y, 0), 0.08f, Bleached);
    }
}

// The water tower behind the east side: a plank tank with iron hoops and a cone roof on
// four legs with cross braces, 12 m to the top, and a ladder.
void WaterTower(MeshBuilder& mesh)
{
    const Vector3 t = Layout::WaterTower;
    const float spread = 1.9f, deck = 8.0f, tankRadius = 2.1f, tankTop = 11.1f;
    const float corners[4][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
    for (const auto& c : corners)
        Bar(mesh, "planks.jpg", t + Vector3(c[0] * (spread + 0.3f), 0, c[1] * (spread + 0.3f)),
            t + Vector3(c[0] * spread, deck, c[1] * spread), 0.26f, Wood);
    for (int side = 0; side < 4; ++side) {
        const auto& a = corners[side];
        const auto& b = corners[(side + 1) % 4];
        for (float low : { 0.6f, 4.3f }) {
            const float high = low + 3.6f;
            const float ra = spread + 0.3f * (1 - low / deck), rb = spread + 0.3f * (1 - high / deck);
            Bar(mesh, "planks.jpg", t + Vector3(a[0] * ra, low, a[1] * ra), t + Vector3(b[0] * rb, high, b[1] * rb), 0.1f,
                Wood);
            Bar(mesh, "planks.jpg", t + Vector3(b[0] * ra, low, b[1] * ra), t + Vector3(a[0] * rb, high, a[1] * rb), 0.1f,
                Wood);
        }
    }
    Block(mesh, "planks.jpg", t + Vector3(-spread - 0.4f, deck - 0.2f, -spread - 0.4f),
          t + Vector3(spread + 0.4f, deck, spread + 0.4f), 1.6f, Wood, UndersideShade);
    mesh.Cylinder("planks.jpg", t + Vector3(0, deck, 0), tankRadius, tankRadius, tankTop - deck, 16, 1.6f, Bleached);
    for (float y : { deck + 0.5f, deck + 1.5f, deck + 2.5f })
        mesh.Cylinder("iron.jpg", t + Vector3(0, y, 0), tankRadius + 0.02f, tankRadius + 0.02f, 0.08f, 16, 0.5f);
    mesh.Cylinder("shingles.jpg", t + Vector3(0, tankTop, 0), tankRadius + 0.25f, 0.08f, 12.0f - tankTop, 16, 1.6f,
                  Rgb(255, 240, 230));
    // The spout, swung up against the tank, and the ladder up the south-west leg.
    Bar(mesh, "planks.jpg", t + Vector3(-tankRadius, deck + 0.4f, 0), t + Vector3(-tankRadius - 0.5f, deck - 1.8f, 0),
        0.22f, Wood);
    for (float offset : { -0.25f, 0.25f })
        Bar(mesh, "planks.jpg", t + Vector3(-spread - 0.3f + offset, 0, -spread - 0.5f),
            t + Vector3(-spread + offset, deck, -spread - 0.2f), 0.06f, Wood);
    for (float y = 0.4f; y < deck; y += 0.4f) {
        const float lean = 0.3f * (1 - y / deck);
        Bar(mesh, "planks.jpg", t + Vector3(-spread - lean - 0.25f, y, -spread - 0.2f - lean),
            t + Vector3(-spread - lean + 0.25f, y, -spread - 0.2f - lean), 0.04f, Wood);
    }
    GroundShadow(mesh, t.x - 2.6f, t.z - 2.4f, t.x + 4.0f, t.z + 4.2f);
}

// The telegraph line: poles along the east edge of the road out of town to the south,
// each with a crossarm and three insulators, and the three wires sagging between them.
void TelegraphLine(SceneNode& street, MeshBuilder& mesh)
{
    const float x = Layout::TelegraphX, height = 7.4f, arm = 7.0f;
    const float insulators[3] = { -0.6f, -0.05f, 0.55f };
    std::vector<float> poles;
    for (float z = Layout::StreetSouth - 4.0f; z > -340.0f; z -= 34.0f)
        poles.push_back(z);
    for (size_t i = 0; i < poles.size(); ++i) {
        const float z = poles[i];
        // Each pole leans a little its own way.
        const float lean = 0.06f * float(int(i % 3) - 1);
        mesh.Cylinder("planks.jpg", Vector3(x, 0, z), 0.13f, 0.1f, height, 6, 1.6f, Rgb(175, 160, 150));
        Block(mesh, "planks.jpg", Vector3(x - 0.8f, arm - 0.06f, z - 0.06f + lean), Vector3(x + 0.8f, arm + 0.06f, z + 0.06f + lean),
              1.6f, Wood);
        for (float offset : insulators)
            Block(mesh, "iron.jpg", Vector3(x + offset - 0.04f, arm + 0.06f, z - 0.04f + lean),
                  Vector3(x + offset + 0.04f, arm + 0.2f, z + 0.04f + lean), 0.5f, Rgb(150, 190, 170));
        GroundShadow(mesh, x - 0.4f, z - 0.3f, x + 1.2f, z + 0.9f);
    }
    // Sagging wires: each span a shallow curve of short straight pieces.
    std::vector<Vector3> points;
    std::vector<int32_t> pairs;
    const int pieces = 10;
    const float sag = 0.55f;
    for (size_t i = 0; i + 1 < poles.size(); ++i)
        for (float offset : insulators) {
            const int32_t first = int32_t(points.size());
            for (int p = 0; p <= pieces; ++p) {
                const float t = float(p) / pieces;
                points.push_back(Vector3(x + offset, arm + 0.2f - sag * 4 * t * (1 - t),
                                         poles[i] + (poles[i + 1] - poles[i]) * t));
                if (p > 0) {
                    pairs.push_back(first + p - 1);
                    pairs.push_back(first + p);
                }
            }
        }
    Lines* wires = new Lines(String("Telegraph Wires"));
    Vector3Buffer* positions = new Vector3Buffer(int32_t(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        positions->GetElements()[i] = points[i];
    IntBuffer* indices = new IntBuffer(int32_t(pairs.size()));
    for (size_t i = 0; i < pairs.size(); ++i)
        indices->GetElements()[i] = pairs[i];
    wires->SetVertices(positions);
    wires->SetIndices(indices);
    wires->UpdateModelState(false, false);
    wires->SetEffect(Colored("Telegraph Wires", Rgb(40, 34, 30)));
    SceneAuthoring::AttachChild(street, wires);
}

// The town's name on a board over the road at its south end, readable both ways.
void TownSign(MeshBuilder& mesh)
{
    const float z = Layout::StreetSouth - 7.0f, postX = Layout::StreetHalfWidth + 0.8f, beam = 6.2f;
    for (float side : { -1.0f, 1.0f }) {
        Block(mesh, "planks.jpg", Vector3(side * postX - 0.15f, 0, z - 0.15f), Vector3(side * postX + 0.15f, beam + 0.3f, z + 0.15f),
              1.6f, Wood);
        GroundShadow(mesh, side * postX - 0.5f, z - 0.4f, side * postX + 0.9f, z + 0.9f);
    }
    Block(mesh, "planks.jpg", Vector3(-postX - 0.5f, beam, z - 0.12f), Vector3(postX + 0.5f, beam + 0.25f, z + 0.12f), 1.6f,
          Wood);
    const int board = SignBoardCount - 1; // "DUSTVALE"
    const float v0 = float(board) / SignBoardCount + 0.002f, v1 = float(board + 1) / SignBoardCount - 0.002f;
    const float halfWidth = 3.6f, top = beam - 0.45f, bottom = top - 0.9f;
    Block(mesh, "planks.jpg", Vector3(-halfWidth - 0.1f, bottom - 0.1f, z - 0.03f), Vector3(halfWidth + 0.1f, top + 0.1f, z + 0.03f),
          1.6f, Rgb(110, 90, 80));
    Decal(mesh, "signs.jpg", Vector3(-halfWidth, 0, z - 0.06f), Vector3(halfWidth, 0, z - 0.06f), bottom, top,
          MeshBuilder::White, v0, v1);
    Decal(mesh, "signs.jpg", Vector3(halfWidth, 0, z + 0.06f), Vector3(-halfWidth, 0, z + 0.06f), bottom, top,
          MeshBuilder::White, v0, v1);
    for (float x : { -halfWidth + 0.4f, halfWidth - 0.4f })
        Bar(mesh, "iron.jpg", Vector3(x, beam, z), Vector3(x, top + 0.1f, z), 0.03f, MeshBuilder::White);
}

} // namespace

void BuildStreetProps(SceneNode& street, MeshBuilder& mesh)
{
    const float rail = Layout::StreetHalfWidth - 0.7f, deck = Layout::BoardwalkHeight;
    // Hitching rails in front of the places where riders stop, clear of the steps.
    const struct {
        int side;
        float z;
    } rails[] = { { -1, -57.0f }, { -1, -31.0f }, { -1, -14.5f }, { -1, -6.5f }, { -1, 15.0f },
                  { 1, -46.5f }, { 1, -37.0f }, { 1, -23.5f }, { 1, 3.2f }, { 1, 32.0f } };
    for (const auto& r : rails)
        HitchingRail(mesh, float(r.side) * rail, r.z);

    // Barrels and crates on the boardwalks and by the doors that deal in goods.
    const float onWalk = Layout::BoardwalkOuter - 0.5f;
    Barrels(mesh, Vector3(-onWalk, deck, -32.6f), 3, 0.2f);
    Barrels(mesh, Vector3(-onWalk, deck, -4.2f), 2, 1.4f);
    Barrels(mesh, Vector3(onWalk, deck, 10.0f), 3, 2.6f);
    Barrels(mesh, Vector3(onWalk, deck, 19.8f), 1, 0.0f);
    Barrels(mesh, Vector3(-23.0f, 0, -45.0f), 2, 0.7f);    // behind the smithy
    Barrels(mesh, Vector3(-13.0f, 0, -49.5f), 1, 0.0f);    // between the smithy and the stables
    Barrels(mesh, Vector3(27.5f, 0, -28.0f), 2, 0.5f);     // behind the sheriff's
    Barrels(mesh, Vector3(onWalk, deck, -54.5f), 2, 0.9f);
    Crates(mesh, Vector3(-onWalk + 0.1f, deck, -25.5f), 3, 1.57f);
    Crates(mesh, Vector3(onWalk - 0.1f, deck, 13.5f), 3, 1.57f);
    Crates(mesh, Vector3(onWalk - 0.1f, deck, 45.8f), 2, 1.5f);
    Crates(mesh, Vector3(-onWalk + 0.1f, deck, 30.0f), 2, 1.6f);
    Crates(mesh, Vector3(25.5f, 0, 16.0f), 3, 0.4f);       // behind the feed store
    Crates(mesh, Vector3(-26.0f, 0, -29.0f), 2, -0.3f);    // behind the general store

    Wagon(mesh);
    Well(mesh);
    WaterTower(mesh);
    TelegraphLine(street, mesh);
    TownSign(mesh);

    // The stables' corral behind them, and the churchyard's fence round the church.
    Fence(mesh, { { -28.5f, 0, -52.0f }, { -44.0f, 0, -52.0f }, { -44.0f, 0, -68.0f }, { -28.5f, 0, -68.0f } });
    Fence(mesh, { { -7.5f, 0, 66.0f }, { -13.0f, 0, 66.0f }, { -13.0f, 0, 96.0f }, { 13.0f, 0, 96.0f },
                  { 13.0f, 0, 66.0f }, { 7.5f, 0, 66.0f } },
          1.0f);
    // A water trough by the corral gate.
    Block(mesh, "planks.jpg", Vector3(-30.5f, 0, -50.8f), Vector3(-28.7f, 0.6f, -50.1f), 1.6f, Wood);
    Block(mesh, "iron.jpg", Vector3(-30.4f, 0.5f, -50.7f), Vector3(-28.8f, 0.55f, -50.2f), 0.5f, Rgb(80, 95, 105));
}

} // namespace Town

} // namespace Vorn
