// The drawing surface of the user-interface pictures: premultiplied RGBA floats with rows
// bottom-up like an Image, so y grows upwards and pixel (i, j) covers [i, i+1) × [j, j+1).
// Shapes are drawn through coverage (strokes through a distance field, skylines through
// exact column heights), which anti-aliases every edge. Everything is plain float
// arithmetic without randomness, so the same build always draws the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vorn {

class Image;

namespace UiArt {

struct Point {
    float x;
    float y;
};

// A straight (not premultiplied) colour, channels 0 to 1.
struct Rgba {
    float r;
    float g;
    float b;
    float a;
};

Rgba Mix(const Rgba& from, const Rgba& to, float amount);
Rgba FromBytes(int r, int g, int b, float alpha = 1.0f);
float Clamp01(float value);
// 0 at edge0, 1 at edge1, smooth between; edge1 may lie below edge0.
float SmoothStep(float edge0, float edge1, float value);
// A well-mixed 32-bit hash: the tools' only source of "random" detail.
uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0);
// The hash as a float in [0, 1).
float HashUnit(uint32_t a, uint32_t b = 0, uint32_t c = 0);

// A colour at a position between 0 and 1 along a gradient.
struct GradientStop {
    float position;
    Rgba color;
};
// The colour at position along stops sorted by position; the ends extend outwards.
Rgba SampleGradient(const GradientStop* stops, int count, float position);

class Canvas {
public:
    // Transparent black.
    Canvas(int width, int height);

    int Width() const { return width; }
    int Height() const { return height; }

    // Paints colour over the pixel, weighted by coverage (0 to 1); outside pixels are ignored.
    void Blend(int x, int y, const Rgba& color, float coverage);
    // Adds light: colour × amount onto the pixel, keeping its alpha.
    void AddLight(int x, int y, const Rgba& color, float amount);
    // The pixel as a straight colour.
    Rgba Get(int x, int y) const;
    void Set(int x, int y, const Rgba& color);

    // Every pixel from a vertical gradient (position 0 at the bottom edge, 1 at the top).
    void FillVerticalGradient(const GradientStop* stops, int count);
    // Paints the rectangle [x0, x1) × [y0, y1) with exact area coverage at its edges.
    void FillRect(float x0, float y0, float x1, float y1, const Rgba& color);
    // A filled disc with a soft edge of the given width in pixels.
    void FillDisc(float cx, float cy, float radius, const Rgba& color, float softness = 1.0f);
    // Mirrored copies, for ornaments made once and turned to each corner.
    Canvas FlippedX() const;
    Canvas FlippedY() const;

    // A new image of format PixelRgb or PixelRgba (straight alpha), channels rounded to
    // bytes; null for another format or when memory runs out.
    Image* ToImage(const char* name, int32_t format) const;

private:
    float* At(int x, int y) { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const float* At(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }

    int width;
    int height;
    std::vector<float> pixels; // premultiplied red, green, blue, alpha per pixel
};

// A polyline with round joins and caps; a single point is a disc.
struct Stroke {
    std::vector<Point> points;
    float radius; // half the line width, pixels
};

// The signed distance from every pixel centre to the nearest stroke edge, negative inside.
// Coverage(field) anti-aliases the strokes; larger values drive soft halos and shadows.
// The field is exact only within reach of an edge; farther out it stays at reach.
class DistanceField {
public:
    DistanceField(int width, int height, float reach);

    void Add(const Stroke& stroke);
    void Add(const std::vector<Stroke>& strokes);

    // The value at a pixel; reach outside the picture.
    float At(int x, int y) const;
    // How much of the pixel the strokes cover (a one-pixel box filter on the edge).
    static float Coverage(float field) { return Clamp01(0.5f - field); }
    // 1 on the strokes, falling smoothly to 0 at spread pixels outside them.
    static float Halo(float field, float spread) { return SmoothStep(spread, 0.0f, field); }

    // Paints the strokes over the canvas in one colour.
    void Paint(Canvas& canvas, const Rgba& color) const;

private:
    void AddSegment(Point a, Point b, float radius);

    int width;
    int height;
    float reach;
    std::vector<float> field;
};

// Paths in some unit space, turned into strokes: arcs and curves are cut into short
// segments fine enough that the distance field cannot tell them from the curve.
class PathBuilder {
public:
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    // An elliptic arc around (cx, cy) from angle a0 to a1 (degrees, counter-clockwise
    // positive; a1 < a0 runs clockwise). Joined to the current point by a line when that
    // lies elsewhere, so glyph paths stay connected.
    void ArcTo(float cx, float cy, float rx, float ry, float a0, float a1);
    // A closed ellipse as its own polyline.
    void Ellipse(float cx, float cy, float rx, float ry);
    void CubicTo(float x1, float y1, float x2, float y2, float x3, float y3);
    // A lone dot; its weight scales the stroke radius (dots are drawn heavier than lines).
    void Dot(float x, float y, float weight);

    struct Polyline {
        std::vector<Point> points;
        float weight; // multiplies the stroke radius
    };
    const std::vector<Polyline>& GetPolylines() const { return polylines; }
    std::vector<Polyline> TakePolylines();

private:
    Point Current() const;
    void Append(float x, float y);

    std::vector<Polyline> polylines;
    bool open = false;
};

} // namespace UiArt

} // namespace Vorn
