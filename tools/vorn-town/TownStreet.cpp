// The main street: the buildings on both sides with their false fronts, porches, signs,
// windows and doors, the boardwalks in front of them, and the things on the street that
// move (the saloon's swinging doors, the hotel's hanging sign). All that stands still
// goes into one MeshBuilder under "Main Street", so the street draws in one call per
// picture, paint and sun shade; the props and the church are added by TownProps.cpp and
// TownChurch.cpp into the same builder.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/animation/NodeAnimationController.h"
#include "engine/core/MathUtil.h"
#include "engine/render/TextureEffect.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tools/vorn-town/TownLayout.h"
#include "tools/vorn-town/TownPictures.h"
#include "tools/vorn-town/TownSections.h"
#include "tools/vorn-town/TownStreetParts.h"

namespace Vorn {

namespace Town {

namespace {

using Layout::Plot;

// The shape of a false front's top edge above the roof.
enum class FrontTop { Square, Stepped, Arched, Gable };

// How each plot's building looks. A newcomer changes a building here: its wall picture,
// paint, the shape of its false front, its sign board and whether it has a porch.
struct Facade {
    const char* plot;  // as named in Layout::Plots
    const char* wall;  // picture of its walls
    Color paint;       // the palette colour the walls are painted
    const char* roof;  // "shingles.jpg" or "tin.jpg"
    FrontTop top;
    const char* sign;  // its board in the sign atlas
    bool porch;        // a roof on posts over the boardwalk
};

// The pictures' own average colours, so that a paint comes out as the palette means it.
const Color SidingBase = Rgb(214, 200, 176);
const Color PlanksBase = Rgb(136, 101, 70);

const Facade Facades[] = {
    { "Stables", "planks.jpg", Rgb(138, 106, 74), "shingles.jpg", FrontTop::Gable, "STABLES", false },
    { "Blacksmith", "planks.jpg", Rgb(156, 143, 126), "tin.jpg", FrontTop::Square, "BLACKSMITH", false },
    { "General Store", "siding.jpg", Rgb(184, 149, 63), "shingles.jpg", FrontTop::Stepped, "GENERAL STORE", true },
    { "Saloon", "siding.jpg", Rgb(122, 59, 46), "tin.jpg", FrontTop::Arched, "SALOON", true },
    { "Barber", "siding.jpg", Rgb(127, 140, 106), "shingles.jpg", FrontTop::Arched, "BARBER", true },
    { "Bank", "brick.jpg", Rgb(160, 85, 60), "tin.jpg", FrontTop::Square, "BANK", false },
    { "Undertaker", "planks.jpg", Rgb(110, 82, 56), "shingles.jpg", FrontTop::Square, "UNDERTAKER", true },
    { "Assay Office", "adobe.jpg", Rgb(196, 154, 114), "planks.jpg", FrontTop::Square, "ASSAY OFFICE", true },
    { "Hotel", "siding.jpg", Rgb(217, 207, 188), "shingles.jpg", FrontTop::Stepped, "HOTEL", true },
    { "Sheriff", "stone.jpg", Rgb(160, 150, 132), "tin.jpg", FrontTop::Square, "SHERIFF", true },
    { "Telegraph Office", "siding.jpg", Rgb(127, 140, 106), "shingles.jpg", FrontTop::Stepped, "TELEGRAPH", true },
    { "Gunsmith", "planks.jpg", Rgb(120, 92, 64), "tin.jpg", FrontTop::Arched, "GUNSMITH", true },
    { "Feed Store", "siding.jpg", Rgb(184, 149, 63), "tin.jpg", FrontTop::Gable, "FEED & GRAIN", true },
    { "Doctor", "siding.jpg", Rgb(217, 207, 188), "shingles.jpg", FrontTop::Stepped, "DOCTOR", true },
    { "Post Office", "siding.jpg", Rgb(122, 59, 46), "tin.jpg", FrontTop::Square, "POST OFFICE", true },
};

const Color Trim = Rgb(236, 226, 206);      // window frames, false-front caps (on planks: pale)
const Color DarkWood = Rgb(150, 120, 96);   // posts, rails, fascia boards (on planks)
const Color DeckWood = Rgb(200, 180, 160);  // the boardwalk's grey-bleached boards (on planks)

int SignBoard(const char* words)
{
    for (int i = 0; i < SignBoardCount; ++i)
        if (std::strcmp(SignBoards[i], words) == 0)
            return i;
    return SignBoardCount - 1;
}

float Tile(const char* picture)
{
    if (std::strcmp(picture, "brick.jpg") == 0)
        return 1.4f;
    if (std::strcmp(picture, "planks.jpg") == 0)
        return 1.6f;
    return 2.0f;
}

// A plot's own frame: u runs from the building's street front (u = 0, at the boardwalk's
// back edge) away from the street, a along its front towards the end that is on the left
// for someone on the street looking at it, y up. It is a turn of the town's axes (not a
// mirror), so faces keep their sides and pictures read the right way round on both sides.
struct PlotFrame {
    explicit PlotFrame(const Plot& p)
        : plot(p), s(float(p.side)), originZ(p.side > 0 ? p.zSouth : p.zSouth + p.length)
    {
    }
    // For the east side (side +1) a runs northwards, for the west side southwards.
    Vector3 P(float u, float y, float a) const
    {
        return Vector3(s * (Layout::BoardwalkOuter + u), y, originZ + s * a);
    }
    Vector3 N(float u, float y, float a) const { return Vector3(s * u, y, s * a); }
    // Where a town z lies along the plot.
    float A(float z) const { return s * (z - originZ); }

