// The user-interface pictures that vorn-uiart draws for "CustomData.rar2": every file the
// saver looks up is there and decodes through the engine's codecs with its size and format,
// ornaments and glyphs carry soft alpha, pictures are the right way up, glyphs differ, the
// output repeats byte for byte, and a packed archive gives every file back unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/core/Pointer.h"
#include "engine/core/String.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/Image.h"
#include "engine/resources/RarArchive.h"
#include "engine/resources/rarwriter/RarWriter.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/UiPictures.h"
#include "tools/vorn-uiart/UiArt.h"

using namespace Vorn;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int ExpectedCount = int(sizeof(VornTest::expectedPictures) / sizeof(VornTest::expectedPictures[0]));

// Compares from the end only after the length check, so a suffix longer than the text is a plain
// mismatch; for "a.tga" and ".tga" the size 5 is at least 4 and the compare starts at offset 1.
bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// Decodes bytes through the codec the name's extension selects, as the host does.
Pointer<Image> Decode(const std::string& name, const Bytes& bytes)
{
    // The file is given its own heap copy of the bytes, and the codec is picked from the name's
    // extension, so a name and bytes of different formats fail to decode.
    MemoryFile file{ String(name.c_str()) };
    uint8_t* copy = new uint8_t[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    file.SetSourceData(copy, static_cast<uint32_t>(bytes.size()));
    Pointer<Image> image = new Image();
    // Any nonzero load status turns into a null pointer, which is what every caller asserts
    // against.
    if (image->LoadFromFile(&file) != 0)
        return nullptr;
    return image;
}

// Assumes four bytes per pixel with alpha last, rows of GetWidth pixels; for width 16, pixel (2,
// 1) reads byte (16 + 2) * 4 + 3 = 75. The size_t casts keep large pictures from overflowing int.
uint8_t AlphaAt(const Image& image, int x, int y)
{
    return image.GetData()[(size_t(y) * size_t(image.GetWidth()) + size_t(x)) * 4 + 3];
}

// Pictures are written from inside their own private folder (see WorkingDirectory).
int WriteFrom(const std::string& folder, const char** failedName = nullptr)
{
    // The working directory is changed only for this scope; -1 means the folder could not be
    // entered, otherwise the status of WritePictures is passed back along with the failing name it
    // reports.
    VornTest::WorkingDirectory inside(folder);
    if (!inside.Entered())
        return -1;
    return UiArt::WritePictures(folder.c_str(), failedName);
}

// The pictures are drawn once for the whole suite into a private folder.
class UiArtTest : public ::testing::Test {
protected:
    // Runs once before any test. An ASSERT here only leaves this function, so a codec that fails
    // to load leaves folder null and writeStatus at -1, and every test then stops in SetUp.
    static void SetUpTestSuite()
    {
        for (const char* codec : { "BMPImageCodec", "JPGImageCodec", "TGAImageCodec", "RAR2FileCodec" })
            ASSERT_EQ(CodecManager::LoadCodec(String(codec)), 0) << codec;
        folder = new VornTest::TempDirectory;
        const char* failed = nullptr;
        // The status and the failing name are kept in statics because SetUpTestSuite cannot fail
        // individual tests; SetUp reports them for each one.
        writeStatus = WriteFrom(folder->Path(), &failed);
        if (failed)
            failedName = failed;
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    // Stops each test before it touches files that were never written.
    void SetUp() override { ASSERT_EQ(writeStatus, 0) << "cannot write " << failedName; }

    // The read status is not checked, so an unreadable file comes back as an empty vector, which
    // EveryFileDecodesWithItsSizeAndFormat asserts against.
    static Bytes FileOf(const std::string& name)
    {
        Bytes bytes;
        VornTest::ReadFileBytes(folder->File(name), bytes);
        return bytes;
    }
    static Pointer<Image> Picture(const std::string& name) { return Decode(name, FileOf(name)); }

    static VornTest::TempDirectory* folder;
    static int writeStatus;
    static std::string failedName;
};

// Starts as a failure so that a suite whose setup never reached WriteFrom still reports an error
// in SetUp.
VornTest::TempDirectory* UiArtTest::folder = nullptr;
int UiArtTest::writeStatus = -1;
std::string UiArtTest::failedName;

} // namespace

// The set comparison catches missing or extra names, the count comparison catches duplicates that
// the set would merge, and FindPicture must map each listed name back to its own index.
TEST_F(UiArtTest, ListHoldsExactlyTheFilesTheHostLoads)
{
    std::set<std::string> listed;
    for (int i = 0; i < UiArt::GetPictureCount(); ++i)
        listed.insert(UiArt::GetPicture(i).fileName);
    std::set<std::string> wanted;
    for (const VornTest::ExpectedPicture& picture : VornTest::expectedPictures)
        wanted.insert(picture.name);
    EXPECT_EQ(listed, wanted);
    EXPECT_EQ(UiArt::GetPictureCount(), ExpectedCount);
    for (int i = 0; i < UiArt::GetPictureCount(); ++i)
        EXPECT_EQ(UiArt::FindPicture(UiArt::GetPicture(i).fileName), i);
    // An unknown name gives -1, and indices just outside both ends of the list give no picture.
    EXPECT_EQ(UiArt::FindPicture("digit_x.tga"), -1);
    EXPECT_EQ(UiArt::DrawPicture(-1), nullptr);
    EXPECT_EQ(UiArt::DrawPicture(ExpectedCount), nullptr);
}

TEST_F(UiArtTest, EveryFileDecodesWithItsSizeAndFormat)
{
    for (const VornTest::ExpectedPicture& picture : VornTest::expectedPictures) {
        SCOPED_TRACE(picture.name);
        const Bytes bytes = FileOf(picture.name);
        ASSERT_FALSE(bytes.empty());
        const Pointer<Image> image = Decode(picture.name, bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), picture.width);
        EXPECT_EQ(image->GetHeight(), picture.height);
        EXPECT_EQ(image->GetFormat(), picture.format);
        const std::string name = picture.name;
        if (EndsWith(name, ".tga")) {
            // These are fixed header offsets: byte 16 of an 18-byte TGA header holds the pixel
            // depth, byte 28 of a 54-byte BMP header holds the bit count, and anything else must
            // start with the JPEG marker FF D8.
            ASSERT_GE(bytes.size(), 18u);
            EXPECT_EQ(bytes[16], 32) << "bits per pixel";
        } else if (EndsWith(name, ".bmp")) {
            ASSERT_GE(bytes.size(), 54u);
            EXPECT_EQ(bytes[28], 24) << "bits per pixel";
        } else {
            EXPECT_EQ(bytes[0], 0xFF);
            EXPECT_EQ(bytes[1], 0xD8);
        }
        // Fixed file times keep an archive packed from the folder the same from build to build.
        struct stat info;
        ASSERT_EQ(stat(folder->File(name).c_str(), &info), 0);
        EXPECT_EQ(int64_t(info.st_mtime), UiArt::FileTime);
    }
    // Checks that Exists does not report success for a name that was never written.
    EXPECT_FALSE(folder->Exists("THIUA43534ekaxjds896898BC"));
}

