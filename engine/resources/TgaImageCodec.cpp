/*
 * Reads and writes TGA true-colour pictures that sit in a VirtualFile's byte buffer. Load opens
 * the file, reads the header with ReadLayout, decodes into a new pixel array with ReadPixels,
 * closes the file and only then hands the pixels to SetPicture. Save sizes a raw picture with
 * GetBlockSize, fills it with WriteBlock and writes it in one call. ReadLayout takes an offset and
 * ReadPixels reports where the picture's data ends, so several pictures packed one after another
 * can be read in turn.
 */
#include "engine/resources/TgaImageCodec.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/Status.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageBytes.h"
#include "engine/resources/VirtualFile.h"

namespace Vorn {

namespace {

// Header, 18 bytes: ID field length (byte 0), colour map type (1), image type (2), colour
// map first index (3, 16-bit), length (5, 16-bit) and entry size in bits (7), origin
// (8 to 11), width (12, 16-bit), height (14, 16-bit), pixel depth (16), descriptor (17).
// The ID field, then the colour map, then the pixel data follow.
constexpr int32_t HeaderSize = 18;
constexpr uint8_t RawTrueColor = 2;
constexpr uint8_t RunLengthTrueColor = 10;
constexpr uint8_t ColorMapPresent = 1;
constexpr uint8_t TopDownBit = 0x20;
// 0x28 is TopDownBit (0x20) plus 8 in the low four bits, the count of attribute bits per pixel.
constexpr uint8_t WrittenDescriptor = 0x28; // top-down rows, 8 attribute bits
// The largest side that the 16-bit width and height fields of the header can hold.
constexpr int32_t MaxSide = 0xFFFF;
// A packet header: bit 7 set for a run of one repeated pixel, clear for literal pixels;
// the low 7 bits give the pixel count minus one.
constexpr uint8_t RunPacketBit = 0x80;
// The low 7 bits count up to 127, so one packet covers at most 128 pixels.
constexpr int32_t MaxPacketPixels = 128;

// Maps the header's pixel depth to an image format. Any other depth, such as 8 or 16, gives -1,
// which makes ReadLayout refuse the header.
int FormatForDepth(uint8_t bitsPerPixel)
{
    if (bitsPerPixel == 24)
        return PixelRgb;
    if (bitsPerPixel == 32)
        return PixelRgba;
    return -1;
}

// Expands packets starting at position until pixelCount pixels are written, and sets end to the
// offset just past the last packet. For example, packet 0x85 is a run of 6 copies of the next
// pixel, and 0x05 is 6 literal pixels that follow it. Every read is checked against size, so a
// truncated file gives StatusFailed rather than a read past the buffer.
int DecodeRunLength(const uint8_t* bytes, int64_t size, int64_t position, int64_t pixelCount, int32_t bytesPerPixel,
                    uint8_t* pixels, int64_t& end)
{
    int64_t done = 0;
    while (done < pixelCount) {
        if (position >= size)
            return StatusFailed;
        const uint8_t packet = bytes[position++];
        const int64_t count = (packet & ~RunPacketBit) + 1;
        // A packet that claims more pixels than remain is refused, so the output array is never
        // written past width × height pixels.
        if (count > pixelCount - done)
            return StatusFailed;
        uint8_t* target = pixels + done * bytesPerPixel;
        if (packet & RunPacketBit) {
            if (position + bytesPerPixel > size)
                return StatusFailed;
            for (int64_t i = 0; i < count; ++i)
                std::memcpy(target + i * bytesPerPixel, bytes + position, static_cast<size_t>(bytesPerPixel));
            position += bytesPerPixel;
        } else {
            const int64_t length = count * bytesPerPixel;
            if (position + length > size)
                return StatusFailed;
            std::memcpy(target, bytes + position, static_cast<size_t>(length));
            position += length;
        }
        done += count;
    }
    end = position;
    return StatusOk;
}

// Swaps row i with row rowCount - 1 - i, meeting in the middle. With an odd row count the middle
// row stays in place, and with one row nothing moves.
void ReverseRows(uint8_t* pixels, int64_t rowBytes, int64_t rowCount)
{
    for (int64_t top = 0, bottom = rowCount - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels + top * rowBytes, pixels + (top + 1) * rowBytes, pixels + bottom * rowBytes);
}

} // namespace

TgaImageCodec::TgaImageCodec() : ImageCodec(String("TGAImageCodec"))
{
    AddExtension(String("TGA"));
    AddExtension(String("tga"));
    AddExtension(String("Tga"));
}

int TgaImageCodec::ReadLayout(const uint8_t* bytes, int64_t size, int64_t offset, Layout& layout)
{
    using namespace ImageBytes;
    // The 18 header bytes must lie wholly inside the buffer at offset before any of them are read.
    if (!bytes || offset < 0 || offset + HeaderSize > size)
        return StatusFailed;
    const uint8_t* header = bytes + offset;
    const uint8_t imageType = header[2];
    const int format = FormatForDepth(header[16]);
    if ((imageType != RawTrueColor && imageType != RunLengthTrueColor) || format < 0)
        return StatusFailed;
    const int32_t width = static_cast<int32_t>(Get16(header + 12));
    const int32_t height = static_cast<int32_t>(Get16(header + 14));
    // A zero side is refused here, before Image::IsSaneSize is asked about the size.
    if (width == 0 || height == 0 || !Image::IsSaneSize(width, height, 1, format))
        return StatusFailed;
    // True-colour pictures may still carry a colour map; its entries are skipped.
    const int64_t colorMapBytes = header[1] == ColorMapPresent ? int64_t(Get16(header + 5)) * ((header[7] + 7) / 8) : 0;
    const int32_t bytesPerPixel = Image::BytesPerPixel(format);
    const int64_t pixelCount = int64_t(width) * height;
    layout.width = width;
    layout.height = height;
    layout.format = format;
    layout.runLength = imageType == RunLengthTrueColor;
    layout.topDown = (header[17] & TopDownBit) != 0;
    // Pixel data starts after the ID field, whose length is header byte 0, and after any colour
    // map. For example, 256 entries of 24 bits take 256 × 3 = 768 bytes, and 15-bit entries round
    // up to 2 bytes each.
    layout.pixelOffset = offset + HeaderSize + header[0] + colorMapBytes;
    // A run-length picture needs at least one packet of a header and a pixel for each
    // 128 pixels: what it can claim stays proportional to the file.
    layout.minimumBytes = layout.runLength
                              ? (pixelCount + MaxPacketPixels - 1) / MaxPacketPixels * (1 + bytesPerPixel)
                              : pixelCount * bytesPerPixel;
    // For example, a 100 × 100 RGB picture needs 30000 bytes raw. Run-length encoded, it needs
    // (10000 + 127) / 128 = 79 packets of 1 + 3 bytes, that is 316 bytes.
    return layout.pixelOffset + layout.minimumBytes <= size ? StatusOk : StatusFailed;
}

int TgaImageCodec::ReadPixels(const uint8_t* bytes, int64_t size, const Layout& layout, uint8_t* pixels, int64_t& end)
{
    const int32_t bytesPerPixel = Image::BytesPerPixel(layout.format);
    const int64_t pixelCount = int64_t(layout.width) * layout.height;
    if (layout.runLength) {
        // Here end comes from the last packet read, so a picture that follows can start there.
        if (DecodeRunLength(bytes, size, layout.pixelOffset, pixelCount, bytesPerPixel, pixels, end) != 0)
            return StatusFailed;
    } else {
        const int64_t length = pixelCount * bytesPerPixel;
        if (layout.pixelOffset + length > size)
            return StatusFailed;
        std::memcpy(pixels, bytes + layout.pixelOffset, static_cast<size_t>(length));
        end = layout.pixelOffset + length;
    }
    // After this step, rows are always bottom-up, whichever order the file stored them in.
    if (layout.topDown)
        ReverseRows(pixels, int64_t(layout.width) * bytesPerPixel, layout.height);
    // The file stores blue first, and the image wants red first.
    ImageBytes::SwapRedBlue(pixels, pixelCount, bytesPerPixel);
    return StatusOk;
}

int64_t TgaImageCodec::GetBlockSize(int32_t width, int32_t height, int32_t format)
{
    // Besides the 16-bit header limit, a non-positive side gives 0, which Save treats as a
    // failure.
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide)
        return 0;
    return HeaderSize + int64_t(width) * height * Image::BytesPerPixel(format);
}

