/*
 * Checks the engine's BMP, TGA, CUBE and JPEG image codecs. Files are built byte by byte in memory
 * and loaded through Image::LoadFromFile, and images are saved through Image::SaveToFile into a
 * private temporary folder; the bytes and pixels are then compared with what is expected. The
 * helpers write little-endian BMP headers and TGA headers, and FileRows turns the engine's
 * bottom-up, red-first pixel buffers into file order. libjpeg itself compresses the JPEG inputs
 * and decodes a reference picture to compare against. The fixture registers the four image codecs
 * by name before each test, and the codecs are then found by file extension. Each refused load
 * must return 1 and leave a prepared 1×1 image exactly as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "engine/resources/Codec.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/Image.h"
#include "engine/resources/JpgImageCodec.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "tests/native/RarTestData.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDirectory.h"

using namespace Vorn;

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits of value, low byte first, and drops the higher bits: Le16(out, 0x12345)
// writes 0x45 then 0x23.
void Le16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Writes the low half and then the high half, which gives the four little-endian bytes that BMP
// header fields use.
void Le32(Bytes& out, uint32_t value)
{
    Le16(out, value);
    Le16(out, value >> 16);
}

// Distinct bytes for every position: rows bottom-up, channels red first.
Bytes Pattern(int width, int height, int bytesPerPixel, int seed)
{
    Bytes pixels;
    // Each byte is i*7 + seed*31 + i/5 truncated to 8 bits. For seed 1, i = 0, 1, 2 gives 31, 38,
    // 45, and at i = 5 the i/5 term lifts the value to 67 instead of 66.
    for (int i = 0; i < width * height * bytesPerPixel; ++i)
        pixels.push_back(static_cast<uint8_t>(i * 7 + seed * 31 + i / 5));
    return pixels;
}

Bytes PixelsOf(const Image& image)
{
    // An image without a buffer yields an empty vector, so a comparison with the expected pixels
    // fails instead of reading through a null pointer.
    if (!image.GetData())
        return Bytes();
    return Bytes(image.GetData(), image.GetData() + image.GetDataSize());
}

// A file's rows of pixels: in file order (bottom-up, or top-down when asked), blue first.
Bytes FileRows(const Bytes& pixels, int width, int height, int bytesPerPixel, bool topDown, int rowPadding = 0)
{
    Bytes rows;
    for (int i = 0; i < height; ++i) {
        // In a top-down file the first row written is the top one, which is row height-1 of the
        // bottom-up buffer. Otherwise row 0, the bottom row, comes first.
        const int row = topDown ? height - 1 - i : i;
        for (int x = 0; x < width; ++x) {
            const uint8_t* pixel = &pixels[(row * width + x) * bytesPerPixel];
            Bytes stored(pixel, pixel + bytesPerPixel);
            // Three- and four-byte pixels swap red and blue, so RGB becomes BGR and RGBA becomes
            // BGRA with alpha left last. One-byte pixels are copied unchanged.
            if (bytesPerPixel >= 3)
                std::swap(stored[0], stored[2]);
            rows.insert(rows.end(), stored.begin(), stored.end());
        }
        // Zero bytes after each row. BmpFile passes its four-byte alignment padding here, and the
        // TGA helpers pass none.
        rows.insert(rows.end(), rowPadding, 0);
    }
    return rows;
}

// --- BMP ---------------------------------------------------------------------------------

constexpr size_t BmpHeaders = 54;

Bytes BmpFile(int width, int storedHeight, int bitsPerPixel, const Bytes& pixels, const Bytes& colorTable = Bytes())
{
    const int bytesPerPixel = bitsPerPixel / 8;
    // A negative stored height marks a top-down file; its magnitude is the row count.
    const int height = storedHeight < 0 ? -storedHeight : storedHeight;
    const int rowBytes = width * bytesPerPixel;
    // Rounds each row up to a multiple of four bytes. Width 5 at 24 bits gives 15 bytes and 1
    // padding byte; width 4 gives 12 bytes and none.
    const int padding = (4 - rowBytes % 4) % 4;
    const Bytes rows = FileRows(pixels, width, height, bytesPerPixel, storedHeight < 0, padding);
    // Pixel data starts after the 14-byte file header, the 40-byte info header and any colour
    // table.
    const uint32_t offset = static_cast<uint32_t>(BmpHeaders + colorTable.size());
    Bytes file;
    // 0x4D42 written little-endian puts 'B' and then 'M' at the start of the file.
    Le16(file, 0x4D42);
    // File size, then four reserved zero bytes, then the pixel data offset, which lands at byte
    // 10.
    Le32(file, static_cast<uint32_t>(offset + rows.size()));
    Le32(file, 0);
    Le32(file, offset);
    // Info header size 40 at byte 14, the width at byte 18 and the stored, possibly negative,
    // height at byte 22.
    for (uint32_t value : { 40u, uint32_t(width), uint32_t(storedHeight) })
        Le32(file, value);
    Le16(file, 1);
    Le16(file, static_cast<uint32_t>(bitsPerPixel));
    // Compression 0 at byte 30, the pixel data size, the two resolution fields, and zero for
    // colours used and important.
    for (uint32_t value : { 0u, uint32_t(rows.size()), 3780u, 3780u, 0u, 0u })
        Le32(file, value);
    file.insert(file.end(), colorTable.begin(), colorTable.end());
    file.insert(file.end(), rows.begin(), rows.end());
    return file;
}

// --- TGA ---------------------------------------------------------------------------------

struct TgaShape {
    // Type 2 is uncompressed true colour. The tests also build type 10, run-length true colour,
    // and other types that the loader must refuse.
    int type = 2;
    int width = 0;
    int height = 0;
    int bits = 24;
    // Descriptor byte; bit 0x20 marks rows stored top-down.
    int descriptor = 0;
    int idLength = 0;
    int colorMapLength = 0; // entries of 24 bits when non-zero
};

Bytes TgaHeader(const TgaShape& shape)
{
    // The fixed header is 18 bytes. The ID field and the colour map follow it, and only then the
    // pixels.
    Bytes header(18, 0);
    header[0] = static_cast<uint8_t>(shape.idLength);
    // Colour-map type 1 whenever entries are asked for, with the entry count at bytes 5-6 and
    // entry size 24 at byte 7. Bytes 3-4, the first entry index, stay zero.
    header[1] = shape.colorMapLength ? 1 : 0;
    header[2] = static_cast<uint8_t>(shape.type);
    header[5] = static_cast<uint8_t>(shape.colorMapLength);
    header[6] = static_cast<uint8_t>(shape.colorMapLength >> 8);
    header[7] = shape.colorMapLength ? 24 : 0;
    // Width and height are 16-bit little-endian at bytes 12 and 14, so values above 65535 wrap.
    header[12] = static_cast<uint8_t>(shape.width);
    header[13] = static_cast<uint8_t>(shape.width >> 8);
    header[14] = static_cast<uint8_t>(shape.height);
    header[15] = static_cast<uint8_t>(shape.height >> 8);
    header[16] = static_cast<uint8_t>(shape.bits);
    header[17] = static_cast<uint8_t>(shape.descriptor);
    // The ID field is filled with 'i' and each three-byte colour map entry with 'c'. A loader must
    // skip all of these bytes before reaching the pixels.
    header.insert(header.end(), static_cast<size_t>(shape.idLength), 'i');
    header.insert(header.end(), static_cast<size_t>(shape.colorMapLength) * 3, 'c');
    return header;
}

Bytes RawTga(int width, int height, int bytesPerPixel, const Bytes& pixels, bool topDown)
{
    TgaShape shape;
    shape.width = width;
    shape.height = height;
    shape.bits = 8 * bytesPerPixel;
    // Builds an uncompressed type 2 file; 0x20 selects top-down rows, otherwise the rows are
    // bottom-up.
    shape.descriptor = topDown ? 0x20 : 0;
    Bytes file = TgaHeader(shape);
    const Bytes rows = FileRows(pixels, width, height, bytesPerPixel, topDown);
    file.insert(file.end(), rows.begin(), rows.end());
    return file;
}

// Joins the parts in order; the cube tests use it to stack six faces into one file.
Bytes Concatenate(const std::vector<Bytes>& parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// --- JPEG through libjpeg itself, to make inputs and to check our decoder against -------

Bytes CompressWithLibjpeg(int width, int height, int components, J_COLOR_SPACE space, const Bytes& rowsTopDown)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // libjpeg's standard error manager ends the process on a fatal error, so these helpers are
    // only given data that libjpeg can handle.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates and grows the output buffer itself and reports its final length in
    // size. That buffer is released with std::free below.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = space;
    // jpeg_set_defaults picks its settings from in_color_space, so the colour space must be set
    // before this call.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // rowsTopDown must hold width × height × components bytes in top-down order. next_scanline
        // counts the rows written so far and indexes the next row.
        JSAMPROW row = const_cast<uint8_t*>(&rowsTopDown[info.next_scanline * width * components]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

// Holds libjpeg's output: its sizes, its component count and its rows, kept top-down as libjpeg
// produces them.
struct Decoded {
    int width = 0;
    int height = 0;
    int components = 0;
    Bytes rowsTopDown;
};

Decoded DecompressWithLibjpeg(const Bytes& file)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    Decoded decoded;
    // The output sizes and component count are valid only after jpeg_start_decompress, so they are
    // read here rather than after the header.
    decoded.width = static_cast<int>(info.output_width);
    decoded.height = static_cast<int>(info.output_height);
    decoded.components = info.output_components;
    decoded.rowsTopDown.resize(size_t(decoded.width) * decoded.height * decoded.components);
    while (info.output_scanline < info.output_height) {
        // size_t arithmetic keeps the row offset from overflowing int on large pictures.
        JSAMPROW row = &decoded.rowsTopDown[size_t(info.output_scanline) * decoded.width * decoded.components];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return decoded;
}

// Reverses the row order: libjpeg's top-down rows become the engine's bottom-up order, with the
// bytes within each row unchanged.
Bytes FlipRows(const Bytes& pixels, int width, int height, int bytesPerPixel)
{
    Bytes flipped;
    for (int row = height - 1; row >= 0; --row) {
        const auto start = pixels.begin() + row * width * bytesPerPixel;
        flipped.insert(flipped.end(), start, start + width * bytesPerPixel);
    }
    return flipped;
}

// Files in memory for loading, real files in a private folder for saving; the codecs are
// found through the codec manager by extension, as everywhere in the engine.
class ImageCodecTest : public ::testing::Test {
protected:
    // Registers the four image codecs by name. Any non-zero status stops the test, because every
    // later lookup by extension relies on these codecs.
    void SetUp() override
    {
        for (const char* codec : { "BMPImageCodec", "JPGImageCodec", "TGAImageCodec", "CUBEImageCodec" })
            ASSERT_EQ(CodecManager::LoadCodec(String(codec)), 0) << codec;
    }

    // Wraps the bytes in an in-memory file whose name, through its extension, picks the codec,
    // then loads through the image. For empty input a zero-length array is passed and the memcpy
    // is skipped, since data() may be null.
    static int Load(Image& image, const std::string& name, const Bytes& bytes)
    {
        MemoryFile file{ String(name.c_str()) };
        uint8_t* copy = new uint8_t[bytes.size()];
        if (!bytes.empty())
            std::memcpy(copy, bytes.data(), bytes.size());
        file.SetSourceData(copy, static_cast<uint32_t>(bytes.size()));
        return image.LoadFromFile(&file);
    }

    // Status of SaveToFile; the bytes written land in saved.
    int Save(Image& image, const std::string& name, Bytes& saved)
    {
        // The file is attached to folder, so the saver writes it under the temporary directory.
        // After SaveToFile the file object is deleted, and the bytes on disk are read back by
        // name.
        VirtualFile* file = new VirtualFile(String(name.c_str()));
        folder.AttachFile(file);
        const int status = image.SaveToFile(file);
        delete file;
        const std::string text = temp.Read(name);
        saved.assign(text.begin(), text.end());
        return status;
    }

    // Resolves a codec from the file name's extension through a throwaway VirtualFile.
    // dynamic_cast yields null when no codec matches or the match is not an image codec.
    static ImageCodec* CodecFor(const char* fileName)
    {
        const VirtualFile file{ String(fileName) };
        return dynamic_cast<ImageCodec*>(CodecManager::FindCodecForFile(&file));
    }

    // temp is declared before folder, so it is constructed first and its path exists when folder
    // is built from it.
    VornTest::TempDirectory temp;
    VirtualDirectory folder{ String(temp.Path().c_str()) };
};

// The image a refused load must leave untouched.
Image* Previous()
{
    // A 1×1 single-channel image whose only byte is 42. The refusal tests check that its size, its
    // format and that byte all survive a failed load.
    Image* image = new Image(String("previous"), PixelAlpha, 1, 1);
    image->GetData()[0] = 42;
    return image;
}

void ExpectUntouched(const Image& image)
{
    EXPECT_EQ(image.GetWidth(), 1);
    EXPECT_EQ(image.GetHeight(), 1);
    EXPECT_EQ(image.GetFormat(), PixelAlpha);
    ASSERT_NE(image.GetData(), nullptr);
    EXPECT_EQ(image.GetData()[0], 42);
}

} // namespace

TEST_F(ImageCodecTest, EachCodecAcceptsItsExtensions)
{
    struct Case {
        const char* codec;
        std::vector<std::string> extensions;
    };
    const Case cases[] = {
        { "BMPImageCodec", { "BMP", "bmp", "Bmp" } },
        { "JPGImageCodec", { "JPG", "jpg", "Jpg", "JPEG", "jpeg", "Jpeg" } },
        { "TGAImageCodec", { "TGA", "tga", "Tga" } },
        { "CUBEImageCodec", { "CUBE", "cube", "Cube" } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.codec);
        // Each list must match the codec's own extensions exactly and in order. Every spelling
        // must then route x.<extension> back to the same codec.
        Codec* codec = CodecManager::FindCodec(String(test.codec));
        ASSERT_NE(codec, nullptr);
        EXPECT_EQ(codec->GetKind(), ImageCodecKind);
        std::vector<std::string> extensions;
        for (int32_t i = 0; i < codec->GetExtensionCount(); ++i)
            extensions.push_back(codec->GetExtension(i).GetBuffer());
        EXPECT_EQ(extensions, test.extensions);
        for (const std::string& extension : test.extensions)
            EXPECT_EQ(CodecFor(("x." + extension).c_str()), codec) << extension;
    }
    // Mixed spellings outside the listed ones, such as jPG and cUBE, find no codec at all.
    EXPECT_EQ(CodecFor("x.jPG"), nullptr);
    EXPECT_EQ(CodecFor("x.cUBE"), nullptr);
}

// --- BMP ---------------------------------------------------------------------------------

TEST_F(ImageCodecTest, BmpOfWidthFivePadsEachRowToSixteenBytes)
{
    Image image(String("five"), PixelRgb, 5, 3);
    const Bytes pixels = Pattern(5, 3, 3, 1);
    std::memcpy(image.GetData(), pixels.data(), pixels.size());
    Bytes saved;
    ASSERT_EQ(Save(image, "five.bmp", saved), 0);
    // 54 header bytes plus three rows, each of 5 × 3 = 15 pixel bytes padded to 16, make 102
    // bytes.
    ASSERT_EQ(saved.size(), 54u + 16 * 3);
    EXPECT_EQ(saved, BmpFile(5, 3, 24, pixels)) << "header fields, blue first, zero padding";
    // Byte 54 + 15 is the first row's padding byte, which must be zero.
    EXPECT_EQ(Bytes(saved.begin() + 54 + 15, saved.begin() + 54 + 16), Bytes{ 0 });

    Image loaded;
    ASSERT_EQ(Load(loaded, "five.bmp", saved), 0);
    EXPECT_EQ(loaded.GetWidth(), 5);
    EXPECT_EQ(loaded.GetHeight(), 3);
    EXPECT_EQ(loaded.GetFormat(), PixelRgb);
    EXPECT_EQ(PixelsOf(loaded), pixels);
}

TEST_F(ImageCodecTest, BmpEightBitKeepsItsValuesWithoutAColorTable)
{
    Image image(String("mask"), PixelAlpha, 3, 2);
    const Bytes pixels = Pattern(3, 2, 1, 2);
    std::memcpy(image.GetData(), pixels.data(), pixels.size());
    Bytes saved;
    // The upper-case extension .BMP still selects the BMP codec.
    ASSERT_EQ(Save(image, "mask.BMP", saved), 0);
    // A single-channel image is written at 8 bits with no colour table: offset 54 and two rows of
    // 3 bytes padded to 4, 62 bytes in all.
    EXPECT_EQ(saved, BmpFile(3, 2, 8, pixels));
    EXPECT_EQ(saved.size(), 54u + 4 * 2);

    // A file with a colour table: the table is skipped, the indices kept.
    Bytes table(1024);
    // 256 entries of four bytes, with entry k holding 255-k. A loader that mapped index p through
    // the table would get 255-p, which never equals p, so matching pixels show the indices are
    // kept.
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(255 - i / 4);
    for (const Bytes& file : { saved, BmpFile(3, 2, 8, pixels, table) }) {
        Image loaded;
        ASSERT_EQ(Load(loaded, "mask.bmp", file), 0);
        EXPECT_EQ(loaded.GetFormat(), PixelAlpha);
        EXPECT_EQ(PixelsOf(loaded), pixels);
    }
}

TEST_F(ImageCodecTest, BmpStoredTopDownLoadsLikeBottomUp)
{
    const Bytes pixels = Pattern(3, 4, 3, 3);
    Image bottomUp;
    Image topDown;
    ASSERT_EQ(Load(bottomUp, "a.bmp", BmpFile(3, 4, 24, pixels)), 0);
    // Height -4 stores the same picture top-down. The loaded buffer must still be bottom-up, and
    // the height must be positive.
    ASSERT_EQ(Load(topDown, "a.bmp", BmpFile(3, -4, 24, pixels)), 0);
    EXPECT_EQ(PixelsOf(bottomUp), pixels);
    EXPECT_EQ(PixelsOf(topDown), pixels);
    EXPECT_EQ(topDown.GetHeight(), 4);
}

TEST_F(ImageCodecTest, BmpLoadRefusesWhatItCannotReadAndLeavesTheImage)
{
    const Bytes good = BmpFile(4, 2, 24, Pattern(4, 2, 3, 4)); // 54 + two rows of 12 bytes
    struct Field {
        size_t offset;
        int size; // 2 or 4 bytes
        uint32_t value;
    };
    struct Case {
        const char* what;
        std::vector<Field> fields;
        size_t cutTo; // 0: keep the whole file
    };
    // Offsets follow BmpFile's layout: 0 signature, 10 data offset, 14 info header size, 18 width,
    // 22 height, 28 bits per pixel, 30 compression. 0x80000000 is a height whose negation
    // overflows int, and offset 55 leaves 23 bytes where two 12-byte rows need 24.
    const Case cases[] = {
        { "32 bits per pixel", { { 28, 2, 32 } }, 0 },
        { "16 bits per pixel", { { 28, 2, 16 } }, 0 },
        { "1 bit per pixel", { { 28, 2, 1 } }, 0 },
        { "run-length compressed", { { 30, 4, 1 } }, 0 },
        { "core header of 12 bytes", { { 14, 4, 12 } }, 0 },
        { "info header size past the file", { { 14, 4, 0xFFFFFFFFu } }, 0 },
        { "not BM", { { 0, 2, 0x4142 } }, 0 },
        { "zero width", { { 18, 4, 0 } }, 0 },
        { "negative width", { { 18, 4, 0xFFFFFFFCu } }, 0 },
        { "zero height", { { 22, 4, 0 } }, 0 },
        { "smallest negative height", { { 22, 4, 0x80000000u } }, 0 },
        { "60000 x 60000", { { 18, 4, 60000 }, { 22, 4, 60000 } }, 0 },
        { "data offset inside the headers", { { 10, 4, 53 } }, 0 },
        { "data offset leaving too little data", { { 10, 4, 55 } }, 0 },
        { "data offset far away", { { 10, 4, 0xFFFFFFF0u } }, 0 },
        { "last row cut short", {}, good.size() - 1 },
        { "headers cut short", {}, 53 },
        { "one byte", {}, 1 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Patches each field little-endian into a copy of the 78-byte good file, then truncates
        // the copy when cutTo is set.
        Bytes file = good;
        for (const Field& field : test.fields)
            for (int i = 0; i < field.size; ++i)
                file[field.offset + i] = static_cast<uint8_t>(field.value >> (8 * i));
        if (test.cutTo)
            file.resize(test.cutTo);
        Pointer<Image> image = Previous();
        // Every case must return 1 and leave the previous image exactly as it was.
        EXPECT_EQ(Load(*image, "bad.bmp", file), 1);
        ExpectUntouched(*image);
    }
    Pointer<Image> image = Previous();
    // An empty file is refused in the same way.
    EXPECT_EQ(Load(*image, "empty.bmp", Bytes()), 1);
    ExpectUntouched(*image);
}

TEST_F(ImageCodecTest, BmpMayLackTheLastRowsPadding)
{
    const Bytes pixels = Pattern(5, 2, 3, 5);
    Bytes file = BmpFile(5, 2, 24, pixels);
    // Width 5 gives one padding byte per row; dropping the final one leaves 85 of 86 bytes, and
    // the loader must still accept the file.
    file.pop_back(); // the last row's one padding byte
    Image image;
    ASSERT_EQ(Load(image, "a.bmp", file), 0);
    EXPECT_EQ(PixelsOf(image), pixels);
}

TEST_F(ImageCodecTest, BmpSaveTakesRgbAndEightBitImagesWithPixelsOnly)
{
    ImageCodec* codec = CodecFor("x.bmp");
    ASSERT_NE(codec, nullptr);
    VirtualFile* file = new VirtualFile(String("out.bmp"));
    folder.AttachFile(file);
    Image rgba(String("rgba"), PixelRgba, 2, 2);
    Image depth(String("depth"), PixelDepth, 2, 2);
    Image none;
    Image empty(String("empty"), PixelRgb, 0, 0);
    // The expected codes tell the cases apart. Unsupported formats and an image without pixels
    // give 3, while a 0×0 image, a null file or a null image give 1.
    EXPECT_EQ(codec->Save(file, &rgba), 3);
    EXPECT_EQ(codec->Save(file, &depth), 3);
    EXPECT_EQ(codec->Save(file, &none), 3);
    EXPECT_EQ(codec->Save(file, &empty), 1);
    EXPECT_EQ(codec->Save(nullptr, &rgba), 1);
    EXPECT_EQ(codec->Save(file, nullptr), 1);
    // None of the failed saves may leave the file on disk.
    EXPECT_FALSE(temp.Exists("out.bmp"));
    // Load with a null file or a null image returns 3.
    EXPECT_EQ(codec->Load(nullptr, &rgba), 3);
    EXPECT_EQ(codec->Load(file, nullptr), 3);
}

// --- TGA ---------------------------------------------------------------------------------

TEST_F(ImageCodecTest, TgaRoundTripWritesTopDownRowsBlueFirst)
{
    for (int32_t format : { PixelRgb, PixelRgba }) {
        SCOPED_TRACE(format);
        const int bytesPerPixel = Image::BytesPerPixel(format);
        Image image(String("tga"), format, 5, 3);
        const Bytes pixels = Pattern(5, 3, bytesPerPixel, 6);
        std::memcpy(image.GetData(), pixels.data(), pixels.size());
        Bytes saved;
        ASSERT_EQ(Save(image, "out.tga", saved), 0);
        TgaShape shape;
        shape.width = 5;
        shape.height = 3;
        shape.bits = 8 * bytesPerPixel;
        // Descriptor 0x28 as the saver writes it, including the top-down bit 0x20. The rows follow
        // top row first, blue first, and RGBA pixels are stored as BGRA.
        shape.descriptor = 0x28;
        Bytes expected = TgaHeader(shape);
        const Bytes rows = FileRows(pixels, 5, 3, bytesPerPixel, true);
        expected.insert(expected.end(), rows.begin(), rows.end());
        EXPECT_EQ(saved, expected);

        Image loaded;
        ASSERT_EQ(Load(loaded, "out.tga", saved), 0);
        EXPECT_EQ(loaded.GetFormat(), format);
        EXPECT_EQ(loaded.GetWidth(), 5);
        EXPECT_EQ(loaded.GetHeight(), 3);
        EXPECT_EQ(PixelsOf(loaded), pixels);
    }
}

TEST_F(ImageCodecTest, TgaBottomUpAndTopDownGiveTheSameImage)
{
    const Bytes pixels = Pattern(4, 3, 4, 7);
    Image bottomUp;
    Image topDown;
    // The upper-case .TGA extension selects the same codec.
    ASSERT_EQ(Load(bottomUp, "a.tga", RawTga(4, 3, 4, pixels, false)), 0);
    ASSERT_EQ(Load(topDown, "a.TGA", RawTga(4, 3, 4, pixels, true)), 0);
    EXPECT_EQ(PixelsOf(bottomUp), pixels);
    EXPECT_EQ(PixelsOf(topDown), pixels);
}

// Packets may cross rows; the ID field and a colour map come before the pixels.
TEST_F(ImageCodecTest, TgaRunLengthPacketsDecodeAfterTheIdFieldAndColorMap)
{
    TgaShape shape;
    // Type 10 is run-length true colour. Five ID bytes and two colour map entries of 3 bytes each
    // lie between the 18-byte header and the packets.
    shape.type = 10;
    shape.width = 3;
    shape.height = 2;
    shape.descriptor = 0x20; // top-down
    shape.idLength = 5;
    shape.colorMapLength = 2;
    Bytes file = TgaHeader(shape);
    // Top row: four copies of (B 1, G 2, R 3) run into the bottom row; then two literals.
    const Bytes packets = { 0x83, 1, 2, 3, 0x01, 10, 11, 12, 20, 21, 22 };
    // A packet byte with the high bit set is a run of (low seven bits + 1) copies of one pixel;
    // otherwise it is a literal of that many pixels. 0x83 gives four copies, which fill the
    // three-pixel top row and the first pixel of the bottom row, and 0x01 gives two literal
    // pixels.
    file.insert(file.end(), packets.begin(), packets.end());
    Image image;
    ASSERT_EQ(Load(image, "rle.tga", file), 0);
    // The buffer is bottom-up and red first, so the bottom row, the file's second row, comes
    // first, with each pixel's bytes reversed from the file's blue-first order.
    const Bytes expected = { 3, 2, 1, 12, 11, 10, 22, 21, 20, // bottom row
                             3, 2, 1, 3,  2,  1,  3,  2,  1 };
    EXPECT_EQ(PixelsOf(image), expected);
}

TEST_F(ImageCodecTest, TgaLoadRefusesWhatItCannotReadAndLeavesTheImage)
{
    // An uncompressed file with pixelBytes bytes of data; 2×2 at 24 bits needs 12.
    auto raw = [](TgaShape shape, size_t pixelBytes) {
        Bytes file = TgaHeader(shape);
        file.insert(file.end(), pixelBytes, 0x55);
        return file;
    };
    auto rle = [](TgaShape shape, const Bytes& packets) {
        shape.type = 10;
        Bytes file = TgaHeader(shape);
        file.insert(file.end(), packets.begin(), packets.end());
        return file;
    };
    TgaShape twoByTwo;
    twoByTwo.width = 2;
    twoByTwo.height = 2;
    // Copies twoByTwo and applies one change to it.
    auto with = [&](auto change) {
        TgaShape shape = twoByTwo;
        change(shape);
        return shape;
    };
    const Bytes header = TgaHeader(twoByTwo);
    Bytes claimsLongId = raw(twoByTwo, 12);
    // Claims a 200-byte ID field when only 12 bytes follow the header.
    claimsLongId[0] = 200;
    Bytes claimsLongColorMap = raw(twoByTwo, 12);
    claimsLongColorMap[1] = 1;   // a colour map
    // Byte 5 stays 0 and byte 6 becomes 1, so the entry count reads 256. At 32 bits per entry that
    // is 1024 bytes, far past the end of the file.
    claimsLongColorMap[6] = 1;   // of 256 entries
    claimsLongColorMap[7] = 32;  // of 4 bytes
    struct Case {
        const char* what;
        Bytes file;
    };
    // The 16- and 8-bit files carry the right data lengths, 8 and 4 bytes, so only their depth is
    // at issue. 0x84 is a run of five pixels where the picture has four, and 0x04 is a literal of
    // five. In "run cut short" the second run lacks a byte, and 0x82 covers only three of the four
    // pixels.
    const Case cases[] = {
        { "16 bits per pixel", raw(with([](TgaShape& s) { s.bits = 16; }), 8) },
        { "8 bits per pixel", raw(with([](TgaShape& s) { s.bits = 8; }), 4) },
        { "colour-mapped type 1", raw(with([](TgaShape& s) { s.type = 1; }), 12) },
        { "grey type 3", raw(with([](TgaShape& s) { s.type = 3; }), 12) },
        { "colour-mapped run-length type 9", raw(with([](TgaShape& s) { s.type = 9; }), 12) },
        { "zero width", raw(with([](TgaShape& s) { s.width = 0; }), 12) },
        { "zero height", raw(with([](TgaShape& s) { s.height = 0; }), 12) },
        { "raw pixels one byte short", raw(twoByTwo, 11) },
        { "ID field past the file", claimsLongId },
        { "colour map past the file", claimsLongColorMap },
        { "header cut short", Bytes(header.begin(), header.begin() + 17) },
        { "65535 x 65535 raw in a small file", raw(with([](TgaShape& s) { s.width = s.height = 65535; }), 200) },
        { "65535 x 65535 run-length in a small file",
          rle(with([](TgaShape& s) { s.width = s.height = 65535; }), Bytes(200, 0xFF)) },
        { "run past the picture", rle(twoByTwo, { 0x84, 1, 2, 3 }) },
        { "literal packet past the picture", rle(twoByTwo, { 0x04, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3 }) },
        { "run cut short", rle(twoByTwo, { 0x81, 1, 2, 3, 0x81, 1, 2 }) },
        { "packets end early", rle(twoByTwo, { 0x82, 1, 2, 3 }) },
        { "empty file", Bytes() },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Pointer<Image> image = Previous();
        EXPECT_EQ(Load(*image, "bad.tga", test.file), 1);
        ExpectUntouched(*image);
    }
}

TEST_F(ImageCodecTest, TgaSaveTakesThreeAndFourChannelImagesOnly)
{
    ImageCodec* codec = CodecFor("x.tga");
    ASSERT_NE(codec, nullptr);
    VirtualFile* file = new VirtualFile(String("out.tga"));
    folder.AttachFile(file);
    Image alpha(String("alpha"), PixelAlpha, 2, 2);
    Image none;
    Image empty(String("empty"), PixelRgb, 0, 0);
    // Unlike BMP, a null file with an alpha image gives 3, so this codec reports the format before
    // the missing file. A 0×0 RGB image gives 1.
    EXPECT_EQ(codec->Save(file, &alpha), 3);
    EXPECT_EQ(codec->Save(file, &none), 3);
    EXPECT_EQ(codec->Save(file, &empty), 1);
    EXPECT_EQ(codec->Save(nullptr, &alpha), 3);
    EXPECT_FALSE(temp.Exists("out.tga"));
}

// A volume that receives one picture is a stack of one slice: its size matches its buffer.
TEST_F(ImageCodecTest, SinglePictureIntoAVolumeImageMakesOneSlice)
{
    // A 2×2×6 volume receives a 3×2 picture. It must become width 3, height 2 and depth 1, with 3
    // × 2 × 3 = 18 bytes.
    VolumeImage volume(String("volume"), PixelRgb, 2, 2, 6);
    const Bytes pixels = Pattern(3, 2, 3, 8);
    ASSERT_EQ(Load(volume, "one.tga", RawTga(3, 2, 3, pixels, false)), 0);
    EXPECT_EQ(volume.GetDepth(), 1);
    EXPECT_EQ(volume.GetDataSize(), 18);
    EXPECT_EQ(PixelsOf(volume), pixels);
}

// --- CUBE --------------------------------------------------------------------------------

TEST_F(ImageCodecTest, CubeRoundTripHasDepthSixAndSixFaces)
{
    VolumeImage cube(String("sky"), PixelRgba, 3, 2, 6);
    // A pattern 12 rows tall forms six 3×2 faces laid one after another, 24 bytes each.
    const Bytes pixels = Pattern(3, 2 * 6, 4, 9); // six faces of 3 × 2
    std::memcpy(cube.GetData(), pixels.data(), pixels.size());
    Bytes saved;
    ASSERT_EQ(Save(cube, "sky.cube", saved), 0);
    // Each face is an 18-byte TGA header plus 3 × 2 × 4 = 24 pixel bytes, which is 42 bytes per
    // face and 252 in all.
    ASSERT_EQ(saved.size(), 6 * (18 + 24u));
    for (size_t face = 0; face < 6; ++face) {
        // Per face: type 2, width 3, height 2, 32 bits and descriptor 0x28, the same values the
        // TGA saver writes.
        const uint8_t* header = &saved[face * 42];
        EXPECT_EQ(header[2], 2);
        EXPECT_EQ(header[12], 3);
        EXPECT_EQ(header[14], 2);
        EXPECT_EQ(header[16], 32);
        EXPECT_EQ(header[17], 0x28);
    }

    VolumeImage loaded;
    ASSERT_EQ(Load(loaded, "sky.Cube", saved), 0);
    EXPECT_EQ(loaded.GetDepth(), 6);
    EXPECT_EQ(loaded.GetWidth(), 3);
    EXPECT_EQ(loaded.GetHeight(), 2);
    EXPECT_EQ(loaded.GetFormat(), PixelRgba);
    EXPECT_EQ(loaded.GetDataSize(), 6 * 24);
    EXPECT_EQ(PixelsOf(loaded), pixels);
}

TEST_F(ImageCodecTest, CubeFacesMayBeStoredEachInItsOwnWay)
{
    const Bytes pixels = Pattern(2, 2 * 6, 3, 10);
    // face(i) is the i-th 12-byte slice of the expected buffer.
    auto face = [&](int index) { return Bytes(pixels.begin() + index * 12, pixels.begin() + (index + 1) * 12); };
    TgaShape shape;
    shape.type = 10;
    shape.width = 2;
    shape.height = 2;
    Bytes rleFace = TgaHeader(shape);
    const Bytes rows = FileRows(face(5), 2, 2, 3, false);
    // 0x03 has no high bit, so it is a literal packet of four pixels covering the whole 2×2 face.
    // Its rows are bottom-up because the descriptor is 0.
    rleFace.push_back(0x03); // four literal pixels
    rleFace.insert(rleFace.end(), rows.begin(), rows.end());
    const Bytes file = Concatenate({ RawTga(2, 2, 3, face(0), false), RawTga(2, 2, 3, face(1), true),
                                     RawTga(2, 2, 3, face(2), false), RawTga(2, 2, 3, face(3), true),
                                     RawTga(2, 2, 3, face(4), false), rleFace, Bytes{ 'e', 'n', 'd' } });
    VolumeImage cube;
    // Bottom-up faces, top-down faces and a run-length sixth face must land in one buffer in
    // order. The trailing 'end' bytes after the sixth face are ignored.
    ASSERT_EQ(Load(cube, "mixed.cube", file), 0);
    EXPECT_EQ(cube.GetDepth(), 6);
    EXPECT_EQ(PixelsOf(cube), pixels);
}

TEST_F(ImageCodecTest, CubeLoadRefusesMissingOrUnlikeFacesAndFlatImages)
{
    const Bytes faceA = RawTga(2, 2, 3, Pattern(2, 2, 3, 11), false);
    const Bytes wider = RawTga(3, 2, 3, Pattern(3, 2, 3, 12), false);
    const Bytes rgba = RawTga(2, 2, 4, Pattern(2, 2, 4, 13), false);
    TgaShape sixteen;
    sixteen.width = 2;
    sixteen.height = 2;
    sixteen.bits = 16;
    Bytes sixteenBit = TgaHeader(sixteen);
    // 2×2 at 16 bits needs 8 pixel bytes, so only the depth differs from the other faces.
    sixteenBit.insert(sixteenBit.end(), 8, 0);
    struct Case {
        const char* what;
        Bytes file;
    };
    const Bytes six = Concatenate({ faceA, faceA, faceA, faceA, faceA, faceA });
    TgaShape huge;
    huge.type = 10;
    huge.width = huge.height = 65535;
    Bytes hugeFirst = TgaHeader(huge);
    // A run-length first face that claims 65535×65535 but has only 2000 bytes of packets, followed
    // by six valid faces.
    hugeFirst.insert(hugeFirst.end(), 2000, 0xFF);
    const Case cases[] = {
        { "five faces", Concatenate({ faceA, faceA, faceA, faceA, faceA }) },
        { "last face cut short", Bytes(six.begin(), six.end() - 1) },
        { "a wider face", Concatenate({ faceA, faceA, wider, faceA, faceA, faceA }) },
        { "a wider last face", Concatenate({ faceA, faceA, faceA, faceA, faceA, wider }) },
        { "a face with alpha", Concatenate({ faceA, faceA, faceA, rgba, faceA, faceA }) },
        { "a 16-bit face", Concatenate({ faceA, sixteenBit, faceA, faceA, faceA, faceA }) },
        { "one face only", faceA },
        { "a first face of 65535 x 65535 in a small file", Concatenate({ hugeFirst, six }) },
    };
    // Each refused file must leave the volume at 1×1 with depth 1.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        VolumeImage cube(String("previous"), PixelAlpha, 1, 1, 1);
        EXPECT_EQ(Load(cube, "bad.cube", test.file), 1);
        EXPECT_EQ(cube.GetDepth(), 1);
        EXPECT_EQ(cube.GetWidth(), 1);
    }
    Pointer<Image> flat = Previous();
    // Six valid faces still fail when loaded into a flat Image, and that image must stay
    // untouched: a cube loads only into a volume image.
    EXPECT_EQ(Load(*flat, "flat.cube", six), 1);
    ExpectUntouched(*flat);
}

TEST_F(ImageCodecTest, CubeSaveNeedsAVolumeOfSixSlices)
{
    ImageCodec* codec = CodecFor("x.cube");
    ASSERT_NE(codec, nullptr);
    VirtualFile* file = new VirtualFile(String("out.cube"));
    folder.AttachFile(file);
    Image flat(String("flat"), PixelRgb, 2, 2);
    VolumeImage four(String("four"), PixelRgb, 2, 2, 4);
    VolumeImage seven(String("seven"), PixelRgb, 2, 2, 7);
    VolumeImage alpha(String("alpha"), PixelAlpha, 2, 2, 6);
    // A flat image and volumes of 4 or 7 slices give 1; a six-slice alpha volume and a null image
    // give 3.
    EXPECT_EQ(codec->Save(file, &flat), 1);
    EXPECT_EQ(codec->Save(file, &four), 1);
    EXPECT_EQ(codec->Save(file, &seven), 1);
    EXPECT_EQ(codec->Save(file, &alpha), 3);
    EXPECT_EQ(codec->Save(file, nullptr), 3);
    EXPECT_FALSE(temp.Exists("out.cube"));
}

// --- JPEG --------------------------------------------------------------------------------

// Quality 50 loses detail but keeps a smooth picture close and the rows in their order.
TEST_F(ImageCodecTest, JpegRoundTripStaysCloseAndKeepsRowOrder)
{
    // An installed saver often runs with the system folder as its current folder, which the
    // user cannot write; /proc refuses new files even to root. The temporary file goes to
    // the user's temporary folder, here a private one.
    VornTest::TempDirectory temporaryFolder;
    // TMPDIR points at a private folder so the saver's temporary file can be watched, and the
    // working folder becomes /proc. The probe shows the saver cannot rely on writing next to the
    // current folder.
    VornTest::EnvironmentVariable tmpdir("TMPDIR", temporaryFolder.Path());
    VornTest::WorkingDirectory inside("/proc");
    ASSERT_TRUE(inside.Entered());
    ASSERT_EQ(std::fopen("jpeg-probe", "wb"), nullptr) << "the current folder must not be writable";
    struct Case {
        int32_t format;
        int bytesPerPixel;
    };
    for (const Case& test : { Case{ PixelRgb, 3 }, Case{ PixelAlpha, 1 } }) {
        SCOPED_TRACE(test.format);
        const int width = 40;
        const int height = 24;
        Image image(String("photo"), test.format, width, height);
        // The gradient 10 + 4y + 2x + 15c peaks at 10 + 92 + 78 + 30 = 210 for y = 23, x = 39, c =
        // 2, so no value wraps and the picture stays smooth.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < test.bytesPerPixel; ++c)
                    image.GetData()[(y * width + x) * test.bytesPerPixel + c] =
                        static_cast<uint8_t>(10 + 4 * y + 2 * x + 15 * c);
        Bytes saved;
        ASSERT_EQ(Save(image, "photo.jpg", saved), 0);
        // The temporary file must be gone once the save returns.
        EXPECT_TRUE(temporaryFolder.Names().empty()) << "the temporary file is removed";
        ASSERT_GE(saved.size(), 4u);
        // FF D8 is the JPEG start-of-image marker.
        EXPECT_EQ(saved[0], 0xFF);
        EXPECT_EQ(saved[1], 0xD8);

        Image loaded;
        ASSERT_EQ(Load(loaded, "photo.jpg", saved), 0);
        ASSERT_EQ(loaded.GetFormat(), PixelRgb); // one channel is written as grey RGB
        ASSERT_EQ(loaded.GetWidth(), width);
        ASSERT_EQ(loaded.GetHeight(), height);
        int worst = 0;
        long total = 0;
        for (int i = 0; i < width * height; ++i)
            for (int c = 0; c < 3; ++c) {
                // For a single-channel image, its one original byte is compared with each of the
                // three loaded channels.
                const int expected = image.GetData()[i * test.bytesPerPixel + (test.bytesPerPixel == 1 ? 0 : c)];
                const int difference = std::abs(loaded.GetData()[i * 3 + c] - expected);
                worst = std::max(worst, difference);
                total += difference;
            }
        EXPECT_LE(worst, 12);
        // For 40 × 24 pixels the bound is 2 × 40 × 24 × 3 = 5760, summed over all samples.
        EXPECT_LE(total, 2L * width * height * 3); // on average within 2 levels
    }
}

TEST_F(ImageCodecTest, JpegOfOtherDataLogsTheLibraryMessageAndFails)
{
    Pointer<Image> image = Previous();
    LogCapture log;
    // A bitmap saved under a .jpg name goes to the JPEG codec.
    EXPECT_EQ(Load(*image, "fake.jpg", BmpFile(2, 2, 24, Pattern(2, 2, 3, 14))), 1);
    // The library's message with its placeholders filled: the bitmap's first two bytes, "BM".
    const std::vector<std::string> expected = {
        "WARNING. " + std::to_string(JERR_NO_SOI) + " Not a JPEG file: starts with 0x42 0x4d",
        "ERROR. Неудачна загрузка изображения [previous].",
    };
    ASSERT_GE(log.Lines().size(), 2u);
    // Only the first two log lines must match; more lines may follow them.
    EXPECT_EQ(std::vector<std::string>(log.Lines().begin(), log.Lines().begin() + 2), expected);
    ExpectUntouched(*image);

    log.Clear();
    EXPECT_EQ(Load(*image, "empty.jpg", Bytes()), 1);
    ASSERT_FALSE(log.Lines().empty());
    // rfind from position 0 returns 0 only when the line begins with the prefix.
    EXPECT_EQ(log.Lines()[0].rfind("WARNING. " + std::to_string(JERR_NO_SOI) + " ", 0), 0u);
    ExpectUntouched(*image);
}

TEST_F(ImageCodecTest, JpegGreyLoadsAsOneChannelAndCmykIsRefused)
{
    const Bytes grey = Pattern(8, 8, 1, 15);
    Image image;
    ASSERT_EQ(Load(image, "grey.jpeg", CompressWithLibjpeg(8, 8, 1, JCS_GRAYSCALE, grey)), 0);
    // A grayscale JPEG loads as one channel: 8 × 8 = 64 bytes.
    EXPECT_EQ(image.GetFormat(), PixelAlpha);
    EXPECT_EQ(image.GetDataSize(), 64);

    Pointer<Image> previous = Previous();
    // A four-component CMYK file is refused, and the previous image stays as it was.
    EXPECT_EQ(Load(*previous, "ink.jpg", CompressWithLibjpeg(8, 8, 4, JCS_CMYK, Pattern(8, 8, 4, 16))), 1);
    ExpectUntouched(*previous);
}

// Cut-off data decodes as grey, so the size in the header must be weighed against the
// file's length before anything is allocated.
TEST_F(ImageCodecTest, JpegClaimingFarMoreThanItsLengthIsRefused)
{
    const Bytes small = CompressWithLibjpeg(16, 16, 3, JCS_RGB, Pattern(16, 16, 3, 17));
    size_t frame = 0;
    // Finds the first FF C0 baseline frame marker, with i + 9 < size keeping bytes up to frame + 8
    // in range. The file starts with FF D8, so the marker cannot sit at 0, and 0 means not found.
    for (size_t i = 0; i + 9 < small.size(); ++i)
        if (small[i] == 0xFF && small[i + 1] == 0xC0) {
            frame = i;
            break;
        }
    ASSERT_NE(frame, 0u);
    auto withSize = [&](int width, int height) {
        Bytes file = small;
        // In the frame header, after the marker (2 bytes), the length (2) and the precision (1),
        // the height is at +5 and the width at +7, both big-endian.
        file[frame + 5] = static_cast<uint8_t>(height >> 8);
        file[frame + 6] = static_cast<uint8_t>(height);
        file[frame + 7] = static_cast<uint8_t>(width >> 8);
        file[frame + 8] = static_cast<uint8_t>(width);
        return file;
    };
    Pointer<Image> image = Previous();
    // 65500 × 1000 × 3 is about 196 million bytes, far beyond what a file of this length can
    // carry.
    EXPECT_EQ(Load(*image, "huge.jpg", withSize(60000, 60000)), 1);
    EXPECT_EQ(Load(*image, "wide.jpg", withSize(65500, 1000)), 1);
    ExpectUntouched(*image);

    Image modest;
    // 1000 × 600 × 3 = 1,800,000 bytes is accepted even though the file is much shorter.
    ASSERT_EQ(Load(modest, "modest.jpg", withSize(1000, 600)), 0);
    EXPECT_EQ(modest.GetDataSize(), 1000 * 600 * 3);
}

// A real photo from the shared archive, read through the engine's own RAR codec, decodes
// to exactly what libjpeg gives, with the rows turned bottom-up.
TEST_F(ImageCodecTest, RealJpegDecodesLikeLibjpeg)
{
    Bytes archive;
    // The test is skipped when the archive is not present.
    if (!VornTest::ReadFileBytes(VornTest::RarTestDataDir() + "/sharpcompress_Rar2.rar", archive))
        GTEST_SKIP() << "no shared RAR test data";
    ASSERT_EQ(CodecManager::LoadCodec(String("RAR2FileCodec")), 0);
    {
        // The memory file exists only for the mount call.
        MemoryFile file{ String("Rar2.rar2") };
        uint8_t* copy = new uint8_t[archive.size()];
        std::memcpy(copy, archive.data(), archive.size());
        file.SetSourceData(copy, static_cast<uint32_t>(archive.size()));
        ASSERT_EQ(FileManager::MountArchive(&file), 0);
    }
    // The photo is found by its path inside the mounted archive.
    VirtualFile* photo = FileManager::FindFile(String("jpg/test.jpg"));
    ASSERT_NE(photo, nullptr);
    ASSERT_EQ(photo->Open(VirtualFile::ReadMode), 0);
    // GetCapacity is taken as the photo's length in bytes.
    const Bytes bytes(photo->GetBuffer(), photo->GetBuffer() + photo->GetCapacity());
    photo->Close();
    const Decoded reference = DecompressWithLibjpeg(bytes);

    // Loads the image straight from the virtual file, then deletes every directory under the root
    // before the checks run.
    const Image image(photo, String());
    while (FileManager::GetRoot()->GetDirectoryCount() > 0)
        delete FileManager::GetRoot()->GetDirectory(0);
    // The image takes the file's name without its folder.
    EXPECT_EQ(std::string(image.GetName().GetBuffer()), "test.jpg");
    ASSERT_EQ(image.GetWidth(), reference.width);
    ASSERT_EQ(image.GetHeight(), reference.height);
    EXPECT_GT(image.GetWidth(), 16);
    EXPECT_LE(image.GetWidth(), 4096);
    EXPECT_EQ(image.GetBytesPerPixel(), reference.components);
    EXPECT_EQ(image.GetDataSize(), reference.width * reference.height * reference.components);
    // The pixels must equal libjpeg's output byte for byte, with the rows turned bottom-up.
    EXPECT_EQ(PixelsOf(image), FlipRows(reference.rowsTopDown, reference.width, reference.height, reference.components));
}