// Ornaments and glyphs are drawn on a transparent ground with anti-aliased edges.
TEST_F(UiArtTest, TgaPicturesHaveTransparentOpaqueAndSoftPixels)
{
    for (const VornTest::ExpectedPicture& picture : VornTest::expectedPictures) {
        // Only RGBA pictures carry an alpha channel that AlphaAt can read.
        if (picture.format != PixelRgba)
            continue;
        SCOPED_TRACE(picture.name);
        const Pointer<Image> image = Picture(picture.name);
        ASSERT_TRUE(image);
        int clear = 0, solid = 0, soft = 0;
        for (int y = 0; y < image->GetHeight(); ++y)
            for (int x = 0; x < image->GetWidth(); ++x) {
                const uint8_t alpha = AlphaAt(*image, x, y);
                (alpha == 0 ? clear : alpha == 255 ? solid : soft) += 1;
            }
        EXPECT_GT(clear, 0);
        EXPECT_GT(solid, 0);
        // Partially covered pixels must outnumber a quarter of the opaque ones; 400 solid pixels
        // need more than 100 soft ones. In the next check, a 32 x 32 picture needs more than 341
        // clear pixels.
        EXPECT_GT(soft, solid / 4) << "edges are anti-aliased";
        EXPECT_GT(clear, image->GetWidth() * image->GetHeight() / 3) << "mostly transparent";
    }
}

