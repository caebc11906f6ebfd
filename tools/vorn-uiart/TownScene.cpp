#include "tools/vorn-uiart/TownScene.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vorn {

namespace UiArt {

namespace {

enum class Roof {
    Flat,
    Gable,  // a ridge over the middle of the house
    Spire,  // a tall narrow point
    Dome,   // a half ellipse with a short finial
};

// One house or tower: walls from x0 to x1 up to wall, then the roof up to wall + roof.
struct Building {
    float x0;
    float x1;
    float wall;
    float roof;
    Roof kind;
};

// The height of the building's outline above x, or -1 where it has none.
float OutlineAt(const Building& building, float x)
{
    if (x < building.x0 || x > building.x1)
        return -1.0f;
    const float middle = 0.5f * (building.x0 + building.x1);
    const float half = 0.5f * (building.x1 - building.x0);
    const float offset = std::fabs(x - middle) / half; // 0 in the middle, 1 at the walls
    switch (building.kind) {
    case Roof::Flat:
        return building.wall;
    case Roof::Gable:
        return building.wall + building.roof * (1.0f - offset);
    case Roof::Spire:
        return building.wall + building.roof * std::pow(1.0f - offset, 1.6f);
    case Roof::Dome: {
        const float dome = building.wall + building.roof * 0.8f * std::sqrt(std::max(0.0f, 1.0f - offset * offset));
        const float finial = offset < 0.06f ? building.wall + building.roof : 0.0f;
        return std::max(dome, finial);
    }
    }
    return building.wall;
}

// The near row, placed by hand for the composition: a church spire on the left, a domed
// hall in the middle and a clock tower on the right, houses between them.
const Building nearRow[] = {
    { -0.02f, 0.06f, 0.21f, 0.06f, Roof::Gable },  { 0.055f, 0.11f, 0.25f, 0.05f, Roof::Gable },
    { 0.10f, 0.17f, 0.19f, 0.07f, Roof::Gable },   { 0.165f, 0.195f, 0.27f, 0.0f, Roof::Flat },
    { 0.19f, 0.25f, 0.40f, 0.20f, Roof::Spire },   { 0.245f, 0.31f, 0.22f, 0.06f, Roof::Gable },
    { 0.30f, 0.36f, 0.18f, 0.05f, Roof::Gable },   { 0.355f, 0.42f, 0.24f, 0.04f, Roof::Gable },
    { 0.415f, 0.445f, 0.27f, 0.0f, Roof::Flat },   { 0.44f, 0.56f, 0.27f, 0.11f, Roof::Dome },
    { 0.555f, 0.61f, 0.20f, 0.06f, Roof::Gable },  { 0.60f, 0.67f, 0.23f, 0.05f, Roof::Gable },
    { 0.665f, 0.72f, 0.17f, 0.06f, Roof::Gable },  { 0.715f, 0.735f, 0.22f, 0.0f, Roof::Flat },
    { 0.73f, 0.80f, 0.42f, 0.08f, Roof::Gable },   { 0.795f, 0.86f, 0.21f, 0.05f, Roof::Gable },
    { 0.855f, 0.92f, 0.25f, 0.06f, Roof::Gable },  { 0.915f, 0.97f, 0.19f, 0.05f, Roof::Gable },
    { 0.965f, 1.03f, 0.23f, 0.07f, Roof::Gable },
};
// Where the clock face of the tower on the right sits (x, height, radius as fractions).
constexpr float ClockX = 0.765f;
constexpr float ClockHeight = 0.36f;
constexpr float ClockRadius = 0.024f;

// The far row is filled with houses of hashed widths and heights, and a few towers.
std::vector<Building> FarRow()
{
    std::vector<Building> row;
    float x = -0.03f;
    for (uint32_t i = 0; x < 1.03f; ++i) {
        const float width = 0.035f + 0.035f * HashUnit(i, 1);
        const bool tower = HashUnit(i, 2) < 0.12f;
        Building building;
        building.x0 = x;
        building.x1 = x + (tower ? 0.6f * width : width);
        building.wall = tower ? 0.33f + 0.05f * HashUnit(i, 3) : 0.25f + 0.06f * HashUnit(i, 3);
        building.roof = tower ? 0.09f : 0.03f + 0.03f * HashUnit(i, 4);
        building.kind = tower ? Roof::Spire : (HashUnit(i, 5) < 0.2f ? Roof::Flat : Roof::Gable);
        row.push_back(building);
        x = building.x1 - 0.006f;
    }
    return row;
}

// Fills everything below the row's outline (and below the ground line) with a colour that
// runs from bottom to top, anti-aliased by eight samples across each pixel column and by
// the exact fraction of each pixel below the outline.
void FillRow(Canvas& canvas, const std::vector<Building>& row, const TownView& view, float baseline,
             const Rgba& bottom, const Rgba& top)
{
    constexpr int Samples = 8;
    const int width = canvas.Width();
    const int height = canvas.Height();
    float heights[Samples];
    for (int x = 0; x < width; ++x) {
        float highest = 0.0f;
        for (int s = 0; s < Samples; ++s) {
            const float u = (x + (s + 0.5f) / Samples) / width;
            float outline = baseline;
            for (const Building& building : row) {
                const float h = OutlineAt(building, u);
                if (h >= 0.0f)
                    outline = std::max(outline, view.ground + (h - 0.12f) * view.scale);
            }
            heights[s] = outline * height;
            highest = std::max(highest, heights[s]);
        }
        for (int y = 0; y < height && y < highest + 1.0f; ++y) {
            float coverage = 0.0f;
            for (float h : heights)
                coverage += Clamp01(h - y);
            coverage /= Samples;
            if (coverage > 0.0f)
                canvas.Blend(x, y, Mix(bottom, top, Clamp01(float(y) / std::max(1.0f, highest))), coverage);
        }
    }
}

// Rows of small warm windows on the near houses, about a third of them lit.
void DrawWindows(Canvas& canvas, const TownView& view)
{
    const float width = float(canvas.Width());
    const float height = float(canvas.Height());
    const float size = std::max(1.0f, 0.014f * height * view.scale);
    const Rgba lamp = FromBytes(255, 196, 112, 0.95f);
    const Rgba glow = FromBytes(255, 150, 60);
    for (uint32_t b = 0; b < sizeof(nearRow) / sizeof(nearRow[0]); ++b) {
        const Building& building = nearRow[b];
        const float left = building.x0 * width + 1.8f * size;
        const float right = building.x1 * width - 1.8f * size;
        const float wallTop = (view.ground + (building.wall - 0.12f) * view.scale) * height - 1.5f * size;
        const float floorLine = view.ground * height + 1.2f * size;
        int column = 0;
        for (float x = left; x + size <= right; x += 2.4f * size, ++column) {
            int floor = 0;
            for (float y = floorLine; y + 1.4f * size <= wallTop; y += 2.6f * size, ++floor) {
                if (HashUnit(b, uint32_t(column), uint32_t(floor)) > 0.42f)
                    continue;
                canvas.FillRect(x, y, x + size, y + 1.4f * size, lamp);
                const float cx = x + 0.5f * size;
                const float cy = y + 0.7f * size;
                const float reach = 3.0f * size;
                for (int py = int(cy - reach); py <= int(cy + reach); ++py)
                    for (int px = int(cx - reach); px <= int(cx + reach); ++px) {
                        const float d = std::hypot(px + 0.5f - cx, py + 0.5f - cy);
                        canvas.AddLight(px, py, glow, 0.10f * SmoothStep(reach, 0.0f, d));
                    }
            }
        }
    }
}

// The lit face of the clock tower with its two hands.
void DrawClockFace(Canvas& canvas, const TownView& view)
{
    const float width = float(canvas.Width());
    const float height = float(canvas.Height());
    const float cx = ClockX * width;
    const float cy = (view.ground + (ClockHeight - 0.12f) * view.scale) * height;
    const float radius = ClockRadius * height * view.scale;
    canvas.FillDisc(cx, cy, radius * 1.25f, FromBytes(255, 170, 90, 0.25f), radius * 0.8f);
    canvas.FillDisc(cx, cy, radius, FromBytes(250, 226, 170));
    if (radius < 4.0f)
        return;
    DistanceField hands(canvas.Width(), canvas.Height(), 1.0f);
    const float pen = std::max(0.5f, radius * 0.09f);
    hands.Add(Stroke{ { { cx, cy }, { cx + 0.55f * radius * 0.5f, cy + 0.55f * radius * 0.866f } }, pen });
    hands.Add(Stroke{ { { cx, cy }, { cx + 0.8f * radius * 0.94f, cy - 0.8f * radius * 0.34f } }, pen * 0.8f });
    hands.Paint(canvas, FromBytes(40, 26, 30));
}

// Long soft streaks of cloud, lit from below near the horizon.
void DrawClouds(Canvas& canvas)
{
    struct Cloud {
        float x, y, rx, ry;
        Rgba color;
    };
    const Cloud clouds[] = {
        { 0.18f, 0.47f, 0.22f, 0.018f, FromBytes(235, 135, 120, 0.45f) },
        { 0.42f, 0.52f, 0.16f, 0.014f, FromBytes(215, 120, 135, 0.40f) },
        { 0.80f, 0.44f, 0.25f, 0.020f, FromBytes(245, 150, 110, 0.45f) },
        { 0.62f, 0.60f, 0.20f, 0.012f, FromBytes(160, 100, 150, 0.35f) },
        { 0.12f, 0.66f, 0.14f, 0.010f, FromBytes(120, 85, 145, 0.30f) },
        { 0.95f, 0.57f, 0.12f, 0.012f, FromBytes(170, 105, 145, 0.35f) },
    };
    const float width = float(canvas.Width());
    const float height = float(canvas.Height());
    for (const Cloud& cloud : clouds) {
        const float rx = cloud.rx * width;
        const float ry = cloud.ry * height;
        const float cx = cloud.x * width;
        const float cy = cloud.y * height;
        for (int y = int(cy - 3.0f * ry); y <= int(cy + 3.0f * ry); ++y)
            for (int x = int(cx - 2.0f * rx); x <= int(cx + 2.0f * rx); ++x) {
                const float dx = (x + 0.5f - cx) / rx;
                const float dy = (y + 0.5f - cy) / ry;
                // A slight wave along the streak keeps it from looking like an ellipse.
                const float wave = 0.35f * std::sin(dx * 5.0f + cloud.x * 17.0f);
                const float weight = std::exp(-2.0f * (dx * dx + (dy + wave) * (dy + wave)));
                canvas.Blend(x, y, cloud.color, weight);
            }
    }
}

void DrawStars(Canvas& canvas)
{
    const float width = float(canvas.Width());
    const float height = float(canvas.Height());
    const float size = height / 768.0f;
    for (uint32_t i = 0; i < 90; ++i) {
        const float x = HashUnit(i, 11) * width;
        const float v = 0.62f + 0.38f * HashUnit(i, 12);
        const float brightness = SmoothStep(0.62f, 0.85f, v) * (0.35f + 0.65f * HashUnit(i, 13));
        const float radius = size * (0.6f + 0.7f * HashUnit(i, 14));
        canvas.FillDisc(x, v * height, radius, FromBytes(255, 246, 225, brightness), std::max(0.8f, radius));
    }
}

} // namespace

void DrawDuskSky(Canvas& canvas, const TownView& view)
{
    const GradientStop sky[] = {
        { 0.00f, FromBytes(255, 196, 110) }, { 0.22f, FromBytes(255, 170, 90) },
        { 0.32f, FromBytes(242, 122, 72) },  { 0.45f, FromBytes(186, 78, 94) },
        { 0.60f, FromBytes(98, 52, 112) },   { 0.78f, FromBytes(40, 34, 92) },
        { 1.00f, FromBytes(10, 14, 46) },
    };
    canvas.FillVerticalGradient(sky, int(sizeof(sky) / sizeof(sky[0])));
    const float width = float(canvas.Width());
    const float height = float(canvas.Height());

    // The sun low between the towers, its glow lighting the lower sky.
    const float sunX = 0.63f * width;
    const float sunY = (view.ground + 0.165f * view.scale) * height;
    const float glowReach = 0.35f * height;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            const float d = std::hypot((x + 0.5f - sunX) * 0.8f, y + 0.5f - sunY);
            canvas.AddLight(x, y, FromBytes(255, 160, 80), 0.55f * std::exp(-d / (0.45f * glowReach)));
        }
    if (view.clouds)
        DrawClouds(canvas);
    if (view.stars)
        DrawStars(canvas);
    canvas.FillDisc(sunX, sunY, 0.06f * height * view.scale, FromBytes(255, 232, 170), 1.5f);
}

