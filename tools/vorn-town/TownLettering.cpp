/*
 * Supplies the painted capitals for the town's signs and poster. SignGlyph draws a fixed set of
 * letters and marks as polylines in glyph units (capitals one unit high, ink starting at x = 0)
 * and hands every other character to the stroke font's own glyph. Shifted offsets a set of strokes
 * for a drop shade. Lettering in the header measures and places text through SignGlyph, so a
 * character it rejects is skipped there entirely.
 */
#include "tools/vorn-town/TownLettering.h"

#include <algorithm>

namespace Vorn {

namespace Town {

namespace Painting {

bool SignGlyph(char character, UiArt::Glyph& glyph)
{
    UiArt::PathBuilder path;
    // Every case that breaks out of the switch sets its own width. The cases that return early
    // never read this value.
    float width = -1.0f;
    switch (character) {
    case 'A':
        path.MoveTo(0.0f, 0.0f), path.LineTo(0.32f, 1.0f), path.LineTo(0.64f, 0.0f);
        path.MoveTo(0.12f, 0.34f), path.LineTo(0.52f, 0.34f);
        width = 0.64f;
        break;
    case 'B':
        path.MoveTo(0.0f, 0.0f), path.LineTo(0.0f, 1.0f), path.LineTo(0.28f, 1.0f);
        // The bowl's centre and radii give it a span of y 0.52 to 1.0 (0.76 ± 0.24), so it meets
        // the stem at the top and again at the middle bar.
        path.ArcTo(0.28f, 0.76f, 0.22f, 0.24f, 90.0f, -90.0f), path.LineTo(0.0f, 0.52f);
        path.MoveTo(0.0f, 0.52f), path.LineTo(0.30f, 0.52f);
        path.ArcTo(0.30f, 0.26f, 0.26f, 0.26f, 90.0f, -90.0f), path.LineTo(0.0f, 0.0f);
        width = 0.56f;
        break;
    case 'C':
        path.ArcTo(0.32f, 0.5f, 0.32f, 0.5f, 50.0f, 310.0f);
        width = 0.58f;
        break;
    case 'E':
        path.MoveTo(0.50f, 1.0f), path.LineTo(0.0f, 1.0f), path.LineTo(0.0f, 0.0f), path.LineTo(0.50f, 0.0f);
        path.MoveTo(0.0f, 0.52f), path.LineTo(0.40f, 0.52f);
        width = 0.50f;
        break;
    case 'F':
        path.MoveTo(0.50f, 1.0f), path.LineTo(0.0f, 1.0f), path.LineTo(0.0f, 0.0f);
        path.MoveTo(0.0f, 0.52f), path.LineTo(0.40f, 0.52f);
        width = 0.48f;
        break;
    case 'G':
        path.ArcTo(0.34f, 0.5f, 0.34f, 0.5f, 50.0f, 350.0f);
        path.MoveTo(0.38f, 0.42f), path.LineTo(0.68f, 0.42f), path.LineTo(0.68f, 0.10f);
        width = 0.68f;
        break;
    case 'H':
        path.MoveTo(0.0f, 0.0f), path.LineTo(0.0f, 1.0f);
        path.MoveTo(0.56f, 0.0f), path.LineTo(0.56f, 1.0f);
        path.MoveTo(0.0f, 0.52f), path.LineTo(0.56f, 0.52f);
        width = 0.56f;
        break;
    case 'I':
        path.MoveTo(0.0f, 0.0f), path.LineTo(0.0f, 1.0f);
        width = 0.0f;
        break;
    case 'K':
        path.MoveTo(0.0f, 0.0f), path.LineTo(0.0f, 1.0f);
        path.MoveTo(0.54f, 1.0f), path.LineTo(0.0f, 0.36f);
        path.MoveTo(0.18f, 0.57f), path.LineTo(0.56f, 0.0f);
        width = 0.56f;
        break;
    case 'L':
        path.MoveTo(0.0f, 1.0f), path.LineTo(0.0f, 0.0f), path.LineTo(0.46f, 0.0f);
        width = 0.46f;
        break;
    case 'M':
        path.MoveTo(0.0f, 0.0f), path.LineTo(0.0f, 1.0f), path.LineTo(0.34f, 0.28f), path.LineTo(0.68f, 1.0f),
            path.LineTo(0.68f, 0.0f);
        width = 0.68f;
        break;
    case 'N':
        path.MoveTo(0.0f, 0.0f), path.LineTo(0.0f, 1.0f), path.LineTo(0.58f, 0.0f), path.LineTo(0.58f, 1.0f);
        width = 0.58f;
        break;
    case 'O':
        path.Ellipse(0.36f, 0.5f, 0.36f, 0.5f);
        width = 0.72f;
        break;
    case 'P':
    case 'R':
        // P and R share the same stem and bowl. Only R adds the leg, which runs from the bowl's
        // foot at y 0.46 down to the baseline.
        path.MoveTo(0.0f, 0.0f), path.LineTo(0.0f, 1.0f), path.LineTo(0.28f, 1.0f);
        path.ArcTo(0.28f, 0.73f, 0.26f, 0.27f, 90.0f, -90.0f), path.LineTo(0.0f, 0.46f);
        if (character == 'R')
            path.MoveTo(0.26f, 0.46f), path.LineTo(0.56f, 0.0f);
        width = 0.56f;
        break;
    case 'T':
        path.MoveTo(0.0f, 1.0f), path.LineTo(0.60f, 1.0f);
        path.MoveTo(0.30f, 1.0f), path.LineTo(0.30f, 0.0f);
        width = 0.60f;
        break;
    case 'U':
        path.MoveTo(0.0f, 1.0f), path.LineTo(0.0f, 0.30f);
        path.ArcTo(0.29f, 0.30f, 0.29f, 0.30f, 180.0f, 360.0f), path.LineTo(0.58f, 1.0f);
        width = 0.58f;
        break;
    case 'V':
        path.MoveTo(0.0f, 1.0f), path.LineTo(0.31f, 0.0f), path.LineTo(0.62f, 1.0f);
        width = 0.62f;
        break;
    case 'W':
        path.MoveTo(0.0f, 1.0f), path.LineTo(0.20f, 0.0f), path.LineTo(0.42f, 0.72f), path.LineTo(0.64f, 0.0f),
            path.LineTo(0.84f, 1.0f);
        width = 0.84f;
        break;
    case 'Y':
        path.MoveTo(0.0f, 1.0f), path.LineTo(0.30f, 0.50f), path.LineTo(0.60f, 1.0f);
        path.MoveTo(0.30f, 0.50f), path.LineTo(0.30f, 0.0f);
        width = 0.60f;
        break;
    case '&':
        path.MoveTo(0.60f, 0.0f), path.LineTo(0.16f, 0.60f);
        path.ArcTo(0.28f, 0.80f, 0.16f, 0.20f, 225.0f, -45.0f);
        path.LineTo(0.10f, 0.38f);
        path.ArcTo(0.26f, 0.22f, 0.22f, 0.22f, 135.0f, 300.0f);
        path.LineTo(0.62f, 0.44f);
        width = 0.62f;
        break;
    case '$':
        // The dollar sign starts from the font's own S. If the font has no S, the dollar sign is
        // rejected as well.
        if (!UiArt::GetGlyph('S', glyph))
            return false;
        // The bar overshoots the capital height by 0.14 above and below, so it shows past the S at
        // both ends.
        path.MoveTo(0.29f, -0.14f), path.LineTo(0.29f, 1.14f);
        // The bar is appended to the S's polylines, and the glyph keeps the S's width.
        for (UiArt::PathBuilder::Polyline& line : path.TakePolylines())
            glyph.polylines.push_back(line);
        return true;
    default:
        // Any other character is left entirely to the font, and whether it succeeds is passed back
        // unchanged.
        return UiArt::GetGlyph(character, glyph);
    }
    // Only the cases that break out of the switch reach here, each with its path and width.
    glyph.polylines = path.TakePolylines();
    glyph.width = width;
    return true;
}

// The strokes are taken by value, so the caller's vector is left as it was. Every point of every
// stroke is offset by the same dx and dy.
std::vector<UiArt::Stroke> Shifted(std::vector<UiArt::Stroke> strokes, float dx, float dy)
{
    for (UiArt::Stroke& stroke : strokes)
        for (UiArt::Point& p : stroke.points)
            p.x += dx, p.y += dy;
    return strokes;
}

} // namespace Painting

} // namespace Town

} // namespace Vorn
