// Little-endian fields and pixel order of the image file formats, shared by the image
// codecs. The callers check the bounds of every block before they touch it.
#pragma once

#include <cstdint>

namespace Vorn {

namespace ImageBytes {

inline uint32_t Get16(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8;
}

inline uint32_t Get32(const uint8_t* bytes)
{
    return Get16(bytes) | Get16(bytes + 2) << 16;
}

inline void Put16(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

inline void Put32(uint8_t* bytes, uint32_t value)
{
    Put16(bytes, value);
    Put16(bytes + 2, value >> 16);
}

// Files keep blue first, images red first: exchanging the first and third byte of every
// pixel turns either order into the other. Pixels of fewer than three bytes stay as they are.
inline void SwapRedBlue(uint8_t* pixels, int64_t pixelCount, int32_t bytesPerPixel)
{
    if (bytesPerPixel < 3)
        return;
    for (int64_t i = 0; i < pixelCount; ++i, pixels += bytesPerPixel) {
        const uint8_t red = pixels[2];
        pixels[2] = pixels[0];
        pixels[0] = red;
    }
}

} // namespace ImageBytes

} // namespace Vorn
