#include "tools/vorn-town/TownPictures.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <sys/stat.h>

#include "engine/core/MathUtil.h"
#include "engine/core/Status.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "tools/vorn-uiart/Raster.h"

namespace Vorn {

namespace Town {

namespace {

using UiArt::Canvas;
using UiArt::FromBytes;
using UiArt::HashUnit;
using UiArt::Mix;
using UiArt::Rgba;

// Smooth noise in [0, 1): hashed values on a grid of `cell` pixels, blended bilinearly with
// a smooth step, wrapping at `period` cells so that tiled textures have no seams.
float ValueNoise(float x, float y, float cell, int period, uint32_t seed)
{
    const float gx = x / cell, gy = y / cell;
    const int x0 = int(std::floor(gx)), y0 = int(std::floor(gy));
    const float fx = gx - float(x0), fy = gy - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        return HashUnit(uint32_t((i % period + period) % period), uint32_t((j % period + period) % period), seed);
    };
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Octaves of noise over a square picture of `size` pixels, tiling seamlessly.
float Fractal(int x, int y, int size, int octaves, uint32_t seed)
{
    float sum = 0, weight = 0, amplitude = 1;
    float cell = float(size) / 4;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * ValueNoise(float(x), float(y), cell, int(float(size) / cell), seed + uint32_t(o));
        weight += amplitude;
        amplitude *= 0.5f;
        cell *= 0.5f;
    }
    return sum / weight;
}

Rgba Scale(const Rgba& c, float k) { return Rgba{ c.r * k, c.g * k, c.b * k, c.a }; }

// Packed dirt in warm greys and ochres, with darker wheel ruts running along v.
Canvas DrawGround()
{
    const int size = 256;
    Canvas canvas(size, size);
    const Rgba light = FromBytes(196, 164, 120), dark = FromBytes(140, 108, 74);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float n = Fractal(x, y, size, 5, 11);
            const float grit = HashUnit(uint32_t(x), uint32_t(y), 12);
            Rgba c = Mix(dark, light, n);
            c = Scale(c, 0.92f + 0.12f * grit);
            canvas.Set(x, y, c);
        }
    return canvas;
}

// Weathered vertical planks: grain along each board, dark gaps between boards.
Canvas DrawPlanks()
{
    const int size = 256, boards = 8, board = size / boards;
    Canvas canvas(size, size);
    const Rgba pale = FromBytes(168, 130, 92), deep = FromBytes(104, 72, 48);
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
    const Rgba base = FromBytes(110, 82, 64);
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

// Dusk over the plain: deep blue overhead to a warm glow at the horizon (v = 0 at the top
// of the sky band, 1 at the horizon), with a few soft cloud streaks.
Canvas DrawSky()
{
    const int width = 256, height = 128;
    Canvas canvas(width, height);
    const UiArt::GradientStop stops[] = {
        { 0.0f, FromBytes(232, 170, 112) }, // horizon, bottom row of the picture
        { 0.25f, FromBytes(214, 150, 120) },
        { 0.6f, FromBytes(96, 110, 150) },
        { 1.0f, FromBytes(40, 56, 104) },
    };
    canvas.FillVerticalGradient(stops, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float streak = ValueNoise(float(x), float(y) * 4, 32, width / 32, 41);
            const float band = UiArt::SmoothStep(0.15f, 0.45f, float(y) / float(height)) *
                               UiArt::SmoothStep(0.85f, 0.5f, float(y) / float(height));
            const float cloud = UiArt::SmoothStep(0.55f, 0.8f, streak) * band;
            canvas.Set(x, y, Mix(canvas.Get(x, y), FromBytes(236, 200, 176), 0.6f * cloud));
        }
    return canvas;
}

// A yellowed poster: a dark portrait frame and lines of heavy print, a stand-in the user's
// photo replaces.
Canvas DrawPoster()
{
    const int width = 128, height = 160;
    Canvas canvas(width, height);
    const Rgba paper = FromBytes(222, 200, 150), ink = FromBytes(52, 38, 28);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float stain = Fractal(x, y, 128, 4, 51);
            canvas.Set(x, y, Scale(paper, 0.8f + 0.25f * stain));
        }
    canvas.FillRect(14, 132, 114, 150, ink);         // the heading
    canvas.FillRect(30, 52, 98, 124, FromBytes(90, 70, 52)); // the portrait
    canvas.FillRect(34, 56, 94, 120, FromBytes(150, 122, 92));
    canvas.FillDisc(64, 96, 14, FromBytes(96, 74, 56));
    canvas.FillRect(44, 56, 84, 82, FromBytes(96, 74, 56));
    for (int line = 0; line < 3; ++line)                 // the reward
        canvas.FillRect(20, 16 + 11 * float(line), 108 - 14 * float(line), 22 + 11 * float(line), ink);
    return canvas;
}

// A clock dial: a cream disc with a dark rim and twelve hour marks, on transparency.
Canvas DrawDial()
{
    const int size = 128;
    Canvas canvas(size, size);
    const float c = size / 2.0f;
    canvas.FillDisc(c, c, 62, FromBytes(40, 30, 24));
    canvas.FillDisc(c, c, 56, FromBytes(236, 226, 200));
    for (int hour = 0; hour < 12; ++hour) {
        const float a = float(hour) * TwoPi / 12;
        for (float r = 44; r < 53; r += 1.0f)
            canvas.FillDisc(c + r * std::sin(a), c + r * std::cos(a), hour % 3 == 0 ? 3.0f : 1.8f,
                            FromBytes(40, 30, 24));
    }
    return canvas;
}

// The film look's two noise pictures keep their pattern in the alpha of an almost white
// colour, so they are made as bytes: the raster's premultiplied pixels would turn the
// colour under alpha 0 black.
struct AlphaPicture {
    int width, height;
    std::vector<float> alpha; // row by row, 0 to 1

