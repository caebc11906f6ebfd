#include "tools/vorn-town/TownPictures.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "engine/core/MathUtil.h"
#include "engine/core/Status.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "tools/vorn-uiart/Raster.h"
#include "tools/vorn-uiart/StrokeFont.h"

namespace Vorn {

namespace Town {

namespace {

using UiArt::Canvas;
using UiArt::FromBytes;
using UiArt::HashUnit;
using UiArt::Mix;
using UiArt::Rgba;

// Smooth noise in [0, 1): hashed values on a grid of `cell` pixels, blended bilinearly with
// a smooth step, wrapping at `period` cells so that tiled textures have no seams.
float ValueNoise(float x, float y, float cell, int period, uint32_t seed)
{
    const float gx = x / cell, gy = y / cell;
    const int x0 = int(std::floor(gx)), y0 = int(std::floor(gy));
    const float fx = gx - float(x0), fy = gy - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        return HashUnit(uint32_t((i % period + period) % period), uint32_t((j % period + period) % period), seed);
    };
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

Rgba Scale(const Rgba& c, float k) { return Rgba{ c.r * k, c.g * k, c.b * k, c.a }; }

// Weathered vertical planks: grain along each board, dark gaps between boards.
Canvas DrawPlanks()
{
    const int size = 256, boards = 8, board = size / boards;
    Canvas canvas(size, size);
    const Rgba pale = FromBytes(168, 130, 92), deep = FromBytes(104, 72, 48);
    for (int x = 0; x < size; ++x) {
        const int index = x / board;
        const float tone = 0.8f + 0.35f * HashUnit(uint32_t(index), 21);
        for (int y = 0; y < size; ++y) {
            const float grain = ValueNoise(float(x) * 6, float(y), 24, size / 24 + 1, 22 + uint32_t(index));
            Rgba c = Scale(Mix(deep, pale, 0.35f + 0.5f * grain), tone);
            const int inBoard = x % board;
            if (inBoard == 0 || inBoard == board - 1)
                c = Scale(c, 0.45f);
            if (HashUnit(uint32_t(index), uint32_t(y / 7), 23) > 0.985f) // knots
                c = Scale(c, 0.7f);
            canvas.Set(x, y, c);
        }
    }
    return canvas;
}

// Rows of wooden shingles, each row shading towards its lower edge.
Canvas DrawShingles()
{
    const int size = 128, row = 16, width = 16;
    Canvas canvas(size, size);
    const Rgba base = FromBytes(110, 82, 64);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int r = y / row;
            const int shifted = x + (r % 2) * width / 2;
            const int column = shifted / width;
            const float tone = 0.75f + 0.4f * HashUnit(uint32_t(column), uint32_t(r), 31);
            const float edge = float(y % row) / float(row); // 0 at the row's lower edge
            Rgba c = Scale(base, tone * (0.6f + 0.4f * edge));
            if (shifted % width == 0)
                c = Scale(c, 0.5f);
            canvas.Set(x, y, c);
        }
    return canvas;
}

// A clock dial: a cream disc with a dark rim and twelve hour marks, on transparency.
Canvas DrawDial()
{
    const int size = 128;
    Canvas canvas(size, size);
    const float c = size / 2.0f;
    canvas.FillDisc(c, c, 62, FromBytes(40, 30, 24));
    canvas.FillDisc(c, c, 56, FromBytes(236, 226, 200));
    for (int hour = 0; hour < 12; ++hour) {
        const float a = float(hour) * TwoPi / 12;
        for (float r = 44; r < 53; r += 1.0f)
            canvas.FillDisc(c + r * std::sin(a), c + r * std::cos(a), hour % 3 == 0 ? 3.0f : 1.8f,
                            FromBytes(40, 30, 24));
    }
    return canvas;
}

// The film look's two noise pictures keep their pattern in the alpha of an almost white
// colour, so they are made as bytes: the raster's premultiplied pixels would turn the
// colour under alpha 0 black.
struct AlphaPicture {
    int width, height;
    std::vector<float> alpha; // row by row, 0 to 1

    AlphaPicture(int w, int h) : width(w), height(h), alpha(size_t(w) * size_t(h), 0.0f) {}
    void Raise(int x, int y, float value)
    {
        x = (x % width + width) % width;
        y = (y % height + height) % height;
        float& a = alpha[size_t(y) * size_t(width) + size_t(x)];
        a = std::max(a, std::min(1.0f, value));
    }
    Image* ToImage(const char* name, int r, int g, int b) const
    {
        Image* image = new Image(String(name), PixelRgba, width, height);
        uint8_t* bytes = image->GetData();
        if (!bytes) {
            delete image;
            return nullptr;
        }
        for (size_t i = 0; i < alpha.size(); ++i) {
            bytes[4 * i] = uint8_t(r), bytes[4 * i + 1] = uint8_t(g), bytes[4 * i + 2] = uint8_t(b);
            bytes[4 * i + 3] = uint8_t(std::lround(alpha[i] * 255.0f));
        }
        return image;
    }
};

// The old film's scratches: a dozen thin vertical streaks, broken along their length
// (alpha 0 to 194, mean about 8), on 128 x 512.
Image* MakeLineNoise(const char* name)
{
    AlphaPicture picture(128, 512);
    for (uint32_t streak = 0; streak < 12; ++streak) {
        const int x = 4 + int(120 * HashUnit(streak, 91));
        // The first streak is the strongest, at 194 / 255, along one full dash.
        const float strength = streak == 0 ? 194.0f / 255.0f : 0.35f + 0.4f * HashUnit(streak, 92);
        for (int y = 0; y < picture.height; ++y) {
            const float along = ValueNoise(float(streak * 97), float(y), 24, picture.height / 24 + 1, 93 + streak);
            float presence = UiArt::SmoothStep(0.42f, 0.6f, along);
            if (streak == 0 && y >= 200 && y < 260)
                presence = 1.0f;
            picture.Raise(x, y, strength * presence);
            picture.Raise(x - 1, y, 0.25f * strength * presence);
            picture.Raise(x + 1, y, 0.25f * strength * presence);
        }
    }
    return picture.ToImage(name, 252, 250, 244);
}

// The film's grain: sparse specks of dust, a pixel or three across (alpha 0 to 255, mean
// about 0.3), on 512 x 512.
Image* MakeGrainNoise(const char* name)
{
    AlphaPicture picture(512, 512);
    for (uint32_t speck = 0; speck < 160; ++speck) {
        const int x = int(512 * HashUnit(speck, 101)), y = int(512 * HashUnit(speck, 102));
        const float strength = speck == 0 ? 1.0f : 0.5f + 0.5f * HashUnit(speck, 103);
        const int reach = HashUnit(speck, 104) > 0.7f ? 1 : 0;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                picture.Raise(x + dx, y + dy, strength * (dx == 0 && dy == 0 ? 1.0f : 0.45f));
    }
    return picture.ToImage(name, 250, 248, 242);
}

// ---- Helpers of the drawn pictures --------------------------------------------------------

Rgba Hex(uint32_t rgb) { return FromBytes(int(rgb >> 16), int((rgb >> 8) & 255), int(rgb & 255)); }

// Value noise that wraps after cellsX × cellsY cells laid over a width × height picture, so
// a picture tiles whatever its proportions.
float WrapNoise(float x, float y, int width, int height, int cellsX, int cellsY, uint32_t seed)
{
    const float gx = x * float(cellsX) / float(width), gy = y * float(cellsY) / float(height);
    const int x0 = int(std::floor(gx)), y0 = int(std::floor(gy));
    const float fx = gx - float(x0), fy = gy - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        return HashUnit(uint32_t((i % cellsX + cellsX) % cellsX), uint32_t((j % cellsY + cellsY) % cellsY), seed);
    };
    const float bottom = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float top = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return bottom + (top - bottom) * sy;
}

// Octaves of WrapNoise, each with twice the cells of the one before.
float WrapFbm(float x, float y, int width, int height, int cellsX, int cellsY, int octaves, uint32_t seed)
{
    float sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * WrapNoise(x, y, width, height, cellsX << o, cellsY << o, seed + uint32_t(o) * 7919u);
        weight += amplitude;
        amplitude *= 0.5f;
    }
    return sum / weight;
}

// A disc painted at its place and at the copies a tiled picture shows across its edges.
void WrappedDisc(Canvas& canvas, float cx, float cy, float radius, const Rgba& color, float softness = 1.0f)
{
    const float w = float(canvas.Width()), h = float(canvas.Height());
    for (float dy : { -h, 0.0f, h })
        for (float dx : { -w, 0.0f, w })
            canvas.FillDisc(cx + dx, cy + dy, radius, color, softness);
}

