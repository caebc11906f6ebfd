// Archives carried as "MEDIADATA" resources of this program (ResourceArchiveTest.rc),
// mounted through the real Win32 resource functions and read back through FileManager.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/resources/Codec.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Sha256.h"
#include "tests/windows/support/EngineWithCodecs.h"

using namespace Vorn;

namespace {

[[maybe_unused]] ::testing::Environment* const engineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineWithCodecs({ "RAR2FileCodec" }));

// SHA-256 of a file found by path, or a note saying why there is none.
std::string HashOf(const char* path)
{
    VirtualFile* file = FileManager::FindFile(String(path));
    if (!file)
        return "not found";
    if (file->Open(VirtualFile::ReadMode) != 0)
        return "cannot open";
    std::string hash = VornTest::Sha256Hex(file->GetBuffer(), static_cast<size_t>(file->GetSize()));
    file->Close();
    return hash;
}

} // namespace

TEST(ResourceArchive, MountedResourcesOpenTheirFilesByPath)
{
    LogCapture log;
    ASSERT_EQ(FileManager::MountResourceArchive(502, String("Media.rar2")), 0);
    ASSERT_EQ(FileManager::MountResourceArchive(503, String("Solid.rar2")), 0);
    EXPECT_TRUE(log.Contains("INFO. Директория [Media.rar2] добавлена к директории []."));

    VirtualDirectory* root = FileManager::GetRoot();
    ASSERT_EQ(root->GetDirectoryCount(), 2);

    // Stored with '\' and folder entries before their files; found with either separator.
    EXPECT_EQ(HashOf("jpg\\test.jpg"), "b251c7501fb0f55dd4a92feabe0a6f5733bc40a02679498155fae9b30138fc53");
    EXPECT_EQ(HashOf("exe/test.exe"), "8557928804f57ecc340b3bb38b095a3607474ec8deb0076f316fcfe02b562106");
    // The second entry of the solid archive refers back into the first one's bytes.
    EXPECT_EQ(HashOf("PROSE.TXT"), "3bedeb29b1bd0f6291a1ac15be31ad7867f85f234de9604f2976134b756fac0b");
    EXPECT_EQ(HashOf("REPEAT.TXT"), "80edbd9d907f4ea617d4803e80b071f7afc6498cbacd4463c5a825492f114ff2");

    VirtualFile* picture = FileManager::FindFile(String("test.jpg"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(std::string(picture->GetPath().GetBuffer()), "Media.rar2/jpg/test.jpg");

    while (root->GetDirectoryCount() > 0)
        delete root->GetDirectory(0);
}

TEST(ResourceArchive, MissingResourceMountsNothing)
{
    LogCapture log;
    EXPECT_EQ(FileManager::MountResourceArchive(999, String("Missing.rar2")), 1);
    const std::vector<std::string> expected = {
        "ERROR. Невозможно найти ресурс ID[999].",
        "WARNING. Невозможно прочитать ресурс ID[999] Имя[Missing.rar2].",
    };
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(FileManager::GetRoot()->GetDirectoryCount(), 0);
}