void TgaImageCodec::WriteBlock(const uint8_t* pixels, int32_t width, int32_t height, int32_t format, uint8_t* block)
{
    const int32_t bytesPerPixel = Image::BytesPerPixel(format);
    // Zeroing the header leaves the ID field, colour map and origin empty, so the pixel data
    // follows the header directly.
    std::memset(block, 0, HeaderSize);
    block[2] = RawTrueColor;
    ImageBytes::Put16(block + 12, static_cast<uint32_t>(width));
    ImageBytes::Put16(block + 14, static_cast<uint32_t>(height));
    // 24 for RGB and 32 for RGBA, which matches FormatForDepth on the way back in.
    block[16] = static_cast<uint8_t>(8 * bytesPerPixel);
    block[17] = WrittenDescriptor;
    const int64_t rowBytes = int64_t(width) * bytesPerPixel;
    uint8_t* target = block + HeaderSize;
    // The source rows are bottom-up, so copying from the last row first gives the top-down order
    // that the written descriptor announces. Each row is turned back to blue first once it has
    // been copied.
    for (int64_t row = height - 1; row >= 0; --row, target += rowBytes) {
        std::memcpy(target, pixels + row * rowBytes, static_cast<size_t>(rowBytes));
        ImageBytes::SwapRedBlue(target, width, bytesPerPixel);
    }
}