// Strokes painted one by one in one colour, coverage through the distance to each segment;
// with `wrap` they also reach across the edges of a tiled picture.
void PaintStrokes(Canvas& canvas, const std::vector<UiArt::Stroke>& strokes, const Rgba& color, bool wrap = false)
{
    const int w = canvas.Width(), h = canvas.Height();
    std::vector<float> cover(size_t(w) * size_t(h), 0.0f);
    int touchedLeft = w, touchedRight = -1, touchedBottom = h, touchedTop = -1; // only this box is blended
    auto segment = [&](UiArt::Point a, UiArt::Point b, float radius) {
        const int left = int(std::floor(std::min(a.x, b.x) - radius - 1)), right = int(std::ceil(std::max(a.x, b.x) + radius + 1));
        const int bottom = int(std::floor(std::min(a.y, b.y) - radius - 1)), top = int(std::ceil(std::max(a.y, b.y) + radius + 1));
        const float abx = b.x - a.x, aby = b.y - a.y, length2 = abx * abx + aby * aby;
        for (int y = bottom; y <= top; ++y)
            for (int x = left; x <= right; ++x) {
                int px = x, py = y;
                if (wrap)
                    px = (px % w + w) % w, py = (py % h + h) % h;
                else if (px < 0 || py < 0 || px >= w || py >= h)
                    continue;
                const float cx = float(x) + 0.5f - a.x, cy = float(y) + 0.5f - a.y;
                const float t = length2 > 0 ? UiArt::Clamp01((cx * abx + cy * aby) / length2) : 0.0f;
                const float ex = cx - t * abx, ey = cy - t * aby;
                const float c = UiArt::Clamp01(radius + 0.5f - std::sqrt(ex * ex + ey * ey));
                float& slot = cover[size_t(py) * size_t(w) + size_t(px)];
                slot = std::max(slot, c);
                touchedLeft = std::min(touchedLeft, px), touchedRight = std::max(touchedRight, px);
                touchedBottom = std::min(touchedBottom, py), touchedTop = std::max(touchedTop, py);
            }
    };
    for (const UiArt::Stroke& stroke : strokes) {
        if (stroke.points.size() == 1)
            segment(stroke.points[0], stroke.points[0], stroke.radius);
        for (size_t i = 1; i < stroke.points.size(); ++i)
            segment(stroke.points[i - 1], stroke.points[i], stroke.radius);
    }
    for (int y = touchedBottom; y <= touchedTop; ++y)
        for (int x = touchedLeft; x <= touchedRight; ++x)
            canvas.Blend(x, y, color, cover[size_t(y) * size_t(w) + size_t(x)]);
}

// A filled polygon, anti-aliased by 4 × 4 samples a pixel (even-odd rule).
void FillPolygon(Canvas& canvas, const std::vector<UiArt::Point>& points, const Rgba& color)
{
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (const UiArt::Point& p : points)
        left = std::min(left, p.x), right = std::max(right, p.x), bottom = std::min(bottom, p.y), top = std::max(top, p.y);
    auto inside = [&](float x, float y) {
        bool in = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const UiArt::Point& a = points[i];
            const UiArt::Point& b = points[j];
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                in = !in;
        }
        return in;
    };
    for (int y = std::max(0, int(bottom)); y <= std::min(canvas.Height() - 1, int(top)); ++y)
        for (int x = std::max(0, int(left)); x <= std::min(canvas.Width() - 1, int(right)); ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(float(x) + (float(sx) + 0.5f) / 4, float(y) + (float(sy) + 0.5f) / 4) ? 1 : 0;
            canvas.Blend(x, y, color, float(hits) / 16.0f);
        }
}

// ---- Lettering ----------------------------------------------------------------------------

// The capitals the signs and the poster need, in the stroke font's glyph units (capitals 1
// high, ink from x = 0), drawn with the same round pen; the font's own glyphs for the rest.
bool SignGlyph(char character, UiArt::Glyph& glyph)
{
    UiArt::PathBuilder path;
    float width = -1.0f;
    switch (character) {
    case 'A':
        path.MoveTo(0.0f, 0.0f), path.LineTo(0.32f, 1.0f), path.LineTo(0.64f, 0.0f);
        path.MoveTo(0.12f, 0.34f), path.LineTo(0.52f, 0.34f);
        width = 0.64f;
        break;
    case 'B':
        path.MoveTo(0.0f, 0.0f), path.LineTo(0.0f, 1.0f), path.LineTo(0.28f, 1.0f);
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
        if (!UiArt::GetGlyph('S', glyph))
            return false;
        path.MoveTo(0.29f, -0.14f), path.LineTo(0.29f, 1.14f);
        for (UiArt::PathBuilder::Polyline& line : path.TakePolylines())
            glyph.polylines.push_back(line);
        return true;
    default:
        return UiArt::GetGlyph(character, glyph);
    }
    glyph.polylines = path.TakePolylines();
    glyph.width = width;
    return true;
}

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
std::vector<UiArt::Stroke> Shifted(std::vector<UiArt::Stroke> strokes, float dx, float dy)
{
    for (UiArt::Stroke& stroke : strokes)
        for (UiArt::Point& p : stroke.points)
            p.x += dx, p.y += dy;
    return strokes;
}

// ---- Surfaces that tile -------------------------------------------------------------------

// Wood seen along its grain: fine streaks along x (or along y when `vertical`), from the
// grey-bleached to the dark brown of old boards.
Rgba WoodGrain(float x, float y, int width, int height, bool vertical, uint32_t seed, float tone = 1.0f)
{
    const float along = vertical ? y : x, across = vertical ? x : y;
    const int w = vertical ? height : width, h = vertical ? width : height;
    const float streak = WrapFbm(along, across, w, h, 2, h / 3, 3, seed);
    const float patch = WrapFbm(x, y, width, height, 4, 4, 3, seed + 5);
    Rgba c = Mix(Hex(0x6E5238), Hex(0x9C8F7E), UiArt::SmoothStep(0.25f, 0.8f, patch));
    c = Mix(c, Hex(0x8A6A4A), 0.35f);
    return Scale(c, tone * (0.78f + 0.34f * streak));
}

// Painted clapboard in faded chalk: eight laps, each shaded under the board above, the
// paint worn through along the grain to grey wood.
Canvas DrawSiding()
{
    const int size = 256, board = 32;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y) {
        const int index = y / board;
        const float t = (float(y % board) + 0.5f) / float(board); // 0 at the board's lower lip
        float shade = 1.0f - 0.32f * UiArt::SmoothStep(0.78f, 1.0f, t) + 0.06f * UiArt::SmoothStep(0.12f, 0.0f, t);
        if (y % board == 0)
            shade *= 0.62f;
        for (int x = 0; x < size; ++x) {
            const Rgba wood = WoodGrain(float(x), float(y), size, size, false, 61, 1.05f);
            const float fade = WrapFbm(float(x), float(y), size, size, 4, 4, 4, 62);
            Rgba paint = Mix(Hex(0xD9CFBC), Hex(0xC8BCA4), fade);
            paint = Scale(paint, 0.94f + 0.08f * HashUnit(uint32_t(x), uint32_t(y), 63));
            const float wear = WrapFbm(float(x), float(y), size, size, 4, 32, 4, 64) + 0.12f * HashUnit(uint32_t(index), 65) +
                               0.1f * (1.0f - t);
            const float bare = UiArt::SmoothStep(0.68f, 0.71f, wear);
            Rgba c = Mix(paint, wood, bare);
            c = Scale(c, 1.0f - 0.2f * UiArt::SmoothStep(0.64f, 0.68f, wear) * UiArt::SmoothStep(0.73f, 0.69f, wear));
            const float grime = WrapNoise(float(x), float(y), size, size, 32, 2, 66);
            c = Scale(c, shade * (0.94f + 0.06f * grime));
            canvas.Set(x, y, c);
        }
    }
    return canvas;
}

