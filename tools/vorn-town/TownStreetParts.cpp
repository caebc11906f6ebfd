/*
 * Builds the street's shapes as faces added to a MeshBuilder: plain quads, upright walls, picture
 * decals, boxes (straight or turned), square bars, discs, flat rings, and from these a spoked
 * wheel and a barrel, plus soft ground shadows. The larger shapes break down into Upright, Face4,
 * Disc and Ring, which end in the builder's Face or Triangle. Each of those passes an outward
 * direction, and ShadeFor turns it into the sun shade unless a fixed shade is given. Across
 * supplies the two side directions that Bar, Disc, Ring and Wheel lay out their corners with.
 */
#include "tools/vorn-town/TownStreetParts.h"

#include <algorithm>
#include <cmath>

#include "engine/core/MathUtil.h"

namespace Vorn {

namespace Town {

namespace {

// A zero-length vector gives straight up rather than a division by zero, so a degenerate axis
// still yields a usable frame.
Vector3 Normalised(const Vector3& v)
{
    const float length = v.Length();
    return length > 0 ? v * (1.0f / length) : Vector3(0, 1, 0);
}

// Two directions across `axis`, at right angles to it and to each other.
void Across(const Vector3& axis, Vector3& first, Vector3& second)
{
    const Vector3 along = Normalised(axis);
    // The helper must not lie along the axis, or the cross product would be near zero. For the
    // axis (0,1,0) the helper is (1,0,0), giving first (0,0,-1) and second (-1,0,0).
    const Vector3 helper = std::fabs(along.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    first = Normalised(along.Cross(helper));
    second = Normalised(along.Cross(first));
}

float ShadeFor(const Vector3& outward, float shade)
{
    // A negative shade, the default -1, means the shade comes from the outward side. A given shade
    // is capped at 1 but not raised.
    return shade >= 0 ? std::min(shade, 1.0f) : SunShade(outward);
}

// A band of an upright drum between two radii, its picture's v from v0 to v1 and going
// `turns` times around.
void Drum(MeshBuilder& mesh, const char* picture, const Vector3& base, float bottomRadius, float topRadius, float height,
          int sides, float turns, float v0, float v1, const Color& tint)
{
    for (int i = 0; i < sides; ++i) {
        // Angle 0 points along +z, and sin gives x, so the angle grows towards +x.
        const float a0 = TwoPi * float(i) / float(sides), a1 = TwoPi * float(i + 1) / float(sides);
        // Counted the other way round, so that the picture reads left to right from outside.
        const Vector3 corners[4] = {
            base + Vector3(bottomRadius * std::sin(a1), 0, bottomRadius * std::cos(a1)),
            base + Vector3(bottomRadius * std::sin(a0), 0, bottomRadius * std::cos(a0)),
            base + Vector3(topRadius * std::sin(a0), height, topRadius * std::cos(a0)),
            base + Vector3(topRadius * std::sin(a1), height, topRadius * std::cos(a1)),
        };
        // u runs `turns` times around the whole circle. With 10 sides and 2 turns, wedge 3 spans u
        // 0.6 to 0.8.
        const float u0 = turns * float(i) / float(sides), u1 = turns * float(i + 1) / float(sides);
        // Bottom corners take v1 and top corners v0, so the v0 edge of the band's picture is at
        // the top.
        const Vector2 uv[4] = { { u0, v1 }, { u1, v1 }, { u1, v0 }, { u0, v0 } };
        // The shading side is horizontal at the wedge's middle angle, even where differing radii
        // make the band slope.
        const float mid = (a0 + a1) / 2;
        Face4(mesh, picture, corners, uv, Vector3(std::sin(mid), 0, std::cos(mid)), tint);
    }
}

} // namespace

float RoofShade(const Vector3& outward)
{
    // Roofs get 15% more than the sun shade, capped at 1, so 0.9 becomes 1.035 and then 1.
    return std::min(1.0f, SunShade(outward) * 1.15f);
}

Color Rgb(int r, int g, int b)
{
    // Each byte is divided by 255 without clamping, and alpha is always 1.
    return Color(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f);
}

Color Paint(const Color& paint, const Color& base)
{
    // Each channel is paint over base, capped at 1, and a zero base channel gives 1. Paint 0.4
    // over base 0.8 gives 0.5, while 0.9 over 0.6 gives 1.5, capped to 1.
    auto part = [](float want, float have) { return std::min(1.0f, have > 0 ? want / have : 1.0f); };
    return Color(part(paint.r, base.r), part(paint.g, base.g), part(paint.b, base.b), 1.0f);
}

void Face4(MeshBuilder& mesh, const char* picture, const Vector3 (&corners)[4], const Vector3& outward, float tile,
           const Color& tint, float shade)
{
    // u repeats along the bottom edge and v along the left edge. A face 3 m wide and 2 m tall with
    // tile 1 gets (0,2), (3,2), (3,0), (0,0), so v is 0 along the top.
    const float u = (corners[1] - corners[0]).Length() / tile;
    const float v = (corners[3] - corners[0]).Length() / tile;
    const Vector2 uv[4] = { { 0, v }, { u, v }, { u, 0 }, { 0, 0 } };
    mesh.Face(picture, corners, uv, tint, ShadeFor(outward, shade), &outward);
}

void Face4(MeshBuilder& mesh, const char* picture, const Vector3 (&corners)[4], const Vector2 (&uv)[4],
           const Vector3& outward, const Color& tint, float shade)
{
    mesh.Face(picture, corners, uv, tint, ShadeFor(outward, shade), &outward);
}

void Upright(MeshBuilder& mesh, const char* picture, const Vector3& left, const Vector3& right, float bottom, float top,
             float tile, const Color& tint, float shade)
{
    const Vector3 corners[4] = { { left.x, bottom, left.z }, { right.x, bottom, right.z }, { right.x, top, right.z },
                                 { left.x, top, left.z } };
    // Seen from outside, left lies to the left: the outward side follows from the order.
    const Vector3 outward(right.z - left.z, 0, left.x - right.x);
    Face4(mesh, picture, corners, outward, tile, tint, shade);
}

void Decal(MeshBuilder& mesh, const char* picture, const Vector3& left, const Vector3& right, float bottom, float top,
           const Color& tint, float vTop, float vBottom, float shade)
{
    const Vector3 corners[4] = { { left.x, bottom, left.z }, { right.x, bottom, right.z }, { right.x, top, right.z },
                                 { left.x, top, left.z } };
    // The picture spans u 0 to 1 once. With the defaults, v is 0 at the top and 1 at the bottom.
    const Vector2 uv[4] = { { 0, vBottom }, { 1, vBottom }, { 1, vTop }, { 0, vTop } };
    const Vector3 outward(right.z - left.z, 0, left.x - right.x);
    Face4(mesh, picture, corners, uv, outward, tint, shade);
}

void Block(MeshBuilder& mesh, const char* picture, const Vector3& low, const Vector3& high, float tile,
           const Color& tint, float underShade)
{
    // The side orders assume low is below high on every axis. Otherwise the faces' outward sides
    // point inwards.
    const float x0 = low.x, y0 = low.y, z0 = low.z, x1 = high.x, y1 = high.y, z1 = high.z;
    // The four sides and the top take the sun shade. underShade reaches only the bottom.
    Upright(mesh, picture, Vector3(x0, 0, z0), Vector3(x1, 0, z0), y0, y1, tile, tint); // south
    Upright(mesh, picture, Vector3(x1, 0, z1), Vector3(x0, 0, z1), y0, y1, tile, tint); // north
    Upright(mesh, picture, Vector3(x0, 0, z1), Vector3(x0, 0, z0), y0, y1, tile, tint); // west
    Upright(mesh, picture, Vector3(x1, 0, z0), Vector3(x1, 0, z1), y0, y1, tile, tint); // east
    const Vector3 top[4] = { { x0, y1, z0 }, { x1, y1, z0 }, { x1, y1, z1 }, { x0, y1, z1 } };
    Face4(mesh, picture, top, Vector3(0, 1, 0), tile, tint);
    // An underShade of 0, the default, leaves the bottom out. A positive value is used as a fixed
    // shade, not derived from the sun.
    if (underShade > 0) {
        // The corners are wound opposite to the top's, so the face is seen from below.
        const Vector3 bottom[4] = { { x0, y0, z1 }, { x1, y0, z1 }, { x1, y0, z0 }, { x0, y0, z0 } };
        Face4(mesh, picture, bottom, Vector3(0, -1, 0), tile, tint, underShade);
    }
}

void TurnedBlock(MeshBuilder& mesh, const char* picture, const Vector3& centre, const Vector3& size, float turn,
                 float tile, const Color& tint)
{
    // place turns (x, z) by `turn` about the vertical and then moves it to the centre. With turn
    // π/2, c is 0 and s is 1, so place(hx, 0) lands at (centre.x, 0, centre.z - hx).
    const float c = std::cos(turn), s = std::sin(turn);
    auto place = [&](float x, float z) { return Vector3(centre.x + c * x + s * z, 0, centre.z - s * x + c * z); };
    // centre.y is the floor of the block, not its middle.
    const float hx = size.x / 2, hz = size.z / 2, y0 = centre.y, y1 = centre.y + size.y;
    Upright(mesh, picture, place(-hx, -hz), place(hx, -hz), y0, y1, tile, tint);
    Upright(mesh, picture, place(hx, hz), place(-hx, hz), y0, y1, tile, tint);
    Upright(mesh, picture, place(-hx, hz), place(-hx, -hz), y0, y1, tile, tint);
    Upright(mesh, picture, place(hx, -hz), place(hx, hz), y0, y1, tile, tint);
    // The top reuses the side corners in the same order. A turned block has no bottom face.
    const Vector3 p0 = place(-hx, -hz), p1 = place(hx, -hz), p2 = place(hx, hz), p3 = place(-hx, hz);
    const Vector3 top[4] = { { p0.x, y1, p0.z }, { p1.x, y1, p1.z }, { p2.x, y1, p2.z }, { p3.x, y1, p3.z } };
    Face4(mesh, picture, top, Vector3(0, 1, 0), tile, tint);
}

void Bar(MeshBuilder& mesh, const char* picture, const Vector3& from, const Vector3& to, float thickness,
         const Color& tint)
{
    Vector3 first, second;
    Across(to - from, first, second);
    const float h = thickness / 2;
    // Each entry is the one before it turned a quarter about the bar. A face offsets by h along
    // its own direction and spans ±h along the next one.
    const Vector3 sides[4] = { first, second, first * -1.0f, second * -1.0f };
    for (int i = 0; i < 4; ++i) {
        const Vector3& out = sides[i];
        const Vector3& next = sides[(i + 1) % 4];
        const Vector3 corners[4] = { from + out * h - next * h, from + out * h + next * h, to + out * h + next * h,
                                     to + out * h - next * h };
        // The picture repeats every half metre along and across the bar.
        Face4(mesh, picture, corners, out, 0.5f, tint);
    }
}

void Disc(MeshBuilder& mesh, const char* picture, const Vector3& centre, const Vector3& axis, float radius, int sides,
          const Color& tint, float shade)
{
    Vector3 first, second;
    Across(axis, first, second);
    // One shade, taken from the axis, serves every wedge.
    const float s = ShadeFor(axis, shade);
    for (int i = 0; i < sides; ++i) {
        const float a0 = TwoPi * float(i) / float(sides), a1 = TwoPi * float(i + 1) / float(sides);
        const Vector3 corners[3] = { centre,
                                     centre + first * (radius * std::cos(a0)) + second * (radius * std::sin(a0)),
                                     centre + first * (radius * std::cos(a1)) + second * (radius * std::sin(a1)) };
        // The disc maps onto the circle inscribed in the picture. Angle 0 lands at (1, 0.5) and a
        // quarter turn at (0.5, 0).
        const Vector2 uv[3] = { { 0.5f, 0.5f },
                                { 0.5f + 0.5f * std::cos(a0), 0.5f - 0.5f * std::sin(a0) },
                                { 0.5f + 0.5f * std::cos(a1), 0.5f - 0.5f * std::sin(a1) } };
        mesh.Triangle(picture, corners, uv, tint, s, &axis);
    }
}

void Ring(MeshBuilder& mesh, const char* picture, const Vector3& centre, const Vector3& axis, float outer, float inner,
          int sides, const Color& tint, float shade)
{
    Vector3 first, second;
    Across(axis, first, second);
    for (int i = 0; i < sides; ++i) {
        const float a0 = TwoPi * float(i) / float(sides), a1 = TwoPi * float(i + 1) / float(sides);
        const Vector3 d0 = first * std::cos(a0) + second * std::sin(a0);
        const Vector3 d1 = first * std::cos(a1) + second * std::sin(a1);
        const Vector3 corners[4] = { centre + d0 * inner, centre + d0 * outer, centre + d1 * outer, centre + d1 * inner };
        // f shrinks the inner edge's picture circle in proportion. Outer 0.6 and inner 0.53 give f
        // ≈ 0.883, so the ring shows the matching band of a disc picture.
        const float f = inner / outer;
        const Vector2 uv[4] = { { 0.5f + 0.5f * f * std::cos(a0), 0.5f - 0.5f * f * std::sin(a0) },
                                { 0.5f + 0.5f * std::cos(a0), 0.5f - 0.5f * std::sin(a0) },
                                { 0.5f + 0.5f * std::cos(a1), 0.5f - 0.5f * std::sin(a1) },
                                { 0.5f + 0.5f * f * std::cos(a1), 0.5f - 0.5f * f * std::sin(a1) } };
        Face4(mesh, picture, corners, uv, axis, tint, shade);
    }
}

void Wheel(MeshBuilder& mesh, const Vector3& centre, const Vector3& axis, float radius, int spokes)
{
    // The iron rim covers the outer 0.07 m and the wood ring the next 0.06 m. The spokes run from
    // 0.1 m to radius - 0.1, overlapping the wood ring and starting under the 0.12 m hub discs.
    const Color wood = Rgb(150, 130, 110);
    Ring(mesh, "iron.jpg", centre, axis, radius, radius - 0.07f, 16, MeshBuilder::White);
    Ring(mesh, "planks.jpg", centre, axis, radius - 0.07f, radius - 0.13f, 16, wood);
    Vector3 first, second;
    Across(axis, first, second);
    for (int i = 0; i < spokes; ++i) {
        const float a = TwoPi * float(i) / float(spokes);
        const Vector3 out = first * std::cos(a) + second * std::sin(a);
        Bar(mesh, "planks.jpg", centre + out * 0.1f, centre + out * (radius - 0.1f), 0.045f, wood);
    }
    const Vector3 along = Normalised(axis);
    // There is one hub cap 0.04 m to each side of the centre, each facing away from the wheel, so
    // both sides show a cap.
    Disc(mesh, "iron.jpg", centre + along * 0.04f, axis, 0.12f, 8, MeshBuilder::White);
    Disc(mesh, "iron.jpg", centre - along * 0.04f, axis * -1.0f, 0.12f, 8, MeshBuilder::White);
}

void Barrel(MeshBuilder& mesh, const Vector3& base, float radius, float height)
{
    // The lower band widens to a belly 10% wider and the upper narrows back. The lower band takes
    // the picture's v 0.5 to 1 and the upper 0 to 0.5, each going around twice.
    const float belly = radius * 1.1f;
    Drum(mesh, "barrel.jpg", base, radius, belly, height / 2, 10, 2.0f, 0.5f, 1.0f, MeshBuilder::White);
    Drum(mesh, "barrel.jpg", base + Vector3(0, height / 2, 0), belly, radius, height / 2, 10, 2.0f, 0.0f, 0.5f,
         MeshBuilder::White);
    // The lid sits 2 cm below the top and at 97% of the radius, inside the staves.
    Disc(mesh, "planks.jpg", base + Vector3(0, height - 0.02f, 0), Vector3(0, 1, 0), radius * 0.97f, 10,
         Rgb(190, 170, 150));
}

void GroundShadow(MeshBuilder& mesh, float x0, float z0, float x1, float z1, float y)
{
    // Baked light darkens the ground under things itself.
    if (mesh.IsLit())
        return;
    // The patch is lifted 3 cm so that it does not flicker against the surface at y.
    const float lift = y + 0.03f;
    const float dx = std::fabs(x1 - x0), dz = std::fabs(z1 - z0);
    // A long strip keeps the blob's soft edges across it and at its ends, and the blob's
    // middle along the rest, so that it does not fade into a thin ellipse.
    const bool alongZ = dz >= dx;
    const float across = alongZ ? dx : dz, length = alongZ ? dz : dx;
    // Each end piece is as long as the strip is wide, but at most half its length. A 1 × 6 m strip
    // gets stops 0, 1, 5, 6, and its middle piece samples only u 0.5. A 2 × 2 m patch gets stops
    // 0, 1, 1, 2, so its middle piece is skipped.
    const float end = std::min(across, length / 2);
    const float stops[4] = { 0.0f, end, length - end, length };
    const float us[4] = { 0.0f, 0.5f, 0.5f, 1.0f };
    for (int piece = 0; piece < 3; ++piece) {
        // Pieces under a millimetre long are dropped.
        if (stops[piece + 1] - stops[piece] <= 0.001f)
            continue;
        const float a = stops[piece], b = stops[piece + 1];
        Vector3 corners[4];
        if (alongZ) {
            // Corners start from the smaller coordinates, so the two corners may be given in
            // either order.
            const float lowX = std::min(x0, x1), lowZ = std::min(z0, z1);
            corners[0] = Vector3(lowX, lift, lowZ + a);
            corners[1] = Vector3(lowX, lift, lowZ + b);
            corners[2] = Vector3(lowX + dx, lift, lowZ + b);
            corners[3] = Vector3(lowX + dx, lift, lowZ + a);
        } else {
            const float lowX = std::min(x0, x1), lowZ = std::min(z0, z1);
            corners[0] = Vector3(lowX + a, lift, lowZ);
            corners[1] = Vector3(lowX + b, lift, lowZ);
            corners[2] = Vector3(lowX + b, lift, lowZ + dz);
            corners[3] = Vector3(lowX + a, lift, lowZ + dz);
        }
        const Vector2 uv[4] = { { us[piece], 0 }, { us[piece + 1], 0 }, { us[piece + 1], 1 }, { us[piece], 1 } };
        // The shade is fixed at 1 and no outward side is passed.
        mesh.Face(ShadowPicture, corners, uv, MeshBuilder::White, 1.0f);
    }
}

} // namespace Town

} // namespace Vorn