    AlphaPicture(int w, int h) : width(w), height(h), alpha(size_t(w) * size_t(h), 0.0f) {}
    void Raise(int x, int y, float value)
    {
        x = (x % width + width) % width;
        y = (y % height + height) % height;
        float& a = alpha[size_t(y) * size_t(width) + size_t(x)];
        a = std::max(a, std::min(1.0f, value));
    }
    Image* ToImage(const char* name, int r, int g, int b) const
    {
        Image* image = new Image(String(name), PixelRgba, width, height);
        uint8_t* bytes = image->GetData();
        if (!bytes) {
            delete image;
            return nullptr;
        }
        for (size_t i = 0; i < alpha.size(); ++i) {
            bytes[4 * i] = uint8_t(r), bytes[4 * i + 1] = uint8_t(g), bytes[4 * i + 2] = uint8_t(b);
            bytes[4 * i + 3] = uint8_t(std::lround(alpha[i] * 255.0f));
        }
        return image;
    }
};

// The old film's scratches: a dozen thin vertical streaks, broken along their length
// (alpha 0 to 194, mean about 8), on 128 x 512.
Image* MakeLineNoise(const char* name)
{
    AlphaPicture picture(128, 512);
    for (uint32_t streak = 0; streak < 12; ++streak) {
        const int x = 4 + int(120 * HashUnit(streak, 91));
        // The first streak is the strongest, at 194 / 255, along one full dash.
        const float strength = streak == 0 ? 194.0f / 255.0f : 0.35f + 0.4f * HashUnit(streak, 92);
        for (int y = 0; y < picture.height; ++y) {
            const float along = ValueNoise(float(streak * 97), float(y), 24, picture.height / 24 + 1, 93 + streak);
            float presence = UiArt::SmoothStep(0.42f, 0.6f, along);
            if (streak == 0 && y >= 200 && y < 260)
                presence = 1.0f;
            picture.Raise(x, y, strength * presence);
            picture.Raise(x - 1, y, 0.25f * strength * presence);
            picture.Raise(x + 1, y, 0.25f * strength * presence);
        }
    }
    return picture.ToImage(name, 252, 250, 244);
}

// The film's grain: sparse specks of dust, a pixel or three across (alpha 0 to 255, mean
// about 0.3), on 512 x 512.
Image* MakeGrainNoise(const char* name)
{
    AlphaPicture picture(512, 512);
    for (uint32_t speck = 0; speck < 160; ++speck) {
        const int x = int(512 * HashUnit(speck, 101)), y = int(512 * HashUnit(speck, 102));
        const float strength = speck == 0 ? 1.0f : 0.5f + 0.5f * HashUnit(speck, 103);
        const int reach = HashUnit(speck, 104) > 0.7f ? 1 : 0;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                picture.Raise(x + dx, y + dy, strength * (dx == 0 && dy == 0 ? 1.0f : 0.45f));
    }
    return picture.ToImage(name, 250, 248, 242);
}

// A stand-in for a picture not drawn yet: tinted noise of the given size, opaque or, for
// cut-outs, a soft disc in the alpha.
template <int Width, int Height, int R, int G, int B, bool CutOut>
Canvas StandIn()
{
    Canvas picture(Width, Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const float n = 0.8f + 0.2f * Fractal(x, y, Width, 4, uint32_t(R * 7 + G * 3 + B));
            float alpha = 1.0f;
            if (CutOut) {
                const float dx = (float(x) + 0.5f) / Width - 0.5f, dy = (float(y) + 0.5f) / Height - 0.5f;
                alpha = std::max(0.0f, 1.0f - 2.0f * std::sqrt(dx * dx + dy * dy));
            }
            picture.Set(x, y, Rgba{ R / 255.0f * n, G / 255.0f * n, B / 255.0f * n, alpha });
        }
    return picture;
}

struct Picture {
    const char* file; // also the image's file name, looked up in the archive at load
    Canvas (*draw)();
    int32_t format;
};

// Every picture of the town. The street's shop signs share one atlas, "signs.jpg": sixteen
// boards of 512 × 64 pixels one above the other, in the order of SignBoards (TownPictures.h).
const Picture pictures[] = {
    { "ground.jpg", DrawGround, PixelRgb },
    { "planks.jpg", DrawPlanks, PixelRgb },
    { "shingles.jpg", DrawShingles, PixelRgb },
    { "sky.jpg", DrawSky, PixelRgb },
    { "Wanted_USER.jpg", DrawPoster, PixelRgb },
    { "dial.tga", DrawDial, PixelRgba },
    { "siding.jpg", StandIn<256, 256, 214, 200, 176, false>, PixelRgb },
    { "brick.jpg", StandIn<256, 256, 150, 82, 60, false>, PixelRgb },
    { "stone.jpg", StandIn<256, 256, 150, 140, 124, false>, PixelRgb },
    { "adobe.jpg", StandIn<256, 256, 196, 150, 110, false>, PixelRgb },
    { "tin.jpg", StandIn<256, 256, 140, 132, 124, false>, PixelRgb },
    { "road.jpg", StandIn<512, 512, 170, 140, 104, false>, PixelRgb },
    { "mesa.jpg", StandIn<512, 256, 168, 92, 60, false>, PixelRgb },
    { "signs.jpg", StandIn<512, 1024, 60, 40, 30, false>, PixelRgb },
    { "window.jpg", StandIn<128, 256, 50, 46, 44, false>, PixelRgb },
    { "door.jpg", StandIn<128, 256, 110, 80, 56, false>, PixelRgb },
    { "barrel.jpg", StandIn<128, 128, 120, 84, 52, false>, PixelRgb },
    { "crate.jpg", StandIn<128, 128, 160, 124, 84, false>, PixelRgb },
    { "iron.jpg", StandIn<64, 64, 60, 58, 56, false>, PixelRgb },
    { "canvas.jpg", StandIn<128, 128, 220, 210, 186, false>, PixelRgb },
    { "cactus.jpg", StandIn<128, 256, 84, 110, 60, false>, PixelRgb },
    { "shrub.tga", StandIn<128, 128, 120, 110, 70, true>, PixelRgba },
    { "tumbleweed.tga", StandIn<128, 128, 150, 120, 80, true>, PixelRgba },
    { "bird.tga", StandIn<64, 64, 30, 26, 24, true>, PixelRgba },
    { "shadow.tga", StandIn<64, 64, 0, 0, 0, true>, PixelRgba },
};

// Pictures made as bytes, written after the drawn ones.
const struct {
    const char* file;
    Image* (*make)(const char* name);
} bytePictures[] = { { "Vorn_linenoisemap.tga", MakeLineNoise }, { "Vorn_grainnoisemap.tga", MakeGrainNoise } };

} // namespace