void DrawTown(Canvas& canvas, const TownView& view)
{
    // A low line of hills first, then the far row in haze, then the near row in shadow.
    std::vector<Building> hills;
    for (uint32_t i = 0; i < 40; ++i) {
        const float x = -0.05f + 0.03f * i;
        hills.push_back({ x - 0.08f, x + 0.08f, 0.20f + 0.025f * HashUnit(i, 21), 0.05f, Roof::Dome });
    }
    FillRow(canvas, hills, view, view.ground, FromBytes(150, 78, 100, 0.8f), FromBytes(170, 92, 110, 0.8f));
    FillRow(canvas, FarRow(), view, view.ground, FromBytes(62, 36, 74), FromBytes(92, 54, 96));
    const std::vector<Building> near(std::begin(nearRow), std::end(nearRow));
    FillRow(canvas, near, view, view.ground, FromBytes(12, 8, 18), FromBytes(30, 20, 40));
    if (view.windows)
        DrawWindows(canvas, view);
    DrawClockFace(canvas, view);
}

void ApplyVignette(Canvas& canvas, float strength)
{
    const float cx = 0.5f * canvas.Width();
    const float cy = 0.5f * canvas.Height();
    const float corner = std::hypot(cx, cy);
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            const float r = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / corner;
            const float keep = 1.0f - strength * SmoothStep(0.45f, 1.05f, r);
            Rgba color = canvas.Get(x, y);
            color.r *= keep;
            color.g *= keep;
            color.b *= keep;
            canvas.Set(x, y, color);
        }
}