// Running-bond brick, 0.22 × 0.07 m bricks in sandy mortar: 4 bricks across and 12 courses
// in 256 pixels (0.92 m), each brick with its own fired tone, lit on its upper edge.
Canvas DrawBrick()
{
    const int size = 256, across = 4, courses = 12;
    const float brickW = float(size) / across, course = float(size) / courses, mortar = 1.8f;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float py = float(y) + 0.5f;
            const int row = int(py / course);
            const float fy = py - float(row) * course;
            const float shifted = std::fmod(float(x) + 0.5f + float(row % 2) * brickW / 2, float(size));
            const int column = int(shifted / brickW);
            const float fx = shifted - float(column) * brickW;
            const float edge = std::min({ fx, brickW - fx, fy, course - fy });
            const float grit = HashUnit(uint32_t(x), uint32_t(y), 71);
            const float chip = WrapFbm(float(x), float(y), size, size, 16, 16, 2, 72);
            if (edge < mortar + 2.5f * UiArt::SmoothStep(0.68f, 0.85f, chip)) {
                const float under = UiArt::SmoothStep(0.0f, mortar, course - fy); // shade under the brick above
                canvas.Set(x, y, Scale(Hex(0xB8A88C), (0.7f + 0.2f * grit) * (0.75f + 0.25f * std::min(1.0f, under + 0.3f))));
                continue;
            }
            const uint32_t id = uint32_t(column + row * across);
            const float kind = HashUnit(id, 73);
            Rgba c = kind < 0.2f ? Hex(0x7A3B2E) : kind > 0.85f ? Hex(0xB86A48) : Hex(0xA0553C);
            c = Scale(c, 0.85f + 0.25f * HashUnit(id, 74));
            c = Scale(c, 0.82f + 0.22f * WrapFbm(float(x), float(y), size, size, 8, 8, 3, 75) + 0.08f * grit);
            const float top = course - fy, bottom = fy;
            c = Scale(c, 1.0f + 0.12f * UiArt::SmoothStep(mortar + 3, mortar, top) - 0.22f * UiArt::SmoothStep(mortar + 4, mortar, bottom));
            canvas.Set(x, y, c);
        }
    return canvas;
}

// Rubble stone laid in dark mortar, for the well and the foundations: cells around points
// jittered on a 7 × 7 grid that wraps, each stone shaded towards its edges and lit on top.
Canvas DrawStone()
{
    const int size = 256, grid = 7;
    const float cell = float(size) / grid;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const int gx = int(px / cell), gy = int(py / cell);
            float d1 = 1e9f, d2 = 1e9f, oy = 0;
            uint32_t id = 0;
            for (int j = -2; j <= 2; ++j)
                for (int i = -2; i <= 2; ++i) {
                    const int cx = gx + i, cy = gy + j;
                    const uint32_t wx = uint32_t((cx % grid + grid) % grid), wy = uint32_t((cy % grid + grid) % grid);
                    const float fx = (float(cx) + 0.15f + 0.7f * HashUnit(wx, wy, 81)) * cell;
                    const float fy = (float(cy) + 0.15f + 0.7f * HashUnit(wx, wy, 82)) * cell;
                    // Stones wider than tall, as they are laid.
                    const float dx = (px - fx) * 0.8f, dy = (py - fy) * 1.15f;
                    const float d = std::sqrt(dx * dx + dy * dy);
                    if (d < d1)
                        d2 = d1, d1 = d, id = wx + wy * grid, oy = dy;
                    else if (d < d2)
                        d2 = d;
                }
            const float gap = d2 - d1;
            const float grit = HashUnit(uint32_t(x), uint32_t(y), 83);
            const float rough = WrapFbm(px, py, size, size, 8, 8, 4, 84);
            if (gap < 3.5f + 2.0f * rough) {
                canvas.Set(x, y, Scale(Hex(0x7C6A55), 0.55f + 0.2f * grit));
                continue;
            }
            const float kind = HashUnit(id, 85);
            Rgba c = kind < 0.4f ? Hex(0x9C8F7E) : kind < 0.7f ? Hex(0x8E8E88) : kind < 0.9f ? Hex(0xB8925E) : Hex(0xA07860);
            c = Mix(c, Hex(0x9A8C78), 0.45f);
            c = Scale(c, 0.82f + 0.25f * HashUnit(id, 86));
            c = Scale(c, 0.8f + 0.3f * rough + 0.06f * grit);
            const float rim = UiArt::SmoothStep(3.5f, 14.0f, gap);
            const float lit = d1 > 0 ? oy / (d1 + 4) : 0;
            c = Scale(c, (0.55f + 0.45f * rim) * (1.0f + 0.18f * lit));
            canvas.Set(x, y, c);
        }
    return canvas;
}

// Sun-baked stucco over adobe: blotchy plaster, hairline cracks in a few places and patches
// where it fell away from the mud brick beneath.
Canvas DrawAdobe()
{
    const int size = 256;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = float(x), fy = float(y);
            const float blotch = WrapFbm(fx, fy, size, size, 4, 4, 5, 91);
            Rgba c = Mix(Hex(0xB8925E), Hex(0xD9BF98), blotch);
            c = Mix(c, Hex(0xC49A72), 0.5f);
            c = Scale(c, 0.95f + 0.08f * HashUnit(uint32_t(x), uint32_t(y), 92));
            const float spall = WrapFbm(fx, fy, size, size, 4, 4, 4, 93);
            if (spall > 0.68f) {
                Rgba mud = Scale(Hex(0xA0724E), 0.8f + 0.2f * WrapFbm(fx, fy, size, size, 16, 16, 2, 94));
                const float courseLine = std::fmod(fy, 20.0f);
                if (courseLine < 2.0f)
                    mud = Scale(mud, 0.75f);
                c = Mix(Scale(c, 0.7f), mud, UiArt::SmoothStep(0.69f, 0.71f, spall));
            }
            const float crack = WrapFbm(fx, fy, size, size, 3, 3, 4, 95);
            const float where = WrapFbm(fx, fy, size, size, 2, 2, 2, 96);
            const float line = std::fabs(crack - 0.5f);
            const float crackAmount = UiArt::SmoothStep(0.012f, 0.003f, line) * UiArt::SmoothStep(0.5f, 0.62f, where);
            c = Scale(c, 1.0f - 0.45f * crackAmount);
            const float streak = WrapNoise(fx, fy, size, size, 24, 2, 97);
            c = Scale(c, 0.93f + 0.07f * streak);
            canvas.Set(x, y, c);
        }
    return canvas;
}

// Corrugated tin: sixteen ribs along v lit from one side, a seam with nails at the top of
// the tile, and rust running down from the seam in streaks.
Canvas DrawTin()
{
    const int size = 256, ribs = 16;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float phase = fx / float(size) * float(ribs) * TwoPi;
            const float slope = std::cos(phase);
            float shade = 0.82f + 0.22f * slope + 0.18f * std::pow(UiArt::Clamp01(slope * 0.8f + 0.2f * std::sin(phase)), 8.0f);
            Rgba c = Scale(Hex(0x8E8E88), 0.9f + 0.12f * WrapFbm(fx, fy, size, size, 4, 4, 3, 101));
            const float fromSeam = (float(size) - fy) / float(size); // 0 under the seam, 1 at the bottom
            const float streaks = WrapNoise(fx, fy, size, size, 40, 2, 102) * WrapFbm(fx, fy, size, size, 8, 4, 3, 103);
            const float rust = UiArt::SmoothStep(0.22f + 0.3f * fromSeam, 0.55f + 0.3f * fromSeam, streaks) +
                               UiArt::SmoothStep(0.72f, 0.8f, WrapFbm(fx, fy, size, size, 8, 8, 4, 104));
            c = Mix(c, Scale(Hex(0x8A5A3A), 0.85f + 0.3f * HashUnit(uint32_t(x), uint32_t(y), 105)), UiArt::Clamp01(rust));
            if (y >= size - 5)
                shade *= y == size - 5 ? 0.45f : 0.8f;
            canvas.Set(x, y, Scale(c, shade));
        }
    for (int rib = 0; rib < ribs; rib += 2) {
        const float nx = (float(rib) + 0.75f) * float(size) / ribs;
        canvas.FillDisc(nx, float(size) - 11.0f, 2.6f, Hex(0x4A3A30));
        canvas.FillDisc(nx - 0.6f, float(size) - 10.4f, 1.1f, Hex(0x9A9890));
    }
    return canvas;
}

