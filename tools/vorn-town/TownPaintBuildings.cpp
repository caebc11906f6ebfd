// The buildings' walls and roofs, their windows and doors, and the church clock's dial.
#include "tools/vorn-town/TownPainters.h"

#include <algorithm>
#include <cmath>

#include "engine/core/MathUtil.h"
#include "tools/vorn-town/TownNoise.h"

namespace Vorn {

namespace Town {

namespace Painting {

using namespace Palette;

// Weathered vertical planks: grain along each board, dark gaps between boards.
Canvas DrawPlanks()
{
    const int size = 256, boards = 8, board = size / boards;
    Canvas canvas(size, size);
    const Rgba pale = Hex(PlankPale), deep = Hex(PlankDeep);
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
    const Rgba base = Hex(ShingleWood);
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
            Rgba paint = Mix(Hex(Chalk), Hex(ChalkFaded), fade);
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
                canvas.Set(x, y, Scale(Hex(Mortar), (0.7f + 0.2f * grit) * (0.75f + 0.25f * std::min(1.0f, under + 0.3f))));
                continue;
            }
            const uint32_t id = uint32_t(column + row * across);
            const float kind = HashUnit(id, 73);
            Rgba c = kind < 0.2f ? Hex(OxBlood) : kind > 0.85f ? Hex(BrickPale) : Hex(Brick);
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
                canvas.Set(x, y, Scale(Hex(ShadedGround), 0.55f + 0.2f * grit));
                continue;
            }
            const float kind = HashUnit(id, 85);
            Rgba c = kind < 0.4f ? Hex(BleachedWood) : kind < 0.7f ? Hex(BareTin) : kind < 0.9f ? Hex(Dust) : Hex(RedPebble);
            c = Mix(c, Hex(StoneGrey), 0.45f);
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
            Rgba c = Mix(Hex(Dust), Hex(StuccoPale), blotch);
            c = Mix(c, Hex(Adobe), 0.5f);
            c = Scale(c, 0.95f + 0.08f * HashUnit(uint32_t(x), uint32_t(y), 92));
            const float spall = WrapFbm(fx, fy, size, size, 4, 4, 4, 93);
            if (spall > 0.68f) {
                Rgba mud = Scale(Hex(MudBrick), 0.8f + 0.2f * WrapFbm(fx, fy, size, size, 16, 16, 2, 94));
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
            Rgba c = Scale(Hex(BareTin), 0.9f + 0.12f * WrapFbm(fx, fy, size, size, 4, 4, 3, 101));
            const float fromSeam = (float(size) - fy) / float(size); // 0 under the seam, 1 at the bottom
            const float streaks = WrapNoise(fx, fy, size, size, 40, 2, 102) * WrapFbm(fx, fy, size, size, 8, 4, 3, 103);
            const float rust = UiArt::SmoothStep(0.22f + 0.3f * fromSeam, 0.55f + 0.3f * fromSeam, streaks) +
                               UiArt::SmoothStep(0.72f, 0.8f, WrapFbm(fx, fy, size, size, 8, 8, 4, 104));
            c = Mix(c, Scale(Hex(RustedTin), 0.85f + 0.3f * HashUnit(uint32_t(x), uint32_t(y), 105)), UiArt::Clamp01(rust));
            if (y >= size - 5)
                shade *= y == size - 5 ? 0.45f : 0.8f;
            canvas.Set(x, y, Scale(c, shade));
        }
    for (int rib = 0; rib < ribs; rib += 2) {
        const float nx = (float(rib) + 0.75f) * float(size) / ribs;
        canvas.FillDisc(nx, float(size) - 11.0f, 2.6f, Hex(NailHead));
        canvas.FillDisc(nx - 0.6f, float(size) - 10.4f, 1.1f, Hex(NailGlint));
    }
    return canvas;
}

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
                Rgba glass = Mix(Hex(GlassDark), Hex(GlassLight), fy / float(height));
                const float streak = std::fabs(fx * 0.8f - fy * 0.55f + 60.0f);
                const float second = std::fabs(fx * 0.8f - fy * 0.55f + 82.0f);
                glass = Mix(glass, Hex(GlassGlint), 0.42f * UiArt::SmoothStep(12.0f, 2.0f, streak) + 0.25f * UiArt::SmoothStep(4.0f, 1.0f, second));
                const float corner = std::min(fx - in->x0, in->y1 - fy);
                glass = Scale(glass, 0.6f + 0.4f * UiArt::SmoothStep(0.0f, 6.0f, corner));
                canvas.Set(x, y, glass);
                continue;
            }
            const float wear = WrapFbm(fx, fy, width, height, 4, 32, 4, 191);
            Rgba c = Scale(Hex(Chalk), 0.9f + 0.1f * WrapFbm(fx, fy, width, height, 4, 8, 3, 192));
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
    const Rgba iron = Hex(LatchIron);
    canvas.FillRect(94, 112, 106, 144, iron);
    canvas.FillRect(95, 113, 105, 115, Hex(LatchEdge));
    canvas.FillDisc(100, 122, 2.2f, Hex(Keyhole));
    canvas.FillDisc(100, 134, 5.5f, Rgba{ 0.05f, 0.04f, 0.03f, 0.5f }, 2.5f);
    canvas.FillDisc(99, 135, 4.5f, Hex(HandleIron));
    canvas.FillDisc(98, 136.5f, 1.6f, Hex(BareTin));
    return canvas;
}

// A clock dial: a cream disc with a dark rim and twelve hour marks, on transparency.
Canvas DrawDial()
{
    const int size = 128;
    Canvas canvas(size, size);
    const float c = size / 2.0f;
    canvas.FillDisc(c, c, 62, Hex(DialInk));
    canvas.FillDisc(c, c, 56, Hex(DialFace));
    for (int hour = 0; hour < 12; ++hour) {
        const float a = float(hour) * TwoPi / 12;
        for (float r = 44; r < 53; r += 1.0f)
            canvas.FillDisc(c + r * std::sin(a), c + r * std::cos(a), hour % 3 == 0 ? 3.0f : 1.8f,
                            Hex(DialInk));
    }
    return canvas;
}

} // namespace Painting

} // namespace Town

} // namespace Vorn