// Rows run bottom-up: each ornament's ink gathers in its own corner, the loader's sky is
// blue at the top and warm near the horizon.
TEST_F(UiArtTest, PicturesAreTheRightWayUp)
{
    // right and top give the quarter where the alpha-weighted centre of the ink must fall.
    struct Corner {
        const char* name;
        bool right;
        bool top;
    };
    for (const Corner& corner : { Corner{ "4loader_ld.tga", false, false }, Corner{ "4loader_rd.tga", true, false },
                                  Corner{ "4loader_lu.tga", false, true }, Corner{ "4loader_ru.tga", true, true } }) {
        SCOPED_TRACE(corner.name);
        const Pointer<Image> image = Picture(corner.name);
        ASSERT_TRUE(image);
        // Sums alpha, alpha * x and alpha * y so that the two ratios below give the alpha-weighted
        // centre.
        double weight = 0, sumX = 0, sumY = 0;
        for (int y = 0; y < image->GetHeight(); ++y)
            for (int x = 0; x < image->GetWidth(); ++x) {
                const double alpha = AlphaAt(*image, x, y);
                weight += alpha;
                sumX += alpha * x;
                sumY += alpha * y;
            }
        // A fully transparent picture would divide by zero below.
        ASSERT_GT(weight, 0);
        EXPECT_EQ(sumX / weight > image->GetWidth() / 2.0, corner.right);
        // Row 0 is the bottom row, so a centre above half the height means the ink sits at the
        // top; in a 64-row picture a centre at y = 50 passes for a top corner.
        EXPECT_EQ(sumY / weight > image->GetHeight() / 2.0, corner.top);
    }

    const Pointer<Image> loader = Picture("loader.jpg");
    ASSERT_TRUE(loader);
    // Averages one byte channel over a row of the three-byte-per-pixel loader picture; the
    // messages treat channel 2 as blue and channel 0 as red.
    auto rowMean = [&](int y, int channel) {
        double sum = 0;
        for (int x = 0; x < loader->GetWidth(); ++x)
            sum += loader->GetData()[(size_t(y) * size_t(loader->GetWidth()) + size_t(x)) * 3 + size_t(channel)];
        return sum / loader->GetWidth();
    };
    // Because rows run bottom-up, height - 4 lies near the top of the picture and 2/5 of the
    // height lies below the middle; for 480 rows these are rows 476 and 192.
    const int top = loader->GetHeight() - 4;
    const int horizon = loader->GetHeight() * 2 / 5;
    EXPECT_GT(rowMean(top, 2), rowMean(top, 0)) << "blue sky above";
    EXPECT_GT(rowMean(horizon, 0), rowMean(horizon, 2)) << "warm glow at the horizon";
    EXPECT_LT(rowMean(4, 0) + rowMean(4, 1), rowMean(horizon, 0) + rowMean(horizon, 1)) << "dark street below";
}

// No two glyphs may be mistaken for each other: their masks differ in many pixels.
TEST_F(UiArtTest, GlyphsDifferFromEachOther)
{
    // Each glyph is kept with its name so that failures can say which pair matched.
    std::vector<std::pair<std::string, Pointer<Image>>> glyphs;
    for (const VornTest::ExpectedPicture& picture : VornTest::expectedPictures)
        if (std::strncmp(picture.name, "digit_", 6) == 0)
            glyphs.push_back({ picture.name, Picture(picture.name) });
    // 15 glyphs give 105 pairs in the loops below.
    ASSERT_EQ(glyphs.size(), 15u);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        ASSERT_TRUE(glyphs[i].second) << glyphs[i].first;
        for (size_t j = i + 1; j < glyphs.size(); ++j) {
            const Image& a = *glyphs[i].second;
            const Image& b = *glyphs[j].second;
            ASSERT_TRUE(glyphs[j].second) << glyphs[j].first;
            int different = 0;
            for (int y = 0; y < a.GetHeight(); ++y)
                for (int x = 0; x < a.GetWidth(); ++x)
                    different += std::abs(AlphaAt(a, x, y) - AlphaAt(b, x, y)) > 128 ? 1 : 0;
            EXPECT_GT(different, 40) << glyphs[i].first << " and " << glyphs[j].first;
        }
    }
}

