// A saver whose scene archive was swapped by vorn-scr, read through Windows' own resource
// functions: the scene archive is the new one, and every other resource is the built
// saver's, byte for byte.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "engine/core/ResourceNumbers.h"
#include "tests/windows/support/SaverProcess.h"

namespace {

// The L"" prefix joined to the macro's narrow literal makes the whole path a wide string.
const wchar_t* const swapDirectory = L"" VORN_SWAP_DIR;

// The bytes of MEDIADATA `number` in the program, or "<missing>".
std::string MediaData(HMODULE program, int number, WORD language)
{
    // A lookup or load that fails yields the "<missing>" marker, which differs from any real
    // archive, so the comparisons below fail instead of crashing.
    HRSRC found = FindResourceExW(program, L"MEDIADATA", MAKEINTRESOURCEW(number), language);
    if (!found)
        return "<missing>";
    HGLOBAL loaded = LoadResource(program, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    // The length comes from SizeofResource, so zero bytes inside the resource are kept.
    return bytes ? std::string(static_cast<const char*>(bytes), SizeofResource(program, found)) : "<missing>";
}

std::wstring Wide(const char* text)
{
    std::wstring wide;
    // Each byte becomes one wide character of the same value, which reproduces the path only for
    // single-byte characters.
    for (const char* c = text; *c; ++c)
        wide.push_back(wchar_t(static_cast<unsigned char>(*c)));
    return wide;
}

} // namespace

TEST(ScrSwapTest, SwappedSaverCarriesTheNewSceneArchiveAndEverythingElseUnchanged)
{
    const std::wstring swapped = std::wstring(swapDirectory) + L"\\Swapped.scr";
    // LOAD_LIBRARY_AS_DATAFILE maps both savers for resource reads only, so none of their code
    // runs.
    HMODULE original = LoadLibraryExW(Wide(VORN_SCR_PATH).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HMODULE copy = LoadLibraryExW(swapped.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(original, nullptr);
    ASSERT_NE(copy, nullptr);
    const std::string archive = ReadWholeFile(std::wstring(swapDirectory) + L"\\Media.rar2");
    ASSERT_FALSE(archive.empty());
    const WORD english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    EXPECT_EQ(MediaData(copy, VORN_RESOURCE_SCENE_ARCHIVE, english), archive);
    // This check fails if the original already held the same archive, in which case the check
    // above would prove nothing.
    EXPECT_NE(MediaData(original, VORN_RESOURCE_SCENE_ARCHIVE, english), archive);
    const struct {
        int number;
        WORD language;
    } kept[] = { { VORN_RESOURCE_UI_ARCHIVE, english },
                 { VORN_RESOURCE_STRINGS, 0 },
                 { VORN_RESOURCE_STRINGS, MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA) },
                 { VORN_RESOURCE_DEFAULTS, 0 },
                 { VORN_RESOURCE_DEFAULTS, MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA) } };
    // Language 0 is the neutral language; each kept resource must exist in the built saver and
    // match the copy exactly.
    for (const auto& k : kept) {
        const std::string before = MediaData(original, k.number, k.language);
        EXPECT_NE(before, "<missing>") << k.number;
        EXPECT_EQ(MediaData(copy, k.number, k.language), before) << k.number << " " << k.language;
    }
    FreeLibrary(copy);
    FreeLibrary(original);
}
