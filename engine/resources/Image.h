// Pictures in memory. An Image holds one picture, a VolumeImage a stack of equally sized
// slices (the six faces of a cube map, the slices of a volume). Rows run from the bottom of
// the picture upwards (row 0 is the bottom row) with no gaps between them. Images come from
// files through the image codecs or are made empty in memory; a scene file stores only the
// source file's name, or the size and format of an image made in memory, never pixels.
#pragma once

#include <cstdint>

#include "engine/core/Object.h"
#include "engine/core/String.h"

namespace Vorn {

class ImageCodec;
class VirtualFile;

enum PixelFormat : int32_t {
    PixelRgb = 0,   // 3 bytes: red, green, blue
    PixelRgba = 1,  // 4 bytes: red, green, blue, alpha
    PixelAlpha = 2, // 1 byte: one 8-bit channel
    PixelNone = 3,  // no pixels
    PixelDepth = 4, // no pixels: only the size of a depth texture
};

class Image : public Object {
    VORN_DECLARE_CLASS(Image)
public:
    Image();
    // Allocates width × height pixels of the format, contents undefined.
    Image(const String& imageName, int32_t format, int32_t width, int32_t height);
    // Takes the file's name as file name (and as object name when imageName is empty),
    // then loads the pixels through the file's codec.
    Image(VirtualFile* file, const String& imageName);
    ~Image() override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Bytes of the pixel buffer (times the depth for a VolumeImage).
    virtual int32_t GetDataSize() const;

    // Through the codec that the file's extension selects. StatusOk, StatusFailed or
    // StatusMissing; logged.
    int LoadFromFile(VirtualFile* file);
    int SaveToFile(VirtualFile* file);

    const String& GetFileName() const { return fileName; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    int32_t GetFormat() const { return format; }
    uint8_t* GetData() const { return data; }
    int32_t GetBytesPerPixel() const { return BytesPerPixel(format); }
    // 3, 4, 1 for the pixel formats; 0 for the formats without pixels and unknown values.
    static int32_t BytesPerPixel(int32_t pixelFormat);

    // Limits on any image, wherever its size comes from (a scene file, an image file, a
    // caller): no side may be negative or longer than MaxDimension, and the pixels of all
    // slices together may not take more than MaxDataSize bytes. Sizes read from damaged
    // files thus never drive a huge allocation or overflow a 32-bit byte count.
    static constexpr int32_t MaxDimension = 65536;
    static constexpr int64_t MaxDataSize = int64_t(256) << 20;
    static bool IsSaneSize(int64_t imageWidth, int64_t imageHeight, int64_t sliceCount, int32_t pixelFormat);

protected:
    friend class ImageCodec;

    // width × height × bytes per pixel, in 64 bits so that no size from a file overflows.
    int64_t GetPlaneSize() const;
    // Replaces the buffer with a fresh one of GetDataSize bytes (none when that is 0). A
    // size IsSaneSize refuses counts as memory running out. On failure the image is left
    // empty (no sides, no pixels) so that its size and its buffer always agree. StatusOk or
    // StatusNoMemory.
    int AllocateData(int32_t sliceCount);
    void FreeData();
    // The persistent fields after Object's part; depthField is the VolumeImage's depth,
    // written and read after the height, or null for an Image.
    int SaveFields(Stream& stream, const int32_t* depthField);
    int LoadFields(Stream& stream, int32_t* depthField);

    String fileName; // path in the virtual file system; empty for an image made in memory
    int32_t width;
    int32_t height;
    int32_t format;  // a PixelFormat value
    uint8_t* data;   // owned (new[]), or null
};

VORN_REGISTER_CLASS(Image)

class VolumeImage : public Image {
    VORN_DECLARE_CLASS(VolumeImage)
public:
    VolumeImage();
    // Allocates width × height × depth pixels of the format, contents undefined.
    VolumeImage(const String& imageName, int32_t format, int32_t width, int32_t height, int32_t depth);

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    int32_t GetDataSize() const override;

    int32_t GetDepth() const { return depth; }
    // Slice i starts at byte i × width × height × bytes per pixel; null for an index
    // outside the stack or an image without pixels.
    uint8_t* GetSlice(int32_t index) const;

protected:
    friend class ImageCodec;

    int32_t depth; // number of slices; 6 for a cube image
};

VORN_REGISTER_CLASS(VolumeImage)

} // namespace Vorn
