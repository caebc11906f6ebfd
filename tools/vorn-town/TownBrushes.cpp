/*
 * Brushes for painting on a Canvas. WrappedDisc repeats one disc at nine offsets so a tiled
 * picture shows it across its edges. PaintStrokes first gathers each pixel's coverage from every
 * stroke segment in a buffer, then blends the colour once per pixel inside the box the segments
 * touched. FillPolygon blends each pixel in the polygon's bounds by the share of sixteen samples
 * that fall inside. WoodGrain mixes palette woods by two wrapped noises.
 */
#include "tools/vorn-town/TownBrushes.h"

#include <algorithm>
#include <cmath>

#include "tools/vorn-town/TownNoise.h"

namespace Vorn {

namespace Town {

namespace Painting {

using namespace Palette;

void WrappedDisc(Canvas& canvas, float cx, float cy, float radius, const Rgba& color, float softness)
{
    const float w = float(canvas.Width()), h = float(canvas.Height());
    // The offsets of minus, none and plus one picture size on each axis give the centre copy and
    // its eight neighbours.
    for (float dy : { -h, 0.0f, h })
        for (float dx : { -w, 0.0f, w })
            canvas.FillDisc(cx + dx, cy + dy, radius, color, softness);
}

void PaintStrokes(Canvas& canvas, const std::vector<UiArt::Stroke>& strokes, const Rgba& color, bool wrap)
{
    const int w = canvas.Width(), h = canvas.Height();
    // Coverage is held as a per-pixel maximum, so overlapping segments and the joints between them
    // do not darken a pixel by blending twice.
    std::vector<float> cover(size_t(w) * size_t(h), 0.0f);
    int touchedLeft = w, touchedRight = -1, touchedBottom = h, touchedTop = -1; // only this box is blended
    auto segment = [&](UiArt::Point a, UiArt::Point b, float radius) {
        // The box is the segment's bounds widened by the radius and one more pixel for the
        // anti-aliased rim.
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
                // The projection onto the segment is clamped to its ends; for a zero-length
                // segment t stays 0, so a one-point stroke paints a round dot.
                const float t = length2 > 0 ? UiArt::Clamp01((cx * abx + cy * aby) / length2) : 0.0f;
                const float ex = cx - t * abx, ey = cy - t * aby;
                // Coverage ramps over one pixel: a pixel centre exactly at the radius gets 0.5.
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
    // With nothing touched the bounds stay inverted (left = w, right = -1), so no pixel is
    // blended.
    for (int y = touchedBottom; y <= touchedTop; ++y)
        for (int x = touchedLeft; x <= touchedRight; ++x)
            canvas.Blend(x, y, color, cover[size_t(y) * size_t(w) + size_t(x)]);
}

void FillPolygon(Canvas& canvas, const std::vector<UiArt::Point>& points, const Rgba& color)
{
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (const UiArt::Point& p : points)
        left = std::min(left, p.x), right = std::max(right, p.x), bottom = std::min(bottom, p.y), top = std::max(top, p.y);
    auto inside = [&](float x, float y) {
        bool in = false;
        // j starts at the last point, so the edge closing the polygon is tested too; each crossing
        // of a rightward ray flips the even-odd state.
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

Rgba WoodGrain(float x, float y, int width, int height, bool vertical, uint32_t seed, float tone)
{
    const float along = vertical ? y : x, across = vertical ? x : y;
    // When vertical, the coordinates and the picture's sides are swapped together, so the streak
    // noise always runs along the grain.
    const int w = vertical ? height : width, h = vertical ? width : height;
    const float streak = WrapFbm(along, across, w, h, 2, h / 3, 3, seed);
    const float patch = WrapFbm(x, y, width, height, 4, 4, 3, seed + 5);
    Rgba c = Mix(Hex(DarkWood), Hex(BleachedWood), UiArt::SmoothStep(0.25f, 0.8f, patch));
    c = Mix(c, Hex(WeatheredWood), 0.35f);
    return Scale(c, tone * (0.78f + 0.34f * streak));
}

} // namespace Painting

} // namespace Town

} // namespace Vorn
