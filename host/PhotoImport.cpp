/*
 * Checks a JPEG file's declared picture size straight from its bytes, then turns a decoded RGB
 * image into the stored poster photo and tints single preview pixels. ReadJpegSize walks the
 * segments after the start marker until it meets a frame header. MakeSepiaPhoto sizes both sides
 * with PhotoSide and samples the source per output pixel. It shares the luminance-plus-tint sepia
 * formula with BlendSepia, which mixes that tone with the pixel's own colour.
 */
#include "host/PhotoImport.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/String.h"
#include "engine/render/SepiaTone.h"
#include "engine/resources/Image.h"

namespace Vorn {

namespace {

// The luminance both sepia tones start from.
float Luminance(uint8_t red, uint8_t green, uint8_t blue)
{
    // The weighted sum is divided by 255 so the light is on the same 0-to-1 scale as the SepiaTint
    // offsets added to it.
    return (SepiaLuminance[0] * red + SepiaLuminance[1] * green + SepiaLuminance[2] * blue) / 255.0f;
}

uint16_t BigEndian16(const uint8_t* bytes)
{
    // The high byte comes first: bytes 0x01 0x02 give 0x0102, which is 258.
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

// Frame headers: SOF0 to SOF15 except DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameMarker(uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

} // namespace

bool ReadJpegSize(const uint8_t* bytes, int64_t size, int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    if (!bytes || size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    int64_t position = 2;
    // Segments follow one another, each a marker and a length that counts itself; the
    // frame header comes before the first scan.
    while (position + 4 <= size) {
        if (bytes[position] != 0xFF)
            return false;
        const uint8_t marker = bytes[position + 1];
        if (marker == 0xFF) { // fill byte before a marker
            ++position;
            continue;
        }
        // Start of image, TEM and the restart markers carry no length field, so only their two
        // marker bytes are skipped.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            position += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image, start of scan: no frame header
            return false;
        const uint16_t length = BigEndian16(bytes + position + 2);
        // The length includes its own two bytes, so a segment at position 2 with length 16 ends
        // where the next marker starts, at 20.
        if (length < 2 || position + 2 + length > size)
            return false;
        if (IsFrameMarker(marker)) {
            // The frame header holds a precision byte at position+4, then the height at +5 and the
            // width at +7. A length of at least 7 makes the bounds check above cover position+8.
            if (length < 7)
                return false;
            if (BigEndian16(bytes + position + 5) == 0 || BigEndian16(bytes + position + 7) == 0)
                return false;
            height = BigEndian16(bytes + position + 5);
            width = BigEndian16(bytes + position + 7);
            return true;
        }
        position += 2 + length;
    }
    return false;
}

int32_t PhotoSide(int32_t side)
{
    if (side <= 0)
        return 0;
    int32_t result = 1;
    // Doubling stops at the side or at MaxPhotoSide: 300 gives 256, 100 gives 64, and 3000 still
    // gives 256.
    while (result * 2 <= side && result * 2 <= MaxPhotoSide)
        result *= 2;
    return result;
}

Pointer<Image> MakeSepiaPhoto(const Image& source, const char* name)
{
    if (source.GetFormat() != PixelRgb || !source.GetData() || source.GetWidth() <= 0 || source.GetHeight() <= 0)
        return Pointer<Image>();
    const int32_t width = PhotoSide(source.GetWidth());
    const int32_t height = PhotoSide(source.GetHeight());
    Pointer<Image> photo = new (std::nothrow) Image(String(name), PixelRgb, width, height);
    if (!photo || !photo->GetData())
        return Pointer<Image>();
    // For a source 300 wide and a target of 256, the step is 1.171875, and x = 255 maps to 298.
    // The min below keeps float rounding from stepping past the last column.
    const float stepX = float(source.GetWidth()) / float(width);
    const float stepY = float(source.GetHeight()) / float(height);
    const uint8_t* from = source.GetData();
    uint8_t* to = photo->GetData();
    for (int32_t y = 0; y < height; ++y) {
        const int32_t sourceY = std::min(int32_t(float(y) * stepY), source.GetHeight() - 1);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sourceX = std::min(int32_t(float(x) * stepX), source.GetWidth() - 1);
            const uint8_t* pixel = from + (int64_t(sourceY) * source.GetWidth() + sourceX) * 3;
            const float light = Luminance(pixel[0], pixel[1], pixel[2]);
            uint8_t* out = to + (int64_t(y) * width + x) * 3;
            // Red and green are capped at 1 and blue is floored at 0 before scaling, so each
            // product stays within 0 to 255.
            out[0] = uint8_t(std::ceil(std::min(light + SepiaTint[0], 1.0f) * 255.0f));
            out[1] = uint8_t(std::ceil(std::min(light + SepiaTint[1], 1.0f) * 255.0f));
            out[2] = uint8_t(std::ceil(std::max(light + SepiaTint[2], 0.0f) * 255.0f));
        }
    }
    return photo;
}

void BlendSepia(uint8_t& red, uint8_t& green, uint8_t& blue, float power)
{
    const float light = Luminance(red, green, blue);
    const float sepia[3] = { std::min(light + SepiaTint[0], 1.0f), std::min(light + SepiaTint[1], 1.0f),
                             std::max(light + SepiaTint[2], 0.0f) };
    uint8_t* channels[3] = { &red, &green, &blue };
    for (int i = 0; i < 3; ++i) {
        // Power 0 returns the channel unchanged, and power 1 gives the pure sepia value. The clamp
        // keeps powers outside 0 to 1 within a byte.
        const float blended = ((1.0f - power) * float(*channels[i]) / 255.0f + power * sepia[i]) * 255.0f;
        *channels[i] = uint8_t(std::clamp(blended, 0.0f, 255.0f));
    }
}

} // namespace Vorn
