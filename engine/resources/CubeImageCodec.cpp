/*
 * Reads and writes cube maps as six TGA pictures stored back to back, reusing TgaImageCodec's
 * layout reader, pixel reader and block writer. Load decodes the whole file buffer into one
 * freshly allocated slice buffer through DecodeFaces. Only after every face has been read does it
 * touch the image, with SetPicture followed by SetDepth. Save accepts only an RGB or RGBA
 * VolumeImage of six slices. It writes each slice as a TGA block into one buffer and hands that
 * buffer to WriteWholeFile.
 */
#include "engine/resources/CubeImageCodec.h"

#include <cstdint>
#include <new>

#include "engine/core/Status.h"
#include "engine/resources/Image.h"
#include "engine/resources/TgaImageCodec.h"
#include "engine/resources/VirtualFile.h"

namespace Vorn {

namespace {

constexpr int32_t FaceCount = 6;
// The fixed header in front of every TGA picture is 18 bytes.
constexpr int64_t TgaHeaderSize = 18;

bool SameShape(const TgaImageCodec::Layout& face, const TgaImageCodec::Layout& first)
{
    // Only width, height and format must agree; other layout fields may differ between faces.
    return face.width == first.width && face.height == first.height && face.format == first.format;
}

// The first face sets the shape of all six; the buffer is allocated only once the file
// is seen to be long enough for six faces of that shape.
int DecodeFaces(const uint8_t* bytes, int64_t size, TgaImageCodec::Layout& first, uint8_t*& pixels)
{
    if (TgaImageCodec::ReadLayout(bytes, size, 0, first) != 0)
        return StatusFailed;
    // This rejects a short file before any allocation. If first.minimumBytes were 100, the file
    // would need at least 6 × (18 + 100) = 708 bytes. IsSaneSize with six slices keeps faceSize ×
    // 6 within MaxDataSize, so the size_t conversion below cannot overflow.
    if (FaceCount * (TgaHeaderSize + first.minimumBytes) > size ||
        !Image::IsSaneSize(first.width, first.height, FaceCount, first.format))
        return StatusFailed;
    const int64_t faceSize = int64_t(first.width) * first.height * Image::BytesPerPixel(first.format);
    pixels = new (std::nothrow) uint8_t[static_cast<size_t>(faceSize * FaceCount)];
    if (!pixels)
        return StatusFailed;
    int64_t offset = 0;
    // offset is only moved by ReadPixels, which receives it last; each pass reads the next face's
    // layout at the current offset. Face 0 is read again and matches first.
    for (int32_t face = 0; face < FaceCount; ++face) {
        TgaImageCodec::Layout layout = {};
        if (TgaImageCodec::ReadLayout(bytes, size, offset, layout) != 0 || !SameShape(layout, first) ||
            TgaImageCodec::ReadPixels(bytes, size, layout, pixels + face * faceSize, offset) != 0)
            return StatusFailed;
    }
    return StatusOk;
}

} // namespace

CubeImageCodec::CubeImageCodec() : ImageCodec(String("CUBEImageCodec"))
{
    // Three spellings are registered because Accepts compares extensions case-sensitively.
    AddExtension(String("CUBE"));
    AddExtension(String("cube"));
    AddExtension(String("Cube"));
}

int CubeImageCodec::Load(VirtualFile* file, Image* image)
{
    if (!file || !image)
        return StatusMissing;
    // Six faces in a plain Image would be a buffer larger than its size says.
    if (!image->IsKindOf(VolumeImage::TYPE))
        return StatusFailed;
    if (file->Open(VirtualFile::ReadMode) != 0)
        return StatusFailed;
    TgaImageCodec::Layout first = {};
    uint8_t* pixels = nullptr;
    int status = DecodeFaces(file->GetBuffer(), file->GetCapacity(), first, pixels);
    // Close runs even when decoding failed, and a failing close discards decoded pixels.
    if (file->Close() != 0)
        status = StatusFailed;
    if (status != 0) {
        delete[] pixels;
        return status;
    }
    SetPicture(image, first.width, first.height, first.format, pixels);
    // SetPicture has just set depth 1; this must come after it, or the volume would claim one
    // slice for a six-face buffer.
    SetDepth(static_cast<VolumeImage*>(image), FaceCount);
    return StatusOk;
}

int CubeImageCodec::Save(VirtualFile* file, Image* image)
{
    if (!file || !image)
        return StatusMissing;
    if (!image->GetType().IsDerivedFrom(VolumeImage::TYPE))
        return StatusFailed;
    const VolumeImage* volume = static_cast<const VolumeImage*>(image);
    const int32_t format = volume->GetFormat();
    if (format != PixelRgb && format != PixelRgba)
        return StatusMissing;
    const int64_t blockSize =
        TgaImageCodec::GetBlockSize(volume->GetWidth(), volume->GetHeight(), format);
    // The whole file size goes to WriteWholeFile as int32_t, hence the cap: a 400,000,000-byte
    // face block times six would exceed INT32_MAX.
    if (volume->GetDepth() != FaceCount || !volume->GetData() || blockSize == 0 ||
        blockSize * FaceCount > INT32_MAX)
        return StatusFailed;
    uint8_t* block = new (std::nothrow) uint8_t[static_cast<size_t>(blockSize * FaceCount)];
    if (!block)
        return StatusNoMemory;
    // Face i goes to byte i × blockSize. GetSlice cannot return null here because the data and a
    // depth of six were checked above.
    for (int32_t face = 0; face < FaceCount; ++face)
        TgaImageCodec::WriteBlock(volume->GetSlice(face), volume->GetWidth(), volume->GetHeight(), format,
                                  block + face * blockSize);
    const int status = WriteWholeFile(file, block, static_cast<int32_t>(blockSize * FaceCount));
    // The block is freed whatever WriteWholeFile returned.
    delete[] block;
    return status;
}

} // namespace Vorn