// Dry ground: packed dust in the sunlit ochres, a few darker patches, sparse pebbles with
// their shade and tufts of dead grass.
Canvas DrawGround()
{
    const int size = 256;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = float(x), fy = float(y);
            const float n = WrapFbm(fx, fy, size, size, 4, 4, 5, 111);
            Rgba c = Mix(Hex(0xB8925E), Hex(0xC9A877), UiArt::SmoothStep(0.3f, 0.7f, n));
            c = Mix(c, Hex(0x9C8068), 0.5f * UiArt::SmoothStep(0.62f, 0.75f, WrapFbm(fx, fy, size, size, 2, 2, 3, 112)));
            c = Scale(c, 0.93f + 0.1f * HashUnit(uint32_t(x), uint32_t(y), 113));
            canvas.Set(x, y, c);
        }
    for (uint32_t i = 0; i < 46; ++i) {
        const float px = float(size) * HashUnit(i, 114), py = float(size) * HashUnit(i, 115);
        const float r = 1.2f + 2.4f * HashUnit(i, 116) * HashUnit(i, 117);
        const Rgba stone = Scale(Mix(Hex(0x9C8F7E), Hex(0xA07860), HashUnit(i, 118)), 0.85f + 0.3f * HashUnit(i, 119));
        WrappedDisc(canvas, px + 0.8f, py - 0.9f, r + 0.6f, Rgba{ 0.3f, 0.22f, 0.14f, 0.45f }, 1.5f);
        WrappedDisc(canvas, px, py, r, stone);
        WrappedDisc(canvas, px - r * 0.3f, py + r * 0.3f, r * 0.45f, Scale(stone, 1.2f), 0.8f);
    }
    for (uint32_t i = 0; i < 9; ++i) {
        const float px = float(size) * HashUnit(i, 121), py = float(size) * HashUnit(i, 122);
        std::vector<UiArt::Stroke> blades, shade;
        const int count = 6 + int(6 * HashUnit(i, 123));
        for (int b = 0; b < count; ++b) {
            const float angle = (HashUnit(i, uint32_t(b), 124) - 0.5f) * 2.6f;
            const float length = 5 + 9 * HashUnit(i, uint32_t(b), 125);
            const float bend = (HashUnit(i, uint32_t(b), 126) - 0.5f) * 3;
            blades.push_back({ { { px, py }, { px + std::sin(angle) * length * 0.5f, py + std::cos(angle) * length * 0.5f },
                                 { px + std::sin(angle) * length + bend, py + std::cos(angle) * length * 0.9f } },
                               0.55f });
        }
        WrappedDisc(canvas, px + 1, py - 1, 4.5f, Rgba{ 0.3f, 0.22f, 0.14f, 0.35f }, 3.0f);
        PaintStrokes(canvas, Shifted(blades, 1.0f, -1.0f), Rgba{ 0.35f, 0.27f, 0.18f, 0.5f }, true);
        PaintStrokes(canvas, blades, Mix(Hex(0x9A8A5E), Hex(0x7E8A5C), HashUnit(i, 127)), true);
    }
    return canvas;
}

// The street's dirt, 512 pixels across, tiling along v: two wagons' pairs of wheel ruts
// wandering a little along the street, hoof prints between the wheels of each pair and a
// scatter of pebbles.
Canvas DrawRoad()
{
    const int size = 512;
    Canvas canvas(size, size);
    const float pairs[2] = { 0.30f, 0.69f };
    const float gauge = 38.0f; // half the distance between a wagon's wheels, pixels
    auto wander = [&](int pair, float y) {
        return (WrapFbm(0, y, size, size, 1, 3, 2, 131 + uint32_t(pair)) - 0.5f) * 34.0f;
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float n = WrapFbm(fx, fy, size, size, 4, 4, 5, 133);
            Rgba c = Mix(Hex(0xB8925E), Hex(0xC9A877), UiArt::SmoothStep(0.3f, 0.72f, n));
            c = Scale(c, 0.93f + 0.1f * HashUnit(uint32_t(x), uint32_t(y), 134));
            float rutDepth = 0, rim = 0;
            for (int p = 0; p < 2; ++p) {
                const float centre = pairs[p] * float(size) + wander(p, fy);
                for (float side : { -1.0f, 1.0f }) {
                    const float wheel = centre + side * gauge;
                    const float d = fx - wheel;
                    const float jitter = 1.5f * (WrapNoise(fx, fy, size, size, 8, 64, 135) - 0.5f);
                    rutDepth = std::max(rutDepth, UiArt::SmoothStep(9.0f, 3.5f, std::fabs(d) + jitter));
                    rutDepth = std::max(rutDepth, 0.5f * UiArt::SmoothStep(6.0f, 2.5f, std::fabs(d - 7.0f * side) + jitter));
                    rim = std::max(rim, UiArt::SmoothStep(4.0f, 0.0f, std::fabs(d + 11.0f) + jitter) * 0.6f);
                }
                // The horses' path between the wheels: trodden darker.
                c = Mix(c, Hex(0xA88A62), 0.35f * UiArt::SmoothStep(16.0f, 4.0f, std::fabs(fx - centre)));
            }
            c = Mix(c, Scale(Hex(0x8E6E46), 0.9f + 0.15f * n), rutDepth);
            c = Scale(c, 1.0f + 0.12f * rim);
            canvas.Set(x, y, c);
        }
    for (int p = 0; p < 2; ++p)
        for (uint32_t step = 0; step < 26; ++step) {
            const float py = (float(step) + 0.4f * HashUnit(step, uint32_t(p), 136)) * float(size) / 26;
            const float side = step % 2 == 0 ? -1.0f : 1.0f;
            const float px = pairs[p] * float(size) + wander(p, py) + side * 6 + 5 * (HashUnit(step, uint32_t(p), 137) - 0.5f);
            WrappedDisc(canvas, px, py, 5.5f, Rgba{ 0.4f, 0.3f, 0.19f, 0.6f }, 1.2f);
            WrappedDisc(canvas, px, py - 2.2f, 3.6f, Mix(Hex(0xB8925E), Hex(0x8E6E46), 0.35f), 1.0f);
        }
    for (uint32_t i = 0; i < 70; ++i) {
        const float px = float(size) * HashUnit(i, 138), py = float(size) * HashUnit(i, 139);
        const float r = 1.0f + 2.0f * HashUnit(i, 140) * HashUnit(i, 141);
        const Rgba stone = Scale(Mix(Hex(0x9C8F7E), Hex(0xA07860), HashUnit(i, 142)), 0.85f + 0.3f * HashUnit(i, 143));
        WrappedDisc(canvas, px + 0.7f, py - 0.8f, r + 0.5f, Rgba{ 0.3f, 0.22f, 0.14f, 0.4f }, 1.4f);
        WrappedDisc(canvas, px, py, r, stone);
    }
    return canvas;
}

// The far mesas' cliffs: strata of red rock warped a little, eroded into vertical gullies, a
// hard cap on top and pale scree at the foot; tiles horizontally.
Canvas DrawMesa()
{
    const int width = 512, height = 256;
    Canvas canvas(width, height);
    const UiArt::GradientStop strata[] = {
        { 0.0f, Hex(0x8A5440) }, { 0.18f, Hex(0xB07A5A) }, { 0.3f, Hex(0xC4926A) }, { 0.45f, Hex(0x9A6448) },
        { 0.58f, Hex(0xD0A47C) }, { 0.72f, Hex(0xA86E50) }, { 0.86f, Hex(0xC08662) }, { 1.0f, Hex(0x8A5440) },
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float warp = (WrapFbm(fx, fy, width, height, 4, 2, 3, 151) - 0.5f) * 16.0f;
            const float level = fy + warp;
            const float band = WrapFbm(0, level, width, height, 1, 6, 3, 152);
            Rgba c = UiArt::SampleGradient(strata, 8, std::fmod(band * 1.8f, 1.0f));
            c = Scale(c, 0.88f + 0.14f * WrapFbm(fx, fy, width, height, 16, 8, 3, 153));
            const float gully = WrapNoise(fx, fy, width, height, 64, 3, 154) * WrapNoise(fx, fy, width, height, 16, 2, 157);
            const float t = fy / float(height);
            c = Scale(c, 1.0f - 0.3f * UiArt::SmoothStep(0.35f, 0.7f, gully) * (1.1f - t));
            if (t > 0.86f + 0.03f * warp / 8)
                c = Scale(Mix(c, Hex(0x7A4A38), 0.6f), 0.95f);
            else if (t > 0.8f + 0.03f * warp / 8)
                c = Scale(c, 0.72f); // the cap's overhang shades the rock under it
            const float scree = UiArt::SmoothStep(0.22f, 0.1f, t + 0.06f * (WrapFbm(fx, 0, width, height, 8, 1, 2, 155) - 0.5f));
            c = Mix(c, Scale(Mix(Hex(0xC49A72), Hex(0xB8925E), WrapFbm(fx, fy, width, height, 32, 16, 2, 156)), 0.95f), scree);
            canvas.Set(x, y, c);
        }
    return canvas;
}

// The sky dome's panorama, u around the horizon and v from the horizon (bottom) up: warm
// haze low down, pale blue above it, deeper blue overhead, heaped clouds lit from the low
// sun and a few high streaks. Wraps horizontally.
Canvas DrawSky()
{
    const int width = 1024, height = 256;
    Canvas canvas(width, height);
    const UiArt::GradientStop stops[] = {
        { 0.0f, Hex(0xE8D6B0) }, { 0.12f, Hex(0xD8D2BE) }, { 0.35f, Hex(0xA9C3D9) }, { 1.0f, Hex(0x5E86B8) },
    };
    canvas.FillVerticalGradient(stops, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f, t = fy / float(height);
            // Clouds flatten towards the horizon, as the dome's perspective would show them.
            const float squashed = fy * (3.0f - fy / float(height));
            const float n = WrapFbm(fx, squashed, width, height * 3, 10, 6, 5, 161);
            const float band = UiArt::SmoothStep(0.06f, 0.22f, t) * UiArt::SmoothStep(0.85f, 0.45f, t);
            const float density = UiArt::SmoothStep(0.5f, 0.7f, n - 0.12f * (1.0f - band)) * band;
            const float above = fy + 5.0f;
            const float towardSun = WrapFbm(fx - 6, above * (3.0f - above / float(height)), width, height * 3, 10, 6, 5, 161);
            const float lit = UiArt::Clamp01(0.6f + 6.0f * (n - towardSun));
            const Rgba cloud = Mix(Hex(0xB7B4B4), Hex(0xF6ECDA), lit);
            Rgba c = Mix(canvas.Get(x, y), cloud, 0.9f * density);
            const float cirrus = WrapFbm(fx, fy, width, height, 4, 24, 4, 162);
            c = Mix(c, Hex(0xEEE8DC), 0.35f * UiArt::SmoothStep(0.6f, 0.78f, cirrus) * UiArt::SmoothStep(0.55f, 0.8f, t));
            canvas.Set(x, y, c);
        }
    return canvas;
}

