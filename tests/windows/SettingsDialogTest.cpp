// The settings dialog of the real Dustvale.scr "/c", driven from outside as a user would:
// track bars moved, boxes and buttons clicked, a photo chosen through the system's open-file
// dialog, then OK or Cancel, and the registry and the photo file read back. The mode list's
// rule for repeated modes is checked in process against a renderer with a list of the
// test's own. Run under a virtual desktop with VORN_DIALOG_PICTURES set, the program instead
// saves pictures of both dialogs for people to look at and checks on the screen that the film
// strength re-tints the preview.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Image.h"
#include "engine/resources/ModuleManager.h"
#include "engine/resources/VirtualFile.h"
#include "host/DialogControls.h"
#include "tests/support/LogCapture.h"
#include "tests/windows/support/AcceptingSaver.h"
#include "tests/windows/support/DevicePictures.h"
#include "tests/windows/support/EngineWithCodecs.h"
#include "tests/windows/support/SaverProcess.h"
#include "tests/windows/support/WaitFor.h"

using namespace Vorn;

namespace {

[[maybe_unused]] ::testing::Environment* const engineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineWithCodecs({ "BMPImageCodec", "JPGImageCodec" }));

// As the shipped defaults text writes it: the doubled backslashes are part of the path.
const char* const keyPath = "Software\\\\HALVARD Studio\\\\Dustvale 3D Screensaver";
const wchar_t* const settingsTitle = L"Dustvale 3D Screensaver Configuration";
const wchar_t* const appName = L"Dustvale 3D Screensaver";
constexpr DWORD WaitLimit = 60000; // milliseconds; every wait ends early once its window shows

std::wstring PhotoFile()
{
    return AppDataFolder() + L"\\HALVARD Studio\\Dustvale 3D Screensaver\\Foto.bmp";
}

// An earlier photo, with the folders the saver makes for it.
bool PutPhoto(const std::string& bytes);

// --- windows of the saver's process ------------------------------------------------------------

