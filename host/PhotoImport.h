// The user's photo for the poster, as the settings dialog turns a chosen picture into it:
// a checked look at the JPEG's header before anything is decoded, then a nearest-sample
// shrink to power-of-two sides of at most 256 pixels in a full sepia tone. Also the
// partial sepia blend of the dialog's preview picture. No Win32 here, so the native build
// tests and fuzzes it.
#pragma once

#include <cstdint>

#include "engine/core/Pointer.h"

namespace Vorn {

class Image;

// What the dialog accepts before decoding: a file longer than this, or a picture with a
// longer side, is refused at once, so a hostile file never drives a huge allocation.
constexpr int64_t MaxPhotoFileBytes = int64_t(64) << 20;
constexpr int32_t MaxPhotoSourceSide = 8192;
constexpr int32_t MaxPhotoSide = 256; // sides of the stored photo

// The picture size a JPEG's frame header gives; false, with both sides 0, when the bytes
// hold no JPEG start marker followed by a whole frame header with non-zero sides.
bool ReadJpegSize(const uint8_t* bytes, int64_t size, int32_t& width, int32_t& height);

// The largest power of two not above the side, and at most MaxPhotoSide; 0 for no side.
int32_t PhotoSide(int32_t side);

// The stored photo made from an RGB picture: sides from PhotoSide, each pixel the source
// pixel nearest below its scaled position, in full sepia. Null for any other format, an
// image without pixels, or when memory runs out.
Pointer<Image> MakeSepiaPhoto(const Image& source, const char* name);

// One pixel of the preview blended toward sepia by power (0 keeps it, 1 is full sepia).
void BlendSepia(uint8_t& red, uint8_t& green, uint8_t& blue, float power);

} // namespace Vorn
