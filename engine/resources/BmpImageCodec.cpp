#include "engine/resources/BmpImageCodec.h"

#include <cstring>
#include <new>

#include "engine/core/Status.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageBytes.h"
#include "engine/resources/VirtualFile.h"

namespace Vorn {

namespace {

// File header, 14 bytes: type "BM", file size (32), two reserved 16-bit fields, offset of
// the pixel data (32). Info header, 40 bytes or more (later versions only append): its
// size, width, height (negative for rows stored top-down), planes (16), bits per pixel
// (16), compression (0 for none), image size, horizontal and vertical resolution, colours
// used, colours important. Multi-byte fields are little-endian.
constexpr uint32_t BitmapType = 0x4D42; // "BM"
constexpr int32_t FileHeaderSize = 14;
constexpr int32_t InfoHeaderSize = 40;
constexpr int32_t HeadersSize = FileHeaderSize + InfoHeaderSize;
constexpr uint32_t NoCompression = 0;
constexpr uint32_t PixelsPerMetre = 3780; // 96 dots per inch

struct Picture {
    int32_t width;
    int32_t height;
    int32_t format;
    uint8_t* pixels; // new[], owned until handed to the image
};

int64_t PaddedRowSize(int64_t rowBytes)
{
    return (rowBytes + 3) & ~int64_t(3);
}

int FormatForDepth(uint32_t bitsPerPixel)
{
    if (bitsPerPixel == 24)
        return PixelRgb;
    if (bitsPerPixel == 8)
        return PixelAlpha;
    return -1;
}

// Everything is checked against the file's bytes before the buffer is allocated, so a
// header never makes the reader allocate more than the file can fill.
int Decode(const uint8_t* bytes, int64_t size, Picture& picture)
{
    using namespace ImageBytes;
    if (!bytes || size < HeadersSize || Get16(bytes) != BitmapType)
        return StatusFailed;
    const int64_t dataOffset = Get32(bytes + 10);
    const int64_t infoSize = Get32(bytes + 14);
    const int64_t width = static_cast<int32_t>(Get32(bytes + 18));
    const int64_t storedHeight = static_cast<int32_t>(Get32(bytes + 22));
    const int format = FormatForDepth(Get16(bytes + 28));
    // A smaller (older) info header lays its fields out differently; a compressed bitmap
    // would be taken for pixels.
    if (infoSize < InfoHeaderSize || Get32(bytes + 30) != NoCompression || format < 0)
        return StatusFailed;
    const bool topDown = storedHeight < 0;
    const int64_t height = topDown ? -storedHeight : storedHeight;
    if (width <= 0 || height <= 0 || !Image::IsSaneSize(width, height, 1, format))
        return StatusFailed;
    const int32_t bytesPerPixel = Image::BytesPerPixel(format);
    const int64_t rowBytes = width * bytesPerPixel;
    const int64_t stride = PaddedRowSize(rowBytes);
    // The last row's padding may be missing: nothing is read from it.
    if (dataOffset < FileHeaderSize + infoSize || dataOffset + stride * (height - 1) + rowBytes > size)
        return StatusFailed;

    uint8_t* pixels = new (std::nothrow) uint8_t[static_cast<size_t>(rowBytes * height)];
    if (!pixels)
        return StatusFailed;
    for (int64_t row = 0; row < height; ++row) {
        uint8_t* target = pixels + (topDown ? height - 1 - row : row) * rowBytes;
        std::memcpy(target, bytes + dataOffset + row * stride, static_cast<size_t>(rowBytes));
    }
    SwapRedBlue(pixels, width * height, bytesPerPixel);
    picture = { static_cast<int32_t>(width), static_cast<int32_t>(height), format, pixels };
    return StatusOk;
}

} // namespace

BmpImageCodec::BmpImageCodec() : ImageCodec(String("BMPImageCodec"))
{
    AddExtension(String("BMP"));
    AddExtension(String("bmp"));
    AddExtension(String("Bmp"));
}

int BmpImageCodec::Load(VirtualFile* file, Image* image)
{
    if (!file || !image)
        return StatusMissing;
    if (file->Open(VirtualFile::ReadMode) != 0)
        return StatusFailed;
    Picture picture = {};
    int status = Decode(file->GetBuffer(), file->GetCapacity(), picture);
    if (file->Close() != 0)
        status = StatusFailed;
    if (status != 0) {
        delete[] picture.pixels;
        return status;
    }
    SetPicture(image, picture.width, picture.height, picture.format, picture.pixels);
    return StatusOk;
}

int BmpImageCodec::Save(VirtualFile* file, Image* image)
{
    using namespace ImageBytes;
    if (!file || !image)
        return StatusFailed;
    const int32_t format = image->GetFormat();
    if (format != PixelRgb && format != PixelAlpha)
        return StatusMissing;
    const int32_t width = image->GetWidth();
    const int32_t height = image->GetHeight();
    if (!image->GetData() || width <= 0 || height <= 0)
        return StatusFailed;
    const int32_t bytesPerPixel = image->GetBytesPerPixel();
    const int64_t rowBytes = int64_t(width) * bytesPerPixel;
    const int64_t stride = PaddedRowSize(rowBytes);
    const int64_t fileSize = HeadersSize + stride * height;
    if (fileSize > INT32_MAX)
        return StatusFailed;

    uint8_t* block = new (std::nothrow) uint8_t[static_cast<size_t>(fileSize)];
    if (!block)
        return StatusNoMemory;
    std::memset(block, 0, static_cast<size_t>(fileSize));
    Put16(block, BitmapType);
    Put32(block + 2, static_cast<uint32_t>(fileSize));
    Put32(block + 10, HeadersSize);
    Put32(block + 14, InfoHeaderSize);
    Put32(block + 18, static_cast<uint32_t>(width));
    Put32(block + 22, static_cast<uint32_t>(height));
    Put16(block + 26, 1);
    Put16(block + 28, static_cast<uint32_t>(8 * bytesPerPixel));
    Put32(block + 30, NoCompression);
    Put32(block + 34, static_cast<uint32_t>(stride * height));
    Put32(block + 38, PixelsPerMetre);
    Put32(block + 42, PixelsPerMetre);
    for (int64_t row = 0; row < height; ++row) {
        uint8_t* target = block + HeadersSize + row * stride;
        std::memcpy(target, image->GetData() + row * rowBytes, static_cast<size_t>(rowBytes));
        SwapRedBlue(target, width, bytesPerPixel);
    }

    const int status = WriteWholeFile(file, block, static_cast<int32_t>(fileSize));
    delete[] block;
    return status;
}

} // namespace Vorn
