// The user-interface archive as the saver carries it: MEDIADATA resource VORN_RESOURCE_UI_ARCHIVE of the built
// Dustvale.scr, read through the real Win32 resource functions (the saver loaded as a data
// file), mounted as "CustomData.rar2" and every picture decoded through the Windows build's
// image codecs with the size and format the host draws it at.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Pointer.h"
#include "engine/core/ResourceNumbers.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "tests/support/UiPictures.h"
#include "tests/windows/support/EngineWithCodecs.h"
#include "tests/windows/support/SaverProcess.h"

using namespace Vorn;

namespace {

[[maybe_unused]] ::testing::Environment* const engineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineWithCodecs({ "BMPImageCodec", "JPGImageCodec", "TGAImageCodec",
                                                               "RAR2FileCodec" }));

} // namespace

TEST(UiArchive, SaverCarriesEveryUserInterfacePicture)
{
    std::string error;
    const std::string archive = ReadSaverResource(VORN_RESOURCE_UI_ARCHIVE, &error);
    ASSERT_FALSE(archive.empty()) << error;
    {
        MemoryFile file{ String("CustomData.rar2") };
        uint8_t* copy = new uint8_t[archive.size()];
        std::memcpy(copy, archive.data(), archive.size());
        file.SetSourceData(copy, static_cast<uint32_t>(archive.size()));
        ASSERT_EQ(FileManager::MountArchive(&file), 0);
    }
    VirtualDirectory* root = FileManager::GetRoot();
    ASSERT_EQ(root->GetDirectoryCount(), 1);
    VirtualDirectory* mounted = root->GetDirectory(0);
    EXPECT_STREQ(mounted->GetName().GetBuffer(), "CustomData.rar2");

    std::set<std::string> names;
    for (int32_t i = 0; i < mounted->GetFileCount(); ++i)
        names.insert(mounted->GetFile(i)->GetName().GetBuffer());
    std::set<std::string> wanted;
    for (const VornTest::ExpectedPicture& picture : VornTest::expectedPictures)
        wanted.insert(picture.name);
    EXPECT_EQ(names, wanted);
    EXPECT_EQ(mounted->GetDirectoryCount(), 0);

    for (const VornTest::ExpectedPicture& picture : VornTest::expectedPictures) {
        SCOPED_TRACE(picture.name);
        VirtualFile* file = FileManager::FindFile(String(picture.name));
        ASSERT_NE(file, nullptr);
        const Pointer<Image> image = new Image(file, String());
        ASSERT_NE(image->GetData(), nullptr);
        EXPECT_EQ(image->GetWidth(), picture.width);
        EXPECT_EQ(image->GetHeight(), picture.height);
        EXPECT_EQ(image->GetFormat(), picture.format);
    }
    while (root->GetDirectoryCount() > 0)
        delete root->GetDirectory(0);
}