// ---- Signs and the poster -----------------------------------------------------------------

// The shop-sign atlas: sixteen painted boards of 512 × 64, board i at v from i/16 to
// (i + 1)/16 (v grows downwards in the picture, so board 0 is the top one). Each board has
// its own paint, a painted border in a second colour and its word in a third, lettered with
// a drop shade; the paint has worn through to the boards in places.
Canvas DrawSigns()
{
    const int width = 512, board = 64, height = board * SignBoardCount;
    struct Paint {
        uint32_t ground, border, letters;
    };
    const Paint paints[SignBoardCount] = {
        { 0x7A3B2E, 0xB8953F, 0xE6DCC4 }, // SALOON
        { 0x7F8C6A, 0x4A3626, 0xEDE4D0 }, // HOTEL
        { 0x4A3626, 0xD9CFBC, 0xD0A848 }, // SHERIFF
        { 0xD9CFBC, 0x7A3B2E, 0x7A3B2E }, // GENERAL STORE
        { 0x3E4A36, 0xB8953F, 0xD8B450 }, // BANK
        { 0x5C4432, 0x2E2218, 0xE0D6C0 }, // BLACKSMITH
        { 0xB8953F, 0x7A3B2E, 0x3A2A1E }, // STABLES
        { 0xD9CFBC, 0x7F8C6A, 0x7A3B2E }, // BARBER
        { 0x2E2824, 0x9C8F7E, 0xD9CFBC }, // UNDERTAKER
        { 0x9C8F7E, 0x3A2A1E, 0x3A2A1E }, // ASSAY OFFICE
        { 0x7F8C6A, 0xD9CFBC, 0x2E2824 }, // TELEGRAPH
        { 0x7A3B2E, 0xD9CFBC, 0xD0A848 }, // GUNSMITH
        { 0xB8953F, 0x3A2A1E, 0x7A3B2E }, // FEED & GRAIN
        { 0xD9CFBC, 0x7A3B2E, 0x3E4A36 }, // DOCTOR
        { 0x5A4636, 0xB8953F, 0xE6DCC4 }, // POST OFFICE
        { 0x8A6A4A, 0x3A2A1E, 0x2E2218 }, // DUSTVALE
    };
    Canvas canvas(width, height);
    Canvas letters(width, height); // each board's word, in its own rows
    for (int b = 0; b < SignBoardCount; ++b) {
        const int bottom = (SignBoardCount - 1 - b) * board;
        const Paint& paint = paints[b];
        const bool bareWood = b == SignBoardCount - 1; // the town's name is burnt into bare planks
        for (int y = bottom; y < bottom + board; ++y)
            for (int x = 0; x < width; ++x) {
                const float fx = float(x) + 0.5f, fy = float(y) + 0.5f, ly = fy - float(bottom);
                const Rgba wood = WoodGrain(fx, fy, width, height, false, 171 + uint32_t(b), 1.0f);
                const float wear = WrapFbm(fx + 61.0f * float(b), fy, width, height, 8, 64, 4, 172);
                const float bare = bareWood ? 1.0f : UiArt::SmoothStep(0.67f, 0.7f, wear);
                Rgba c = Scale(Hex(paint.ground), 0.9f + 0.12f * WrapFbm(fx, fy, width, height, 4, 32, 3, 173));
                c = Mix(c, wood, bare);
                const float inset = std::min({ fx, float(width) - fx, ly, float(board) - ly });
                const float frame = UiArt::SmoothStep(7.0f, 8.0f, inset) * UiArt::SmoothStep(12.0f, 11.0f, inset);
                c = Mix(c, Scale(Hex(paint.border), 0.95f), frame * (1.0f - 0.7f * bare));
                // The board's own edges: a darker rim, and the seam between its two planks.
                c = Scale(c, 0.62f + 0.38f * UiArt::SmoothStep(0.0f, 4.0f, inset));
                if (std::fabs(ly - 31.5f) < 0.7f)
                    c = Scale(c, 0.7f);
                canvas.Set(x, y, c);
            }
        const float cy = float(bottom) + float(board) / 2;
        Lettering style{ 34.0f, 0.12f, 0.14f };
        const float fits = 444.0f / style.Measure(SignBoards[b]);
        if (fits < 1.0f)
            style.size *= fits;
        const std::vector<UiArt::Stroke> word = style.Centred(SignBoards[b], float(width) / 2, cy);
        PaintStrokes(canvas, Shifted(word, 1.8f, -1.8f), Rgba{ 0.08f, 0.05f, 0.03f, bareWood ? 0.3f : 0.55f });
        PaintStrokes(letters, word, Hex(paint.letters));
        for (int y = bottom; y < bottom + board; ++y)
            for (int x = 0; x < width; ++x) {
                const Rgba ink = letters.Get(x, y);
                if (ink.a <= 0)
                    continue;
                const float flake = WrapFbm(float(x), float(y), width, height, 16, 128, 3, 174);
                canvas.Blend(x, y, Rgba{ ink.r, ink.g, ink.b, 1.0f }, ink.a * (1.0f - 0.6f * UiArt::SmoothStep(0.66f, 0.7f, flake)));
            }
    }
    return canvas;
}

// The wanted poster, 256 × 320: yellowed paper browning at its edges, foxed and creased,
// "WANTED" across the top, a framed portrait of a man in a hat, "REWARD" and the sum below.
Canvas DrawPoster()
{
    const int width = 256, height = 320;
    Canvas canvas(width, height);
    const Rgba ink = Hex(0x2E2218);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float stain = WrapFbm(fx, fy, width, height, 4, 5, 5, 181);
            Rgba c = Mix(Hex(0xE6D5A8), Hex(0xC9A877), UiArt::SmoothStep(0.45f, 0.75f, stain));
            const float edge = std::min({ fx, float(width) - fx, fy, float(height) - fy });
            c = Mix(c, Hex(0x8E6E46), 0.6f * UiArt::SmoothStep(14.0f, 0.0f, edge + 6 * stain));
            c = Scale(c, 0.95f + 0.06f * HashUnit(uint32_t(x), uint32_t(y), 182));
            // Folds: one across the middle, one down it.
            if (std::fabs(fy - 160.0f) < 1.0f || std::fabs(fx - 128.0f) < 1.0f)
                c = Scale(c, 0.88f);
            else if (std::fabs(fy - 162.0f) < 1.0f || std::fabs(fx - 130.0f) < 1.0f)
                c = Scale(c, 1.05f);
            canvas.Set(x, y, c);
        }
    for (uint32_t i = 0; i < 24; ++i)
        canvas.FillDisc(float(width) * HashUnit(i, 183), float(height) * HashUnit(i, 184), 1.0f + 3.0f * HashUnit(i, 185),
                        Rgba{ 0.55f, 0.38f, 0.2f, 0.18f + 0.2f * HashUnit(i, 186) }, 2.0f);

    Lettering heading{ 50.0f, 0.13f, 0.10f };
    heading.size = std::min(heading.size, heading.size * 214.0f / heading.Measure("WANTED"));
    PaintStrokes(canvas, heading.Centred("WANTED", 128, 268), ink);
    PaintStrokes(canvas, Lettering{ 12.0f, 0.12f, 0.3f }.Centred("DEAD OR ALIVE", 128, 226), ink);
    canvas.FillRect(30, 236, 226, 238.5f, ink);
    // The portrait: a double frame, a pale ground and the bust of a man in a hat.
    const float left = 68, right = 188, bottom = 104, top = 216;
    canvas.FillRect(left, bottom, right, top, ink);
    canvas.FillRect(left + 3, bottom + 3, right - 3, top - 3, Hex(0xE2D0A0));
    canvas.FillRect(left + 6, bottom + 6, right - 6, top - 6, ink);
    canvas.FillRect(left + 8, bottom + 8, right - 8, top - 8, Hex(0xD8C496));
    const Rgba face = Hex(0x5A4636);
    Canvas bust(width, height);
    bust.FillDisc(128, 150, 19, face);                            // head
    bust.FillRect(120, 118, 136, 138, face);                      // neck
    FillPolygon(bust, { { 78, 112 }, { 84, 124 }, { 104, 132 }, { 152, 132 }, { 172, 124 }, { 178, 112 } }, face); // shoulders
    FillPolygon(bust, { { 92, 164 }, { 164, 164 }, { 160, 170 }, { 96, 170 } }, face);                              // the brim
    FillPolygon(bust, { { 108, 168 }, { 148, 168 }, { 144, 196 }, { 128, 190 }, { 112, 196 } }, face);              // the crown
    for (int y = int(bottom) + 8; y < int(top) - 8; ++y)
        for (int x = int(left) + 8; x < int(right) - 8; ++x) {
            const Rgba b = bust.Get(x, y);
            const float hatch = (x + y) % 4 == 0 ? 0.85f : 1.0f;
            canvas.Blend(x, y, Scale(b, hatch), b.a);
        }
    canvas.FillRect(30, 92, 226, 94.5f, ink);
    PaintStrokes(canvas, Lettering{ 26.0f, 0.13f, 0.14f }.Centred("REWARD", 128, 74), ink);
    PaintStrokes(canvas, Lettering{ 36.0f, 0.13f, 0.12f }.Centred("$500", 128, 34), ink);
    // Nail holes at the top corners, rust run below them.
    for (float nx : { 14.0f, 242.0f }) {
        canvas.FillDisc(nx, 306, 5, Rgba{ 0.45f, 0.3f, 0.18f, 0.35f }, 3);
        canvas.FillDisc(nx, 306, 2, Hex(0x2A2420));
    }
    return canvas;
}

