// The image codec "BMPImageCodec" (extensions "BMP", "bmp", "Bmp"): uncompressed Windows
// bitmaps of 24 bits per pixel (RGB images) or 8 (one-channel images; a colour table is
// neither read nor written, the values are taken as they are). A bitmap's rows run from
// the bottom up like an image's, each padded with zeros to a multiple of 4 bytes.
#pragma once

#include "engine/resources/Codec.h"

namespace Vorn {

class BmpImageCodec : public ImageCodec {
public:
    BmpImageCodec();

    // StatusOk; StatusFailed for a file that cannot be read or holds no uncompressed bitmap
    // of 8 or 24 bits whose rows all lie within it; StatusMissing for a null argument.
    int Load(VirtualFile* file, Image* image) override;
    // StatusOk; StatusFailed for a null argument, an image without pixels or a file that
    // cannot be written; StatusNoMemory; StatusMissing for a format other than RGB or 8-bit.
    int Save(VirtualFile* file, Image* image) override;
};

} // namespace Vorn
