// The image codec "TGAImageCodec" (extensions "TGA", "tga", "Tga"): Truevision TGA
// true-colour pictures of 24 bits (RGB images) or 32 (RGBA), stored raw (image type 2) or
// run-length encoded (type 10), pixels blue first. Rows run bottom-up unless bit 5 of the
// descriptor says top-down; this codec writes raw, top-down pictures. The picture reader
// and writer also serve the cube codec, whose files are six such pictures in a row.
#pragma once

#include <cstdint>

#include "engine/resources/Codec.h"

namespace Vorn {

class TgaImageCodec : public ImageCodec {
public:
    TgaImageCodec();

    // StatusOk; StatusFailed for a file that cannot be read or holds no complete 24- or
    // 32-bit picture of type 2 or 10; StatusMissing for a null argument.
    int Load(VirtualFile* file, Image* image) override;
    // StatusOk; StatusFailed for an image without pixels, sides beyond 65535 or a file
    // that cannot be written; StatusNoMemory; StatusMissing for a null argument or a format
    // other than RGB or RGBA.
    int Save(VirtualFile* file, Image* image) override;

    // Where one picture lies within a block of bytes, from its 18-byte header.
    struct Layout {
        int32_t width;
        int32_t height;
        int32_t format;       // PixelRgb or PixelRgba
        bool runLength;       // image type 10
        bool topDown;         // descriptor bit 5
        int64_t pixelOffset;  // after the header, the ID field and any colour map
        int64_t minimumBytes; // the least pixel data the picture can be encoded in
    };
    // StatusOk, or StatusFailed when the header does not lie within the bytes, describes
    // another kind of picture or a side of 0, or leaves too few bytes for its pixel data.
    static int ReadLayout(const uint8_t* bytes, int64_t size, int64_t offset, Layout& layout);
    // Fills width × height pixels, rows bottom-up and red first, and gives the offset just
    // past the picture's data. StatusOk, or StatusFailed when the data runs past the bytes
    // or a run-length packet past the picture.
    static int ReadPixels(const uint8_t* bytes, int64_t size, const Layout& layout, uint8_t* pixels, int64_t& end);
    // Bytes of a raw picture with its header; 0 for sizes a header cannot describe.
    static int64_t GetBlockSize(int32_t width, int32_t height, int32_t format);
    static void WriteBlock(const uint8_t* pixels, int32_t width, int32_t height, int32_t format, uint8_t* block);
};

} // namespace Vorn
