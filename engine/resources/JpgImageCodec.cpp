#include "engine/resources/JpgImageCodec.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

// libjpeg's headers expect the standard I/O declarations to come first.
#include <jpeglib.h>
#include <jerror.h>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Status.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualFile.h"

namespace Vorn {

namespace {

constexpr int SaveQuality = 50;
// What a file may decode to: any picture up to the floor, beyond it at most this many
// bytes of pixels for each byte of the file (far more than real pictures compress to),
// and never more than an image may hold. Truncated data decodes as grey, so without a
// bound a few bytes could ask for gigabytes.
constexpr int64_t DecodedFloorBytes = int64_t(4) << 20;
constexpr int64_t DecodedBytesPerFileByte = 512;
// A progressive file may hold any number of scans, each of them a pass over the picture.
constexpr int MaxScans = 256;

// libjpeg's error exit would end the process. Ours logs and jumps back to the setjmp in
// Decode or Encode; those functions keep all their state in plain structures and hold no
// object with a destructor, so the jump skips nothing that needs cleaning up.
struct ErrorManager {
    jpeg_error_mgr base; // first: libjpeg's pointer to the base is a pointer to this
    std::jmp_buf escape;
};

// libjpeg's own formatting fills the message's placeholders ("starts with 0x%02x 0x%02x")
// from the parameters of the error.
[[noreturn]] void EscapeOnError(j_common_ptr info)
{
    ErrorManager* errors = reinterpret_cast<ErrorManager*>(info->err);
    char message[JMSG_LENGTH_MAX] = {};
    errors->base.format_message(info, message);
    LogWarning("%d %s", errors->base.msg_code, message);
    std::longjmp(errors->escape, 1);
}

// Warnings (damaged but decodable data) would go to the standard error stream.
void IgnoreMessage(j_common_ptr) {}

void LimitScans(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MaxScans)
        std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}

void SetUpErrors(ErrorManager& errors, jpeg_common_struct& info)
{
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = &EscapeOnError;
    errors.base.output_message = &IgnoreMessage;
}

// --- source: the whole file at once ---------------------------------------------------

const JOCTET endOfImage[2] = { 0xFF, JPEG_EOI };

void StartSource(j_decompress_ptr) {}
void EndSource(j_decompress_ptr) {}

// Asked for more only when the file is used up: it was cut short. An end marker lets
// libjpeg finish the picture with what it has.
boolean RefillSource(j_decompress_ptr info)
{
    WARNMS(info, JWRN_JPEG_EOF);
    info->src->next_input_byte = endOfImage;
    info->src->bytes_in_buffer = sizeof endOfImage;
    return TRUE;
}

void SkipSource(j_decompress_ptr info, long count)
{
    jpeg_source_mgr* source = info->src;
    if (count <= 0)
        return;
    if (static_cast<unsigned long>(count) >= source->bytes_in_buffer) {
        source->next_input_byte += source->bytes_in_buffer;
        source->bytes_in_buffer = 0;
        return;
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

// --- decoding -------------------------------------------------------------------------

struct Decoding {
    jpeg_decompress_struct info;
    ErrorManager errors;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    uint8_t* pixels; // new[], handed to the image on success
    int32_t width;
    int32_t height;
    int32_t format;
};

int FormatFor(const jpeg_decompress_struct& info)
{
    if (info.output_components == 1 && info.out_color_space == JCS_GRAYSCALE)
        return PixelAlpha;
    if (info.output_components == 3 && info.out_color_space == JCS_RGB)
        return PixelRgb;
    return -1;
}

bool IsWithinBudget(const jpeg_decompress_struct& info, int format, int64_t fileSize)
{
    const int64_t width = info.output_width;
    const int64_t height = info.output_height;
    if (width == 0 || height == 0 || !Image::IsSaneSize(width, height, 1, format))
        return false;
    return width * height * Image::BytesPerPixel(format) <= DecodedFloorBytes + DecodedBytesPerFileByte * fileSize;
}

// The last scanline becomes row 0, so the scanlines go straight into their rows.
int Decode(Decoding& decoding, const uint8_t* bytes, int64_t size)
{
    jpeg_decompress_struct& info = decoding.info;
    SetUpErrors(decoding.errors, *reinterpret_cast<jpeg_common_struct*>(&info));
    if (setjmp(decoding.errors.escape) != 0) {
        jpeg_destroy_decompress(&info);
        delete[] decoding.pixels;
        decoding.pixels = nullptr;
        return StatusFailed;
    }
    jpeg_create_decompress(&info);
    decoding.source.next_input_byte = bytes;
    decoding.source.bytes_in_buffer = bytes ? static_cast<size_t>(size) : 0;
    decoding.source.init_source = &StartSource;
    decoding.source.fill_input_buffer = &RefillSource;
    decoding.source.skip_input_data = &SkipSource;
    decoding.source.resync_to_restart = &jpeg_resync_to_restart;
    decoding.source.term_source = &EndSource;
    info.src = &decoding.source;
    decoding.progress.progress_monitor = &LimitScans;
    info.progress = &decoding.progress;

    jpeg_read_header(&info, TRUE);
    jpeg_calc_output_dimensions(&info);
    const int format = FormatFor(info);
    if (format < 0 || !IsWithinBudget(info, format, size)) {
        jpeg_destroy_decompress(&info);
        return StatusFailed;
    }
    decoding.width = static_cast<int32_t>(info.output_width);
    decoding.height = static_cast<int32_t>(info.output_height);
    decoding.format = format;
    const int64_t rowBytes = int64_t(decoding.width) * Image::BytesPerPixel(format);
    decoding.pixels = new (std::nothrow) uint8_t[static_cast<size_t>(rowBytes * decoding.height)];
    if (!decoding.pixels) {
        jpeg_destroy_decompress(&info);
        return StatusFailed;
    }
    jpeg_start_decompress(&info);
    if (int64_t(info.output_width) != decoding.width || int64_t(info.output_height) != decoding.height ||
        FormatFor(info) != format)
        std::longjmp(decoding.errors.escape, 1);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = decoding.pixels + (decoding.height - 1 - int64_t(info.output_scanline)) * rowBytes;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            std::longjmp(decoding.errors.escape, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return StatusOk;
}

// --- encoding -------------------------------------------------------------------------

struct Encoding {
    jpeg_compress_struct info;
    ErrorManager errors;
    uint8_t* greyRow; // new[]: a one-channel row spread over three channels
};

// Rows go out from the top of the picture, the image's last row first.
int Encode(Encoding& encoding, std::FILE* target, const Image& image)
{
    jpeg_compress_struct& info = encoding.info;
    SetUpErrors(encoding.errors, *reinterpret_cast<jpeg_common_struct*>(&info));
    if (setjmp(encoding.errors.escape) != 0) {
        jpeg_destroy_compress(&info);
        delete[] encoding.greyRow;
        encoding.greyRow = nullptr;
        return StatusFailed;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, target);
    const int32_t width = image.GetWidth();
    const int32_t height = image.GetHeight();
    const int32_t bytesPerPixel = image.GetBytesPerPixel();
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, SaveQuality, TRUE);
    if (bytesPerPixel == 1) {
        encoding.greyRow = new (std::nothrow) uint8_t[static_cast<size_t>(width) * 3];
        if (!encoding.greyRow) {
            jpeg_destroy_compress(&info);
            return StatusNoMemory;
        }
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const int64_t rowIndex = height - 1 - int64_t(info.next_scanline);
        uint8_t* source = image.GetData() + rowIndex * width * bytesPerPixel;
        JSAMPROW row = source;
        if (encoding.greyRow) {
            for (int32_t x = 0; x < width; ++x)
                std::memset(encoding.greyRow + 3 * x, source[x], 3);
            row = encoding.greyRow;
        }
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    delete[] encoding.greyRow;
    encoding.greyRow = nullptr;
    return StatusOk;
}

// Status 0, 1 when the file cannot be read, 2 when memory runs out.
int ReadWholeFile(const char* path, uint8_t*& bytes, int32_t& size)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return StatusFailed;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    int status = length >= 0 && length <= INT32_MAX && std::fseek(file, 0, SEEK_SET) == 0 ? StatusOk : StatusFailed;
    if (status == 0) {
        bytes = new (std::nothrow) uint8_t[static_cast<size_t>(length)];
        if (!bytes)
            status = StatusNoMemory;
        else if (length > 0 && std::fread(bytes, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length))
            status = StatusFailed;
        size = static_cast<int32_t>(length);
    }
    std::fclose(file);
    return status;
}

} // namespace

JpgImageCodec::JpgImageCodec() : ImageCodec(String("JPGImageCodec"))
{
    AddExtension(String("JPG"));
    AddExtension(String("jpg"));
    AddExtension(String("Jpg"));
    AddExtension(String("JPEG"));
    AddExtension(String("jpeg"));
    AddExtension(String("Jpeg"));
}

int JpgImageCodec::Load(VirtualFile* file, Image* image)
{
    if (!file || !image)
        return StatusMissing;
    if (file->Open(VirtualFile::ReadMode) != 0)
        return StatusFailed;
    Decoding decoding = {};
    int status = Decode(decoding, file->GetBuffer(), file->GetCapacity());
    if (file->Close() != 0)
        status = StatusFailed;
    if (status != 0) {
        delete[] decoding.pixels;
        return status;
    }
    SetPicture(image, decoding.width, decoding.height, decoding.format, decoding.pixels);
    return StatusOk;
}

int JpgImageCodec::Save(VirtualFile* file, Image* image)
{
    if (!file || !image)
        return StatusMissing;
    if (image->GetFormat() != PixelRgb && image->GetFormat() != PixelAlpha)
        return StatusMissing;
    if (!image->GetData() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return StatusFailed;
    if (file->Open(VirtualFile::WriteMode) != 0)
        return StatusFailed;
    // libjpeg writes to a C file; the user's temporary folder is the one place an installed
    // saver can be sure to write (its current folder is often the system folder).
    String temporaryPath;
    if (CreateTemporaryFile(TemporaryFilePrefix, &temporaryPath) != 0) {
        file->Close();
        return StatusFailed;
    }
    std::FILE* temporary = std::fopen(temporaryPath.GetBuffer(), "wb");
    int status = temporary ? StatusOk : StatusFailed;
    if (temporary) {
        Encoding encoding = {};
        status = Encode(encoding, temporary, *image);
        if (std::fclose(temporary) != 0 && status == 0)
            status = StatusFailed;
    }
    uint8_t* bytes = nullptr;
    int32_t size = 0;
    if (status == 0)
        status = ReadWholeFile(temporaryPath.GetBuffer(), bytes, size);
    std::remove(temporaryPath.GetBuffer());
    if (status == 0 && file->Write(bytes, size) != 0)
        status = StatusFailed;
    delete[] bytes;
    if (file->Close() != 0 && status == 0)
        status = StatusFailed;
    return status;
}

} // namespace Vorn
