// The ground, the street's dirt, the far mesas and the sky.
#include "tools/vorn-town/TownPainters.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/vorn-town/TownLettering.h"
#include "tools/vorn-town/TownNoise.h"

namespace Vorn {

namespace Town {

namespace Painting {

using namespace Palette;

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
            Rgba c = Mix(Hex(Dust), Hex(SunlitGround), UiArt::SmoothStep(0.3f, 0.7f, n));
            c = Mix(c, Hex(DarkDust), 0.5f * UiArt::SmoothStep(0.62f, 0.75f, WrapFbm(fx, fy, size, size, 2, 2, 3, 112)));
            c = Scale(c, 0.93f + 0.1f * HashUnit(uint32_t(x), uint32_t(y), 113));
            canvas.Set(x, y, c);
        }
    for (uint32_t i = 0; i < 46; ++i) {
        const float px = float(size) * HashUnit(i, 114), py = float(size) * HashUnit(i, 115);
        const float r = 1.2f + 2.4f * HashUnit(i, 116) * HashUnit(i, 117);
        const Rgba stone = Scale(Mix(Hex(BleachedWood), Hex(RedPebble), HashUnit(i, 118)), 0.85f + 0.3f * HashUnit(i, 119));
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
        PaintStrokes(canvas, blades, Mix(Hex(DryGrass), Hex(DryShrub), HashUnit(i, 127)), true);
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
            Rgba c = Mix(Hex(Dust), Hex(SunlitGround), UiArt::SmoothStep(0.3f, 0.72f, n));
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
                c = Mix(c, Hex(TroddenDust), 0.35f * UiArt::SmoothStep(16.0f, 4.0f, std::fabs(fx - centre)));
            }
            c = Mix(c, Scale(Hex(WheelRuts), 0.9f + 0.15f * n), rutDepth);
            c = Scale(c, 1.0f + 0.12f * rim);
            canvas.Set(x, y, c);
        }
    for (int p = 0; p < 2; ++p)
        for (uint32_t step = 0; step < 26; ++step) {
            const float py = (float(step) + 0.4f * HashUnit(step, uint32_t(p), 136)) * float(size) / 26;
            const float side = step % 2 == 0 ? -1.0f : 1.0f;
            const float px = pairs[p] * float(size) + wander(p, py) + side * 6 + 5 * (HashUnit(step, uint32_t(p), 137) - 0.5f);
            WrappedDisc(canvas, px, py, 5.5f, Rgba{ 0.4f, 0.3f, 0.19f, 0.6f }, 1.2f);
            WrappedDisc(canvas, px, py - 2.2f, 3.6f, Mix(Hex(Dust), Hex(WheelRuts), 0.35f), 1.0f);
        }
    for (uint32_t i = 0; i < 70; ++i) {
        const float px = float(size) * HashUnit(i, 138), py = float(size) * HashUnit(i, 139);
        const float r = 1.0f + 2.0f * HashUnit(i, 140) * HashUnit(i, 141);
        const Rgba stone = Scale(Mix(Hex(BleachedWood), Hex(RedPebble), HashUnit(i, 142)), 0.85f + 0.3f * HashUnit(i, 143));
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
        { 0.0f, Hex(MesaDeep) }, { 0.18f, Hex(Mesa) }, { 0.3f, Hex(MesaSand) }, { 0.45f, Hex(MesaRust) },
        { 0.58f, Hex(MesaPale) }, { 0.72f, Hex(MesaRed) }, { 0.86f, Hex(MesaWarm) }, { 1.0f, Hex(MesaDeep) },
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
                c = Scale(Mix(c, Hex(MesaCap), 0.6f), 0.95f);
            else if (t > 0.8f + 0.03f * warp / 8)
                c = Scale(c, 0.72f); // the cap's overhang shades the rock under it
            const float scree = UiArt::SmoothStep(0.22f, 0.1f, t + 0.06f * (WrapFbm(fx, 0, width, height, 8, 1, 2, 155) - 0.5f));
            c = Mix(c, Scale(Mix(Hex(Adobe), Hex(Dust), WrapFbm(fx, fy, width, height, 32, 16, 2, 156)), 0.95f), scree);
            canvas.Set(x, y, c);
        }
    return canvas;
}

// The sky dome's panorama, u around the horizon and v from the horizon (bottom) up: warm
// haze low down, pale blue above it, deeper blue overhead and a few high streaks. The
// heaped clouds are not painted: a layer of them drifts under the dome. Wraps horizontally.
Canvas DrawSky()
{
    const int width = 1024, height = 256;
    Canvas canvas(width, height);
    const UiArt::GradientStop stops[] = {
        { 0.0f, Hex(SkyHaze) }, { 0.12f, Hex(SkyLowHaze) }, { 0.35f, Hex(SkyMiddle) }, { 1.0f, Hex(SkyZenith) },
    };
    canvas.FillVerticalGradient(stops, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f, t = fy / float(height);
            const float cirrus = WrapFbm(fx, fy, width, height, 4, 24, 4, 162);
            const Rgba c = Mix(canvas.Get(x, y), Hex(Cirrus),
                               0.35f * UiArt::SmoothStep(0.6f, 0.78f, cirrus) * UiArt::SmoothStep(0.55f, 0.8f, t));
            canvas.Set(x, y, c);
        }
    return canvas;
}

} // namespace Painting

} // namespace Town

} // namespace Vorn
