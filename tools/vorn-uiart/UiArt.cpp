/*
 * Paints the saver's interface pictures from code and writes them out as image files: the loading
 * screen, preview, settings sample and logo, four corner ornaments and the clock glyphs. A fixed
 * table pairs each file name, size and pixel format with a kind of picture and a detail character,
 * and Draw picks the painting routine for an entry. Scene pictures start from the dusk sky and
 * town, then add lettering through DrawLettering, which lays text out with the stroke font into a
 * distance field and blends shadow, outline and gradient fill pixel by pixel. WritePictures walks
 * the table in order, drawing, saving and time-stamping each file, and stops at the first failure.
 */
#include "tools/vorn-uiart/UiArt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utime.h>

#include "engine/core/Pointer.h"
#include "engine/core/Status.h"
#include "engine/core/String.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "tools/vorn-uiart/Raster.h"
#include "tools/vorn-uiart/StrokeFont.h"
#include "tools/vorn-uiart/TownScene.h"

namespace Vorn {

namespace UiArt {

namespace {

// ---- Lettering --------------------------------------------------------------------------

struct Lettering {
    // The style sets both the layout and the fill gradient, whose span is style.size: the cap
    // height in pixels.
    TextStyle style;
    Rgba top;          // fill at cap height
    Rgba bottom;       // fill at the baseline
    Rgba edge;         // a thin dark outline that keeps the letters apart from the sky
    float edgeWidth;   // pixels
    float shadow;      // opacity of the soft drop shadow, 0 for none
};

// Draws the text centred on centreX with its baseline at the given height.
void DrawLettering(Canvas& canvas, const char* text, float centreX, float baseline, const Lettering& look)
{
    const TextStyle& style = look.style;
    // MeasureText leaves slant out, so this is the upright ink width, and the origin below adds
    // the slant correction separately.
    const float width = MeasureText(text, style);
    // Slanted letters lean right by half their slant on average: start that much earlier.
    const Point origin = { centreX - 0.5f * width - 0.5f * style.slant * style.size, baseline };
    // The shadow's blur reach in pixels, never below 1.5: the loader title's size of 0.135 × 768 ≈
    // 103.7 gives about 6.2.
    const float spread = std::max(1.5f, 0.06f * style.size);
    // With y counted upward from the bottom edge, these offsets put the shadow right and below the
    // letters; size 103.7 gives offsetX 3 and offsetY -4.
    const int offsetX = int(std::lround(0.025f * style.size));
    const int offsetY = -int(std::lround(0.035f * style.size));
    // The field's reach covers the shadow spread and the outline beyond the ink, plus two pixels
    // of margin.
    DistanceField field(canvas.Width(), canvas.Height(), spread + look.edgeWidth + 2.0f);
    field.Add(LayoutText(text, origin, style));

    const Rgba shade = FromBytes(14, 8, 24);
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            if (look.shadow > 0.0f) {
                // Reading the field at the pixel minus the offset moves the whole shadow by
                // +offsetX, +offsetY.
                const float cast = field.At(x - offsetX, y - offsetY);
                canvas.Blend(x, y, shade, look.shadow * DistanceField::Halo(cast, spread));
            }
            const float value = field.At(x, y);
            // Subtracting edgeWidth from the field value grows the shape by that many pixels, so
            // the outline forms a ring that the fill, blended next, overpaints inside the ink.
            canvas.Blend(x, y, look.edge, DistanceField::Coverage(value - look.edgeWidth));
            // 0 at the baseline and 1 at cap height, clamped, so everything below the baseline
            // takes the bottom colour and everything above cap height the top.
            const float height = Clamp01((y + 0.5f - baseline) / style.size);
            canvas.Blend(x, y, Mix(look.bottom, look.top, height), DistanceField::Coverage(value));
        }
}

Lettering TitleLook(float size, float weight)
{
    Lettering look;
    // Slant 0.12 and tracking 0.05; the caller picks size and pen weight, since each picture uses
    // a different title weight.
    look.style = { size, weight, 0.12f, 0.05f };
    look.top = FromBytes(255, 242, 212);
    look.bottom = FromBytes(246, 174, 86);
    look.edge = FromBytes(60, 26, 40, 0.85f);
    // Outline scales with size but stays at least 0.7 px, so small titles keep a visible edge.
    look.edgeWidth = std::max(0.7f, 0.018f * size);
    look.shadow = 0.6f;
    return look;
}

Lettering SubtitleLook(float size)
{
    Lettering look;
    // Upright, with wider tracking than the title and a fixed pen weight of 0.085, which DrawLogo
    // overrides.
    look.style = { size, 0.085f, 0.0f, 0.22f };
    look.top = FromBytes(255, 236, 214);
    look.bottom = FromBytes(250, 214, 176);
    look.edge = FromBytes(40, 20, 40, 0.6f);
    look.edgeWidth = std::max(0.5f, 0.03f * size);
    look.shadow = 0.45f;
    return look;
}

// Two short gold rules either side of a centred line of text.
void DrawRules(Canvas& canvas, const char* text, float centreX, float middle, const TextStyle& style, float length)
{
    // Half the text's ink width: the rules start a gap of 0.8 size beyond each end of the text.
    const float half = 0.5f * MeasureText(text, style);
    const float gap = 0.8f * style.size;
    const float pen = std::max(0.6f, 0.05f * style.size);
    DistanceField rules(canvas.Width(), canvas.Height(), 1.0f);
    rules.Add(Stroke{ { { centreX - half - gap - length, middle }, { centreX - half - gap, middle } }, pen });
    rules.Add(Stroke{ { { centreX + half + gap, middle }, { centreX + half + gap + length, middle } }, pen });
    // Single-point strokes draw round dots, placed at 0.55 of the gap between the text and each
    // rule.
    rules.Add(Stroke{ { { centreX - half - gap * 0.55f, middle } }, pen * 1.8f });
    rules.Add(Stroke{ { { centreX + half + gap * 0.55f, middle } }, pen * 1.8f });
    rules.Paint(canvas, FromBytes(250, 208, 140, 0.85f));
}

// ---- The scene pictures -----------------------------------------------------------------

void DrawLoader(Canvas& canvas)
{
    // Street line at 12% of the height, full building scale, with stars, clouds and windows all
    // on.
    const TownView view = { 0.12f, 1.0f, true, true, true };
    DrawDuskSky(canvas, view);
    DrawTown(canvas, view);
    const float w = float(canvas.Width());
    const float h = float(canvas.Height());
    DrawLettering(canvas, "Dustvale", 0.5f * w, 0.70f * h, TitleLook(0.135f * h, 0.062f));
    const Lettering subtitle = SubtitleLook(0.038f * h);
    DrawLettering(canvas, "3D Screensaver", 0.5f * w, 0.615f * h, subtitle);
    // The rules sit at the subtitle's half cap height, level with the middle of its letters.
    DrawRules(canvas, "3D Screensaver", 0.5f * w, 0.615f * h + 0.5f * subtitle.style.size, subtitle.style, 0.09f * w);
    // Applied last so that the lettering darkens towards the corners along with the scene.
    ApplyVignette(canvas, 0.35f);
}

void DrawPreview(Canvas& canvas)
{
    const TownView view = { 0.12f, 1.0f, false, true, true };
    DrawDuskSky(canvas, view);
    DrawTown(canvas, view);
    const float h = float(canvas.Height());
    DrawLettering(canvas, "Dustvale", 0.5f * canvas.Width(), 0.66f * h, TitleLook(0.17f * h, 0.075f));
    ApplyVignette(canvas, 0.3f);
}

void DrawSettings(Canvas& canvas)
{
    const TownView view = { 0.12f, 1.0f, false, true, true };
    DrawDuskSky(canvas, view);
    DrawTown(canvas, view);
    // No lettering here; ApplyFilmWear ends with its own vignette of strength 0.45.
    ApplyFilmWear(canvas);
}

void DrawLogo(Canvas& canvas)
{
    // The street line drops to 3% and buildings are halved, leaving the upper picture clear for
    // lettering; stars, clouds and windows are off.
    const TownView view = { 0.03f, 0.5f, false, false, false };
    DrawDuskSky(canvas, view);
    DrawTown(canvas, view);
    const float w = float(canvas.Width());
    const float h = float(canvas.Height());
    DrawLettering(canvas, "Dustvale", 0.5f * w, 0.42f * h, TitleLook(0.37f * h, 0.07f));
    Lettering subtitle = SubtitleLook(0.105f * h);
    // A heavier pen than SubtitleLook's 0.085 for the logo's subtitle.
    subtitle.style.weight = 0.1f;
    DrawLettering(canvas, "3D Screensaver", 0.5f * w, 0.2f * h, subtitle);
}

// ---- Corner ornaments -------------------------------------------------------------------

// The ornament of the lower-left corner, symmetric about its diagonal; the other three
// corners are its mirror images. Pixel units, origin at the picture's corner.
std::vector<Stroke> CornerStrokes(float size)
{
    // The ornament is designed on a 96-unit square; s maps it to the requested size, so the
    // 96-pixel entries use s = 1.
    const float s = size / 96.0f;
    std::vector<Stroke> strokes;
    auto add = [&](const PathBuilder& path, float radius) {
        for (const PathBuilder::Polyline& line : path.GetPolylines()) {
            // The pen radius scales with s and with each polyline's own weight, so one path can
            // mix stroke widths.
            Stroke stroke{ {}, radius * s * line.weight };
            for (const Point& p : line.points)
                stroke.points.push_back({ p.x * s, p.y * s });
            strokes.push_back(stroke);
            // The mirror image across the diagonal.
            for (Point& p : stroke.points)
                p = { p.y, p.x };
            strokes.push_back(stroke);
        }
    };

    PathBuilder frame; // the outer bracket arm, ending in a scroll
    frame.MoveTo(5.0f, 5.0f);
    frame.LineTo(80.0f, 5.0f);
    frame.ArcTo(80.0f, 12.0f, 7.0f, 7.0f, -90.0f, 90.0f);
    frame.ArcTo(80.0f, 14.5f, 4.5f, 4.5f, 90.0f, 200.0f);
    frame.ArcTo(81.0f, 14.0f, 3.0f, 3.0f, 200.0f, 330.0f);
    add(frame, 1.9f);

    PathBuilder inner; // the inner bracket arm with a bud at its end
    inner.MoveTo(12.0f, 12.0f);
    inner.LineTo(56.0f, 12.0f);
    inner.Dot(62.0f, 12.0f, 1.7f);
    inner.Dot(68.5f, 12.0f, 1.1f);
    add(inner, 1.0f);

    PathBuilder arcs; // a quarter circle around the corner with a leaf where it meets the arm
    arcs.MoveTo(42.0f, 12.0f);
    arcs.ArcTo(12.0f, 12.0f, 30.0f, 30.0f, 0.0f, 45.0f);
    arcs.MoveTo(42.0f, 12.0f);
    arcs.CubicTo(46.0f, 18.0f, 52.0f, 20.0f, 57.0f, 19.0f);
    arcs.CubicTo(52.0f, 16.0f, 47.0f, 13.0f, 42.0f, 12.0f);
    add(arcs, 0.8f);

    PathBuilder rosette; // a diamond in the corner, a bead on the arc and a leaf beyond it
    rosette.MoveTo(15.0f, 22.0f);
    rosette.LineTo(22.0f, 15.0f);
    rosette.LineTo(29.0f, 22.0f);
    rosette.LineTo(22.0f, 29.0f);
    rosette.LineTo(15.0f, 22.0f);
    rosette.MoveTo(37.0f, 37.0f);
    rosette.CubicTo(42.0f, 37.0f, 47.0f, 42.0f, 48.0f, 48.0f);
    add(rosette, 1.0f);
    PathBuilder beads;
    beads.Dot(22.0f, 22.0f, 2.2f);
    beads.Dot(33.2f, 33.2f, 1.9f);
    add(beads, 1.0f);
    return strokes;
}

// Gold strokes over a soft dark halo, on a transparent ground.
Canvas DrawCorner(int size)
{
    Canvas canvas(size, size);
    const float halo = 3.0f;
    // The reach is the halo's width plus one pixel of margin.
    DistanceField field(size, size, halo + 1.0f);
    field.Add(CornerStrokes(float(size)));
    const Rgba shade = FromBytes(20, 10, 16);
    const Rgba deep = FromBytes(196, 132, 52);
    const Rgba bright = FromBytes(255, 226, 150);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float value = field.At(x, y);
            canvas.Blend(x, y, shade, 0.55f * DistanceField::Halo(value, halo));
            // Brighter towards the corner, and along the upper-left edge of each line.
            const float fromCorner = Clamp01((x + y) / (1.5f * size));
            // Non-zero only where the field value is negative, reaching 1 at a value of -2.
            const float edgeLight = Clamp01(-value / 2.0f);
            Rgba gold = Mix(bright, deep, fromCorner);
            gold = Mix(gold, bright, 0.35f * edgeLight);
            canvas.Blend(x, y, gold, DistanceField::Coverage(value));
        }
    return canvas;
}

// ---- Clock glyphs -----------------------------------------------------------------------

constexpr int GlyphWidth = 32;
constexpr int GlyphHeight = 64;
// A capital is 40 of the 64 pixels tall; its top line sits at 13 + 40 = 53, leaving 11 pixels
// above for the pen and rim.
constexpr float GlyphScale = 40.0f;    // pixels per glyph unit
constexpr float GlyphBaseline = 13.0f; // pixels above the bottom edge
// 0.056 × 40 ≈ 2.24 pixels of pen radius.
constexpr float GlyphPen = 0.056f;     // pen radius, glyph units

// White figures with a soft dark rim, so that they read on a bright sky and a dark street.
Canvas DrawClockGlyph(char character)
{
    Canvas canvas(GlyphWidth, GlyphHeight);
    Glyph glyph;
    // A character without a glyph yields the canvas as constructed, with nothing painted on it.
    if (!GetGlyph(character, glyph))
        return canvas;
    // Centres the centre lines horizontally: a glyph 0.5 wide spans 20 pixels, so it starts at x =
    // (32 - 20) / 2 = 6.
    const Point origin = { 0.5f * (GlyphWidth - glyph.width * GlyphScale), GlyphBaseline };
    const float rim = 2.4f;
    DistanceField field(GlyphWidth, GlyphHeight, rim + 1.0f);
    field.Add(PlaceGlyph(glyph, origin, GlyphScale, GlyphPen * GlyphScale));
    for (int y = 0; y < GlyphHeight; ++y)
        for (int x = 0; x < GlyphWidth; ++x) {
            const float value = field.At(x, y);
            // Shifting the value by 0.6 px starts the dark rim slightly outside the ink before it
            // fades over rim pixels.
            canvas.Blend(x, y, FromBytes(0, 0, 0), 0.8f * DistanceField::Halo(value - 0.6f, rim));
            canvas.Blend(x, y, FromBytes(255, 255, 255), DistanceField::Coverage(value));
        }
    return canvas;
}

// ---- The list ---------------------------------------------------------------------------

enum class Kind { Loader, Preview, Settings, Logo, Corner, Glyph };

struct Entry {
    PictureInfo info;
    Kind kind;
    // Any other corner value than 'x', 'y' or 'b' leaves the ornament unflipped.
    char detail; // the glyph's character; for a corner: 0 lower left, 'x' mirrored
                 // left-right, 'y' mirrored top-bottom, 'b' both
};

const Entry entries[] = {
    { { "4loader_ld.tga", 96, 96, PixelRgba }, Kind::Corner, 0 },
    { { "4loader_lu.tga", 96, 96, PixelRgba }, Kind::Corner, 'y' },
    { { "4loader_rd.tga", 96, 96, PixelRgba }, Kind::Corner, 'x' },
    { { "4loader_ru.tga", 96, 96, PixelRgba }, Kind::Corner, 'b' },
    { { "digit_0.tga", GlyphWidth, GlyphHeight, PixelRgba }, Kind::Glyph, '0' },
    { { "digit_1.tga", GlyphWidth, GlyphHeight, PixelRgba }, Kind::Glyph, '1' },
    { { "digit_2.tga", GlyphWidth, GlyphHeight, PixelRgba }, Kind::Glyph, '2' },
    { { "digit_3.tga", GlyphWidth, GlyphHeight, PixelRgba }, Kind::Glyph, '3' },
    { { "digit_4.tga", GlyphWidth, GlyphHeight, PixelRgba }, Kind::Glyph, '4' },
    { { "digit_5.tga", GlyphWidth, GlyphHeight, PixelRgba }, Kind::Glyph, '5' },
    { { "digit_6.tga", GlyphWidth, GlyphHeight, PixelRgba }, Kind::Glyph, '6' },
    { { "digit_7.tga", GlyphWidth, GlyphHeight, PixelRgba }, Kind::Glyph, '7' },
    { { "digit_8.tga", GlyphWidth, GlyphHeight, PixelRgba }, Kind::Glyph, '8' },
    { { "digit_9.tga", GlyphWidth, GlyphHeight, PixelRgba }, Kind::Glyph, '9' },
    { { "digit_a.tga", GlyphWidth, GlyphHeight, PixelRgba }, Kind::Glyph, 'a' },
    { { "digit_ddot.tga", GlyphWidth, GlyphHeight, PixelRgba }, Kind::Glyph, ':' },
    { { "digit_dot.tga", GlyphWidth, GlyphHeight, PixelRgba }, Kind::Glyph, '.' },
    { { "digit_m.tga", GlyphWidth, GlyphHeight, PixelRgba }, Kind::Glyph, 'm' },
    { { "digit_p.tga", GlyphWidth, GlyphHeight, PixelRgba }, Kind::Glyph, 'p' },
    { { "loader.jpg", 1024, 768, PixelRgb }, Kind::Loader, 0 },
    { { "logo.bmp", 256, 96, PixelRgb }, Kind::Logo, 0 },
    { { "preview.bmp", 152, 112, PixelRgb }, Kind::Preview, 0 },
    { { "settings.bmp", 200, 150, PixelRgb }, Kind::Settings, 0 },
};
constexpr int EntryCount = int(sizeof(entries) / sizeof(entries[0]));

Canvas Draw(const Entry& entry)
{
    // Corner and glyph kinds replace this canvas with their own; DrawCorner takes only the width,
    // so corner entries must be square.
    Canvas canvas(entry.info.width, entry.info.height);
    switch (entry.kind) {
    case Kind::Loader:
        DrawLoader(canvas);
        break;
    case Kind::Preview:
        DrawPreview(canvas);
        break;
    case Kind::Settings:
        DrawSettings(canvas);
        break;
    case Kind::Logo:
        DrawLogo(canvas);
        break;
    case Kind::Corner:
        canvas = DrawCorner(entry.info.width);
        // 'b' passes both tests and is flipped in x and in y.
        if (entry.detail == 'x' || entry.detail == 'b')
            canvas = canvas.FlippedX();
        if (entry.detail == 'y' || entry.detail == 'b')
            canvas = canvas.FlippedY();
        break;
    case Kind::Glyph:
        canvas = DrawClockGlyph(entry.detail);
        break;
    }
    return canvas;
}

} // namespace