// Dustvale.scr "/c", ended when the test is done with it.
class ConfigureRun {
public:
    ConfigureRun()
    {
        std::wstring line = L"\"" VORN_SCR_PATH L"\" /c";
        std::vector<wchar_t> buffer(line.begin(), line.end());
        buffer.push_back(0);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        started = CreateProcessW(L"" VORN_SCR_PATH, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &process) != 0;
    }
    ~ConfigureRun()
    {
        if (!started)
            return;
        if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    DWORD Id() const { return process.dwProcessId; }
    // The settings dialog once it shows, or null.
    HWND Dialog()
    {
        HWND dialog = nullptr;
        if (started)
            WaitFor([&] { return (dialog = FindDialog(process.dwProcessId, settingsTitle)) != nullptr; });
        return dialog;
    }
    bool Ended(DWORD* exitCode)
    {
        if (!started || WaitForSingleObject(process.hProcess, WaitLimit) != WAIT_OBJECT_0)
            return false;
        GetExitCodeProcess(process.hProcess, exitCode);
        return true;
    }

private:
    bool started = false;
    PROCESS_INFORMATION process = {};
};

// --- the user's hands --------------------------------------------------------------------------

void Click(HWND dialog, int id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// For a button whose action waits for the user (another dialog, the end of this one).
void ClickLater(HWND dialog, int id)
{
    PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// The track bar moves and tells its dialog, as a drag of its thumb does.
void Slide(HWND dialog, int id, int position)
{
    HWND bar = GetDlgItem(dialog, id);
    SendMessageW(bar, TBM_SETPOS, TRUE, position);
    SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(bar));
    SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(bar));
}

bool Ticked(HWND dialog, int id)
{
    return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != 0;
}

int Position(HWND dialog, int id)
{
    return int(SendMessageW(GetDlgItem(dialog, id), TBM_GETPOS, 0, 0));
}

std::wstring Text(HWND window)
{
    wchar_t text[512] = {};
    SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    return text;
}

std::wstring ItemText(HWND dialog, int id)
{
    return Text(GetDlgItem(dialog, id));
}

std::vector<std::wstring> ModeListItems(HWND dialog)
{
    HWND list = GetDlgItem(dialog, VORN_CTL_MODE_LIST);
    std::vector<std::wstring> items;
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[128] = {};
        if (SendMessageW(list, CB_GETLBTEXTLEN, i, 0) < 128)
            SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

// --- the registry and files ---------------------------------------------------------------------

const char* const valueNames[] = { "ShowFPS", "ExitOnMouseMove", "ShowTime", "UseDesktopSettings", "Music",
                                   "SFX", "Hour24", "Volume", "Width", "Height", "ColorDepth", "AntiAliasing",
                                   "Gamma", "FilmResolution", "OldFilmPower" };

std::map<std::string, DWORD> RegistryValues()
{
    std::map<std::string, DWORD> values;
    for (const char* name : valueNames) {
        DWORD value = 0, size = sizeof value;
        if (RegGetValueA(HKEY_CURRENT_USER, keyPath, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS)
            values[name] = value;
    }
    return values;
}

void WriteValue(const char* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

DWORD FloatBits(float value)
{
    DWORD bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD done = 0;
    const bool written = WriteFile(file, bytes.data(), DWORD(bytes.size()), &done, nullptr) && done == bytes.size();
    CloseHandle(file);
    return written;
}

bool PutPhoto(const std::string& bytes)
{
    CreateDirectoryW((AppDataFolder() + L"\\HALVARD Studio").c_str(), nullptr);
    CreateDirectoryW((AppDataFolder() + L"\\HALVARD Studio\\Dustvale 3D Screensaver").c_str(), nullptr);
    return WriteBytes(PhotoFile(), bytes);
}

// A picture decoded by the engine's codecs from bytes, the codec chosen by the name.
Pointer<Image> Decode(const std::string& bytes, const char* name)
{
    MemoryFile file{ String(name) };
    uint8_t* copy = new uint8_t[bytes.size() + 1];
    std::memcpy(copy, bytes.data(), bytes.size());
    file.SetSourceData(copy, uint32_t(bytes.size()));
    Pointer<Image> image = new Image();
    if (image->LoadFromFile(&file) != 0)
        return Pointer<Image>();
    return image;
}

// A colour ramp as a JPEG made by the engine's codec.
std::string MakeJpeg(int width, int height)
{
    Pointer<Image> picture = new Image(String("ramp"), PixelRgb, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = picture->GetData() + (size_t(y) * width + x) * 3;
            pixel[0] = uint8_t(x * 255 / width);
            pixel[1] = uint8_t(y * 255 / height);
            pixel[2] = uint8_t((x / 8 + y / 8) % 2 ? 200 : 40);
        }
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "vorn-dialog-ramp-" + std::to_string(GetCurrentProcessId()) + ".jpg";
    std::string bytes;
    {
        VirtualFile file{ String(path.c_str()) };
        if (picture->SaveToFile(&file) == 0)
            bytes = ReadWholeFile(std::wstring(path.begin(), path.end()));
    }
    DeleteFileA(path.c_str());
    return bytes;
}

// The JPEG with its frame header claiming the given size.
std::string WithClaimedSize(std::string jpeg, int width, int height)
{
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (uint8_t(jpeg[i]) == 0xFF && uint8_t(jpeg[i + 1]) == 0xC0) {
            jpeg[i + 5] = char(height >> 8), jpeg[i + 6] = char(height);
            jpeg[i + 7] = char(width >> 8), jpeg[i + 8] = char(width);
            break;
        }
    return jpeg;
}

// Full sepia in steps of the 8-bit picture: the brightness of the colour (its channels
// weighed 0.299, 0.587 and 0.184), lifted by the tint of 80, 43 and -23 steps, each channel
// held within 0 to 255 and raised to a whole step. Worked out by hand:
//   black (0, 0, 0):        brightness 0, so (80, 43, 0);
//   grey (128, 128, 128):   1.07 * 128 = 136.96, so (216.96, 179.96, 113.96) = (217, 180, 114);
//   white (255, 255, 255):  1.07 * 255 = 272.85, so (255, 255, 249.85) = (255, 255, 250);
//   (200, 100, 50):         59.8 + 58.7 + 9.2 = 127.7, so (207.7, 170.7, 104.7) = (208, 171, 105).
Rgb FullSepia(int red, int green, int blue)
{
    const double brightness = 0.299 * red + 0.587 * green + 0.184 * blue;
    auto channel = [](double value) { return int(std::ceil(std::fmin(std::fmax(value, 0.0), 255.0))); };
    return Rgb{ channel(brightness + 80), channel(brightness + 43), channel(brightness - 23) };
}

// The stored photo's pixel as the dialog must make it: the nearest source pixel below the
// scaled position, in full sepia.
Rgb ExpectedSepia(const Image& source, int width, int height, int x, int y)
{
    const int sourceX = x * source.GetWidth() / width, sourceY = y * source.GetHeight() / height;
    const uint8_t* p = source.GetData() + (size_t(sourceY) * source.GetWidth() + sourceX) * 3;
    return FullSepia(p[0], p[1], p[2]);
}

std::string LogText()
{
    return ReadWholeFile(AppDataFolder() + L"\\HALVARD Studio\\VornLog.txt");
}

class SettingsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, keyPath);
        DeleteFileW(PhotoFile().c_str());
    }
    void TearDown() override
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, keyPath);
        DeleteFileW(PhotoFile().c_str());
    }

    // Presses the photo button, types the path into the system's open-file dialog and
    // presses its Open button.
    static void ChoosePhoto(DWORD process, HWND dialog, const std::wstring& path)
    {
        ClickLater(dialog, VORN_CTL_LOAD_PHOTO);
        HWND open = nullptr;
        HWND name = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            open = FindDialog(process, nullptr, dialog);
            name = open ? GetDlgItem(open, 1152) : nullptr; // the file-name box: edt1, or cmb13
            if (open && !name)
                name = GetDlgItem(open, 1148);
            return name != nullptr;
        })) << "no open-file dialog";
        SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        PostMessageW(open, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(open, IDOK)));
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(open) || !IsWindowVisible(open); })) << "the open-file dialog stayed";
    }
};

} // namespace

