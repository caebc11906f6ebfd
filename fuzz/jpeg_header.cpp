// Fuzz target for the photo import's look at a JPEG header before decoding: any bytes, and
// a size is reported only with both sides present.
#include <cstddef>
#include <cstdint>

#include "host/PhotoImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int32_t width = -1, height = -1;
    const bool found = Vorn::ReadJpegSize(data, static_cast<int64_t>(size), width, height);
    if (found != (width > 0 && height > 0) || width > 65535 || height > 65535)
        __builtin_trap();
    return 0;
}
