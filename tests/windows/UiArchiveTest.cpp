// The user-interface archive as the saver carries it: resource MEDIADATA 134 of the built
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
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"

using namespace Vorn;

namespace {

class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(Engine::Initialize(), 0);
        for (const char* codec : { "BMPImageCodec", "JPGImageCodec", "TGAImageCodec", "RAR2FileCodec" })
            ASSERT_EQ(CodecManager::LoadCodec(String(codec)), 0) << codec;
    }
    void TearDown() override { EXPECT_EQ(Engine::Shutdown(), 0); }
};

[[maybe_unused]] ::testing::Environment* const engineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

struct Expected {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t format;
};

const Expected expectedPictures[] = {
    { "preview.bmp", 152, 112, PixelRgb },       { "settings.bmp", 200, 150, PixelRgb },
    { "logo.bmp", 256, 96, PixelRgb },           { "loader.jpg", 1024, 768, PixelRgb },
    { "4loader_ld.tga", 96, 96, PixelRgba },     { "4loader_rd.tga", 96, 96, PixelRgba },
    { "4loader_lu.tga", 96, 96, PixelRgba },     { "4loader_ru.tga", 96, 96, PixelRgba },
    { "digit_0.tga", 32, 64, PixelRgba },        { "digit_1.tga", 32, 64, PixelRgba },
    { "digit_2.tga", 32, 64, PixelRgba },        { "digit_3.tga", 32, 64, PixelRgba },
    { "digit_4.tga", 32, 64, PixelRgba },        { "digit_5.tga", 32, 64, PixelRgba },
    { "digit_6.tga", 32, 64, PixelRgba },        { "digit_7.tga", 32, 64, PixelRgba },
    { "digit_8.tga", 32, 64, PixelRgba },        { "digit_9.tga", 32, 64, PixelRgba },
    { "digit_dot.tga", 32, 64, PixelRgba },      { "digit_ddot.tga", 32, 64, PixelRgba },
    { "digit_a.tga", 32, 64, PixelRgba },        { "digit_p.tga", 32, 64, PixelRgba },
    { "digit_m.tga", 32, 64, PixelRgba },
};

// A copy of the saver's resource, or an empty string with the reason in *error.
std::string ReadSaverResource(int id, std::string* error)
{
    HMODULE saver = LoadLibraryExA(VORN_SCR_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!saver) {
        *error = "cannot load " VORN_SCR_PATH " as a data file";
        return std::string();
    }
    std::string bytes;
    HRSRC found = FindResourceA(saver, MAKEINTRESOURCEA(id), "MEDIADATA");
    HGLOBAL loaded = found ? LoadResource(saver, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data)
        bytes.assign(static_cast<const char*>(data), SizeofResource(saver, found));
    else
        *error = "no MEDIADATA resource " + std::to_string(id);
    FreeLibrary(saver);
    return bytes;
}

} // namespace

TEST(UiArchive, SaverCarriesEveryUserInterfacePicture)
{
    std::string error;
    const std::string archive = ReadSaverResource(134, &error);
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
    for (const Expected& picture : expectedPictures)
        wanted.insert(picture.name);
    EXPECT_EQ(names, wanted);
    EXPECT_EQ(mounted->GetDirectoryCount(), 0);

    for (const Expected& picture : expectedPictures) {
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
