// Fuzz target for the TGAImageCodec: the input is a TGA picture loaded through
// Image::LoadFromFile as "Fuzz.tga" (checks in ImageFuzz.h).
#include "fuzz/ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VornFuzz::LoadImageFile<Vorn::Image>("tga_image", "TGAImageCodec", "Fuzz.tga", data, size, 1);
    return 0;
}
