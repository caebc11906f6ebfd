// The JPEG codec against the cross-built libjpeg: its error exit jumps back across the
// library's frames under Win64 unwinding, its file destination writes through this
// program's C run-time, and a real photo decodes to the same pixels as in the native build.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/Image.h"
#include "engine/resources/JpgImageCodec.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Sha256.h"
#include "tests/windows/support/EngineWithCodecs.h"

using namespace Vorn;

namespace {

[[maybe_unused]] ::testing::Environment* const engineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineWithCodecs({ "JPGImageCodec", "RAR2FileCodec" }));

int Load(Image& image, const char* name, const std::vector<uint8_t>& bytes)
{
    MemoryFile file{ String(name) };
    uint8_t* copy = new uint8_t[bytes.size()];
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    file.SetSourceData(copy, static_cast<uint32_t>(bytes.size()));
    return image.LoadFromFile(&file);
}

} // namespace

TEST(JpegCodec, DataThatIsNoJpegLogsTheLibraryMessageAndFails)
{
    Image image(String("poster"), PixelAlpha, 1, 1);
    image.GetData()[0] = 42;
    LogCapture log;
    EXPECT_EQ(Load(image, "fake.jpg", std::vector<uint8_t>{ 'B', 'M', 1, 2, 3, 4, 5, 6 }), 1);
    ASSERT_GE(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].rfind("WARNING. ", 0), 0u);
    // The library's message with its placeholders filled: the first two bytes, "BM".
    EXPECT_NE(log.Lines()[0].find(" Not a JPEG file: starts with 0x42 0x4d"), std::string::npos);
    EXPECT_EQ(log.Lines()[1], "ERROR. Неудачна загрузка изображения [poster].");
    EXPECT_EQ(image.GetWidth(), 1);
    EXPECT_EQ(image.GetData()[0], 42);
}

// An installed saver runs with the system folder as its current folder, where a user
// cannot write: the codec's temporary file goes to the user's temporary folder (here a
// private one, through TMP) and is gone once the save is done.
TEST(JpegCodec, SavedPictureLoadsBackThroughTheTemporaryFileWhenTheCurrentFolderIsReadOnly)
{
    char base[MAX_PATH];
    ASSERT_NE(GetTempPathA(sizeof base, base), 0u);
    const std::string folder = std::string(base) + "vorn-jpeg-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    char previousTmp[MAX_PATH] = {};
    const DWORD hadTmp = GetEnvironmentVariableA("TMP", previousTmp, sizeof previousTmp);
    ASSERT_TRUE(SetEnvironmentVariableA("TMP", folder.c_str()));
    char previousFolder[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(sizeof previousFolder, previousFolder), 0u);
    // Wine's drive Z: is the Linux root; /proc takes no new files, not even from root.
    ASSERT_TRUE(SetCurrentDirectoryA("Z:\\proc"));
    EXPECT_FALSE(VornTest::WriteFileBytes("jpeg-probe", std::vector<uint8_t>{ 1 })) << "the folder must be read-only";

    Image image(String("photo"), PixelRgb, 24, 16);
    for (int i = 0; i < image.GetDataSize(); ++i)
        image.GetData()[i] = static_cast<uint8_t>(40 + i % 72 + (i / 72) * 4);
    const std::string target = folder + "\\out.jpg";
    VirtualFile file{ String(target.c_str()) };
    const int status = image.SaveToFile(&file);

    std::vector<uint8_t> saved;
    const bool read = VornTest::ReadFileBytes(target, saved);
    std::remove(target.c_str());
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*.tmp").c_str(), &found);
    const bool leftover = search != INVALID_HANDLE_VALUE;
    if (leftover)
        FindClose(search);
    SetCurrentDirectoryA(previousFolder);
    SetEnvironmentVariableA("TMP", hadTmp ? previousTmp : nullptr);
    RemoveDirectoryA(folder.c_str());

    ASSERT_EQ(status, 0);
    EXPECT_FALSE(leftover) << "the temporary file is removed";
    ASSERT_TRUE(read);
    ASSERT_GT(saved.size(), 2u);
    EXPECT_EQ(saved[0], 0xFF);
    EXPECT_EQ(saved[1], 0xD8);
    Image loaded;
    ASSERT_EQ(Load(loaded, "photo.jpg", saved), 0);
    ASSERT_EQ(loaded.GetDataSize(), image.GetDataSize());
    int worst = 0;
    for (int i = 0; i < image.GetDataSize(); ++i) {
        const int difference = loaded.GetData()[i] - image.GetData()[i];
        worst = std::max(worst, difference < 0 ? -difference : difference);
    }
    EXPECT_LE(worst, 12);
}

TEST(JpegCodec, RealPhotoDecodesAsInTheNativeBuild)
{
    std::vector<uint8_t> archive;
    ASSERT_TRUE(VornTest::ReadFileBytes(std::string(VORN_TEST_DATA_DIR) + "\\rar20\\sharpcompress_Rar2.rar", archive));
    {
        MemoryFile file{ String("Rar2.rar2") };
        uint8_t* copy = new uint8_t[archive.size()];
        std::memcpy(copy, archive.data(), archive.size());
        file.SetSourceData(copy, static_cast<uint32_t>(archive.size()));
        ASSERT_EQ(FileManager::MountArchive(&file), 0);
    }
    const Image image(FileManager::FindFile(String("jpg/test.jpg")), String());
    while (FileManager::GetRoot()->GetDirectoryCount() > 0)
        delete FileManager::GetRoot()->GetDirectory(0);
    EXPECT_EQ(image.GetWidth(), 384);
    EXPECT_EQ(image.GetHeight(), 512);
    EXPECT_EQ(image.GetFormat(), PixelRgb);
    ASSERT_EQ(image.GetDataSize(), 384 * 512 * 3);
    EXPECT_EQ(VornTest::Sha256Hex(image.GetData(), static_cast<size_t>(image.GetDataSize())),
              "09967eda30718a3838d9d65124f5f370f5ce38a72ce0e979abe4bd4e0d54ee68");
}
