// Fuzz target for the JPGImageCodec: the input is a JPEG file loaded through
// Image::LoadFromFile as "Fuzz.jpg" (checks in ImageFuzz.h).
#include "fuzz/ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VornFuzz::LoadImageFile<Vorn::Image>("jpg_image", "JPGImageCodec", "Fuzz.jpg", data, size, 1);
    return 0;
}