int WritePictures(const char* folder, Materials& materials, const char** failedName)
{
    const std::string textures = std::string(folder) + "/Textures";
    if (mkdir(textures.c_str(), 0755) != 0 && errno != EEXIST)
        return StatusFailed;
    VirtualDirectory directory{ String(textures.c_str()) };
    auto write = [&](const char* name, Image* made) {
        if (failedName)
            *failedName = name;
        Pointer<Image> drawn = made;
        if (!drawn)
            return StatusNoMemory;
        VirtualFile* file = new VirtualFile(String(name));
        directory.AttachFile(file);
        if (drawn->SaveToFile(file) != 0)
            return StatusFailed;
        if (!Stamp(file->GetPath().GetBuffer()))
            return StatusFailed;
        // Read back, so that the image is stored in the scene by its file's name.
        Image* stored = new Image(file, String(name));
        if (!stored->GetData()) {
            delete stored;
            return StatusFailed;
        }
        materials.textures.push_back(new Texture(String(name), stored));
        return StatusOk;
    };
    for (const Picture& picture : pictures)
        if (const int status = write(picture.file, picture.draw().ToImage(picture.file, picture.format)); status != StatusOk)
            return status;
    for (const auto& picture : bytePictures)
        if (const int status = write(picture.file, picture.make(picture.file)); status != StatusOk)
            return status;
    if (failedName)
        *failedName = nullptr;
    return StatusOk;
}

} // namespace Town

} // namespace Vorn