int TgaImageCodec::Load(VirtualFile* file, Image* image)
{
    if (!file || !image)
        return StatusMissing;
    if (file->Open(VirtualFile::ReadMode) != 0)
        return StatusFailed;
    // The whole file is decoded from its buffer while it is open. GetCapacity bounds every read.
    const uint8_t* bytes = file->GetBuffer();
    const int64_t size = file->GetCapacity();
    Layout layout = {};
    uint8_t* pixels = nullptr;
    int status = ReadLayout(bytes, size, 0, layout);
    if (status == 0) {
        const int64_t dataSize = int64_t(layout.width) * layout.height * Image::BytesPerPixel(layout.format);
        pixels = new (std::nothrow) uint8_t[static_cast<size_t>(dataSize)];
        int64_t end = 0;
        status = pixels ? ReadPixels(bytes, size, layout, pixels, end) : StatusFailed;
    }
    // A failing Close also discards pixels that were decoded without error.
    if (file->Close() != 0)
        status = StatusFailed;
    if (status != 0) {
        delete[] pixels;
        return status;
    }
    // Only a full success reaches this point, so pixels is never null here.
    SetPicture(image, layout.width, layout.height, layout.format, pixels);
    return StatusOk;
}

int TgaImageCodec::Save(VirtualFile* file, Image* image)
{
    if (!file || !image)
        return StatusMissing;
    const int32_t format = image->GetFormat();
    // Other formats are refused before any size is computed.
    if (format != PixelRgb && format != PixelRgba)
        return StatusMissing;
    const int64_t blockSize = GetBlockSize(image->GetWidth(), image->GetHeight(), format);
    // The block size must fit the int32_t length that WriteWholeFile takes. For example, a 2 × 2
    // RGBA image gives 18 + 16 = 34 bytes.
    if (!image->GetData() || blockSize == 0 || blockSize > INT32_MAX)
        return StatusFailed;
    uint8_t* block = new (std::nothrow) uint8_t[static_cast<size_t>(blockSize)];
    if (!block)
        return StatusNoMemory;
    WriteBlock(image->GetData(), image->GetWidth(), image->GetHeight(), format, block);
    const int status = WriteWholeFile(file, block, static_cast<int32_t>(blockSize));
    delete[] block;
    return status;
}

} // namespace Vorn