// ---- Building parts and props ---------------------------------------------------------------

// A four-pane sash window, 128 × 256: chalk-painted frame and sill, dark glass in two sashes
// with a lighter reflection streak across it and shade in the panes' corners.
Canvas DrawWindow()
{
    const int width = 128, height = 256;
    Canvas canvas(width, height);
    struct Pane {
        float x0, y0, x1, y1;
    };
    const Pane panes[4] = { { 18, 30, 61, 132 }, { 67, 30, 110, 132 }, { 18, 142, 61, 240 }, { 67, 142, 110, 240 } };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const Pane* in = nullptr;
            for (const Pane& p : panes)
                if (fx >= p.x0 && fx < p.x1 && fy >= p.y0 && fy < p.y1)
                    in = &p;
            if (in) {
                Rgba glass = Mix(Hex(0x1E2226), Hex(0x3A4048), fy / float(height));
                const float streak = std::fabs(fx * 0.8f - fy * 0.55f + 60.0f);
                const float second = std::fabs(fx * 0.8f - fy * 0.55f + 82.0f);
                glass = Mix(glass, Hex(0x9AAAB8), 0.42f * UiArt::SmoothStep(12.0f, 2.0f, streak) + 0.25f * UiArt::SmoothStep(4.0f, 1.0f, second));
                const float corner = std::min(fx - in->x0, in->y1 - fy);
                glass = Scale(glass, 0.6f + 0.4f * UiArt::SmoothStep(0.0f, 6.0f, corner));
                canvas.Set(x, y, glass);
                continue;
            }
            const float wear = WrapFbm(fx, fy, width, height, 4, 32, 4, 191);
            Rgba c = Scale(Hex(0xD9CFBC), 0.9f + 0.1f * WrapFbm(fx, fy, width, height, 4, 8, 3, 192));
            c = Mix(c, WoodGrain(fx, fy, width, height, true, 193), UiArt::SmoothStep(0.69f, 0.72f, wear));
            // Edges of the casing and the sashes, and the sill standing out at the foot.
            float shade = 1.0f;
            if (fx < 3 || fx > float(width) - 3 || fy > float(height) - 3)
                shade = 0.6f;
            for (const Pane& p : panes) {
                const float dx = std::max({ p.x0 - fx, fx - p.x1, 0.0f }), dy = std::max({ p.y0 - fy, fy - p.y1, 0.0f });
                if (dx < 2.5f && dy < 2.5f && (dx > 0 || dy > 0))
                    shade = std::min(shade, fy < p.y0 ? 1.1f : 0.72f);
            }
            if (fy < 22) {
                shade = fy > 16 ? 1.12f : fy > 5 ? 0.9f : 0.55f; // the sill's top, its face, the shade under it
            }
            canvas.Set(x, y, Scale(c, shade));
        }
    return canvas;
}

// A plank door, 128 × 256, in its frame: five weathered boards, two battens and a brace,
// an iron latch and handle, dirt and shade at the foot.
Canvas DrawDoor()
{
    const int width = 128, height = 256;
    Canvas canvas(width, height);
    const float jamb = 11, head = 14, boards = 5;
    const float leafW = float(width) - 2 * jamb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            Rgba c;
            if (fx < jamb || fx > float(width) - jamb || fy > float(height) - head) {
                c = Scale(WoodGrain(fx, fy, width, height, fy < float(height) - head, 201), 0.8f);
                const float inner = std::min({ std::fabs(fx - jamb), std::fabs(fx - (float(width) - jamb)), std::fabs(fy - (float(height) - head)) });
                c = Scale(c, 0.7f + 0.3f * UiArt::SmoothStep(0.0f, 3.0f, inner));
            } else {
                const float u = (fx - jamb) / leafW * boards;
                const int index = int(u);
                const float within = (u - float(index)) * leafW / boards;
                c = WoodGrain(fx, fy, width, height, true, 202 + uint32_t(index), 0.85f + 0.3f * HashUnit(uint32_t(index), 203));
                if (within < 1.5f || within > leafW / boards - 1.0f)
                    c = Scale(c, 0.45f);
                // Battens across the boards, lit on top and shading the boards below them.
                for (float batten : { 48.0f, 196.0f }) {
                    const float d = fy - batten;
                    if (d >= 0 && d < 16)
                        c = Scale(WoodGrain(fx, fy, width, height, false, 204), d > 13 ? 1.15f : 1.0f);
                    else if (d < 0 && d > -5)
                        c = Scale(c, 0.65f + 0.07f * -d);
                }
                // The brace from the lower batten's hinge end up to the upper one.
                const float line = (fy - 64.0f) - (fx - jamb) * (196.0f - 64.0f) / leafW;
                if (fy > 64 && fy < 196 && std::fabs(line) < 8)
                    c = Scale(WoodGrain(fx, fy, width, height, false, 205), line > 6 ? 1.12f : 0.95f);
                else if (fy > 60 && fy < 196 && line < -8 && line > -12)
                    c = Scale(c, 0.7f);
                c = Scale(c, 0.6f + 0.4f * UiArt::SmoothStep(0.0f, 30.0f, fy)); // dirt and shade at the foot
            }
            canvas.Set(x, y, c);
        }
    const Rgba iron = Hex(0x2E2A28);
    canvas.FillRect(94, 112, 106, 144, iron);
    canvas.FillRect(95, 113, 105, 115, Hex(0x5A5450));
    canvas.FillDisc(100, 122, 2.2f, Hex(0x0C0A08));
    canvas.FillDisc(100, 134, 5.5f, Rgba{ 0.05f, 0.04f, 0.03f, 0.5f }, 2.5f);
    canvas.FillDisc(99, 135, 4.5f, Hex(0x4A4440));
    canvas.FillDisc(98, 136.5f, 1.6f, Hex(0x8E8E88));
    return canvas;
}

// Barrel staves wrapping around u: sixteen staves, two iron hoops with rivets, the wood
// darker towards the chimes at top and bottom.
Canvas DrawBarrel()
{
    const int size = 128, staves = 16;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const int index = x * staves / size;
            const float within = fx - float(index * size / staves);
            Rgba c = WoodGrain(fx, fy, size, size, true, 211, 0.85f + 0.3f * HashUnit(uint32_t(index), 212));
            c = Scale(c, 0.85f + 0.15f * std::sin(within / float(size / staves) * Pi));
            if (within < 1.0f)
                c = Scale(c, 0.5f);
            c = Scale(c, 0.7f + 0.3f * UiArt::SmoothStep(0.0f, 22.0f, std::min(fy, float(size) - fy)));
            for (float hoop : { 20.0f, 96.0f }) {
                const float d = fy - hoop;
                if (d >= 0 && d < 11) {
                    c = Scale(Mix(Hex(0x3A3634), Hex(0x6E4030), UiArt::SmoothStep(0.6f, 0.8f, WrapFbm(fx, fy, size, size, 16, 16, 3, 213))),
                              d > 9 ? 1.5f : d < 1.5f ? 0.7f : 1.0f);
                } else if (d < 0 && d > -4)
                    c = Scale(c, 0.6f + 0.1f * -d);
            }
            canvas.Set(x, y, c);
        }
    for (int i = 0; i < staves; i += 2)
        for (float hoop : { 25.5f, 101.5f })
            canvas.FillDisc(float(i * size / staves) + 4.0f, hoop, 1.3f, Hex(0x8E8E88));
    return canvas;
}