void ApplyFilmWear(Canvas& canvas)
{
    const int width = canvas.Width();
    const int height = canvas.Height();
    // Grain: the same small brightening or darkening on every channel of a pixel.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgba color = canvas.Get(x, y);
            const float grain = 0.04f * (HashUnit(uint32_t(x), uint32_t(y), 31) - 0.5f);
            color.r = Clamp01(color.r + grain);
            color.g = Clamp01(color.g + grain);
            color.b = Clamp01(color.b + grain);
            canvas.Set(x, y, color);
        }
    // Two thin scratches down part of the picture, fading in and out, and a few specks of dust.
    struct Scratch {
        float x, from, to;
    };
    const Scratch scratches[] = { { 0.27f, 0.35f, 1.0f }, { 0.71f, 0.0f, 0.6f } };
    for (const Scratch& scratch : scratches) {
        float x = scratch.x * width;
        const int first = int(scratch.from * height);
        const int last = int(scratch.to * height);
        for (int y = first; y < last; ++y) {
            x += 0.15f * (HashUnit(uint32_t(y), 41, uint32_t(scratch.x * 100)) - 0.5f);
            const float along = float(y - first) / float(std::max(1, last - first));
            const float fade = SmoothStep(0.0f, 0.2f, along) * SmoothStep(1.0f, 0.8f, along);
            canvas.FillRect(x, float(y), x + 0.6f, float(y + 1), FromBytes(245, 232, 205, 0.35f * fade));
        }
    }
    for (uint32_t i = 0; i < 7; ++i) {
        const float x = HashUnit(i, 51) * width;
        const float y = HashUnit(i, 52) * height;
        const Rgba dust = HashUnit(i, 53) < 0.5f ? FromBytes(30, 20, 12, 0.7f) : FromBytes(250, 240, 220, 0.6f);
        canvas.FillDisc(x, y, 0.5f + 0.6f * HashUnit(i, 54), dust, 0.8f);
    }
    ApplyVignette(canvas, 0.45f);
}

} // namespace UiArt

} // namespace Vorn
