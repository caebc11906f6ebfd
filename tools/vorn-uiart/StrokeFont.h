// The saver's own lettering: each glyph is a few centre lines (lines, elliptic arcs,
// curves) drawn with one round pen, so one definition serves the 64-pixel clock digits
// and the large title alike. Glyph units: baseline at 0, capitals and digits 1 high,
// small letters 0.62; every glyph's ink starts at x = 0 before the pen's width is added.
#pragma once

#include <vector>

#include "tools/vorn-uiart/Raster.h"

namespace Vorn {

namespace UiArt {

struct Glyph {
    std::vector<PathBuilder::Polyline> polylines; // glyph units
    float width;                                  // of the centre lines, glyph units
};

// The shapes of "0"-"9", ".", ":", " " and the letters a, c, D, e, l, m, n, p, r, S, s, t,
// u, v. False for any other character.
bool GetGlyph(char character, Glyph& glyph);

struct TextStyle {
    float size;     // pixels per glyph unit: the height of a capital
    float weight;   // pen radius, glyph units
    float slant;    // horizontal shift per unit of height (0 upright)
    float tracking; // extra space between glyphs, glyph units
};

// Width of the text's ink in pixels, slant left aside.
float MeasureText(const char* text, const TextStyle& style);
// The text's strokes in pixels, its ink starting at origin (the left end of its baseline).
// Characters without a glyph are skipped.
std::vector<Stroke> LayoutText(const char* text, Point origin, const TextStyle& style);
// One glyph's strokes in pixels, with the glyph's centre lines scaled by size and moved so
// that their box's lower-left corner lies at origin.
std::vector<Stroke> PlaceGlyph(const Glyph& glyph, Point origin, float size, float penRadius);

} // namespace UiArt

} // namespace Vorn
