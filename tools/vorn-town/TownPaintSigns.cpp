// The shop signs and the wanted poster.
#include "tools/vorn-town/TownPainters.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/vorn-town/TownLettering.h"
#include "tools/vorn-town/TownNoise.h"
#include "tools/vorn-town/TownPictures.h"

namespace Vorn {

namespace Town {

namespace Painting {

using namespace Palette;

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
        { OxBlood, Mustard, SignCream },       // SALOON
        { Sage, SignBrown, SignWhite },        // HOTEL
        { SignBrown, Chalk, SignGold },        // SHERIFF
        { Chalk, OxBlood, OxBlood },           // GENERAL STORE
        { SignGreen, Mustard, SignGoldLight }, // BANK
        { SignUmber, Ink, SignBone },          // BLACKSMITH
        { Mustard, OxBlood, Umber },           // STABLES
        { Chalk, Sage, OxBlood },              // BARBER
        { Charcoal, BleachedWood, Chalk },     // UNDERTAKER
        { BleachedWood, Umber, Umber },        // ASSAY OFFICE
        { Sage, Chalk, Charcoal },             // TELEGRAPH
        { OxBlood, Chalk, SignGold },          // GUNSMITH
        { Mustard, Umber, OxBlood },           // FEED & GRAIN
        { Chalk, OxBlood, SignGreen },         // DOCTOR
        { Shingle, Mustard, SignCream },       // POST OFFICE
        { WeatheredWood, Umber, Ink },         // DUSTVALE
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
    const Rgba ink = Hex(Ink);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float stain = WrapFbm(fx, fy, width, height, 4, 5, 5, 181);
            Rgba c = Mix(Hex(Paper), Hex(SunlitGround), UiArt::SmoothStep(0.45f, 0.75f, stain));
            const float edge = std::min({ fx, float(width) - fx, fy, float(height) - fy });
            c = Mix(c, Hex(WheelRuts), 0.6f * UiArt::SmoothStep(14.0f, 0.0f, edge + 6 * stain));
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
    canvas.FillRect(left + 3, bottom + 3, right - 3, top - 3, Hex(PaperPale));
    canvas.FillRect(left + 6, bottom + 6, right - 6, top - 6, ink);
    canvas.FillRect(left + 8, bottom + 8, right - 8, top - 8, Hex(PortraitGround));
    const Rgba face = Hex(Shingle);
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
        canvas.FillDisc(nx, 306, 2, Hex(NailHole));
    }
    return canvas;
}

// The bank's brass plate beside its door, 0.42 × 0.5 m: a bevelled rim, a screw in each
// corner and "DUSTVALE SAVINGS BANK" engraved and filled with black wax. Both its picture
// and its glossmap are drawn from this one layout, so the two agree pixel for pixel.
namespace {

constexpr int PlateWidth = 128, PlateHeight = 160;
constexpr float PlateRim = 7.0f;
const UiArt::Point PlateScrews[4] = { { 12, 12 }, { 116, 12 }, { 12, 148 }, { 116, 148 } };

struct PlateLayout {
    Canvas engraving{ PlateWidth, PlateHeight }; // alpha: how much of a pixel is cut

    PlateLayout()
    {
        const Rgba cut{ 1, 1, 1, 1 };
        Lettering small{ 15.0f, 0.12f, 0.16f }, large{ 30.0f, 0.13f, 0.12f };
        small.size = std::min(small.size, small.size * 96.0f / small.Measure("DUSTVALE"));
        PaintStrokes(engraving, small.Centred("DUSTVALE", 64, 124), cut);
        PaintStrokes(engraving, small.Centred("SAVINGS", 64, 100), cut);
        large.size = std::min(large.size, large.size * 92.0f / large.Measure("BANK"));
        PaintStrokes(engraving, large.Centred("BANK", 64, 54), cut);
        engraving.FillRect(30, 80, 98, 81.5f, cut);
        engraving.FillRect(30, 27, 98, 28.5f, cut);
    }
    // How far (x, y) lies inside the plate's edge, in pixels.
    static float Inside(float x, float y)
    {
        return std::min({ x, float(PlateWidth) - x, y, float(PlateHeight) - y });
    }
    // 0 beyond a screw's head, 1 on it; `slot` is set on the slot across it.
    static float Screw(float x, float y, bool& slot)
    {
        slot = false;
        for (const UiArt::Point& s : PlateScrews) {
            const float dx = x - s.x, dy = y - s.y, d = std::sqrt(dx * dx + dy * dy);
            if (d < 5.0f) {
                slot = std::fabs(dx - dy) < 1.0f;
                return UiArt::SmoothStep(5.0f, 4.0f, d);
            }
        }
        return 0.0f;
    }
    // How dull the brass is at (x, y): tarnish creeping in from the rim and round the
    // screws, where the polishing cloth misses.
    static float Tarnish(float fx, float fy)
    {
        const float edge = UiArt::SmoothStep(12.0f, 2.0f, Inside(fx, fy) - 4.0f * WrapFbm(fx, fy, PlateWidth, PlateHeight, 4, 5, 3, 291));
        const float patches = UiArt::SmoothStep(0.7f, 0.85f, WrapFbm(fx, fy, PlateWidth, PlateHeight, 3, 4, 4, 292));
        return std::clamp(0.8f * edge + 0.2f * patches, 0.0f, 1.0f);
    }
};

} // namespace

Canvas DrawBrassPlate()
{
    const PlateLayout layout;
    Canvas canvas(PlateWidth, PlateHeight);
    for (int y = 0; y < PlateHeight; ++y)
        for (int x = 0; x < PlateWidth; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            // Polished along x: fine streaks, one shade a row.
            Rgba c = Scale(Hex(Brass), 0.95f + 0.04f * HashUnit(uint32_t(y), 293) + 0.02f * HashUnit(uint32_t(x), uint32_t(y), 294));
            c = Mix(c, Hex(BrassDull), 0.7f * PlateLayout::Tarnish(fx, fy));
            // The bevel: lit from above on the top and left edges, shaded below and right.
            const float inside = PlateLayout::Inside(fx, fy);
            if (inside < PlateRim) {
                const bool upper = fy > float(PlateHeight) - PlateRim || (fx < PlateRim && fy > PlateRim);
                c = Scale(c, upper ? 1.12f : 0.72f);
            } else if (inside < PlateRim + 1.5f) {
                c = Scale(c, 0.8f);
            }
            bool slot = false;
            const float screw = PlateLayout::Screw(fx, fy, slot);
            c = Mix(c, Scale(Hex(BrassDull), slot ? 0.4f : 1.0f), screw);
            c = Mix(c, Hex(BrassWax), layout.engraving.Get(x, y).a);
            canvas.Set(x, y, c);
        }
    return canvas;
}

Canvas DrawBrassGloss()
{
    const PlateLayout layout;
    Canvas canvas(PlateWidth, PlateHeight);
    for (int y = 0; y < PlateHeight; ++y)
        for (int x = 0; x < PlateWidth; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            float gloss = 0.92f - 0.05f * HashUnit(uint32_t(y), 293);
            gloss *= 1.0f - 0.7f * PlateLayout::Tarnish(fx, fy);
            if (PlateLayout::Inside(fx, fy) < PlateRim)
                gloss *= 0.75f;
            bool slot = false;
            gloss *= 1.0f - 0.8f * PlateLayout::Screw(fx, fy, slot);
            gloss *= 1.0f - layout.engraving.Get(x, y).a;
            canvas.Set(x, y, Rgba{ gloss, gloss, gloss, 1 });
        }
    return canvas;
}

} // namespace Painting

} // namespace Town

} // namespace Vorn
