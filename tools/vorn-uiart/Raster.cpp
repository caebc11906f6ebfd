/*
 * Implements the float canvas, the stroke distance field and the path flattener that the picture
 * tools draw with. PathBuilder turns paths into polylines in their own units. Callers scale those
 * into Strokes and add them to a DistanceField, whose Paint turns the field into anti-aliased
 * coverage blended onto a Canvas. ToImage then rounds the canvas into an engine Image. Canvas
 * holds premultiplied colour and converts to and from straight colour in Get, Set and ToImage. The
 * hash helpers give repeatable pseudo-random detail from integer inputs.
 */
#include "tools/vorn-uiart/Raster.h"

#include <algorithm>
#include <cmath>

#include "engine/core/String.h"
#include "engine/resources/Image.h"

namespace Vorn {

namespace UiArt {

namespace {

constexpr float Pi = 3.14159265358979f;
// Segments per full turn of an arc and per cubic curve: at the largest radius drawn
// (about 400 pixels) a chord strays less than a tenth of a pixel from its arc.
constexpr int ArcSegmentsPerTurn = 160;
constexpr int CubicSegments = 40;

// A shift-xor-multiply finalizer: each xor folds high bits into low ones and each odd multiplier
// spreads them back up, so small changes in the input reach the whole word.
uint32_t Mix32(uint32_t value)
{
    value ^= value >> 16;
    value *= 0x7FEB352Du;
    value ^= value >> 15;
    value *= 0x846CA68Bu;
    value ^= value >> 16;
    return value;
}

uint8_t ToByte(float value)
{
    // Clamps before scaling and rounds to nearest, so 0.5 becomes 127.5 and lround gives 128;
    // values beyond the range saturate at 0 or 255.
    return static_cast<uint8_t>(std::lround(Clamp01(value) * 255.0f));
}

// Projects p onto the segment and clamps the parameter to [0, 1], so points past either end
// measure to that endpoint. A zero-length segment keeps t at 0 and yields the plain distance to a,
// which is how single-point strokes become discs.
float DistanceToSegment(Point p, Point a, Point b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    float t = 0.0f;
    if (lengthSquared > 0.0f)
        t = Clamp01(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared);
    const float ex = p.x - (a.x + t * dx);
    const float ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

} // namespace

Rgba Mix(const Rgba& from, const Rgba& to, float amount)
{
    // Linear interpolation of every channel, alpha included; amount is not clamped, so values
    // outside 0 to 1 extrapolate.
    return { from.r + (to.r - from.r) * amount, from.g + (to.g - from.g) * amount,
             from.b + (to.b - from.b) * amount, from.a + (to.a - from.a) * amount };
}

Rgba FromBytes(int r, int g, int b, float alpha)
{
    return { r / 255.0f, g / 255.0f, b / 255.0f, alpha };
}

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

float SmoothStep(float edge0, float edge1, float value)
{
    // Dividing by (edge1 - edge0) handles reversed edges: Halo passes (spread, 0), so the result
    // falls from 1 at field 0 to 0 at field spread.
    const float t = Clamp01((value - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c)
{
    // Chains Mix32 from c inwards to a, so every argument passes through at least one full mix
    // before reaching the result.
    return Mix32(a ^ Mix32((b + 0x9E3779B9u) ^ Mix32(c + 0x85EBCA6Bu)));
}

float HashUnit(uint32_t a, uint32_t b, uint32_t c)
{
    // Keeps the top 24 bits and divides by 2^24. Every such value fits exactly in a float's 24-bit
    // significand, so the largest result is 1 - 2^-24 and 1 itself cannot appear.
    return static_cast<float>(Hash(a, b, c) >> 8) / 16777216.0f;
}

Rgba SampleGradient(const GradientStop* stops, int count, float position)
{
    // Expects count of at least one and stops sorted by position; stops[0] is read
    // unconditionally.
    if (position <= stops[0].position)
        return stops[0].color;
    for (int i = 1; i < count; ++i)
        if (position <= stops[i].position) {
            const float span = stops[i].position - stops[i - 1].position;
            const float t = span > 0.0f ? (position - stops[i - 1].position) / span : 1.0f;
            // A zero span, where two stops share a position, picks the later colour outright.
            // Between stops the blend is eased: stops at 0 and 1 sampled at 0.25 give t 0.25 and a
            // weight of 0.0625 × 2.5 = 0.156 toward the second colour.
            return Mix(stops[i - 1].color, stops[i].color, SmoothStep(0.0f, 1.0f, t));
        }
    return stops[count - 1].color;
}

// ---- Canvas -----------------------------------------------------------------------------

Canvas::Canvas(int canvasWidth, int canvasHeight)
    : width(canvasWidth), height(canvasHeight), pixels(size_t(canvasWidth) * size_t(canvasHeight) * 4, 0.0f)
{
}

void Canvas::Blend(int x, int y, const Rgba& color, float coverage)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    // The effective alpha is the colour's alpha times coverage; zero leaves the pixel untouched.
    const float a = Clamp01(color.a * coverage);
    if (a <= 0.0f)
        return;
    float* pixel = At(x, y);
    // Premultiplied over operator: the source scaled by a plus the destination scaled by 1 - a.
    // Opaque white at coverage 0.5 on a transparent pixel gives 0.5 in all four channels, which
    // Get reads back as white at half alpha.
    pixel[0] = color.r * a + pixel[0] * (1.0f - a);
    pixel[1] = color.g * a + pixel[1] * (1.0f - a);
    pixel[2] = color.b * a + pixel[2] * (1.0f - a);
    pixel[3] = a + pixel[3] * (1.0f - a);
}

void Canvas::AddLight(int x, int y, const Rgba& color, float amount)
{
    if (x < 0 || y < 0 || x >= width || y >= height || amount <= 0.0f)
        return;
    float* pixel = At(x, y);
    // Light is added in premultiplied terms, scaled by the pixel's own alpha, and capped at that
    // alpha so the straight colour never exceeds 1; a fully transparent pixel gains nothing.
    pixel[0] = std::min(pixel[3], pixel[0] + color.r * amount * pixel[3]);
    pixel[1] = std::min(pixel[3], pixel[1] + color.g * amount * pixel[3]);
    pixel[2] = std::min(pixel[3], pixel[2] + color.b * amount * pixel[3]);
}

Rgba Canvas::Get(int x, int y) const
{
    const float* pixel = At(x, y);
    // Zero alpha returns transparent black instead of dividing by zero.
    if (pixel[3] <= 0.0f)
        return { 0.0f, 0.0f, 0.0f, 0.0f };
    return { pixel[0] / pixel[3], pixel[1] / pixel[3], pixel[2] / pixel[3], pixel[3] };
}

void Canvas::Set(int x, int y, const Rgba& color)
{
    // Unlike Blend there is no bounds check here, so x and y must lie inside the canvas.
    float* pixel = At(x, y);
    const float a = Clamp01(color.a);
    // Stores premultiplied values, so a colour set with alpha 0 keeps no hue.
    pixel[0] = Clamp01(color.r) * a;
    pixel[1] = Clamp01(color.g) * a;
    pixel[2] = Clamp01(color.b) * a;
    pixel[3] = a;
}

void Canvas::FillVerticalGradient(const GradientStop* stops, int count)
{
    for (int y = 0; y < height; ++y) {
        // Samples at the row centre: with height 4, row 0 at the bottom reads position 0.125 and
        // row 3 reads 0.875.
        const Rgba color = SampleGradient(stops, count, (y + 0.5f) / height);
        for (int x = 0; x < width; ++x)
            Set(x, y, color);
    }
}

void Canvas::FillRect(float x0, float y0, float x1, float y1, const Rgba& color)
{
    const int left = std::max(0, int(std::floor(x0)));
    // The pixel range covers every column the half-open span touches: x0 1.25 and x1 3.5 give
    // columns 1 to 3.
    const int right = std::min(width - 1, int(std::ceil(x1)) - 1);
    const int bottom = std::max(0, int(std::floor(y0)));
    const int top = std::min(height - 1, int(std::ceil(y1)) - 1);
    for (int y = bottom; y <= top; ++y) {
        const float coverY = std::min(y1, y + 1.0f) - std::max(y0, float(y));
        for (int x = left; x <= right; ++x) {
            // This is the overlap of the pixel's unit interval with the span. In that example
            // columns 1, 2 and 3 get 0.75, 1 and 0.5. A span with x1 not above x0 gives no
            // positive overlap and paints nothing.
            const float coverX = std::min(x1, x + 1.0f) - std::max(x0, float(x));
            Blend(x, y, color, Clamp01(coverX) * Clamp01(coverY));
        }
    }
}

void Canvas::FillDisc(float cx, float cy, float radius, const Rgba& color, float softness)
{
    const float reach = radius + softness;
    const int left = std::max(0, int(std::floor(cx - reach)));
    const int right = std::min(width - 1, int(std::ceil(cx + reach)));
    const int bottom = std::max(0, int(std::floor(cy - reach)));
    const int top = std::min(height - 1, int(std::ceil(cy + reach)));
    for (int y = bottom; y <= top; ++y)
        for (int x = left; x <= right; ++x) {
            const float dx = x + 0.5f - cx;
            const float dy = y + 0.5f - cy;
            const float distance = std::sqrt(dx * dx + dy * dy);
            // Coverage is 0.5 exactly at the radius and ramps linearly over softness pixels: with
            // radius 10 and softness 2, a pixel centre 9 away gets 1 and one 11 away gets 0.
            Blend(x, y, color, Clamp01((radius - distance) / softness + 0.5f));
        }
}

Canvas Canvas::FlippedX() const
{
    Canvas flipped(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy_n(At(x, y), 4, flipped.At(width - 1 - x, y));
    return flipped;
}

Canvas Canvas::FlippedY() const
{
    Canvas flipped(width, height);
    for (int y = 0; y < height; ++y)
        std::copy_n(At(0, y), size_t(width) * 4, flipped.At(0, height - 1 - y));
    return flipped;
}

Image* Canvas::ToImage(const char* name, int32_t format) const
{
    if (format != PixelRgb && format != PixelRgba)
        return nullptr;
    Image* image = new Image(String(name), format, width, height);
    uint8_t* out = image->GetData();
    // A null data buffer means the image has no pixel storage; it is deleted so the caller never
    // receives an unfilled picture.
    if (!out) {
        delete image;
        return nullptr;
    }
    const int bytesPerPixel = format == PixelRgba ? 4 : 3;
    // Rows go out in canvas order, bottom row first, which matches the bottom-up row order the
    // canvas shares with Image.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, out += bytesPerPixel) {
            // Get un-premultiplies, so the bytes hold straight colour; in PixelRgb the alpha is
            // dropped and a transparent pixel becomes black.
            const Rgba color = Get(x, y);
            out[0] = ToByte(color.r);
            out[1] = ToByte(color.g);
            out[2] = ToByte(color.b);
            if (format == PixelRgba)
                out[3] = ToByte(color.a);
        }
    return image;
}

// ---- DistanceField ----------------------------------------------------------------------

DistanceField::DistanceField(int fieldWidth, int fieldHeight, float fieldReach)
    : width(fieldWidth), height(fieldHeight), reach(fieldReach),
      field(size_t(fieldWidth) * size_t(fieldHeight), fieldReach)
{
}

void DistanceField::AddSegment(Point a, Point b, float radius)
{
    // Pixels farther than radius + reach from the segment's box could only score above reach,
    // which their initial value already holds, so the loop stays inside that box.
    const float extent = radius + reach;
    const int left = std::max(0, int(std::floor(std::min(a.x, b.x) - extent)));
    const int right = std::min(width - 1, int(std::ceil(std::max(a.x, b.x) + extent)));
    const int bottom = std::max(0, int(std::floor(std::min(a.y, b.y) - extent)));
    const int top = std::min(height - 1, int(std::ceil(std::max(a.y, b.y) + extent)));
    for (int y = bottom; y <= top; ++y)
        for (int x = left; x <= right; ++x) {
            float& value = field[size_t(y) * size_t(width) + size_t(x)];
            // Taking the minimum unions the strokes: each value is the distance to the nearest
            // capsule surface, negative inside any of them.
            value = std::min(value, DistanceToSegment({ x + 0.5f, y + 0.5f }, a, b) - radius);
        }
}

void DistanceField::Add(const Stroke& stroke)
{
    // A single point becomes a zero-length segment, a disc of the stroke radius; an empty stroke
    // adds nothing.
    if (stroke.points.size() == 1)
        AddSegment(stroke.points[0], stroke.points[0], stroke.radius);
    // Each segment is a capsule with round ends, so the overlapping ends of consecutive segments
    // form the round joins.
    for (size_t i = 1; i < stroke.points.size(); ++i)
        AddSegment(stroke.points[i - 1], stroke.points[i], stroke.radius);
}

void DistanceField::Add(const std::vector<Stroke>& strokes)
{
    for (const Stroke& stroke : strokes)
        Add(stroke);
}

float DistanceField::At(int x, int y) const
{
    // Outside the picture reads as reach, the same as untouched far pixels, so lookups past the
    // border see empty space.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return reach;
    return field[size_t(y) * size_t(width) + size_t(x)];
}

void DistanceField::Paint(Canvas& canvas, const Rgba& color) const
{
    // Coverage is 1 at field -0.5 or below and 0 at +0.5 or above, a one-pixel ramp centred on the
    // stroke edge.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            canvas.Blend(x, y, color, Coverage(At(x, y)));
}

// ---- PathBuilder ------------------------------------------------------------------------

Point PathBuilder::Current() const
{
    // Reached only while open, and only MoveTo sets open, right after pushing a polyline, so
    // neither vector is empty here.
    return polylines.back().points.back();
}

void PathBuilder::Append(float x, float y)
{
    // With no open path, this point starts a new polyline.
    if (!open) {
        MoveTo(x, y);
        return;
    }
    const Point last = Current();
    // Exact repeats are dropped, so an arc that begins where the last segment ended adds no
    // zero-length segment.
    if (last.x != x || last.y != y)
        polylines.back().points.push_back({ x, y });
}

void PathBuilder::MoveTo(float x, float y)
{
    // Every MoveTo starts a separate polyline with weight 1 and leaves the earlier ones untouched.
    polylines.push_back({ { { x, y } }, 1.0f });
    open = true;
}

void PathBuilder::LineTo(float x, float y)
{
    Append(x, y);
}

void PathBuilder::ArcTo(float cx, float cy, float rx, float ry, float a0, float a1)
{
    // Uses 160 segments per full turn in proportion, with a floor of 8: the 240-degree sweep from
    // 150 to -90 takes ceil(106.7) = 107 segments, 108 points.
    const int segments = std::max(8, int(std::ceil(std::fabs(a1 - a0) / 360.0f * ArcSegmentsPerTurn)));
    // Point 0 is appended too, so when a path is open the arc is joined to the current point by a
    // straight segment.
    for (int i = 0; i <= segments; ++i) {
        const float angle = (a0 + (a1 - a0) * float(i) / float(segments)) * Pi / 180.0f;
        Append(cx + rx * std::cos(angle), cy + ry * std::sin(angle));
    }
}

void PathBuilder::Ellipse(float cx, float cy, float rx, float ry)
{
    // Closing first makes the arc's first point start its own polyline; closing again afterwards
    // keeps a following LineTo from extending the ellipse.
    open = false;
    ArcTo(cx, cy, rx, ry, 0.0f, 360.0f);
    open = false;
}

void PathBuilder::CubicTo(float x1, float y1, float x2, float y2, float x3, float y3)
{
    // Without an open path there is no start point, so the curve only moves to its end.
    if (!open) {
        MoveTo(x3, y3);
        return;
    }
    const Point start = Current();
    for (int i = 1; i <= CubicSegments; ++i) {
        const float t = float(i) / float(CubicSegments);
        const float u = 1.0f - t;
        // Cubic Bernstein weights; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        const float b0 = u * u * u;
        const float b1 = 3.0f * u * u * t;
        const float b2 = 3.0f * u * t * t;
        const float b3 = t * t * t;
        Append(b0 * start.x + b1 * x1 + b2 * x2 + b3 * x3, b0 * start.y + b1 * y1 + b2 * y2 + b3 * y3);
    }
}

void PathBuilder::Dot(float x, float y, float weight)
{
    polylines.push_back({ { { x, y } }, weight });
    // Closing the path makes the next LineTo or ArcTo begin a new polyline rather than draw a line
    // out of the dot.
    open = false;
}

std::vector<PathBuilder::Polyline> PathBuilder::TakePolylines()
{
    // Resetting open keeps Current from being called on the now empty list.
    open = false;
    std::vector<Polyline> taken;
    taken.swap(polylines);
    return taken;
}

} // namespace UiArt

} // namespace Vorn