// Every control starts from the settings (here the shipped defaults of a first run), reacts
// as the user works it, and OK writes what the user chose.
TEST_F(SettingsDialog, ControlsFollowTheUserAndOkWritesWhatWasChosen)
{
    ConfigureRun run;
    HWND dialog = run.Dialog();
    ASSERT_NE(dialog, nullptr) << "no settings dialog";

    EXPECT_EQ(ItemText(dialog, VORN_CTL_MODE_BOX), L"Video Mode");
    EXPECT_EQ(ItemText(dialog, VORN_CTL_WIDESCREEN), L"Widescreen");
    EXPECT_EQ(ItemText(dialog, VORN_CTL_LOAD_PHOTO), L"Insert a photo (Square ones are best)");
    EXPECT_EQ(ItemText(dialog, VORN_CTL_GAMMA_PERCENT), L"100%");
    EXPECT_EQ(Position(dialog, VORN_CTL_GAMMA), 0);
    EXPECT_EQ(Position(dialog, VORN_CTL_VOLUME), 50);
    EXPECT_EQ(Position(dialog, VORN_CTL_FILM_POWER), 30);
    EXPECT_TRUE(Ticked(dialog, VORN_CTL_USE_DESKTOP));
    EXPECT_FALSE(Enabled(dialog, VORN_CTL_MODE_LIST));
    EXPECT_TRUE(Ticked(dialog, VORN_CTL_12_HOUR));
    EXPECT_FALSE(Ticked(dialog, VORN_CTL_24_HOUR));
    EXPECT_TRUE(Ticked(dialog, VORN_CTL_SHOW_TIME));
    EXPECT_TRUE(Enabled(dialog, VORN_CTL_12_HOUR));
    EXPECT_FALSE(Ticked(dialog, VORN_CTL_SHOW_FPS));
    EXPECT_TRUE(Ticked(dialog, VORN_CTL_WIDESCREEN));

    // Every offered mode is one line "WxHxBbits", each once, and the desktop's is chosen.
    const std::vector<std::wstring> modes = ModeListItems(dialog);
    ASSERT_FALSE(modes.empty());
    for (size_t i = 0; i < modes.size(); ++i) {
        int width = 0, height = 0, bits = 0;
        EXPECT_EQ(swscanf(modes[i].c_str(), L"%dx%dx%dbits", &width, &height, &bits), 3) << modes[i];
        EXPECT_GE(width, 640);
        EXPECT_GE(height, 480);
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(modes[i], modes[j]);
    }
    const LRESULT chosen = SendDlgItemMessageW(dialog, VORN_CTL_MODE_LIST, CB_GETCURSEL, 0, 0);
    ASSERT_NE(chosen, CB_ERR);
    int desktopWidth = 0, desktopHeight = 0, desktopBits = 0;
    swscanf(modes[size_t(chosen)].c_str(), L"%dx%dx%dbits", &desktopWidth, &desktopHeight, &desktopBits);

    const struct {
        int gamma;
        const wchar_t* shown;
    } gammas[] = { { -100, L"0%" }, { 100, L"200%" }, { 0, L"100%" }, { 35, L"135%" } };
    for (const auto& gamma : gammas) {
        Slide(dialog, VORN_CTL_GAMMA, gamma.gamma);
        EXPECT_EQ(ItemText(dialog, VORN_CTL_GAMMA_PERCENT), gamma.shown) << gamma.gamma;
    }
    Slide(dialog, VORN_CTL_VOLUME, 70);

    // The volume means something only while music or effects play.
    Click(dialog, VORN_CTL_MUSIC);
    EXPECT_TRUE(Enabled(dialog, VORN_CTL_VOLUME));
    Click(dialog, VORN_CTL_SFX);
    EXPECT_FALSE(Ticked(dialog, VORN_CTL_SFX));
    EXPECT_FALSE(Enabled(dialog, VORN_CTL_VOLUME));
    EXPECT_FALSE(Enabled(dialog, VORN_CTL_VOLUME_LABEL));
    Click(dialog, VORN_CTL_SFX);
    EXPECT_TRUE(Enabled(dialog, VORN_CTL_VOLUME));
    EXPECT_TRUE(Enabled(dialog, VORN_CTL_VOLUME_LABEL));

    Click(dialog, VORN_CTL_24_HOUR);
    EXPECT_FALSE(Ticked(dialog, VORN_CTL_12_HOUR));
    Click(dialog, VORN_CTL_SHOW_TIME);
    EXPECT_FALSE(Enabled(dialog, VORN_CTL_12_HOUR));
    EXPECT_FALSE(Enabled(dialog, VORN_CTL_24_HOUR));
    Click(dialog, VORN_CTL_SHOW_FPS);
    Click(dialog, VORN_CTL_EXIT_ON_MOUSE);
    Click(dialog, VORN_CTL_USE_DESKTOP);
    EXPECT_TRUE(Enabled(dialog, VORN_CTL_MODE_LIST));
    Click(dialog, VORN_CTL_WIDESCREEN);
    Slide(dialog, VORN_CTL_FILM_POWER, 99); // 99 × 0.01 is a hair below 0.99

    // About shows its texts from the strings table and closes with OK.
    ClickLater(dialog, VORN_CTL_ABOUT);
    HWND about = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (about = FindDialog(run.Id(), L"About", dialog)) != nullptr; })) << "no About";
    EXPECT_EQ(ItemText(about, VORN_CTL_ABOUT_LINE_FIRST), L"Dustvale 3D Screensaver");
    EXPECT_EQ(ItemText(about, VORN_CTL_ABOUT_LINE_FIRST + 1), L"");
    EXPECT_EQ(ItemText(about, VORN_CTL_ABOUT_LINE_FIRST + 7), L"All rights reserved.");
    ClickLater(about, IDOK);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(about); })) << "About stayed open";

    ClickLater(dialog, IDOK);
    DWORD exitCode = 1;
    ASSERT_TRUE(run.Ended(&exitCode));
    EXPECT_EQ(exitCode, 0u);
    std::map<std::string, DWORD> expected = {
        { "ShowFPS", 1 },          { "ExitOnMouseMove", 1 },  { "ShowTime", 0 },  { "UseDesktopSettings", 0 },
        { "Music", 0 },            { "SFX", 1 },              { "Hour24", 1 },    { "Volume", 70 },
        { "Width", DWORD(desktopWidth) }, { "Height", DWORD(desktopHeight) }, { "ColorDepth", DWORD(desktopBits) },
        { "AntiAliasing", 0 },     { "Gamma", 35 },           { "FilmResolution", 0 },
        { "OldFilmPower", FloatBits(99 * 0.01f) },
    };
    EXPECT_EQ(RegistryValues(), expected);

    // The next time the dialog opens, the film strength shows where the user left it.
    ConfigureRun again;
    dialog = again.Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Position(dialog, VORN_CTL_FILM_POWER), 99);
    EXPECT_EQ(ItemText(dialog, VORN_CTL_GAMMA_PERCENT), L"135%");
    ClickLater(dialog, IDCANCEL);
    EXPECT_TRUE(again.Ended(&exitCode));
}