TEST_F(UiArtTest, DrawingAgainGivesTheSameBytes)
{
    VornTest::TempDirectory again;
    // Draws into a second temporary folder without a failing-name output, then compares it byte
    // for byte with the suite's copy.
    ASSERT_EQ(WriteFrom(again.Path()), 0);
    for (const VornTest::ExpectedPicture& picture : VornTest::expectedPictures) {
        Bytes second;
        ASSERT_TRUE(VornTest::ReadFileBytes(again.File(picture.name), second));
        EXPECT_TRUE(second == FileOf(picture.name)) << picture.name;
    }
}

// Packed as vorn-rar packs a folder, the archive lists exactly the pictures, gives back each
// one unchanged, and mounted like "CustomData.rar2" serves them to the image loader.
TEST_F(UiArtTest, PackedArchiveGivesBackEveryPicture)
{
    // contents owns the picture bytes, and entries point into them, so it must be filled first and
    // must outlive the call to WriteRarArchive.
    std::vector<Bytes> contents;
    std::vector<RarWriterEntry> entries;
    for (int i = 0; i < UiArt::GetPictureCount(); ++i)
        contents.push_back(FileOf(UiArt::GetPicture(i).fileName));
    for (int i = 0; i < UiArt::GetPictureCount(); ++i)
        entries.push_back({ UiArt::GetPicture(i).fileName, contents[size_t(i)].data(),
                            uint32_t(contents[size_t(i)].size()), false, 0x58210000u, 0 });
    uint8_t* archive = nullptr;
    size_t archiveSize = 0;
    // The archive buffer comes back from the writer; it is copied into packed and released with
    // delete[].
    ASSERT_EQ(WriteRarArchive(entries.data(), int(entries.size()), &archive, &archiveSize), 0);
    const Bytes packed(archive, archive + archiveSize);
    delete[] archive;

    RarEntry* list = nullptr;
    // The returned count must equal the number of pictures, and the linked listing is freed once
    // its names are copied.
    EXPECT_EQ(ListArchive(packed.data(), packed.size(), &list), ExpectedCount);
    std::set<std::string> names;
    for (RarEntry* entry = list; entry; entry = entry->next)
        names.insert(entry->name);
    FreeListing(list);
    // A count equal to ExpectedCount after inserting into a set proves that no name is packed
    // twice.
    EXPECT_EQ(names.size(), size_t(ExpectedCount));
    for (int i = 0; i < UiArt::GetPictureCount(); ++i) {
        const char* name = UiArt::GetPicture(i).fileName;
        EXPECT_EQ(names.count(name), 1u) << name;
        uint8_t* data = nullptr;
        uint32_t size = 0;
        // Each entry is extracted by name, must match its source bytes exactly, and is released
        // with delete[].
        ASSERT_EQ(ExtractEntry(packed.data(), packed.size(), name, "", &data, &size), StatusOk) << name;
        EXPECT_TRUE(Bytes(data, data + size) == contents[size_t(i)]) << name;
        delete[] data;
    }

    {
        MemoryFile file{ String("CustomData.rar2") };
        uint8_t* copy = new uint8_t[packed.size()];
        std::memcpy(copy, packed.data(), packed.size());
        file.SetSourceData(copy, uint32_t(packed.size()));
        // Mounts the archive under the name the host uses, so FindFile below resolves the pictures
        // through it.
        ASSERT_EQ(FileManager::MountArchive(&file), 0);
    }
    for (const VornTest::ExpectedPicture& picture : VornTest::expectedPictures) {
        VirtualFile* file = FileManager::FindFile(String(picture.name));
        ASSERT_NE(file, nullptr) << picture.name;
        const Pointer<Image> image = new Image(file, String());
        EXPECT_EQ(image->GetWidth(), picture.width) << picture.name;
        EXPECT_EQ(image->GetHeight(), picture.height) << picture.name;
    }
    // Removes every mounted directory so that later tests see an empty root; the loop relies on
    // each delete taking the directory off the root's list.
    while (FileManager::GetRoot()->GetDirectoryCount() > 0)
        delete FileManager::GetRoot()->GetDirectory(0);
}
