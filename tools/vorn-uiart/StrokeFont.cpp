/*
 * Defines centre-line glyphs for the digits and a few letters in glyph units, where a digit box is
 * DigitWidth wide and 1 tall with the baseline at 0. GetGlyph draws one character into a fresh
 * PathBuilder, trying the digits first, and returns its polylines with an advance width.
 * LayoutText and MeasureText walk a string by the same spacing rule: each glyph is padded by the
 * pen weight on both sides and followed by tracking, and everything is scaled by size. LayoutText
 * also shears by slant. Both skip characters without a shape.
 */
#include "tools/vorn-uiart/StrokeFont.h"

namespace Vorn {

namespace UiArt {

namespace {

// Digits share one width so that the clock's figures line up like a tabular face.
constexpr float DigitWidth = 0.56f;
constexpr float SpaceWidth = 0.30f;
// Dots are drawn with a heavier pen than lines so that they read at the same weight.
constexpr float DotWeight = 1.5f;

void SixShape(PathBuilder& path)
{
    // The bowl is a closed ellipse. The stem then starts as a separate polyline on the bowl's left
    // side at middle height and curves up to the top right.
    path.Ellipse(0.29f, 0.32f, 0.27f, 0.32f);
    path.MoveTo(0.02f, 0.32f);
    path.CubicTo(0.02f, 0.78f, 0.20f, 1.0f, 0.47f, 0.97f);
}

// The three-like shape of "3", shared by the digit and the "3D" of the title.
void ThreeShape(PathBuilder& path)
{
    // From a fresh builder this arc starts its own polyline, sweeping clockwise from 150 degrees
    // to the bowl's bottom at (0.28, 0.52).
    path.ArcTo(0.28f, 0.76f, 0.25f, 0.24f, 150.0f, -90.0f);
    path.MoveTo(0.18f, 0.52f);
    path.LineTo(0.28f, 0.52f);
    // The lower arc starts at 90 degrees, at (0.28, 0.52), where the middle bar ends; Append skips
    // the repeat, so the bar and the lower bowl form one polyline.
    path.ArcTo(0.28f, 0.26f, 0.28f, 0.26f, 90.0f, -150.0f);
}

// "9" is "6" turned half a turn about the middle of the digit box.
void TurnHalf(std::vector<PathBuilder::Polyline>& polylines)
{
    // Point reflection through (0.28, 0.5), the centre of the box: the six's stem tip (0.47, 0.97)
    // lands at (0.09, 0.03).
    for (PathBuilder::Polyline& polyline : polylines)
        for (Point& point : polyline.points)
            point = { DigitWidth - point.x, 1.0f - point.y };
}

bool BuildDigit(char character, PathBuilder& path)
{
    // Returns false, having drawn nothing, for any character that is not a digit.
    switch (character) {
    case '0':
        path.Ellipse(0.28f, 0.5f, 0.28f, 0.5f);
        return true;
    case '1':
        path.MoveTo(0.10f, 0.80f);
        path.LineTo(0.34f, 1.0f);
        path.LineTo(0.34f, 0.0f);
        return true;
    case '2':
        path.ArcTo(0.28f, 0.72f, 0.27f, 0.28f, 155.0f, -35.0f);
        // The curve continues the arc's polyline down to the bottom-left corner, and the base then
        // runs along the baseline.
        path.CubicTo(0.40f, 0.42f, 0.12f, 0.16f, 0.0f, 0.0f);
        path.LineTo(0.56f, 0.0f);
        return true;
    case '3':
        ThreeShape(path);
        return true;
    case '4':
        path.MoveTo(0.42f, 0.0f);
        path.LineTo(0.42f, 1.0f);
        path.LineTo(0.0f, 0.30f);
        path.LineTo(0.56f, 0.30f);
        return true;
    case '5':
        path.MoveTo(0.50f, 1.0f);
        path.LineTo(0.10f, 1.0f);
        path.LineTo(0.06f, 0.55f);
        // The path is still open, so the bowl joins (0.06, 0.55) by a short line to its starting
        // point near (0.08, 0.54).
        path.ArcTo(0.29f, 0.33f, 0.27f, 0.33f, 140.0f, -145.0f);
        return true;
    case '6':
    case '9':
        // '9' draws the six here; GetGlyph turns it afterwards.
        SixShape(path);
        return true;
    case '7':
        path.MoveTo(0.0f, 1.0f);
        path.LineTo(0.56f, 1.0f);
        path.CubicTo(0.40f, 0.72f, 0.26f, 0.40f, 0.22f, 0.0f);
        return true;
    case '8':
        path.Ellipse(0.28f, 0.76f, 0.23f, 0.24f);
        path.Ellipse(0.28f, 0.27f, 0.28f, 0.27f);
        return true;
    default:
        return false;
    }
}

// Returns the glyph's width, or a negative value for a character without a shape.
float BuildLetter(char character, PathBuilder& path)
{
    // The width returned excludes the pen padding that layout adds on each side; punctuation is
    // drawn with weighted dots.
    switch (character) {
    case '.':
        path.Dot(0.10f, 0.08f, DotWeight);
        return 0.20f;
    case ':':
        path.Dot(0.10f, 0.20f, DotWeight);
        path.Dot(0.10f, 0.68f, DotWeight);
        return 0.20f;
    case ' ':
        return SpaceWidth;
    case 'a':
        path.Ellipse(0.24f, 0.31f, 0.24f, 0.31f);
        path.MoveTo(0.48f, 0.62f);
        path.LineTo(0.48f, 0.0f);
        return 0.48f;
    case 'c':
        path.ArcTo(0.24f, 0.31f, 0.23f, 0.31f, 45.0f, 315.0f);
        return 0.44f;
    case 'D':
        path.MoveTo(0.0f, 0.0f);
        path.LineTo(0.0f, 1.0f);
        path.LineTo(0.22f, 1.0f);
        // The arc starts at (0.22, 1.0), the end of the top line, and sweeps clockwise to (0.22,
        // 0.0), giving the width 0.22 + 0.42 = 0.64.
        path.ArcTo(0.22f, 0.5f, 0.42f, 0.5f, 90.0f, -90.0f);
        path.LineTo(0.0f, 0.0f);
        return 0.64f;
    case 'e':
        path.MoveTo(0.02f, 0.31f);
        path.LineTo(0.47f, 0.31f);
        // The arc starts at angle 0, at the bar's right end, and continues the same polyline
        // counter-clockwise, leaving an opening below the bar on the right.
        path.ArcTo(0.24f, 0.31f, 0.23f, 0.31f, 0.0f, 320.0f);
        return 0.47f;
    case 'l':
        path.MoveTo(0.0f, 1.05f);
        path.LineTo(0.0f, 0.0f);
        // Zero width: the stem sits at x 0, and the advance comes only from the pen padding and
        // tracking.
        return 0.0f;
    case 'm':
        path.MoveTo(0.0f, 0.62f);
        path.LineTo(0.0f, 0.0f);
        path.MoveTo(0.0f, 0.40f);
        // Each arch is its own polyline; it starts at a stem's x and runs clockwise over the top
        // from 180 to 0 degrees into the next stem.
        path.ArcTo(0.14f, 0.40f, 0.14f, 0.20f, 180.0f, 0.0f);
        path.LineTo(0.28f, 0.0f);
        path.MoveTo(0.28f, 0.40f);
        path.ArcTo(0.42f, 0.40f, 0.14f, 0.20f, 180.0f, 0.0f);
        path.LineTo(0.56f, 0.0f);
        return 0.56f;
    case 'n':
        path.MoveTo(0.0f, 0.62f);
        path.LineTo(0.0f, 0.0f);
        path.MoveTo(0.0f, 0.40f);
        path.ArcTo(0.21f, 0.40f, 0.21f, 0.22f, 180.0f, 0.0f);
        path.LineTo(0.42f, 0.0f);
        return 0.42f;
    case 'p':
        path.MoveTo(0.0f, 0.62f);
        // The stem descends to -0.18, below the baseline.
        path.LineTo(0.0f, -0.18f);
        path.Ellipse(0.26f, 0.31f, 0.24f, 0.31f);
        return 0.50f;
    case 'r':
        path.MoveTo(0.0f, 0.62f);
        path.LineTo(0.0f, 0.0f);
        path.MoveTo(0.0f, 0.36f);
        path.ArcTo(0.24f, 0.36f, 0.24f, 0.25f, 180.0f, 70.0f);
        return 0.33f;
    case 'S':
        // The upper arc ends at 270 degrees, at (0.29, 0.50), where the lower arc's 90-degree
        // start lies, so both halves form one path.
        path.ArcTo(0.29f, 0.75f, 0.26f, 0.25f, 35.0f, 270.0f);
        path.ArcTo(0.29f, 0.25f, 0.29f, 0.25f, 90.0f, -145.0f);
        return 0.58f;
    case 's':
        path.ArcTo(0.20f, 0.465f, 0.18f, 0.155f, 35.0f, 270.0f);
        path.ArcTo(0.20f, 0.155f, 0.20f, 0.155f, 90.0f, -145.0f);
        return 0.40f;
    case 't':
        path.MoveTo(0.10f, 0.92f);
        path.LineTo(0.10f, 0.14f);
        // The hook starts at 180 degrees, at the stem's foot (0.10, 0.14), and turns
        // counter-clockwise to 290 degrees; the crossbar follows as its own polyline.
        path.ArcTo(0.26f, 0.14f, 0.16f, 0.14f, 180.0f, 290.0f);
        path.MoveTo(0.0f, 0.62f);
        path.LineTo(0.30f, 0.62f);
        return 0.32f;
    case 'u':
        path.MoveTo(0.0f, 0.62f);
        path.LineTo(0.0f, 0.22f);
        // From 180 to 360 degrees the arc runs counter-clockwise through the bottom, from the left
        // stem's foot to (0.42, 0.22).
        path.ArcTo(0.21f, 0.22f, 0.21f, 0.22f, 180.0f, 360.0f);
        path.MoveTo(0.42f, 0.62f);
        path.LineTo(0.42f, 0.0f);
        return 0.42f;
    case 'v':
        path.MoveTo(0.0f, 0.62f);
        path.LineTo(0.24f, 0.0f);
        path.LineTo(0.48f, 0.62f);
        return 0.48f;
    default:
        return -1.0f;
    }
}

} // namespace

bool GetGlyph(char character, Glyph& glyph)
{
    PathBuilder path;
    // Digits are tried first, so every digit gets the shared DigitWidth advance.
    if (BuildDigit(character, path)) {
        glyph.polylines = path.TakePolylines();
        if (character == '9')
            TurnHalf(glyph.polylines);
        glyph.width = DigitWidth;
        return true;
    }
    const float width = BuildLetter(character, path);
    // On failure the glyph is left as it was.
    if (width < 0.0f)
        return false;
    glyph.polylines = path.TakePolylines();
    glyph.width = width;
    return true;
}

std::vector<Stroke> PlaceGlyph(const Glyph& glyph, Point origin, float size, float penRadius)
{
    std::vector<Stroke> strokes;
    for (const PathBuilder::Polyline& polyline : glyph.polylines) {
        // Only points are scaled by size; the radius is penRadius times the polyline weight, taken
        // as already in output units.
        Stroke stroke{ {}, penRadius * polyline.weight };
        for (const Point& point : polyline.points)
            stroke.points.push_back({ origin.x + point.x * size, origin.y + point.y * size });
        strokes.push_back(stroke);
    }
    return strokes;
}

float MeasureText(const char* text, const TextStyle& style)
{
    float width = 0.0f;
    int count = 0;
    for (const char* c = text; *c; ++c) {
        Glyph glyph;
        if (!GetGlyph(*c, glyph))
            continue;
        // Each glyph costs its width plus the pen weight on both sides, and tracking counts only
        // between glyphs. With weight 0.08, tracking 0.1 and size 20, "10" measures (2 × 0.72 +
        // 0.1) × 20 = 30.8.
        width += glyph.width + 2.0f * style.weight;
        ++count;
    }
    if (count > 1)
        width += style.tracking * float(count - 1);
    return width * style.size;
}

std::vector<Stroke> LayoutText(const char* text, Point origin, const TextStyle& style)
{
    std::vector<Stroke> strokes;
    float pen = 0.0f; // glyph units from the origin
    for (const char* c = text; *c; ++c) {
        Glyph glyph;
        if (!GetGlyph(*c, glyph))
            continue;
        for (const PathBuilder::Polyline& polyline : glyph.polylines) {
            // style.weight is the pen radius in glyph units, so a dot of weight 1.5 gets 1.5 times
            // that radius, all scaled by size.
            Stroke stroke{ {}, style.weight * polyline.weight * style.size };
            for (const Point& point : polyline.points) {
                // Shifts the glyph right by the pen weight for its left padding and shears it by
                // slant: a point at height 1 moves slant units sideways, one on the baseline not
                // at all.
                const float x = pen + style.weight + point.x + style.slant * point.y;
                stroke.points.push_back({ origin.x + x * style.size, origin.y + point.y * style.size });
            }
            strokes.push_back(stroke);
        }
        // Tracking is added after every glyph, but the pen position after the last one is never
        // used, which matches MeasureText.
        pen += glyph.width + 2.0f * style.weight + style.tracking;
    }
    return strokes;
}

} // namespace UiArt

} // namespace Vorn
