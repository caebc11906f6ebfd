// What floats in the town's air: the soft puff that smoke and dust are drawn with, and the
// glow of a lamp or a spark. Both are white, so that the vertex colour of each sprite gives
// the tint, and both fade to nothing at their edge, so that no square corner ever shows.
#include "tools/vorn-town/TownPainters.h"

#include <algorithm>
#include <cmath>

#include "tools/vorn-town/TownNoise.h"

namespace Vorn {

namespace Town {

namespace Painting {

// A puff of smoke, 64 × 64: billows of noise inside a round, soft edge, lighter on top
// where the sun catches it.
Canvas DrawPuff()
{
    const int size = 64;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float dx = fx / size * 2 - 1, dy = fy / size * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float billow = WrapFbm(fx, fy, size, size, 4, 4, 4, 311);
            const float edge = UiArt::SmoothStep(1.0f, 0.35f, r + 0.35f * (billow - 0.5f));
            const float alpha = edge * (0.55f + 0.45f * UiArt::SmoothStep(0.3f, 0.75f, billow));
            // Row 0 is the top of the picture: the upper side is lit.
            const float light = 0.82f + 0.18f * UiArt::Clamp01(0.5f - 0.6f * dy) + 0.08f * (billow - 0.5f);
            canvas.Set(x, y, Rgba{ light, light, light, UiArt::Clamp01(alpha) });
        }
    return canvas;
}

// A glow, 64 × 64: a small hot core in a wide soft halo, with a faint cross of rays.
Canvas DrawGlow()
{
    const int size = 64;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f) / size * 2 - 1, dy = (float(y) + 0.5f) / size * 2 - 1;
            const float r2 = dx * dx + dy * dy;
            const float core = std::exp(-r2 * 40.0f);
            const float halo = std::exp(-r2 * 6.0f) * 0.55f;
            const float rays = 0.12f * (std::exp(-dx * dx * 400.0f) + std::exp(-dy * dy * 400.0f)) * std::max(0.0f, 1 - r2);
            const float fade = UiArt::SmoothStep(1.0f, 0.8f, std::sqrt(r2));
            const float alpha = UiArt::Clamp01((core + halo + rays) * fade);
            canvas.Set(x, y, Rgba{ 1.0f, 1.0f, 1.0f, alpha });
        }
    return canvas;
}

} // namespace Painting

} // namespace Town

} // namespace Vorn
