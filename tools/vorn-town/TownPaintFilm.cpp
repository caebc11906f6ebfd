// The old film's two noise pictures.
#include "tools/vorn-town/TownPainters.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/resources/Image.h"
#include "tools/vorn-town/TownNoise.h"

namespace Vorn {

namespace Town {

namespace Painting {

using namespace Palette;

namespace {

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

} // namespace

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

} // namespace Painting

} // namespace Town

} // namespace Vorn