// A crate's face: a frame of boards around four boards laid across, a cross brace, nail
// heads, shade thrown by the frame and the brace onto the boards behind.
Canvas DrawCrate()
{
    const int size = 128;
    const float frame = 15;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float edge = std::min({ fx, float(size) - fx, fy, float(size) - fy });
            const float brace = std::fabs(fx - fy) / 1.41421f;
            Rgba c;
            if (edge < frame) {
                const bool side = std::min(fx, float(size) - fx) < std::min(fy, float(size) - fy);
                c = WoodGrain(fx, fy, size, size, side, 221, 1.1f);
                c = Scale(c, edge < 1.5f || edge > frame - 1.2f ? 0.6f : 1.0f);
            } else if (brace < 8) {
                c = WoodGrain(fx * 0.7f + fy * 0.7f, fx - fy, size, size, false, 222, 1.12f);
                c = Scale(c, brace > 6.8f ? 0.7f : 1.0f);
            } else {
                const int board = int((fy - frame) / ((float(size) - 2 * frame) / 4));
                c = WoodGrain(fx, fy, size, size, false, 223 + uint32_t(board), 0.9f + 0.2f * HashUnit(uint32_t(board), 224));
                const float within = std::fmod(fy - frame, (float(size) - 2 * frame) / 4);
                if (within < 1.2f)
                    c = Scale(c, 0.45f);
                // Shade in the corner of the frame and under the brace.
                c = Scale(c, 0.62f + 0.38f * UiArt::SmoothStep(frame, frame + 8, edge));
                if (fx > fy)
                    c = Scale(c, 0.7f + 0.3f * UiArt::SmoothStep(8, 13, brace));
            }
            canvas.Set(x, y, c);
        }
    for (float a : { 7.5f, 120.5f })
        for (float b : { 7.5f, 120.5f, 64.0f }) {
            canvas.FillDisc(a, b, 1.5f, Hex(0x3A3634));
            canvas.FillDisc(b, a, 1.5f, Hex(0x3A3634));
        }
    return canvas;
}

// Dark worked iron: mottled grey-black with a few rust freckles; tiles.
Canvas DrawIron()
{
    const int size = 64;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = float(x), fy = float(y);
            Rgba c = Scale(Hex(0x3C3A38), 0.8f + 0.35f * WrapFbm(fx, fy, size, size, 4, 4, 4, 231));
            c = Mix(c, Hex(0x6E4030), 0.7f * UiArt::SmoothStep(0.68f, 0.8f, WrapFbm(fx, fy, size, size, 8, 8, 3, 232)));
            canvas.Set(x, y, Scale(c, 0.94f + 0.08f * HashUnit(uint32_t(x), uint32_t(y), 233)));
        }
    return canvas;
}

// Wagon-cover cloth: a fine plain weave in off-white, dusty and stained; tiles.
Canvas DrawCanvasCloth()
{
    const int size = 128;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = float(x), fy = float(y);
            const bool warp = ((x / 2) + (y / 2)) % 2 == 0;
            const float thread = warp ? 0.97f + 0.04f * std::sin(fy * Pi) : 0.9f + 0.04f * std::sin(fx * Pi);
            Rgba c = Mix(Hex(0xE4DAC6), Hex(0xC8B898), WrapFbm(fx, fy, size, size, 4, 4, 4, 241));
            c = Mix(c, Hex(0x9C8068), 0.4f * UiArt::SmoothStep(0.62f, 0.8f, WrapFbm(fx, fy, size, size, 2, 2, 3, 242)));
            canvas.Set(x, y, Scale(c, thread * (0.96f + 0.05f * HashUnit(uint32_t(x), uint32_t(y), 243))));
        }
    return canvas;
}

// A saguaro's skin, 128 × 256: twelve ribs running along v, lit on their crests and dark
// in the grooves, with pale spine clusters along each crest; tiles along v and around u.
Canvas DrawCactus()
{
    const int width = 128, height = 256, ribs = 12;
    Canvas canvas(width, height);
    const float rib = float(width) / ribs;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float phase = fx / rib * TwoPi;
            const float crest = 0.5f + 0.5f * std::cos(phase);
            Rgba c = Mix(Hex(0x3E5234), Hex(0x5F7A4E), UiArt::SmoothStep(0.0f, 0.6f, crest));
            c = Mix(c, Hex(0x7E8A5C), 0.5f * UiArt::SmoothStep(0.7f, 1.0f, crest));
            c = Scale(c, (0.88f + 0.15f * WrapFbm(fx, fy, width, height, 4, 8, 4, 251)) * (0.94f + 0.12f * std::sin(phase)));
            c = Mix(c, Hex(0x9A8A5E), 0.3f * UiArt::SmoothStep(0.65f, 0.8f, WrapFbm(fx, fy, width, height, 8, 16, 3, 252)));
            canvas.Set(x, y, c);
        }
    for (int r = 0; r < ribs; ++r)
        for (int k = 0; k < 16; ++k) {
            const float cx = (float(r) + 0.0f) * rib, cy = (float(k) + 0.5f * float(r % 2)) * 16.0f + 4.0f;
            std::vector<UiArt::Stroke> spines;
            for (int s = 0; s < 4; ++s) {
                const float a = float(s) * TwoPi / 4 + 0.6f;
                spines.push_back({ { { cx, cy }, { cx + 2.2f * std::cos(a), cy + 2.2f * std::sin(a) } }, 0.25f });
            }
            PaintStrokes(canvas, spines, Rgba{ 0.85f, 0.81f, 0.74f, 0.55f }, true);
            WrappedDisc(canvas, cx, cy, 1.0f, Rgba{ 0.78f, 0.74f, 0.64f, 0.8f }, 0.8f);
        }
    return canvas;
}

// ---- Cut-outs -------------------------------------------------------------------------------

// Twigs growing from (x, y) at `angle` (radians from straight up), forking `depth` times.
void Twigs(std::vector<UiArt::Stroke>& out, float x, float y, float angle, float length, float radius, int depth, uint32_t seed)
{
    const float bend = (HashUnit(seed, 1) - 0.5f) * 0.5f;
    const float mx = x + std::sin(angle) * length * 0.5f, my = y + std::cos(angle) * length * 0.5f;
    const float ex = mx + std::sin(angle + bend) * length * 0.5f, ey = my + std::cos(angle + bend) * length * 0.5f;
    out.push_back({ { { x, y }, { mx, my }, { ex, ey } }, radius });
    if (depth == 0)
        return;
    const int forks = 2 + int(HashUnit(seed, 2) * 2.0f);
    for (int f = 0; f < forks; ++f) {
        const float at = 0.45f + 0.55f * HashUnit(seed, 3 + uint32_t(f));
        const float fx = x + (ex - x) * at, fy = y + (ey - y) * at;
        const float turn = (HashUnit(seed, 10 + uint32_t(f)) - 0.5f) * 1.4f;
        Twigs(out, fx, fy, angle + bend + turn, length * (0.45f + 0.3f * HashUnit(seed, 20 + uint32_t(f))), std::max(0.45f, radius * 0.7f),
              depth - 1, UiArt::Hash(seed, uint32_t(f) + 1));
    }
}

// Dry brush, 128 × 128 on transparency: many thin twigs fanning up from a base at the foot,
// grey-brown, with a few olive leaves left at the tips.
Canvas DrawShrub()
{
    Canvas canvas(128, 128);
    std::vector<UiArt::Stroke> back, front;
    for (uint32_t stem = 0; stem < 11; ++stem) {
        const float angle = (float(stem) / 10.0f - 0.5f) * 1.5f + (HashUnit(stem, 261) - 0.5f) * 0.3f;
        Twigs(stem % 2 ? back : front, 64 + (HashUnit(stem, 262) - 0.5f) * 10, 2, angle, 30 + 16 * HashUnit(stem, 263), 1.4f, 3,
              UiArt::Hash(stem, 264));
    }
    PaintStrokes(canvas, back, Hex(0x6E5238));
    PaintStrokes(canvas, front, Hex(0x9A8A5E));
    for (const std::vector<UiArt::Stroke>* set : { &back, &front })
        for (size_t i = 0; i < set->size(); i += 3) {
            const UiArt::Point tip = (*set)[i].points.back();
            if (tip.y > 40 && HashUnit(uint32_t(i), 265) > 0.4f)
                canvas.FillDisc(tip.x, tip.y, 1.6f, Mix(Hex(0x7E8A5C), Hex(0x5F7A4E), HashUnit(uint32_t(i), 266)), 0.8f);
        }
    return canvas;
}