    const Plot& plot;
    float s;
    float originZ;
};

struct Builder {
    MeshBuilder& mesh;
    const PlotFrame& f;
    const Facade& look;
    Color paint;

    // An upright face across the plot, seen from outside: from (u0, a0) on the left to
    // (u1, a1) on the right.
    void Wall(float u0, float a0, float u1, float a1, float y0, float y1, float shade = -1.0f) const
    {
        Upright(mesh, look.wall, f.P(u0, 0, a0), f.P(u1, 0, a1), y0, y1, Tile(look.wall), paint, shade);
    }
    void Front(const char* picture, float a0, float a1, float y0, float y1, const Color& tint, float out = 0.03f,
               float vTop = 0.0f, float vBottom = 1.0f) const
    {
        // a0 < a1; the left end (seen from the street) is at the larger a.
        Decal(mesh, picture, f.P(-out, 0, a1), f.P(-out, 0, a0), y0, y1, tint, vTop, vBottom);
    }
    void Box(const char* picture, float u0, float u1, float a0, float a1, float y0, float y1, const Color& tint,
             float under = 0.0f) const
    {
        const Vector3 p = f.P(u0, y0, a0), q = f.P(u1, y1, a1);
        Block(mesh, picture, Vector3(std::min(p.x, q.x), y0, std::min(p.z, q.z)),
              Vector3(std::max(p.x, q.x), y1, std::max(p.z, q.z)), Tile(picture), tint, under);
    }
    void Quad(const char* picture, const Vector3 (&local)[4], const Vector3& outward, float tile, const Color& tint,
              float shade = -1.0f) const
    {
        const Vector3 corners[4] = { f.P(local[0].x, local[0].y, local[0].z), f.P(local[1].x, local[1].y, local[1].z),
                                     f.P(local[2].x, local[2].y, local[2].z), f.P(local[3].x, local[3].y, local[3].z) };
        Face4(mesh, picture, corners, f.N(outward.x, outward.y, outward.z), tile, tint, shade);
    }
    void Tri(const char* picture, const Vector3 (&local)[3], const Vector3& outward, float tile, const Color& tint) const
    {
        Vector3 corners[3];
        Vector2 uv[3];
        for (int i = 0; i < 3; ++i) {
            corners[i] = f.P(local[i].x, local[i].y, local[i].z);
            uv[i] = Vector2((local[i].x + local[i].z) / tile, -local[i].y / tile);
        }
        const Vector3 side = f.N(outward.x, outward.y, outward.z);
        mesh.Triangle(picture, corners, uv, tint, SunShade(side), &side);
    }
};

// The sign board `words` from the atlas on the front, centred at a, its middle at y.
void Sign(const Builder& b, const char* words, float a, float y, float width)
{
    const int board = SignBoard(words);
    const float height = width / 8;
    const float v0 = float(board) / SignBoardCount + 0.002f, v1 = float(board + 1) / SignBoardCount - 0.002f;
    // A dark board behind the lettering, a hand wider, then the lettering just off it.
    b.Box("planks.jpg", -0.08f, 0.0f, a - width / 2 - 0.12f, a + width / 2 + 0.12f, y - height / 2 - 0.1f,
          y + height / 2 + 0.1f, Rgb(110, 90, 80));
    b.Front("signs.jpg", a - width / 2, a + width / 2, y - height / 2, y + height / 2, MeshBuilder::White, 0.11f, v0,
            v1);
}

// Windows along the front at the given height, kept clear of the door and of the span
// [keepFrom, keepTo] of the front (the poster's place).
void FrontWindows(const Builder& b, float sill, float height, float doorA, float keepFrom, float keepTo)
{
    const float length = b.f.plot.length;
    for (float a = 1.3f; a < length - 0.8f; a += 2.4f) {
        if (std::fabs(a - doorA) < 1.6f || (a + 0.6f > keepFrom && a - 0.6f < keepTo))
            continue;
        b.Box("planks.jpg", -0.06f, 0.0f, a - 0.62f, a + 0.62f, sill - 0.1f, sill, Trim); // the sill
        b.Front("window.jpg", a - 0.5f, a + 0.5f, sill, sill + height, MeshBuilder::White);
    }
}

// A porch roof on posts over the boardwalk, from the front wall (at height `top`) out to
// the boardwalk's street edge; its underside lies in the porch's shade.
void Porch(const Builder& b, float top, const char* roof)
{
    const float L = b.f.plot.length, out = -(Layout::BoardwalkOuter - Layout::StreetHalfWidth);
    const float drop = 0.35f, edge = top - drop;
    const Vector3 upper[4] = { { out, edge, L }, { out, edge, 0 }, { 0, top, 0 }, { 0, top, L } };
    b.Quad(roof, upper, Vector3(-drop, -out, 0), 2.0f, MeshBuilder::White, RoofShade(b.f.N(-drop, -out, 0)));
    const Vector3 under[4] = { { out, edge - 0.05f, 0 }, { out, edge - 0.05f, L }, { 0, top - 0.05f, L },
                               { 0, top - 0.05f, 0 } };
    b.Quad("planks.jpg", under, Vector3(0, -1, 0), 1.6f, DarkWood, UndersideShade);
    // The fascia board along its front edge.
    b.Box("planks.jpg", out - 0.05f, out + 0.02f, 0, L, edge - 0.3f, edge, DarkWood);
    // An odd number of spans, so that no post stands before the middle of the front,
    // where the door (or the sheriff's poster) is.
    int spans = std::max(1, int(std::ceil(L / 3.2f)));
    spans += spans % 2 == 0 ? 1 : 0;
    for (int i = 0; i <= spans; ++i) {
        const float a = 0.15f + (L - 0.3f) * float(i) / float(spans);
        b.Box("planks.jpg", out + 0.1f, out + 0.26f, a - 0.08f, a + 0.08f, Layout::BoardwalkHeight, edge - 0.3f,
              DarkWood);
    }
}

// A balcony over the boardwalk at floor height `floor`, with its railing and a porch roof
// over it at `roofTop`.
void Balcony(const Builder& b, float floor, float roofTop, const char* roof)
{
    const float L = b.f.plot.length, out = -(Layout::BoardwalkOuter - Layout::StreetHalfWidth);
    b.Box("planks.jpg", out, 0, 0, L, floor - 0.25f, floor, DeckWood, UndersideShade);
    // Railing: a top rail, a bottom rail and balusters, along the front and both ends.
    const float rail = floor + 1.0f;
    b.Box("planks.jpg", out + 0.02f, out + 0.14f, 0, L, rail - 0.08f, rail, Trim);
    b.Box("planks.jpg", out + 0.04f, out + 0.12f, 0, L, floor + 0.1f, floor + 0.18f, Trim);
    for (float a = 0.25f; a < L - 0.1f; a += 0.45f)
        b.Box("planks.jpg", out + 0.05f, out + 0.11f, a - 0.03f, a + 0.03f, floor + 0.18f, rail - 0.08f, Trim);
    for (float a : { 0.05f, L - 0.05f }) {
        b.Box("planks.jpg", out + 0.14f, -0.02f, a - 0.05f, a + 0.05f, rail - 0.08f, rail, Trim);
        for (float u = out + 0.5f; u < -0.1f; u += 0.45f)
            b.Box("planks.jpg", u - 0.03f, u + 0.03f, a - 0.03f, a + 0.03f, floor, rail - 0.08f, Trim);
    }
    // The porch roof over it, whose posts rise from the boardwalk through the balcony.
    Porch(b, roofTop, roof);
}

// Where the false front's full width ends and its shaped top begins.
float Shoulder(FrontTop top, float highest)
{
    switch (top) {
    case FrontTop::Stepped:
        return highest - 1.1f;
    case FrontTop::Arched:
        return highest - 1.3f;
    default:
        return highest - 0.55f;
    }
}

// The top of the front above the eaves, by its shape; `top` is the height of its highest
// edge. The gable shape is the building's own end wall, steep under its ridge.
void FalseFront(const Builder& b, float h, float top)
{
    const float L = b.f.plot.length;
    const Color& paint = b.paint;
    switch (b.look.top) {
    case FrontTop::Square:
        b.Wall(0, L, 0, 0, h, top);
        b.Box("planks.jpg", -0.18f, 0.02f, -0.1f, L + 0.1f, top - 0.05f, top + 0.15f, Trim);
        b.Box("planks.jpg", -0.12f, 0.02f, -0.05f, L + 0.05f, top - 0.55f, top - 0.45f, Trim);
        break;
    case FrontTop::Stepped: {
        const float shoulder = Shoulder(FrontTop::Stepped, top), step = L * 0.18f;
        b.Wall(0, L, 0, 0, h, shoulder);
        b.Wall(0, L - step, 0, step, shoulder, shoulder + 0.55f);
        b.Wall(0, L - 2 * step, 0, 2 * step, shoulder + 0.55f, top);
        b.Box("planks.jpg", -0.15f, 0.02f, -0.08f, step, shoulder - 0.05f, shoulder + 0.08f, Trim);
        b.Box("planks.jpg", -0.15f, 0.02f, L - step, L + 0.08f, shoulder - 0.05f, shoulder + 0.08f, Trim);
        b.Box("planks.jpg", -0.15f, 0.02f, step - 0.05f, 2 * step, shoulder + 0.5f, shoulder + 0.62f, Trim);
        b.Box("planks.jpg", -0.15f, 0.02f, L - 2 * step, L - step + 0.05f, shoulder + 0.5f, shoulder + 0.62f, Trim);
        b.Box("planks.jpg", -0.15f, 0.02f, 2 * step - 0.05f, L - 2 * step + 0.05f, top - 0.05f, top + 0.1f, Trim);
        break;
    }
    case FrontTop::Arched: {
        const float shoulder = Shoulder(FrontTop::Arched, top);
        b.Wall(0, L, 0, 0, h, shoulder);
        b.Box("planks.jpg", -0.15f, 0.02f, -0.08f, L + 0.08f, shoulder - 0.05f, shoulder + 0.06f, Trim);
        // A half ellipse over the middle, made of wedges from its centre.
        const float half = L * 0.38f, middle = L / 2, rise = top - shoulder;
        const int wedges = 10;
        for (int i = 0; i < wedges; ++i) {
            const float t0 = Pi * float(i) / wedges, t1 = Pi * float(i + 1) / wedges;
            const Vector3 fan[3] = { { 0, shoulder, middle },
                                     { 0, shoulder + rise * std::sin(t0), middle + half * std::cos(t0) },
                                     { 0, shoulder + rise * std::sin(t1), middle + half * std::cos(t1) } };
            b.Tri(b.look.wall, fan, Vector3(-1, 0, 0), Tile(b.look.wall), paint);
            const Vector3 t0p(0, shoulder + rise * std::sin(t0), middle + half * std::cos(t0));
            const Vector3 t1p(0, shoulder + rise * std::sin(t1), middle + half * std::cos(t1));
            Bar(b.mesh, "planks.jpg", b.f.P(-0.05f, t0p.y, t0p.z), b.f.P(-0.05f, t1p.y, t1p.z), 0.12f, Trim);
        }
        break;
    }
    case FrontTop::Gable: {
        const Vector3 gable[3] = { { 0, h, L + 0.3f }, { 0, h, -0.3f }, { 0, top, L / 2 } };
        b.Tri(b.look.wall, gable, Vector3(-1, 0, 0), Tile(b.look.wall), paint);
        break;
    }
    }
}

// One building on its plot (see Facade): walls, roof, false front, sign, windows, door,
// porch or balcony, and the soft shade along its foot.
void Building(MeshBuilder& mesh, const Plot& plot, const Facade& look)
{
    const PlotFrame f(plot);
    const Color paint = Paint(look.paint, std::strcmp(look.wall, "siding.jpg") == 0 ? SidingBase
                                          : std::strcmp(look.wall, "planks.jpg") == 0 ? PlanksBase
                                                                                       : look.paint);
    const Builder b{ mesh, f, look, paint };
    const std::string name = plot.name;
    const float L = plot.length, D = plot.depth, h = plot.height;
    const bool gable = look.top == FrontTop::Gable;
    const bool flat = name == "Assay Office";
    // Ridge along u, gable ends front and back; barns are steeper.
    const float rise = flat ? 0.0f : gable ? std::min(0.32f * L, 3.2f) : std::min(0.16f * L, 1.8f);
    const float frontTop = gable ? h + rise : h + rise + (look.top == FrontTop::Square ? 0.8f : 1.5f);
    const bool twoStoreys = name == "Saloon" || name == "Hotel";
    const bool open = name == "Blacksmith";

    // Walls to the eaves: the front (with its false front), the back and the two ends.
    if (!open)
        b.Wall(0, L, 0, 0, 0, h);
    b.Wall(D, 0, D, L, 0, h);
    b.Wall(0, 0, D, 0, 0, h);
    b.Wall(D, L, 0, L, 0, h);
    FalseFront(b, h, frontTop);
    if (!flat) {
        const Vector3 backGable[3] = { { D, h, 0 }, { D, h, L }, { D, h + rise, L / 2 } };
        b.Tri(look.wall, backGable, Vector3(1, 0, 0), Tile(look.wall), paint);
        // Two roof slopes, each facing one end of the plot, past the walls at the eaves.
        const float over = 0.35f;
        const Vector3 right[4] = { { D + over, h - 0.12f, -over }, { 0, h - 0.12f, -over }, { 0, h + rise, L / 2 },
                                   { D + over, h + rise, L / 2 } };
        const Vector3 left[4] = { { 0, h - 0.12f, L + over }, { D + over, h - 0.12f, L + over },
                                  { D + over, h + rise, L / 2 }, { 0, h + rise, L / 2 } };
        const Vector3 rightOut(0, L / 2 + over, -rise), leftOut(0, L / 2 + over, rise);
        b.Quad(look.roof, right, rightOut, 2.0f, MeshBuilder::White, RoofShade(f.N(0, L / 2 + over, -rise)));
        b.Quad(look.roof, left, leftOut, 2.0f, MeshBuilder::White, RoofShade(f.N(0, L / 2 + over, rise)));
        b.Box("planks.jpg", 0, D + over, L / 2 - 0.12f, L / 2 + 0.12f, h + rise - 0.05f, h + rise + 0.12f, DarkWood);
    } else {
        // Flat roof behind a parapet, with the ends of its beams poking through the walls.
        const Vector3 roof[4] = { { 0, h - 0.5f, 0 }, { D, h - 0.5f, 0 }, { D, h - 0.5f, L }, { 0, h - 0.5f, L } };
        b.Quad("planks.jpg", roof, Vector3(0, 1, 0), 1.6f, DarkWood);
        for (float a = 0.6f; a < L - 0.3f; a += 0.9f)
            b.Box("planks.jpg", -0.45f, 0.0f, a - 0.1f, a + 0.1f, h - 1.0f, h - 0.8f, DarkWood);
    }

    // The door, off the middle for the sheriff so that the poster has the middle.
    const bool sheriff = name == "Sheriff";
    const float posterA = f.A(Layout::Poster.z);
    const float doorA = sheriff ? f.A(plot.zSouth + 2.0f) : L / 2;
    const float deck = Layout::BoardwalkHeight;
    if (name == "Stables") {
        // The big barn door under the hay loft, its boards braced crosswise.
        const float w = 3.8f, top = 4.4f;
        b.Front("door.jpg", doorA - w / 2, doorA + w / 2, deck, top, Rgb(200, 180, 160));
        Bar(mesh, "planks.jpg", f.P(-0.06f, deck + 0.1f, doorA - w / 2 + 0.1f), f.P(-0.06f, top - 0.1f, doorA - 0.1f),
            0.14f, DarkWood);
        Bar(mesh, "planks.jpg", f.P(-0.06f, deck + 0.1f, doorA + w / 2 - 0.1f), f.P(-0.06f, top - 0.1f, doorA + 0.1f),
            0.14f, DarkWood);
        b.Box("planks.jpg", -0.1f, 0, doorA - w / 2 - 0.15f, doorA + w / 2 + 0.15f, top, top + 0.15f, DarkWood);
        // The hay loft: its opening in the gable, a bale in it and the hoist beam above.
        b.Front("door.jpg", doorA - 0.9f, doorA + 0.9f, h + 0.2f, h + 1.9f, Rgb(90, 80, 70));
        b.Box("canvas.jpg", 0.0f, 0.6f, doorA - 0.6f, doorA + 0.4f, h + 0.2f, h + 0.75f, Rgb(230, 200, 120));
        b.Box("planks.jpg", -1.4f, 0.4f, doorA - 0.1f, doorA + 0.1f, h + rise - 0.55f, h + rise - 0.35f, DarkWood);
        Bar(mesh, "iron.jpg", f.P(-1.25f, h + rise - 0.55f, doorA), f.P(-1.25f, h + 1.0f, doorA), 0.03f,
            MeshBuilder::White);
        Sign(b, look.sign, doorA, 5.0f, 4.4f);
        for (float a : { 2.0f, L - 2.0f })
            b.Front("window.jpg", a - 0.45f, a + 0.45f, 2.0f, 3.0f, MeshBuilder::White);
    } else if (open) {
        // The smithy's open front: piers either side, a lintel, and its dim inside.
        const float a0 = 1.4f, a1 = L - 1.4f, top = 3.4f, inside = 4.5f;
        b.Wall(0, L, 0, a1, 0, top);
        b.Wall(0, a0, 0, 0, 0, top);
        b.Wall(0, L, 0, 0, top, h);
        const float dim = 0.32f;
        b.Wall(inside, a1, inside, a0, 0, top, dim);
        b.Wall(0, a1, inside, a1, 0, top, dim * 0.8f);
        b.Wall(inside, a0, 0, a0, 0, top, dim * 0.8f);
        const Vector3 ceiling[4] = { { 0, top, a0 }, { inside, top, a0 }, { inside, top, a1 }, { 0, top, a1 } };
        b.Quad("planks.jpg", ceiling, Vector3(0, -1, 0), 1.6f, DarkWood, 0.25f);
        const Vector3 floor[4] = { { 0, deck, a1 }, { inside, deck, a1 }, { inside, deck, a0 }, { 0, deck, a0 } };
        b.Quad("planks.jpg", floor, Vector3(0, 1, 0), 1.6f, DarkWood, 0.4f);
        // The forge (with its coals glowing), the anvil on its stump, the chimney.
        b.Box("brick.jpg", 2.9f, 4.3f, a0 + 0.2f, a0 + 1.6f, deck, deck + 0.95f, MeshBuilder::White);
        b.Box("iron.jpg", 3.1f, 4.1f, a0 + 0.4f, a0 + 1.4f, deck + 0.95f, deck + 0.99f, Rgb(255, 150, 60));
        b.Box("planks.jpg", 1.4f, 1.8f, L / 2 - 0.2f, L / 2 + 0.2f, deck, deck + 0.55f, DarkWood);
        b.Box("iron.jpg", 1.45f, 1.75f, L / 2 - 0.35f, L / 2 + 0.35f, deck + 0.55f, deck + 0.8f, MeshBuilder::White);
        b.Box("brick.jpg", 3.2f, 4.0f, a0 + 0.5f, a0 + 1.3f, deck + 0.95f, h + rise + 2.0f, MeshBuilder::White);
        Sign(b, look.sign, L / 2, h + 0.9f, std::min(L * 0.7f, 5.6f));
    } else {
        const float doorWidth = name == "Bank" ? 1.5f : 1.15f;
        if (name == "Saloon") {
            // The doorway behind the swinging doors shows the saloon's dim room.
            b.Front("door.jpg", doorA - 0.8f, doorA + 0.8f, deck, deck + 2.5f, Rgb(70, 60, 55));
        } else {
            b.Front("door.jpg", doorA - doorWidth / 2, doorA + doorWidth / 2, deck, deck + 2.3f, MeshBuilder::White);
        }
        b.Box("planks.jpg", -0.07f, 0, doorA - doorWidth / 2 - 0.12f, doorA + doorWidth / 2 + 0.12f, deck + 2.3f,
              deck + 2.45f, Trim);
        const float keepFrom = sheriff ? posterA - 0.9f : -1.0f, keepTo = sheriff ? posterA + 0.9f : -1.0f;
        const float sill = name == "Bank" ? deck + 0.8f : deck + 0.9f;
        FrontWindows(b, sill, name == "Bank" ? 2.0f : 1.5f, doorA, keepFrom, keepTo);
        if (twoStoreys) {
            // Upstairs: doors out onto the balcony and windows between them.
            const float upper = 4.4f;
            for (float a = 1.6f; a < L - 1.0f; a += 2.6f)
                b.Front(int(a / 2.6f) % 2 ? "door.jpg" : "window.jpg", a - 0.5f, a + 0.5f, upper,
                        upper + (int(a / 2.6f) % 2 ? 2.1f : 1.5f), MeshBuilder::White);
            Balcony(b, 4.2f, h - 1.2f, look.roof);
            Sign(b, look.sign, L / 2, h + 0.9f, std::min(L * 0.6f, 7.0f));
        } else if (look.porch) {
            const float porchTop = 3.7f;
            Porch(b, porchTop, look.roof);
            // Between the porch roof and the false front's shoulder (below the eaves on
            // a gable end).
            const float shoulder = look.top == FrontTop::Gable ? h - 0.3f : Shoulder(look.top, frontTop);
            Sign(b, look.sign, L / 2, (porchTop + 0.2f + shoulder - 0.1f) / 2, std::min(L * 0.75f, 6.5f));
        } else {
            Sign(b, look.sign, L / 2, (h + Shoulder(look.top, frontTop)) / 2, std::min(L * 0.7f, 6.0f));
        }
        if (name == "Bank") {
            // A cornice along the eaves and stone steps up to the door.
            b.Box("stone.jpg", -0.3f, 0.0f, -0.15f, L + 0.15f, h - 0.2f, h + 0.15f, MeshBuilder::White);
            b.Box("stone.jpg", -0.4f, 0.0f, -0.2f, L + 0.2f, frontTop, frontTop + 0.3f, MeshBuilder::White);
            b.Box("stone.jpg", -0.2f, 0.0f, -0.1f, L + 0.1f, 0.0f, deck + 0.02f, Rgb(220, 210, 200));
        }
        // A window on each end wall, for the view along the street.
        Decal(mesh, "window.jpg", f.P(D * 0.35f, 0, -0.03f), f.P(D * 0.35f + 1.0f, 0, -0.03f), 1.6f, 3.0f,
              MeshBuilder::White);
        Decal(mesh, "window.jpg", f.P(D * 0.35f + 1.0f, 0, L + 0.03f), f.P(D * 0.35f, 0, L + 0.03f), 1.6f, 3.0f,
              MeshBuilder::White);
    }
    // The rain barrel at the back corner and the soft shade along the foot of the walls:
    // under the porch on the boardwalk, and on the ground along the ends and the back.
    const Vector3 low = f.P(0, 0, 0), high = f.P(D, 0, L);
    const float xMin = std::min(low.x, high.x), xMax = std::max(low.x, high.x);
    const float zMin = std::min(low.z, high.z), zMax = std::max(low.z, high.z);
    GroundShadow(mesh, f.s > 0 ? xMin - 2.2f : xMax - 0.2f, zMin, f.s > 0 ? xMin + 0.2f : xMax + 2.2f, zMax, deck);
    GroundShadow(mesh, xMin - 0.3f, zMax - 0.3f, xMax + 0.3f, zMax + 1.6f);
    GroundShadow(mesh, xMin - 0.3f, zMin - 0.7f, xMax + 0.3f, zMin + 0.2f);
    GroundShadow(mesh, f.s > 0 ? xMax - 0.2f : xMin - 1.2f, zMin, f.s > 0 ? xMax + 1.2f : xMin + 0.2f, zMax);
}

// The boardwalks along both sides, their plank tops at the boardwalk height, the street
// edge boarded, steps down to the street in front of every door and at the ends.
void Boardwalks(MeshBuilder& mesh)
{
    const float y = Layout::BoardwalkHeight, south = Layout::StreetSouth, north = Layout::StreetNorth;
    for (int side : { -1, 1 }) {
        const float inner = float(side) * Layout::StreetHalfWidth, outer = float(side) * Layout::BoardwalkOuter;
        const float x0 = std::min(inner, outer), x1 = std::max(inner, outer);
        // Boards run across the walk: the picture's boards are along its v.
        const Vector3 top[4] = { { x0, y, south }, { x0, y, north }, { x1, y, north }, { x1, y, south } };
        Face4(mesh, "planks.jpg", top, Vector3(0, 1, 0), 1.6f, DeckWood);
        Upright(mesh, "planks.jpg", Vector3(inner, 0, side > 0 ? north : south),
                Vector3(inner, 0, side > 0 ? south : north), 0, y, 1.6f, DarkWood);
        Upright(mesh, "planks.jpg", Vector3(x0, 0, south), Vector3(x1, 0, south), 0, y, 1.6f, DarkWood);
        Upright(mesh, "planks.jpg", Vector3(x1, 0, north), Vector3(x0, 0, north), 0, y, 1.6f, DarkWood);
        Upright(mesh, "planks.jpg", Vector3(outer, 0, side > 0 ? south : north),
                Vector3(outer, 0, side > 0 ? north : south), 0, y, 1.6f, DarkWood);
        // Steps: at both ends and before each door.
        auto step = [&](float z, float width) {
            const float edge = inner + float(side) * -0.4f;
            Block(mesh, "planks.jpg", Vector3(std::min(inner, edge), 0, z - width / 2),
                  Vector3(std::max(inner, edge), y / 2, z + width / 2), 1.6f, DeckWood);
        };
        for (const Plot& plot : Layout::Plots)
            if (plot.side == side && std::strcmp(plot.name, "Blacksmith") != 0)
                step(std::strcmp(plot.name, "Sheriff") == 0 ? plot.zSouth + 2.0f : plot.zSouth + plot.length / 2,
                     2.0f);
        Block(mesh, "planks.jpg", Vector3(x0, 0, south - 0.45f), Vector3(x1, y / 2, south), 1.6f, DeckWood);
        Block(mesh, "planks.jpg", Vector3(x0, 0, north), Vector3(x1, y / 2, north + 0.45f), 1.6f, DeckWood);
        // The street's dust gathers in the shade along the boardwalk's edge.
        GroundShadow(mesh, inner - 0.6f, south, inner + 0.6f, north);
    }
}

// A node turning back and forth about `axis` through `swing` radians either way, once in
// `seconds`, from its place `at`; `lag` shifts it along its cycle (0 to 1).
SceneNode* Swinging(SceneNode& parent, const char* name, const Vector3& at, float baseTurn, const Vector3& axis,
                    float swing, double seconds, double lag)
{
    SceneNode* node = Group(parent, name, At(at, baseTurn));
    std::vector<NodeKey> keys;
    const int count = 8;
    for (int i = 0; i <= count; ++i) {
        const double t = double(i) / count;
        const float angle = swing * float(std::sin(TwoPi * (t + lag)));
        const Quaternion rotation =
            Quaternion::FromAxisAngle(Vector3(0, 1, 0), baseTurn) * Quaternion::FromAxisAngle(axis, angle);
        keys.push_back({ t, at, rotation, Vector3(1, 1, 1) });
    }
    node->AttachController(Looping(name, seconds, keys));
    return node;
}

// The saloon's swinging doors: two leaves hung at the sides of the doorway, each turning
// about its hinge, a little out of step with the other.
void SaloonDoors(SceneNode& street, const Materials& materials)
{
    const Vector3 door = Layout::SaloonDoors;
    const float leaf = 0.72f;
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        const Vector3 hinge = door + Vector3(0.12f, 0, side * (leaf + 0.06f));
        SceneNode* node = Swinging(street, i == 0 ? "Saloon Door South" : "Saloon Door North", hinge, 0.0f,
                                   Vector3(0, 1, 0), 0.22f * side, 3.2, i * 0.12);
        MeshBuilder mesh(materials);
        mesh.SetSunLit();
        // The leaf reaches from its hinge towards the middle of the doorway, chest high.
        const float z0 = 0, z1 = -side * leaf;
        // They move, so no lightmap reaches them: the sun lights them as they swing (their
        // street side, turned from it, gets the sky's light alone, as the porch's shade
        // around them does). Without a sun but with baked light they are painted with
        // that shade.
        const float shade = !materials.sun && materials.lightmaps ? 0.55f : 1.0f;
        Block(mesh, "planks.jpg", Vector3(-0.02f, 0.55f, std::min(z0, z1)), Vector3(0.02f, 1.75f, std::max(z0, z1)),
              1.6f, Color(210.0f / 255 * shade, 180.0f / 255 * shade, 150.0f / 255 * shade, 1));
        mesh.Commit(*node, node->GetName().GetBuffer());
    }
}

// The hotel's sign hangs from an iron arm over the boardwalk's edge and swings in the wind
// about the arm.
void HotelSign(SceneNode& street, MeshBuilder& fixed, const Materials& materials)
{
    const Vector3 at = Layout::HotelSign;
    Bar(fixed, "iron.jpg", Vector3(Layout::StreetHalfWidth + 0.3f, at.y + 0.05f, at.z),
        Vector3(at.x - 0.9f, at.y + 0.05f, at.z), 0.06f, MeshBuilder::White);
    Bar(fixed, "iron.jpg", Vector3(Layout::StreetHalfWidth + 0.3f, at.y - 0.7f, at.z),
        Vector3(at.x - 0.2f, at.y + 0.05f, at.z), 0.04f, MeshBuilder::White);
    SceneNode* node = Swinging(street, "Hotel Sign", at, 0.0f, Vector3(1, 0, 0), 0.14f, 4.6, 0.0);
    MeshBuilder mesh(materials);
    const int board = SignBoard("HOTEL");
    const float v0 = float(board) / SignBoardCount + 0.002f, v1 = float(board + 1) / SignBoardCount - 0.002f;
    // The word sits in the middle of its board: a shorter board shows it larger.
    const float width = 1.5f, height = 0.34f, top = -0.3f;
    for (float side : { -1.0f, 1.0f }) {
        const Vector3 left(side * width / 2, 0, side * 0.035f), right(-side * width / 2, 0, side * 0.035f);
        const Vector3 corners[4] = { { left.x, top - height, left.z }, { right.x, top - height, right.z },
                                     { right.x, top, right.z }, { left.x, top, left.z } };
        const Vector2 uv[4] = { { 0.2f, v1 }, { 0.8f, v1 }, { 0.8f, v0 }, { 0.2f, v0 } };
        mesh.Face("signs.jpg", corners, uv, MeshBuilder::White, 0.9f);
    }
    Block(mesh, "planks.jpg", Vector3(-width / 2 - 0.06f, top - height - 0.06f, -0.03f),
          Vector3(width / 2 + 0.06f, top + 0.06f, 0.03f), 1.6f, Rgb(120, 90, 70));
    for (float x : { -0.6f, 0.6f })
        Bar(mesh, "iron.jpg", Vector3(x, 0.0f, 0), Vector3(x, top + 0.06f, 0), 0.03f, MeshBuilder::White);
    mesh.Commit(*node, "Hotel Sign");
}

} // namespace

void BuildStreet(SceneNode& root, const Materials& materials)
{
    SceneNode* street = Group(root, "Main Street", At(0, 0, 0));
    MeshBuilder mesh(materials);
    mesh.SetBlended(ShadowPicture);
    mesh.SetLit();
    for (const Plot& plot : Layout::Plots)
        for (const Facade& look : Facades)
            if (std::strcmp(look.plot, plot.name) == 0)
                Building(mesh, plot, look);
    Boardwalks(mesh);
    BuildStreetProps(*street, mesh);
    BuildChurch(*street, mesh, materials);
    HotelSign(*street, mesh, materials);
    BuildAirFixtures(*street, mesh, materials);
    mesh.Commit(*street, "Main Street");

    SaloonDoors(*street, materials);

    // The poster on the sheriff's street wall keeps a mesh and a texture of its own: the
    // saver swaps that texture's picture for the user's photo.
    const Vector3 p = Layout::Poster;
    const float w = 0.6f, hh = 0.8f, tilt = 0.03f;
    const Vector3 poster[4] = { { p.x, p.y - hh - tilt, p.z + w }, { p.x, p.y - hh + tilt, p.z - w },
                                { p.x, p.y + hh + tilt, p.z - w }, { p.x, p.y + hh - tilt, p.z + w } };
    SceneAuthoring::AttachChild(*street, Quad("Poster", poster, 1, 1,
                                              Textured("Poster", materials.Get("Wanted_USER.jpg"),
                                                       Color(0.95f, 0.92f, 0.88f, 1))));
}

} // namespace Town

} // namespace Vorn
