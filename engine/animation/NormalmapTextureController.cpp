/*
 * Builds a normal map from one-channel heights. HeightToNormals takes, for each pixel, the scaled
 * height differences to its right and lower neighbours, normalises (dx, dy, 1) and stores each
 * component as 127·n + 128, clamped by Byte. Update checks that the controlled texture holds an
 * 8-bit one-channel image, fills a new RGB or RGBA image of the same size and hands it to the
 * texture. The converted and warned flags decide whether later updates try again.
 */
#include "engine/animation/NormalmapTextureController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/Texture.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(NormalmapTextureController, Controller, "Vorn.NormalmapTextureController")

namespace {

// The truncation of a value meant to lie in 0 to 255; anything else (a slope scaled by
// an infinite or no-number factor from a file) is kept inside, no number giving 128.
uint8_t Byte(float v)
{
    return std::isnan(v) ? uint8_t(128) : uint8_t(std::clamp(v, 0.0f, 255.0f));
}

} // namespace

NormalmapTextureController::NormalmapTextureController(const String& controllerName) : Controller(controllerName) {}

void NormalmapTextureController::HeightToNormals(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                                                 float scale, bool alpha)
{
    // Heights are read row by row, at y × width + x, and scaled so that 255 comes out at about 1.
    auto h = [&](int32_t x, int32_t y) { return float(src[size_t(y) * size_t(width) + size_t(x)]) * 0.003921569f; };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const float here = h(x, y);
            // The neighbours wrap: at x = width − 1 the slope is taken against column 0, so the
            // normals tile as the heights do.
            const float dx = scale * (here - h((x + 1) % width, y));
            const float dy = scale * (here - h(x, (y + 1) % height));
            // With heights 255 here and 0 to the right, and scale 5, dx = 5, dy = 0 and k = 1/√26
            // ≈ 0.196. The pixel becomes (252, 128, 152).
            const float k = 1.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
            *dst++ = Byte(dx * k * 127.0f + 128.0f);
            *dst++ = Byte(dy * k * 127.0f + 128.0f);
            *dst++ = Byte(k * 127.0f + 128.0f);
            if (alpha)
                *dst++ = Byte(here * 255.0f);
        }
}

void NormalmapTextureController::Update(double)
{
    if (converted)
        return;
    Object* controlled = GetControlledObject();
    // A missing object or one that is not a Texture counts as done, so it is never looked at
    // again.
    if (!controlled || !controlled->IsKindOf(Texture::TYPE)) {
        converted = true;
        return;
    }
    Texture& texture = *static_cast<Texture*>(controlled);
    texture.SetChanged(true);
    Image* heights = texture.GetImage();
    if (!heights || heights->GetFormat() != PixelAlpha || !heights->GetData()) {
        // Only the first refusal is logged. converted stays false, so each later update checks the
        // image again.
        if (!warned)
            LogWarning("Карта высот не в одноканальном формате: карта нормалей не построена. Имя[%s] ID[%d]",
                       name.GetBuffer(), GetID());
        warned = true;
        return;
    }
    // The normals go into a new image of the same name and size, which the texture then
    // holds instead of the heights, so that the device texture is made anew in its format.
    const int32_t width = heights->GetWidth(), height = heights->GetHeight();
    Pointer<Image> normals = new (std::nothrow) Image(heights->GetName(), heightInAlpha ? PixelRgba : PixelRgb, width, height);
    // A zero-size image has no data, so only a non-empty image without data counts as a failed
    // allocation. converted stays false in that case, and the next update tries again.
    if (!normals || (width > 0 && height > 0 && !normals->GetData())) {
        LogError("Недостаточно памяти для карты нормалей. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return;
    }
    if (width > 0 && height > 0)
        HeightToNormals(heights->GetData(), normals->GetData(), width, height, bumpScale, heightInAlpha);
    // The texture gets the new image only after it has been filled. With zero width or height, an
    // empty image of the new format still replaces the heights.
    texture.SetImage(normals.Get());
    converted = true;
}

int NormalmapTextureController::Save(Stream& stream)
{
    if (Controller::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    // Both values are checked together through the stream's status afterwards, and Load reads them
    // in the same order.
    stream.WriteFloat(bumpScale);
    stream.WriteBool(heightInAlpha);
    if (stream.GetStatus() != 0) {
        LogError("Невозможно сохранить коэффициент бампа. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int NormalmapTextureController::Load(Stream& stream)
{
    if (Controller::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    stream.ReadFloat(bumpScale);
    stream.ReadBool(heightInAlpha);
    if (stream.GetStatus() != 0) {
        LogError("Невозможно загрузить коэффициент бампа. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
