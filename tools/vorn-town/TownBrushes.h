// What the painters of the town's pictures share: the raster's types, colours from the
// palette, and the brushes that paint across a tiled picture's edges, stroke lines and fill
// shapes. Wood grain is here too, as most painters show some wood.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/vorn-town/TownPalette.h"
#include "tools/vorn-uiart/Raster.h"
#include "tools/vorn-uiart/StrokeFont.h"

namespace Vorn {

namespace Town {

namespace Painting {

using UiArt::Canvas;
using UiArt::FromBytes;
using UiArt::HashUnit;
using UiArt::Mix;
using UiArt::Rgba;

// A colour of the palette, opaque.
inline Rgba Hex(uint32_t rgb) { return FromBytes(int(rgb >> 16), int((rgb >> 8) & 255), int(rgb & 255)); }
// The colour's channels times k, its alpha kept.
inline Rgba Scale(const Rgba& c, float k) { return Rgba{ c.r * k, c.g * k, c.b * k, c.a }; }

// A disc painted at its place and at the copies a tiled picture shows across its edges.
void WrappedDisc(Canvas& canvas, float cx, float cy, float radius, const Rgba& color, float softness = 1.0f);

// Strokes painted one by one in one colour, coverage through the distance to each segment;
// with `wrap` they also reach across the edges of a tiled picture.
void PaintStrokes(Canvas& canvas, const std::vector<UiArt::Stroke>& strokes, const Rgba& color, bool wrap = false);

// A filled polygon, anti-aliased by 4 × 4 samples a pixel (even-odd rule).
void FillPolygon(Canvas& canvas, const std::vector<UiArt::Point>& points, const Rgba& color);

// Wood seen along its grain: fine streaks along x (or along y when `vertical`), from the
// grey-bleached to the dark brown of old boards.
Rgba WoodGrain(float x, float y, int width, int height, bool vertical, uint32_t seed, float tone = 1.0f);

} // namespace Painting

} // namespace Town

} // namespace Vorn