// A tumbleweed, 128 × 128 on transparency: a ball of thin twigs, curved strands of every
// tilt tangled within a circle, the far ones darker.
Canvas DrawTumbleweed()
{
    Canvas canvas(128, 128);
    const float c = 64, radius = 58;
    for (int layer = 0; layer < 3; ++layer) {
        std::vector<UiArt::Stroke> strands;
        for (uint32_t i = 0; i < 40; ++i) {
            const uint32_t id = i + uint32_t(layer) * 100;
            const float tilt = HashUnit(id, 271) * Pi, squash = 0.2f + 0.8f * HashUnit(id, 272);
            const float r = radius * (0.4f + 0.6f * std::sqrt(HashUnit(id, 273)));
            const float start = HashUnit(id, 274) * TwoPi, span = 1.2f + 2.0f * HashUnit(id, 275);
            UiArt::Stroke strand{ {}, 0.55f + 0.35f * HashUnit(id, 276) };
            for (int k = 0; k <= 12; ++k) {
                const float t = start + span * float(k) / 12;
                const float ex = r * std::cos(t), ey = r * squash * std::sin(t);
                strand.points.push_back({ c + ex * std::cos(tilt) - ey * std::sin(tilt), c + ex * std::sin(tilt) + ey * std::cos(tilt) });
            }
            strands.push_back(strand);
        }
        const Rgba colours[3] = { Hex(0x6E5238), Hex(0x8A6A4A), Hex(0xB8A070) };
        PaintStrokes(canvas, strands, colours[layer]);
    }
    return canvas;
}

// A bird seen from below against the sky, 64 × 64 on transparency: a dark body, wings
// spread wide with fingered tips, a fanned tail.
Canvas DrawBird()
{
    Canvas canvas(64, 64);
    const Rgba dark = Hex(0x1E1A18);
    for (float side : { -1.0f, 1.0f }) {
        // Leading edge swept gently forward, trailing edge scalloped, the tip in fingers.
        std::vector<UiArt::Point> wing;
        for (const UiArt::Point& p : std::vector<UiArt::Point>{ { 31, 42 }, { 22, 44 }, { 13, 44.5f }, { 7, 43 }, { 6, 37 },
                                                                { 11, 35 }, { 15, 33.5f }, { 19, 34.5f }, { 23, 32.5f }, { 27, 33.5f }, { 31, 31 } })
            wing.push_back({ 32 + side * (32 - p.x), p.y });
        FillPolygon(canvas, wing, dark);
        std::vector<UiArt::Stroke> fingers;
        for (int f = 0; f < 5; ++f) {
            const float y = 37.5f + 1.4f * float(f);
            fingers.push_back({ { { 32 + side * 24, y }, { 32 + side * (30.5f - 0.5f * float(f)), y - 1.0f + 0.6f * float(f) } }, 0.7f });
        }
        PaintStrokes(canvas, fingers, dark);
    }
    std::vector<UiArt::Point> body;
    for (int k = 0; k < 24; ++k) {
        const float a = float(k) * TwoPi / 24;
        body.push_back({ 32 + 3.6f * std::cos(a), 36 + 11 * std::sin(a) });
    }
    FillPolygon(canvas, body, dark);
    FillPolygon(canvas, { { 30, 27 }, { 34, 27 }, { 37.5f, 17 }, { 35, 15.5f }, { 32, 16.5f }, { 29, 15.5f }, { 26.5f, 17 } }, dark); // the tail
    canvas.FillDisc(32, 48, 2.6f, dark); // the head
    return canvas;
}

// The soft shade under props and buildings: black, alpha 0.55 in the middle falling smoothly
// to 0 at the edge of the inscribed circle.
Canvas DrawShadow()
{
    const int size = 64;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f) / size * 2 - 1, dy = (float(y) + 0.5f) / size * 2 - 1;
            const float r2 = std::min(1.0f, dx * dx + dy * dy);
            canvas.Set(x, y, Rgba{ 0, 0, 0, 0.55f * (1 - r2) * (1 - r2) });
        }
    return canvas;
}

struct Picture {
    const char* file; // also the image's file name, looked up in the archive at load
    Canvas (*draw)();
    int32_t format;
    // For cut-outs: the colour kept under the fully transparent pixels, so that filtering
    // and smaller mip levels do not darken the edges towards black.
    uint32_t under;
};

// The cut-out's colour under alpha 0 set to `under` (the raster keeps black there).
Image* WithColourUnder(Image* image, uint32_t under)
{
    if (!image || under == 0 || image->GetFormat() != PixelRgba)
        return image;
    uint8_t* bytes = image->GetData();
    for (int32_t i = 0; i < image->GetWidth() * image->GetHeight(); ++i, bytes += 4)
        if (bytes[3] == 0)
            bytes[0] = uint8_t(under >> 16), bytes[1] = uint8_t(under >> 8), bytes[2] = uint8_t(under);
    return image;
}

// Every picture of the town. The street's shop signs share one atlas, "signs.jpg": sixteen
// boards of 512 × 64 pixels one above the other, in the order of SignBoards (TownPictures.h).
const Picture pictures[] = {
    { "ground.jpg", DrawGround, PixelRgb, 0 },
    { "planks.jpg", DrawPlanks, PixelRgb, 0 },
    { "shingles.jpg", DrawShingles, PixelRgb, 0 },
    { "sky.jpg", DrawSky, PixelRgb, 0 },
    { "Wanted_USER.jpg", DrawPoster, PixelRgb, 0 },
    { "dial.tga", DrawDial, PixelRgba, 0 },
    { "siding.jpg", DrawSiding, PixelRgb, 0 },
    { "brick.jpg", DrawBrick, PixelRgb, 0 },
    { "stone.jpg", DrawStone, PixelRgb, 0 },
    { "adobe.jpg", DrawAdobe, PixelRgb, 0 },
    { "tin.jpg", DrawTin, PixelRgb, 0 },
    { "road.jpg", DrawRoad, PixelRgb, 0 },
    { "mesa.jpg", DrawMesa, PixelRgb, 0 },
    { "signs.jpg", DrawSigns, PixelRgb, 0 },
    { "window.jpg", DrawWindow, PixelRgb, 0 },
    { "door.jpg", DrawDoor, PixelRgb, 0 },
    { "barrel.jpg", DrawBarrel, PixelRgb, 0 },
    { "crate.jpg", DrawCrate, PixelRgb, 0 },
    { "iron.jpg", DrawIron, PixelRgb, 0 },
    { "canvas.jpg", DrawCanvasCloth, PixelRgb, 0 },
    { "cactus.jpg", DrawCactus, PixelRgb, 0 },
    { "shrub.tga", DrawShrub, PixelRgba, 0x8A7A56 },
    { "tumbleweed.tga", DrawTumbleweed, PixelRgba, 0x8A6A4A },
    { "bird.tga", DrawBird, PixelRgba, 0x1E1A18 },
    { "shadow.tga", DrawShadow, PixelRgba, 0 },
};

// Pictures made as bytes, written after the drawn ones.
const struct {
    const char* file;
    Image* (*make)(const char* name);
} bytePictures[] = { { "Vorn_linenoisemap.tga", MakeLineNoise }, { "Vorn_grainnoisemap.tga", MakeGrainNoise } };

} // namespace

int WritePictures(const char* folder, Materials& materials, const char** failedName)
{
    const std::string textures = std::string(folder) + "/Textures";
    if (mkdir(textures.c_str(), 0755) != 0 && errno != EEXIST)
        return StatusFailed;
    VirtualDirectory directory{ String(textures.c_str()) };
    auto write = [&](const char* name, Image* made) {
        if (failedName)
            *failedName = name;
        Pointer<Image> drawn = made;
        if (!drawn)
            return StatusNoMemory;
        VirtualFile* file = new VirtualFile(String(name));
        directory.AttachFile(file);
        if (drawn->SaveToFile(file) != 0)
            return StatusFailed;
        if (!Stamp(file->GetPath().GetBuffer()))
            return StatusFailed;
        // Read back, so that the image is stored in the scene by its file's name.
        Image* stored = new Image(file, String(name));
        if (!stored->GetData()) {
            delete stored;
            return StatusFailed;
        }
        materials.textures.push_back(new Texture(String(name), stored));
        return StatusOk;
    };
    for (const Picture& picture : pictures)
        if (const int status = write(picture.file, WithColourUnder(picture.draw().ToImage(picture.file, picture.format), picture.under)); status != StatusOk)
            return status;
    for (const auto& picture : bytePictures)
        if (const int status = write(picture.file, picture.make(picture.file)); status != StatusOk)
            return status;
    if (failedName)
        *failedName = nullptr;
    return StatusOk;
}

} // namespace Town

} // namespace Vorn
