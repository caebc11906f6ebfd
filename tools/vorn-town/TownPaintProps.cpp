// The props: barrels, crates, worked iron, the wagon's cover and the soft shade under things.
#include "tools/vorn-town/TownPainters.h"

#include <algorithm>
#include <cmath>

#include "engine/core/MathUtil.h"
#include "tools/vorn-town/TownNoise.h"

namespace Vorn {

namespace Town {

namespace Painting {

using namespace Palette;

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
                    c = Scale(Mix(Hex(HoopIron), Hex(Rust), UiArt::SmoothStep(0.6f, 0.8f, WrapFbm(fx, fy, size, size, 16, 16, 3, 213))),
                              d > 9 ? 1.5f : d < 1.5f ? 0.7f : 1.0f);
                } else if (d < 0 && d > -4)
                    c = Scale(c, 0.6f + 0.1f * -d);
            }
            canvas.Set(x, y, c);
        }
    for (int i = 0; i < staves; i += 2)
        for (float hoop : { 25.5f, 101.5f })
            canvas.FillDisc(float(i * size / staves) + 4.0f, hoop, 1.3f, Hex(BareTin));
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
            canvas.FillDisc(a, b, 1.5f, Hex(HoopIron));
            canvas.FillDisc(b, a, 1.5f, Hex(HoopIron));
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
            Rgba c = Scale(Hex(WorkedIron), 0.8f + 0.35f * WrapFbm(fx, fy, size, size, 4, 4, 4, 231));
            c = Mix(c, Hex(Rust), 0.7f * UiArt::SmoothStep(0.68f, 0.8f, WrapFbm(fx, fy, size, size, 8, 8, 3, 232)));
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
            Rgba c = Mix(Hex(ClothPale), Hex(ClothDusty), WrapFbm(fx, fy, size, size, 4, 4, 4, 241));
            c = Mix(c, Hex(DarkDust), 0.4f * UiArt::SmoothStep(0.62f, 0.8f, WrapFbm(fx, fy, size, size, 2, 2, 3, 242)));
            canvas.Set(x, y, Scale(c, thread * (0.96f + 0.05f * HashUnit(uint32_t(x), uint32_t(y), 243))));
        }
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

} // namespace Painting

} // namespace Town

} // namespace Vorn
