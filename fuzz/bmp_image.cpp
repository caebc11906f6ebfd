// Fuzz target for the BMPImageCodec: the input is a Windows bitmap loaded through
// Image::LoadFromFile as "Fuzz.bmp" (checks in ImageFuzz.h).
#include "fuzz/ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VornFuzz::LoadImageFile<Vorn::Image>("bmp_image", "BMPImageCodec", "Fuzz.bmp", data, size, 1);
    return 0;
}