// Cancel leaves the registry exactly as it was, whatever was changed in the dialog.
TEST_F(SettingsDialog, CancelWritesNothing)
{
    WriteValue("Volume", 20);
    WriteValue("Gamma", DWORD(-40));
    WriteValue("Hour24", 7); // any non-zero value reads as on
    const std::map<std::string, DWORD> before = RegistryValues();
    ConfigureRun run;
    HWND dialog = run.Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Position(dialog, VORN_CTL_VOLUME), 20);
    EXPECT_EQ(ItemText(dialog, VORN_CTL_GAMMA_PERCENT), L"60%");
    EXPECT_TRUE(Ticked(dialog, VORN_CTL_24_HOUR));
    Slide(dialog, VORN_CTL_VOLUME, 90);
    Slide(dialog, VORN_CTL_GAMMA, 10);
    Click(dialog, VORN_CTL_MUSIC);
    Click(dialog, VORN_CTL_WIDESCREEN);
    ClickLater(dialog, IDCANCEL);
    DWORD exitCode = 1;
    ASSERT_TRUE(run.Ended(&exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(RegistryValues(), before);
}

// Restore Defaults puts the defaults text's values into the controls and deletes the photo
// at once; the registry keeps the user's values until OK.
TEST_F(SettingsDialog, RestoreDefaultsDeletesThePhotoAndWritesNothingUntilOk)
{
    WriteValue("Volume", 10);
    WriteValue("Gamma", 80);
    WriteValue("ShowFPS", 1);
    WriteValue("FilmResolution", 0);
    WriteValue("OldFilmPower", FloatBits(0.9f));
    ConfigureRun run;
    HWND dialog = run.Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(PutPhoto("BM an earlier photo"));
    EXPECT_EQ(Position(dialog, VORN_CTL_VOLUME), 10);
    EXPECT_EQ(Position(dialog, VORN_CTL_FILM_POWER), 90);

    Click(dialog, VORN_CTL_RESTORE_DEFAULTS);
    EXPECT_EQ(Position(dialog, VORN_CTL_VOLUME), 50);
    EXPECT_EQ(Position(dialog, VORN_CTL_GAMMA), 0);
    EXPECT_EQ(ItemText(dialog, VORN_CTL_GAMMA_PERCENT), L"100%");
    EXPECT_EQ(Position(dialog, VORN_CTL_FILM_POWER), 30);
    EXPECT_FALSE(Ticked(dialog, VORN_CTL_SHOW_FPS));
    EXPECT_TRUE(Ticked(dialog, VORN_CTL_WIDESCREEN));
    EXPECT_EQ(GetFileAttributesW(PhotoFile().c_str()), INVALID_FILE_ATTRIBUTES) << "the photo is still there";
    std::map<std::string, DWORD> registry = RegistryValues();
    EXPECT_EQ(registry["Volume"], 10u);
    EXPECT_EQ(registry["Gamma"], 80u);
    EXPECT_EQ(registry["OldFilmPower"], FloatBits(0.9f));

    ClickLater(dialog, IDOK);
    DWORD exitCode = 1;
    ASSERT_TRUE(run.Ended(&exitCode));
    registry = RegistryValues();
    EXPECT_EQ(registry["Volume"], 50u);
    EXPECT_EQ(registry["Gamma"], 0u);
    EXPECT_EQ(registry["ShowFPS"], 0u);
    EXPECT_EQ(registry["FilmResolution"], 1u);
    EXPECT_EQ(registry["OldFilmPower"], 0x3E99999Au);
}

// A chosen JPEG becomes "Foto.bmp": power-of-two sides of at most 256, every pixel the full
// sepia tone of its nearest source pixel, from a path in any alphabet. What is no JPEG, or
// claims a size no photo needs, is refused with a message box and the earlier photo stays.
TEST_F(SettingsDialog, ChosenPhotoIsStoredInSepiaAndARefusedOneKeepsTheEarlierPhoto)
{
    wchar_t temporary[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temporary), 0u);
    const std::wstring folder = std::wstring(temporary) + L"vorn-фото-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    // The tone the photo is checked against, at the colours worked out by hand.
    EXPECT_TRUE(Near(FullSepia(0, 0, 0), Rgb{ 80, 43, 0 }, 0));
    EXPECT_TRUE(Near(FullSepia(128, 128, 128), Rgb{ 217, 180, 114 }, 0));
    EXPECT_TRUE(Near(FullSepia(255, 255, 255), Rgb{ 255, 255, 250 }, 0));
    EXPECT_TRUE(Near(FullSepia(200, 100, 50), Rgb{ 208, 171, 105 }, 0));
    const std::string large = MakeJpeg(1600, 1200);
    ASSERT_FALSE(large.empty());
    const std::string earlier = "BM the photo chosen before";

    const struct {
        const char* name;
        std::wstring file;
        std::string bytes;
        int width, height; // 0: refused
    } cases[] = {
        { "1600 x 1200", folder + L"\\large.jpg", large, 256, 256 },
        { "200 x 100", folder + L"\\wide.jpg", MakeJpeg(200, 100), 128, 64 },
        { "Cyrillic name", folder + L"\\снимок.jpg", MakeJpeg(300, 300), 256, 256 },
        { "no picture", folder + L"\\words.jpg", "only words, no picture at all", 0, 0 },
        { "claims 20000 x 20000", folder + L"\\huge.jpg", WithClaimedSize(large, 20000, 20000), 0, 0 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(WriteBytes(test.file, test.bytes));
        ConfigureRun run;
        HWND dialog = run.Dialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(PutPhoto(earlier));
        ChoosePhoto(run.Id(), dialog, test.file);
        if (test.width == 0) {
            HWND box = nullptr;
            EXPECT_TRUE(WaitFor([&] { return (box = FindDialog(run.Id(), appName, dialog)) != nullptr; }))
                << "no message box";
            if (box)
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            EXPECT_EQ(ReadWholeFile(PhotoFile()), earlier) << "the earlier photo changed";
        } else {
            ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(PhotoFile()) != earlier; })) << "no photo was stored";
            EXPECT_EQ(FindDialog(run.Id(), appName, dialog), nullptr) << "a message box for a good photo";
            const Pointer<Image> source = Decode(test.bytes, "source.jpg");
            const Pointer<Image> photo = Decode(ReadWholeFile(PhotoFile()), "Foto.bmp");
            ASSERT_TRUE(source && photo);
            ASSERT_EQ(photo->GetFormat(), PixelRgb);
            EXPECT_EQ(photo->GetWidth(), test.width);
            EXPECT_EQ(photo->GetHeight(), test.height);
            int wrong = 0;
            for (int y = 0; y < photo->GetHeight() && photo->GetWidth() == test.width; ++y)
                for (int x = 0; x < test.width; ++x) {
                    const uint8_t* p = photo->GetData() + (size_t(y) * test.width + x) * 3;
                    wrong += !Near(Rgb{ p[0], p[1], p[2] }, ExpectedSepia(*source, test.width, test.height, x, y), 1);
                }
            EXPECT_EQ(wrong, 0) << "pixels off the sepia tone";
        }
        ClickLater(dialog, IDCANCEL);
        DWORD exitCode = 1;
        EXPECT_TRUE(run.Ended(&exitCode));
        DeleteFileW(test.file.c_str());
    }
    RemoveDirectoryW(folder.c_str());

    // The next full-screen start reads the stored photo for the poster without complaint.
    ConfigureRun store;
    HWND dialog = store.Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(WriteBytes(folder + L"\\large.jpg", large));
    ChoosePhoto(store.Id(), dialog, folder + L"\\large.jpg");
    ASSERT_TRUE(WaitFor([] { return GetFileAttributesW(PhotoFile().c_str()) != INVALID_FILE_ATTRIBUTES; }));
    ClickLater(dialog, IDOK);
    DWORD exitCode = 1;
    ASSERT_TRUE(store.Ended(&exitCode));
    DeleteFileW((folder + L"\\large.jpg").c_str());
    RemoveDirectoryW(folder.c_str());
    ASSERT_TRUE(RunSaver(L"/s", 180000, &exitCode));
    const std::string log = LogText();
    const std::string photo = Narrow(PhotoFile());
    EXPECT_NE(log.find("INFO. Конец лога."), std::string::npos);
    // The photo file is read while the scene is set up (its file object goes once read),
    // and decodes and fits: no complaint names it.
    EXPECT_NE(log.find("INFO. Удаляется файл [" + photo + "]."), std::string::npos) << "the saver never read the photo";
    EXPECT_EQ(log.find("ERROR. Неудачна загрузка изображения [" + photo + "]."), std::string::npos);
    EXPECT_EQ(log.find("WARNING. Фотография слишком велика"), std::string::npos);
}

