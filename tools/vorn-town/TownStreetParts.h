// What the street's buildings and props are put together from: faces, blocks, discs and
// rings whose sun shade comes from their known outward side, and the soft ground shadows.
// Everything goes into the street's one MeshBuilder, so these add faces, not nodes.
#pragma once

#include "tools/vorn-town/TownKit.h"

namespace Vorn {

namespace Town {

// The painted light beyond the sun shade: the undersides of porches and balconies are
// darker than any wall, and roofs turned to the sky keep a little more light than walls.
constexpr float UndersideShade = 0.45f;
float RoofShade(const Vector3& outward);

// A colour from its sRGB bytes, as the palette gives it.
Color Rgb(int r, int g, int b);
// The paint multiplier that turns a picture whose colours average `base` into `paint`
// (components kept at or below 1, so a pale picture takes the paint best).
Color Paint(const Color& paint, const Color& base);

// A face of four corners (bottom left, bottom right, top right, top left as seen from
// outside), shaded for its outward side unless `shade` (0 to 1) is given. The picture
// repeats every `tile` metres along both edges.
void Face4(MeshBuilder& mesh, const char* picture, const Vector3 (&corners)[4], const Vector3& outward, float tile,
           const Color& tint, float shade = -1.0f);
// The same with the face's own texture coordinates.
void Face4(MeshBuilder& mesh, const char* picture, const Vector3 (&corners)[4], const Vector2 (&uv)[4],
           const Vector3& outward, const Color& tint, float shade = -1.0f);
// An upright face from `left` to `right` (seen from outside) between two heights.
void Upright(MeshBuilder& mesh, const char* picture, const Vector3& left, const Vector3& right, float bottom, float top,
             float tile, const Color& tint, float shade = -1.0f);
// A picture stretched once over an upright face (a window, a door, a sign board).
void Decal(MeshBuilder& mesh, const char* picture, const Vector3& left, const Vector3& right, float bottom, float top,
           const Color& tint, float vTop = 0.0f, float vBottom = 1.0f, float shade = -1.0f);

// A block from `low` to `high`: four sides and the top, each shaded for its side; the
// bottom too when `underShade` is above 0 (things seen from below: a balcony, a tank).
void Block(MeshBuilder& mesh, const char* picture, const Vector3& low, const Vector3& high, float tile,
           const Color& tint, float underShade = 0.0f);
// A block of `size` whose floor's middle is at `centre`, turned by `turn` radians about
// the vertical (crates set down askew, fence rails between posts).
void TurnedBlock(MeshBuilder& mesh, const char* picture, const Vector3& centre, const Vector3& size, float turn,
                 float tile, const Color& tint);
// A bar of square cross-section `thickness` from `from` to `to` in any direction (braces,
// spokes, chains, poles that lean).
void Bar(MeshBuilder& mesh, const char* picture, const Vector3& from, const Vector3& to, float thickness,
         const Color& tint);
// A flat round face of `sides` wedges facing along `axis` (a lid, a hub, the well's water).
void Disc(MeshBuilder& mesh, const char* picture, const Vector3& centre, const Vector3& axis, float radius, int sides,
          const Color& tint, float shade = -1.0f);
// A flat ring between two radii facing along `axis` (a wheel's rim, a well's kerb).
void Ring(MeshBuilder& mesh, const char* picture, const Vector3& centre, const Vector3& axis, float outer, float inner,
          int sides, const Color& tint, float shade = -1.0f);
// A spoked wheel of `radius` on an axle along `axis`: iron rim, wooden spokes and hub.
void Wheel(MeshBuilder& mesh, const Vector3& centre, const Vector3& axis, float radius, int spokes);
// A barrel of 0.9 m standing at `base`, bellied in the middle, with its lid.
void Barrel(MeshBuilder& mesh, const Vector3& base, float radius = 0.3f, float height = 0.9f);

// A soft dark patch lying just above the ground (or a deck) at height `y`, from (x0, z0)
// to (x1, z1). Drawn blended after everything opaque. None for a lit builder, whose light
// is baked with its shadows.
void GroundShadow(MeshBuilder& mesh, float x0, float z0, float x1, float z1, float y = 0.0f);
constexpr const char* ShadowPicture = "shadow.tga";

} // namespace Town

} // namespace Vorn
