// Fuzz target for the CUBEImageCodec: the input is a cube file (six TGA pictures)
// loaded through Image::LoadFromFile as "Fuzz.cube" (checks in ImageFuzz.h).
#include "fuzz/ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VornFuzz::LoadImageFile<Vorn::VolumeImage>("cube_image", "CUBEImageCodec", "Fuzz.cube", data, size, 6);
    return 0;
}
