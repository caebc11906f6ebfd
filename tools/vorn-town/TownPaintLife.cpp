// What grows and lives about the town: cacti, dry brush, the tumbleweed and the birds.
#include "tools/vorn-town/TownPainters.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/MathUtil.h"
#include "tools/vorn-town/TownNoise.h"
#include "tools/vorn-town/TownPictures.h"

namespace Vorn {

namespace Town {

namespace Painting {

using namespace Palette;

namespace {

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

} // namespace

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
            Rgba c = Mix(Hex(CactusGroove), Hex(Cactus), UiArt::SmoothStep(0.0f, 0.6f, crest));
            c = Mix(c, Hex(DryShrub), 0.5f * UiArt::SmoothStep(0.7f, 1.0f, crest));
            c = Scale(c, (0.88f + 0.15f * WrapFbm(fx, fy, width, height, 4, 8, 4, 251)) * (0.94f + 0.12f * std::sin(phase)));
            c = Mix(c, Hex(DryGrass), 0.3f * UiArt::SmoothStep(0.65f, 0.8f, WrapFbm(fx, fy, width, height, 8, 16, 3, 252)));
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
    PaintStrokes(canvas, back, Hex(DarkWood));
    PaintStrokes(canvas, front, Hex(DryGrass));
    for (const std::vector<UiArt::Stroke>* set : { &back, &front })
        for (size_t i = 0; i < set->size(); i += 3) {
            const UiArt::Point tip = (*set)[i].points.back();
            if (tip.y > 40 && HashUnit(uint32_t(i), 265) > 0.4f)
                canvas.FillDisc(tip.x, tip.y, 1.6f, Mix(Hex(DryShrub), Hex(Cactus), HashUnit(uint32_t(i), 266)), 0.8f);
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
        const Rgba colours[3] = { Hex(DarkWood), Hex(WeatheredWood), Hex(PaleStraw) };
        PaintStrokes(canvas, strands, colours[layer]);
    }
    return canvas;
}

// A bird seen from below against the sky, 64 × 64 on transparency: a dark body, wings
// spread wide with fingered tips, a fanned tail.
Canvas DrawBird()
{
    Canvas canvas(64, 64);
    const Rgba dark = Hex(BirdDark);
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

// The townsfolk's colours, 128 × 64: sixteen columns of one colour each (see Folk::Swatch),
// full light at the top falling to deep shade at the bottom, with a faint weave.
Canvas DrawFolk()
{
    const uint32_t swatches[FolkSwatchCount] = {
        0xB98262, // skin, weathered
        0xD9CFBC, // shirt
        0x5E4632, // long coat, dusty brown
        0x2E2A26, // vest, black
        0x4A4640, // trousers
        0x2E2620, // boots
        0x3E342C, // hat felt
        0x4A3424, // hair
        0x6A4428, // saddle and belt leather
        0xC8A040, // brass
        0x8A5434, // chestnut coat of the horse
        0x2C2018, // mane, tail and hooves
        0x7A3B2E, // saddle blanket, ox-blood
        0x56647E, // dress, faded blue calico
        0xD8D0C0, // apron
        0xA48A52, // broom straw
    };
    const int width = 128, height = 64, column = width / FolkSwatchCount;
    Canvas canvas(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float light = 1.0f - 0.48f * (float(y) + 0.5f) / float(height);
            const float weave = 1.0f + 0.04f * (HashUnit(uint32_t(x * 131 + y * 977), 7) - 0.5f);
            canvas.Set(x, y, Scale(Hex(swatches[x / column]), light * weave));
        }
    return canvas;
}

} // namespace Painting

} // namespace Town

} // namespace Vorn
