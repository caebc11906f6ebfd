/*
 * Tests for Image and VolumeImage: in-memory construction and its size limits, loading and saving
 * through file codecs, and serialisation to and from a Stream. The helpers build the exact bytes a
 * record should hold, so tests can compare it field by field: little-endian 32-bit integers,
 * length-prefixed strings, and the object part followed by an empty file name and raw integers.
 * The fixture loads the codecs before each test and removes mounted directories afterwards.
 * LogCapture collects logged lines so each failure path can be checked against the message it must
 * produce.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Stream.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/Image.h"
#include "engine/resources/rarwriter/RarWriter.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"

using namespace Vorn;

namespace {

// Logged messages embed the object's numeric ID, so expected text is built from it rather than
// hard-coded.
std::string Id(const Object& object)
{
    return std::to_string(object.GetID());
}

// Writes the low byte first, shifting the unsigned value by 0, 8, 16 and 24 bits; for example 8
// becomes 08 00 00 00, and -1 becomes four FF bytes.
void PutInt32(std::vector<uint8_t>& out, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

// The length prefix is the byte count, so "pic" takes 4 + 3 = 7 bytes and an empty string takes 4.
void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    PutInt32(out, static_cast<int32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Object's part of a record: the name and no controllers.
std::vector<uint8_t> ObjectPart(const std::string& name)
{
    std::vector<uint8_t> bytes;
    PutString(bytes, name);
    PutInt32(bytes, 0);
    return bytes;
}

// Matches a record for an image made in memory: the file-name field is empty and is followed by
// the dimension and format fields in the order the caller passes them.
std::vector<uint8_t> InMemoryFields(const std::string& name, std::vector<int32_t> values)
{
    std::vector<uint8_t> bytes = ObjectPart(name);
    PutString(bytes, ""); // no file name
    for (int32_t value : values)
        PutInt32(bytes, value);
    return bytes;
}

// A 2 × 1 TGA picture, raw RGB, rows bottom-up.
std::string TinyTga()
{
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 24;
    // The six bytes after the 18-byte header are the two pixels; the tests expect them back as
    // 3,2,1,6,5,4, with the order swapped inside each pixel.
    return tga + std::string("\x01\x02\x03\x04\x05\x06", 6);
}

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every codec must load with status 0; the streamed name shows which one failed.
        for (const char* codec : { "BMPImageCodec", "JPGImageCodec", "TGAImageCodec", "CUBEImageCodec",
                                   "STRSceneCodec", "RAR2FileCodec" })
            ASSERT_EQ(CodecManager::LoadCodec(String(codec)), 0) << codec;
    }
    void TearDown() override
    {
        VirtualDirectory* root = FileManager::GetRoot();
        // Each pass deletes the first subdirectory, so the loop ends only if deleting a directory
        // lowers the root's count.
        while (root && root->GetDirectoryCount() > 0)
            delete root->GetDirectory(0);
    }

    // Mounts an archive "Pictures.rar2" holding the given files.
    void MountPictures(const std::vector<std::pair<std::string, std::string>>& files)
    {
        // Entry names point into the caller's strings, which stay alive until WriteRarArchive has
        // returned.
        std::vector<RarWriterEntry> entries;
        for (const auto& file : files)
            entries.push_back({ file.first.c_str(), reinterpret_cast<const uint8_t*>(file.second.data()),
                                static_cast<uint32_t>(file.second.size()), false, 0x5A210000u, 0 });
        uint8_t* archiveBytes = nullptr;
        size_t archiveSize = 0;
        // An ASSERT inside this helper returns only from the helper, so callers check the mounted
        // file themselves.
        ASSERT_EQ(WriteRarArchive(entries.data(), static_cast<int>(entries.size()), &archiveBytes, &archiveSize), 0);
        MemoryFile archive{ String("Pictures.rar2") };
        archive.SetSourceData(archiveBytes, static_cast<uint32_t>(archiveSize));
        ASSERT_EQ(FileManager::MountArchive(&archive), 0);
    }
};

} // namespace

TEST_F(ImageTest, MadeInMemoryHoldsWidthTimesHeightTimesBytesPerPixel)
{
    struct Case {
        int32_t format;
        int32_t bytesPerPixel;
    };
    // PixelNone and PixelDepth have no bytes per pixel, so their images hold no buffer.
    const Case cases[] = { { PixelRgb, 3 }, { PixelRgba, 4 }, { PixelAlpha, 1 }, { PixelNone, 0 }, { PixelDepth, 0 } };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.format);
        Image image(String("picture"), test.format, 7, 5);
        EXPECT_EQ(image.GetBytesPerPixel(), test.bytesPerPixel);
        // For RGB this is 7 * 5 * 3 = 105 bytes.
        EXPECT_EQ(image.GetDataSize(), 7 * 5 * test.bytesPerPixel);
        EXPECT_EQ(image.GetData() != nullptr, test.bytesPerPixel > 0);
        // Filling the whole reported size checks that the buffer really is that large.
        if (image.GetData())
            std::memset(image.GetData(), 0xAB, static_cast<size_t>(image.GetDataSize()));

        VolumeImage volume(String("volume"), test.format, 7, 5, 3);
        EXPECT_EQ(volume.GetDepth(), 3);
        // RGB gives 3 * 7 * 5 * 3 = 315 bytes.
        EXPECT_EQ(volume.GetDataSize(), 3 * 7 * 5 * test.bytesPerPixel);
        if (volume.GetData()) {
            std::memset(volume.GetData(), 0xCD, static_cast<size_t>(volume.GetDataSize()));
            // Slices are contiguous: slice 2 starts two slices in, 2 * 35 * 3 = 210 bytes for RGB.
            EXPECT_EQ(volume.GetSlice(2) - volume.GetSlice(0), 2 * 7 * 5 * test.bytesPerPixel);
        }
        // Indices outside 0..depth-1 give null on both sides.
        EXPECT_EQ(volume.GetSlice(3), nullptr);
        EXPECT_EQ(volume.GetSlice(-1), nullptr);
    }
    // A default image has no buffer, no size and no file name.
    const Image empty;
    EXPECT_EQ(empty.GetDataSize(), 0);
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_TRUE(empty.GetFileName().IsEmpty());
}

// Sizes beyond the limits are refused like a failed allocation and leave an empty image,
// whose size still agrees with its (missing) buffer.
TEST_F(ImageTest, AbsurdSizesAreRefusedAsLackOfMemory)
{
    struct Case {
        int32_t width;
        int32_t height;
        int32_t depth;
    };
    // Negative dimensions are refused, and so is an oversized total; 70000 x 1 is only 280000
    // bytes, so a single dimension above a limit is enough to refuse it; 8192 x 8192 x 2 is 512 MB
    // of RGBA.
    const Case cases[] = { { -1, 4, 1 }, { 4, -4, 1 }, { 60000, 60000, 1 }, { 70000, 1, 1 }, { 4, 4, -2 },
                           { 8192, 8192, 2 } };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.width) + "x" + std::to_string(test.height) + "x" + std::to_string(test.depth));
        LogCapture log;
        VolumeImage volume(String("huge"), PixelRgba, test.width, test.height, test.depth);
        EXPECT_EQ(volume.GetData(), nullptr);
        EXPECT_EQ(volume.GetDataSize(), 0);
        EXPECT_TRUE(log.Contains("ERROR. Недостаточно памяти для создания изображения. ID[" + Id(volume) + "] Имя[huge]"));
        // A flat image has no depth, so only the depth-1 cases also apply to Image.
        if (test.depth == 1) {
            Image image(String("flat"), PixelRgba, test.width, test.height);
            EXPECT_EQ(image.GetData(), nullptr);
            EXPECT_EQ(image.GetDataSize(), 0);
            EXPECT_TRUE(log.Contains("ERROR. Недостаточно памяти для создания изображения. ID[" + Id(image) + "] Имя[flat]"));
        }
    }
    // The largest allowed buffer is fine: 256 MB.
    EXPECT_TRUE(Image::IsSaneSize(8192, 8192, 1, PixelRgba));
    // 8192 * 8192 * 4 = 268435456 bytes is allowed, and one more row takes it past the limit.
    EXPECT_FALSE(Image::IsSaneSize(8192, 8193, 1, PixelRgba));
}

TEST_F(ImageTest, LoadFromFileAndSaveToFileLogTheirFailures)
{
    Image image(String("poster"), PixelRgb, 2, 1);
    LogCapture log;
    // Status 3 covers a null file and any file with no matching image codec.
    EXPECT_EQ(image.LoadFromFile(nullptr), 3);
    EXPECT_EQ(image.SaveToFile(nullptr), 3);
    // Names with an unknown extension, with no extension, or handled only by the scene or archive
    // codec.
    for (const char* name : { "poster.xyz", "poster", "Main.STR", "Media.rar2" }) {
        VirtualFile file{ String(name) };
        EXPECT_EQ(image.LoadFromFile(&file), 3) << name;
        EXPECT_EQ(image.SaveToFile(&file), 3) << name;
    }
    MemoryFile damaged{ String("poster.bmp") };
    // Three bytes are too short for any BMP, so the codec fails and the load returns 1.
    damaged.SetSourceData(new uint8_t[3]{ 'B', 'M', 0 }, 3);
    EXPECT_EQ(image.LoadFromFile(&damaged), 1);
    EXPECT_EQ(image.SaveToFile(&damaged), 1); // a memory file cannot be written

    const std::vector<std::string> expected = {
        "WARNING. Указатель на файл равен 0 при загрузке изображения [poster].",
        "WARNING. Указатель на файл равен 0 при сохранении изображения [poster].",
    };
    // The two null-file warnings must come first, in this order, before the codec warnings.
    ASSERT_GE(log.Lines().size(), 2u);
    EXPECT_EQ(std::vector<std::string>(log.Lines().begin(), log.Lines().begin() + 2), expected);
    EXPECT_TRUE(log.Contains("WARNING. Не найден кодек для файла при загрузке изображения [poster]."));
    EXPECT_TRUE(log.Contains("WARNING. Не найден кодек для файла при сохранении изображения [poster]."));
    EXPECT_TRUE(log.Contains("ERROR. Неудачна загрузка изображения [poster]."));
    EXPECT_TRUE(log.Contains("ERROR. Неудачно сохранение изображения [poster]."));
    // The failed load left the image as it was.
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_NE(image.GetData(), nullptr);
}

TEST_F(ImageTest, ConstructedFromAFileTakesItsNameAndPixels)
{
    MemoryFile file{ String("Lamp.tga") };
    const std::string tga = TinyTga();
    uint8_t* bytes = new uint8_t[tga.size()];
    std::memcpy(bytes, tga.data(), tga.size());
    file.SetSourceData(bytes, static_cast<uint32_t>(tga.size()));

    // An empty name makes the image take the file's name.
    const Image unnamed(&file, String());
    EXPECT_EQ(std::string(unnamed.GetName().GetBuffer()), "Lamp.tga");
    EXPECT_EQ(std::string(unnamed.GetFileName().GetBuffer()), "Lamp.tga");
    // Two pixels of 3 bytes each.
    ASSERT_EQ(unnamed.GetDataSize(), 6);
    EXPECT_EQ(std::vector<uint8_t>(unnamed.GetData(), unnamed.GetData() + 6),
              (std::vector<uint8_t>{ 3, 2, 1, 6, 5, 4 }));

    // The same file is read a second time; an explicit name replaces the object name but not the
    // file name.
    const Image named(&file, String("lamp"));
    EXPECT_EQ(std::string(named.GetName().GetBuffer()), "lamp");
    EXPECT_EQ(std::string(named.GetFileName().GetBuffer()), "Lamp.tga");
}

TEST_F(ImageTest, MadeInMemorySavesItsSizeAndFormatAndLoadsWithABuffer)
{
    Pointer<Image> saved = new Image(String("target"), PixelRgba, 8, 4);
    Stream stream(0, 64);
    ASSERT_EQ(saved->Save(stream), 0);
    // Image writes width, height and format, in that order.
    EXPECT_EQ(WrittenBytes(stream), InMemoryFields("target", { 8, 4, PixelRgba }));

    Stream records(0, 64);
    // WriteObject records the type, so ReadObject can create an Image without being told which
    // type to expect.
    ASSERT_EQ(records.WriteObject(saved.Get()), 0);
    ByteStream input(WrittenBytes(records));
    LogCapture log;
    Object* read = nullptr;
    ASSERT_EQ(input.ReadObject(read), 0);
    // Holding the object in a Pointer ensures it is released when the test ends.
    const Pointer<Object> hold(read);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(&read->GetType(), &Image::TYPE);
    const Image* loaded = static_cast<const Image*>(read);
    EXPECT_EQ(loaded->GetWidth(), 8);
    EXPECT_EQ(loaded->GetHeight(), 4);
    EXPECT_EQ(loaded->GetFormat(), PixelRgba);
    ASSERT_NE(loaded->GetData(), nullptr);
    // 8 * 4 * 4 = 128 bytes are allocated but not read from the stream.
    EXPECT_EQ(loaded->GetDataSize(), 128);
    std::memset(loaded->GetData(), 0, 128); // the buffer is there, unfilled
    EXPECT_TRUE(log.Contains("INFO. Изображение [target] загружено."));
}

TEST_F(ImageTest, VolumeImageStoresItsDepthAfterTheHeightAndLogsNoLoadedLine)
{
    VolumeImage saved(String("noise"), PixelRgba, 4, 2, 3);
    Stream stream(0, 64);
    ASSERT_EQ(saved.Save(stream), 0);
    // The depth comes between the height and the format.
    EXPECT_EQ(WrittenBytes(stream), InMemoryFields("noise", { 4, 2, 3, PixelRgba }));

    ByteStream input(WrittenBytes(stream));
    VolumeImage loaded;
    LogCapture log;
    ASSERT_EQ(loaded.Load(input), 0);
    EXPECT_EQ(loaded.GetWidth(), 4);
    EXPECT_EQ(loaded.GetHeight(), 2);
    EXPECT_EQ(loaded.GetDepth(), 3);
    // 4 * 2 * 3 * 4 = 96 bytes, so each slice is 32.
    EXPECT_EQ(loaded.GetDataSize(), 96);
    ASSERT_NE(loaded.GetSlice(2), nullptr);
    std::memset(loaded.GetSlice(2), 0, 32);
    // Unlike Image, VolumeImage loads without writing any log line.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ImageTest, ImageFromAFileStoresOnlyTheFileNameAndLoadsThroughTheFileManager)
{
    MountPictures({ { "Textures\\Lamp.tga", TinyTga() } });
    // The archive entry uses a backslash, but the lookup uses a forward slash.
    VirtualFile* file = FileManager::FindFile(String("Textures/Lamp.tga"));
    ASSERT_NE(file, nullptr);
    Image saved(file, String("lamp"));
    ASSERT_EQ(saved.GetDataSize(), 6);

    Stream stream(0, 64);
    ASSERT_EQ(saved.Save(stream), 0);
    // Only the object part and the bare file name are stored, without directory or pixel fields.
    std::vector<uint8_t> expected = ObjectPart("lamp");
    PutString(expected, "Lamp.tga");
    EXPECT_EQ(WrittenBytes(stream), expected);

    ByteStream input(WrittenBytes(stream));
    Image loaded;
    LogCapture log;
    ASSERT_EQ(loaded.Load(input), 0);
    // Loading finds the file again through the mounted archive and decodes the same six bytes.
    EXPECT_EQ(std::string(loaded.GetFileName().GetBuffer()), "Lamp.tga");
    ASSERT_EQ(loaded.GetDataSize(), 6);
    EXPECT_EQ(std::memcmp(loaded.GetData(), saved.GetData(), 6), 0);
    EXPECT_TRUE(log.Contains("INFO. Изображение [lamp] загружено."));
}

TEST_F(ImageTest, ImageWhoseFileIsMissingFailsToLoad)
{
    std::vector<uint8_t> bytes = ObjectPart("poster");
    PutString(bytes, "Missing.jpg");
    ByteStream input(bytes);
    Image loaded;
    LogCapture log;
    // No mounted file has this name, so the load fails with status 1 and logs exactly two lines.
    EXPECT_EQ(loaded.Load(input), 1);
    const std::vector<std::string> expected = {
        "WARNING. Указатель на файл равен 0 при загрузке изображения [poster].",
        "ERROR. Невозможно загрузить изображение из файла. ID[" + Id(loaded) + "] Имя[poster] Файл[Missing.jpg]",
    };
    EXPECT_EQ(log.Lines(), expected);
}

// Damaged in-memory records: each stops at the field it cannot accept.
TEST_F(ImageTest, LoadRefusesDamagedFields)
{
    struct Case {
        const char* what;
        std::vector<int32_t> values; // after the empty file name
        bool volume;
        int status;
        const char* message; // followed by " ID[id] Имя[bad]"
    };
    // Status 1 means a field could not be read or the format is not known; status 2 means the
    // fields were read but the size was refused. The volume "no depth" case logs the height
    // message, because the depth read reports it.
    const Case cases[] = {
        { "no width", {}, false, 1, "Невозможно загрузить ширину изображения." },
        { "no height", { 4 }, false, 1, "Невозможно загрузить высоту изображения." },
        { "no depth", { 4, 4 }, true, 1, "Невозможно загрузить высоту изображения." },
        { "no format", { 4, 4 }, false, 1, "Невозможно загрузить формат изображения." },
        { "unknown format", { 4, 4, 5 }, false, 1, "Невозможно загрузить формат изображения." },
        { "negative format", { 4, 4, -1 }, false, 1, "Невозможно загрузить формат изображения." },
        { "negative width", { -4, 4, PixelRgb }, false, 2, "Недостаточно памяти для создания изображения." },
        { "huge", { 60000, 60000, PixelRgba }, false, 2, "Недостаточно памяти для создания изображения." },
        { "huge volume", { 4096, 4096, 64, PixelRgba }, true, 2, "Недостаточно памяти для создания изображения." },
        { "negative depth", { 4, 4, -6, PixelRgb }, true, 2, "Недостаточно памяти для создания изображения." },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ByteStream input(InMemoryFields("bad", test.values));
        // Each case starts from a default object, so any buffer seen afterwards came from this
        // load.
        Pointer<Image> image = test.volume ? new VolumeImage() : new Image();
        LogCapture log;
        EXPECT_EQ(image->Load(input), test.status);
        EXPECT_TRUE(log.Contains(std::string("ERROR. ") + test.message + " ID[" + Id(*image) + "] Имя[bad]"));
        EXPECT_EQ(image->GetData(), nullptr);
        EXPECT_EQ(image->GetDataSize(), 0);
    }
    // Two bytes cannot hold the 4-byte name length, so reading the object part fails first.
    ByteStream input(std::vector<uint8_t>{ 1, 0 });
    Image image;
    LogCapture log;
    EXPECT_EQ(image.Load(input), 1);
    EXPECT_TRUE(log.Contains("ERROR. Невозможно загрузить родительские данные. ID[" + Id(image) + "]"));
}

// A stream that cannot grow stops the save at the first field that does not fit.
TEST_F(ImageTest, SaveNamesTheFieldThatCouldNotBeWritten)
{
    struct Case {
        int32_t capacity; // "pic" is 7 bytes, no controllers 4, empty file name 4
        bool volume;
        const char* message;
    };
    // Every field that fits adds 4 bytes: 7 for the name and 4 for controllers make 11, then file
    // name 15, width 19, height 23; at 23 a volume fails on the depth and a flat image on the
    // format.
    const Case cases[] = {
        { 0, false, "Невозможно сохранить родительские данные." },
        { 11, false, "Невозможно сохранить имя файла изображения." },
        { 15, false, "Невозможно сохранить ширину изображения." },
        { 19, false, "Невозможно сохранить высоту изображения." },
        { 23, true, "Невозможно сохранить высоту изображения." }, // the depth
        { 23, false, "Невозможно сохранить формат изображения." },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.capacity);
        Pointer<Image> image = test.volume ? new VolumeImage(String("pic"), PixelRgb, 1, 1, 1)
                                           : new Image(String("pic"), PixelRgb, 1, 1);
        // With no growth, a write beyond the given capacity fails.
        Stream stream(test.capacity, 0);
        LogCapture log;
        EXPECT_EQ(image->Save(stream), 1);
        // In save messages the name comes before the ID, the reverse of the load messages.
        EXPECT_TRUE(log.Contains(std::string("ERROR. ") + test.message + " Имя[pic] ID[" + Id(*image) + "]"));
    }
}