int GetPictureCount()
{
    return EntryCount;
}

const PictureInfo& GetPicture(int index)
{
    // No range check: the index must lie in 0 to GetPictureCount() - 1.
    return entries[index].info;
}

int FindPicture(const char* fileName)
{
    // A null name finds nothing and returns -1; names match exactly, case included.
    for (int i = 0; fileName && i < EntryCount; ++i)
        if (std::strcmp(entries[i].info.fileName, fileName) == 0)
            return i;
    return -1;
}

Image* DrawPicture(int index)
{
    // An out-of-range index returns null without drawing.
    if (index < 0 || index >= EntryCount)
        return nullptr;
    try {
        const Entry& entry = entries[index];
        return Draw(entry).ToImage(entry.info.fileName, entry.info.format);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int WritePictures(const char* folder, const char** failedName)
{
    if (!folder)
        return StatusMissing;
    VirtualDirectory directory{ String(folder) };
    for (int i = 0; i < EntryCount; ++i) {
        const char* name = entries[i].info.fileName;
        // Set before each step, so on any failure it names the picture being written; on success
        // it is cleared.
        if (failedName)
            *failedName = name;
        Pointer<Image> image = DrawPicture(i);
        // Every index here is in range, so a null image is reported as a memory failure.
        if (!image)
            return StatusNoMemory;
        VirtualFile* file = new VirtualFile(String(name));
        directory.AttachFile(file);
        const int status = image->SaveToFile(file);
        // The path is copied before the file object is deleted, since utime needs it afterwards.
        const String path = file->GetPath();
        delete file;
        if (status != 0)
            return StatusFailed;
        // Access and modification times are both set to FileTime, so every run stamps its output
        // with the same fixed time.
        const utimbuf times = { time_t(FileTime), time_t(FileTime) };
        if (utime(path.GetBuffer(), &times) != 0)
            return StatusFailed;
    }
    if (failedName)
        *failedName = nullptr;
    return StatusOk;
}

} // namespace UiArt

} // namespace Vorn