// --- the mode list, in process ---------------------------------------------------------------------

namespace {

// Two records of the same size and depth (another refresh rate or format), as a device lists them.
class RepeatingModesRenderer : public NullRenderer {
public:
    RepeatingModesRenderer()
    {
        const struct {
            int32_t width, height, bits;
            bool fullScreen;
        } modes[] = {
            { 640, 400, 32, true },   // too low
            { 800, 600, 16, true },   // 1
            { 1024, 768, 32, true },  // 2
            { 1024, 768, 32, true },  // 3: the same again
            { 1024, 768, 32, false }, // windowed
            { 1280, 1024, 32, true }, // 5: the desktop
            { 1280, 1024, 32, true }, // the desktop again
        };
        for (const auto& mode : modes) {
            DisplayMode* record = new DisplayMode();
            record->width = mode.width;
            record->height = mode.height;
            record->colorBits = mode.bits;
            record->fullScreen = mode.fullScreen ? 1 : 0;
            displayModes.Append(record);
        }
        desktopModeIndex = 5;
    }
};

class ModeListSaver : public AcceptingSaver {
public:
    // The settings dialog from the test program's own copy of the template, modeless.
    HWND Open(bool useDesktop, int32_t width, int32_t height, int32_t bits)
    {
        current.UseDesktopSettings = useDesktop;
        current.Width = width;
        current.Height = height;
        current.ColorDepth = bits;
        return CreateDialogParamW(module, MAKEINTRESOURCEW(VORN_DIALOG_SETTINGS), nullptr, &SettingsDialogProc, 0);
    }
};

} // namespace

