// The capitals of the signs and the poster, drawn with the stroke font's round pen, and the
// strokes of a line of them, measured and centred.
#pragma once

#include <algorithm>
#include <vector>

#include "tools/vorn-uiart/StrokeFont.h"

namespace Vorn {

namespace Town {

namespace Painting {

// The capitals the signs and the poster need, in the stroke font's glyph units (capitals 1
// high, ink from x = 0), drawn with the same round pen; the font's own glyphs for the rest.
bool SignGlyph(char character, UiArt::Glyph& glyph);

// Capitals `size` pixels high with a pen of `pen` glyph units and `tracking` between them.
struct Lettering {
    float size;
    float pen;
    float tracking;

    float Measure(const char* text) const
    {
        float width = 0;
        int count = 0;
        for (const char* c = text; *c; ++c) {
            UiArt::Glyph glyph;
            if (SignGlyph(*c, glyph))
                width += glyph.width + 2 * pen, ++count;
        }
        return (width + tracking * float(std::max(0, count - 1))) * size;
    }
    // The text's strokes, centred on (cx, cy) with the capitals' middle on cy.
    std::vector<UiArt::Stroke> Centred(const char* text, float cx, float cy) const
    {
        std::vector<UiArt::Stroke> strokes;
        float x = cx - Measure(text) / 2;
        for (const char* c = text; *c; ++c) {
            UiArt::Glyph glyph;
            if (!SignGlyph(*c, glyph))
                continue;
            for (const UiArt::Stroke& stroke : UiArt::PlaceGlyph(glyph, { x + pen * size, cy - size / 2 }, size, pen * size))
                strokes.push_back(stroke);
            x += (glyph.width + 2 * pen + tracking) * size;
        }
        return strokes;
    }
};

// Shifted copies of strokes, for the drop shade under painted letters.
std::vector<UiArt::Stroke> Shifted(std::vector<UiArt::Stroke> strokes, float dx, float dy);

} // namespace Painting

} // namespace Town

} // namespace Vorn