TEST(SettingsDialogModes, RepeatedModesAreListedOnceAndTheSettingsChooseTheItem)
{
    INITCOMMONCONTROLSEX controls = { sizeof controls, ICC_BAR_CLASSES };
    InitCommonControlsEx(&controls);
    StaticModule* module = new StaticModule(String("RepeatingModes"));
    const Pointer<Module> hold(module);
    module->AddFunction(String("CreateRenderer"), +[](Renderer** slot) {
        *slot = new RepeatingModesRenderer();
        return 0;
    });
    ASSERT_EQ(ModuleManager::RegisterModule(module), 0);
    ASSERT_EQ(CreateRendererFromModule(String("RepeatingModes")), 0);
    const struct {
        bool useDesktop;
        int32_t width, height, bits;
        const wchar_t* selected; // null: none
    } cases[] = {
        { true, 800, 600, 16, L"1280x1024x32bits" },
        { false, 1024, 768, 32, L"1024x768x32bits" },
        { false, 800, 600, 16, L"800x600x16bits" },
        { false, 800, 600, 32, nullptr },
    };
    for (const auto& test : cases) {
        Pointer<ModeListSaver> saver = new ModeListSaver();
        HWND dialog = saver->Open(test.useDesktop, test.width, test.height, test.bits);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(ModeListItems(dialog), (std::vector<std::wstring>{ L"800x600x16bits", L"1024x768x32bits",
                                                                    L"1280x1024x32bits" }));
        const LRESULT item = SendDlgItemMessageW(dialog, VORN_CTL_MODE_LIST, CB_GETCURSEL, 0, 0);
        if (test.selected)
            EXPECT_EQ(item == CB_ERR ? L"" : ModeListItems(dialog)[size_t(item)], test.selected);
        else
            EXPECT_EQ(item, CB_ERR);
        DestroyWindow(dialog);
    }
    DestroyRenderer();
}

// --- pictures for people -----------------------------------------------------------------------------

namespace {

// The whole screen as the user sees it (under a virtual desktop: the desktop window, with the
// frames and captions Wine draws).
Picture ScreenPicture()
{
    Picture picture;
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY)) {
            GdiFlush();
            picture.width = UINT(width);
            picture.height = UINT(height);
            const uint32_t* pixels = static_cast<const uint32_t*>(bits);
            picture.pixels.assign(pixels, pixels + size_t(width) * height);
        }
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

void SaveScreen(const std::string& name)
{
    const std::string path = std::string(VORN_SCREENSHOT_DIR) + "\\" + name;
    EXPECT_TRUE(SavePng(ScreenPicture(), path.c_str())) << path;
}

} // namespace

// Only with VORN_DIALOG_PICTURES naming the language of the run (the test list runs it under
// a virtual desktop in English and in Russian): both dialogs as PNG pictures in the
// screenshot folder, and the preview as the screen shows it at film strengths 0 and 100.
TEST(SettingsDialogPictures, BothDialogsAsTheUserSeesThem)
{
    char language[32] = {};
    if (GetEnvironmentVariableA("VORN_DIALOG_PICTURES", language, sizeof language) == 0)
        GTEST_SKIP() << "pictures are taken only under a virtual desktop";
    RegDeleteTreeA(HKEY_CURRENT_USER, keyPath);
    ConfigureRun run;
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = FindDialog(run.Id(), nullptr)) != nullptr; })) << "no settings dialog";
    // The strings table of the user's language.
    EXPECT_EQ(Text(dialog), std::string(language) == "russian" ? L"Настройка Dustvale 3D Screensaver" : settingsTitle);
    Sleep(1000); // the first paint of every control
    SaveScreen(std::string("settings-dialog-") + language + ".png");

    // The film strength re-tints the preview at once: at 0 it is the picture as drawn (a
    // blue-violet dusk), at 100 every pixel is a sepia tone, red over green over blue.
    RECT preview;
    ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, VORN_CTL_FILM_PICTURE), &preview));
    auto countPixels = [&preview](const Picture& screen, bool (*test)(const Rgb&)) {
        int count = 0;
        for (LONG y = preview.top + 2; y < preview.bottom - 2; ++y)
            for (LONG x = preview.left + 2; x < preview.right - 2; ++x)
                count += test(screen.At(UINT(x), UINT(y)));
        return count;
    };
    const int previewPixels = (preview.right - preview.left - 4) * (preview.bottom - preview.top - 4);
    auto bluish = [](const Rgb& c) { return c.b > c.r + 10; };
    auto sepia = [](const Rgb& c) { return c.r + 1 >= c.g && c.g + 1 >= c.b && (c.r >= 250 || c.r - c.b >= 78); };
    // The dialog's process repaints in its own time: each picture is taken again until it
    // shows the change or the time runs out.
    Slide(dialog, VORN_CTL_FILM_POWER, 0);
    Picture plain;
    WaitFor([&] { return !(plain = ScreenPicture()).pixels.empty() && countPixels(plain, bluish) > previewPixels / 10; });
    Slide(dialog, VORN_CTL_FILM_POWER, 100);
    Picture toned;
    WaitFor([&] { return !(toned = ScreenPicture()).pixels.empty() && countPixels(toned, sepia) == previewPixels; });
    ASSERT_FALSE(plain.pixels.empty());
    ASSERT_FALSE(toned.pixels.empty());
    EXPECT_GT(countPixels(plain, bluish), previewPixels / 10) << "the plain picture shows no dusk";
    EXPECT_EQ(countPixels(toned, sepia), previewPixels) << "pixels off the sepia tone at full strength";
    ClickLater(dialog, VORN_CTL_ABOUT);
    HWND about = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (about = FindDialog(run.Id(), nullptr, dialog)) != nullptr; })) << "no About dialog";
    Sleep(1000);
    SaveScreen(std::string("about-dialog-") + language + ".png");
    PostMessageW(about, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(about); }));
    ClickLater(dialog, IDCANCEL);
    DWORD exitCode = 1;
    EXPECT_TRUE(run.Ended(&exitCode));
    RegDeleteTreeA(HKEY_CURRENT_USER, keyPath);
}
