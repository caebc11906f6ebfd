// The real Dustvale.scr with its scene, started with the system's command line against the
// test prefix's real registry: the log of the start (every texture of the scene cached
// once, by name, in the scene's order, all before the first frame), the clock in the
// bottom-right corner of the running saver in 24-hour and 12-hour form, and copies of the
// saver whose scene archive was swapped at build time: without Main.STR, with a damaged
// one, and with another scene.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Array.h"
#include "engine/core/Engine.h"
#include "engine/core/ResourceNumbers.h"
#include "engine/render/Texture.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "tests/windows/support/SaverProcess.h"

using namespace Vorn;

namespace {

const char* const keyPath = "Software\\\\HALVARD Studio\\\\Dustvale 3D Screensaver";

std::string LogText()
{
    return ReadWholeFile(AppDataFolder() + L"\\HALVARD Studio\\VornLog.txt");
}

std::vector<std::string> LogLines()
{
    std::vector<std::string> lines;
    const std::string log = LogText();
    for (size_t at = 0; at < log.size();) {
        const size_t end = log.find("\r\n", at);
        lines.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? log.size() : end + 2;
    }
    return lines;
}

// Index of the first line equal to `line`, -1 when absent.
int Find(const std::vector<std::string>& lines, const std::string& line)
{
    const auto found = std::find(lines.begin(), lines.end(), line);
    return found == lines.end() ? -1 : int(found - lines.begin());
}

void WriteDword(const char* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// A swapped copy of the saver, made at build time (see the test's CMakeLists.txt).
std::wstring SceneSaver(const char* scene)
{
    std::wstring path = L"" VORN_SCENES_DIR L"\\";
    for (const char* c = scene; *c; ++c)
        path.push_back(wchar_t(*c));
    return path + L"\\Dustvale.scr";
}

// The names of the scene's textures, each once, in the order the scene lists them: read
// from the built saver's scene archive with the engine's own loader.
std::vector<std::string> TownTextureNames()
{
    std::vector<std::string> names;
    std::string error;
    const std::string archive = ReadSaverResource(VORN_RESOURCE_SCENE_ARCHIVE, &error);
    EXPECT_FALSE(archive.empty()) << error;
    if (archive.empty() || Engine::Initialize() != 0)
        return names;
    for (const char* codec : { "JPGImageCodec", "TGAImageCodec", "STRSceneCodec", "RAR2FileCodec" })
        EXPECT_EQ(CodecManager::LoadCodec(String(codec)), 0) << codec;
    {
        MemoryFile file{ String("Media.rar2") };
        uint8_t* copy = new uint8_t[archive.size()];
        std::copy(archive.begin(), archive.end(), copy);
        file.SetSourceData(copy, uint32_t(archive.size()));
        EXPECT_EQ(FileManager::MountArchive(&file), 0);
        Pointer<Object> scene;
        EXPECT_EQ(CodecManager::LoadSceneFromFile(FileManager::FindFile(String("Main.STR")), scene), 0);
        if (scene) {
            Array<Object*> textures(1, 64);
            scene->CollectObjectsByType(Texture::TYPE, textures);
            std::vector<Object*> seen;
            for (int32_t i = 0; i < textures.GetCount(); ++i) {
                if (std::find(seen.begin(), seen.end(), textures[i]) != seen.end())
                    continue;
                seen.push_back(textures[i]);
                names.push_back(textures[i]->GetName().GetBuffer());
            }
        }
        scene = nullptr;
        VirtualDirectory* root = FileManager::GetRoot();
        while (root->GetDirectoryCount() > 0)
            delete root->GetDirectory(0);
    }
    EXPECT_EQ(Engine::Shutdown(), 0);
    return names;
}

// --- The screen --------------------------------------------------------------------------------

// The client area of a window as it is on the screen, rows from the top, 0x00RRGGBB.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Screenshot Capture(HWND window, const char* savePath)
{
    Screenshot shot;
    RECT client;
    GetClientRect(window, &client);
    POINT origin = { 0, 0 };
    ClientToScreen(window, &origin);
    shot.width = client.right;
    shot.height = client.bottom;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, shot.width, shot.height, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    const uint32_t* rows = static_cast<const uint32_t*>(bits);
    shot.pixels.assign(rows, rows + size_t(shot.width) * shot.height);
    // For people to look at, beside the other screenshots.
    FILE* file = savePath ? std::fopen((std::string(VORN_SCREENSHOT_DIR) + "\\" + savePath).c_str(), "wb") : nullptr;
    if (file) {
        BITMAPFILEHEADER header = {};
        header.bfType = 0x4D42;
        header.bfOffBits = sizeof header + sizeof info.bmiHeader;
        header.bfSize = header.bfOffBits + DWORD(shot.pixels.size() * 4);
        std::fwrite(&header, sizeof header, 1, file);
        std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, file);
        std::fwrite(bits, shot.pixels.size() * 4, 1, file);
        std::fclose(file);
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

// The glyphs are white on a dark halo; nothing in the town is that white.
bool IsInk(uint32_t pixel)
{
    return ((pixel >> 16) & 0xFF) >= 235 && ((pixel >> 8) & 0xFF) >= 235 && (pixel & 0xFF) >= 235;
}

// The columns of the clock's band (0.025 to 0.1 of the height from the bottom) that hold
// ink, in the right half of the screen: first and last, -1 when there is none.
struct InkSpan {
    int first = -1, last = -1;
};

InkSpan ClockInk(const Screenshot& shot)
{
    InkSpan span;
    const int top = int(shot.height * (1.0 - 0.1)), bottom = int(shot.height * (1.0 - 0.025));
    for (int x = shot.width / 2; x < shot.width; ++x)
        for (int y = top; y < bottom; ++y)
            if (IsInk(shot.At(x, y))) {
                if (span.first < 0)
                    span.first = x;
                span.last = x;
                break;
            }
    return span;
}

// The pixels of a shot that are not the frame loop's clear colour (opaque black), leaving
// out the clock's band in the right half; dark pixels of a drawn picture count too.
int NotClearOutsideTheClock(const Screenshot& shot)
{
    const int top = int(shot.height * (1.0 - 0.1)), bottom = int(shot.height * (1.0 - 0.025));
    int count = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (!(y >= top && y < bottom && x >= shot.width / 2))
                count += (shot.At(x, y) & 0xFFFFFF) != 0;
    return count;
}

// The mean brightness of a block in the middle of a shot.
double CentreBrightness(const Screenshot& shot)
{
    if (shot.width < 64 || shot.height < 64)
        return 0.0;
    double sum = 0;
    int count = 0;
    for (int y = shot.height / 2 - 16; y < shot.height / 2 + 16; ++y)
        for (int x = shot.width / 2 - 16; x < shot.width / 2 + 16; ++x, ++count) {
            const uint32_t p = shot.At(x, y);
            sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        }
    return count ? sum / (3.0 * count) : 0.0;
}

// The mean difference of the channels of two shots in the block in the middle.
double CentreDifference(const Screenshot& a, const Screenshot& b)
{
    if (a.width != b.width || a.height != b.height || a.width < 64 || a.height < 64)
        return 0.0;
    double sum = 0;
    int count = 0;
    for (int y = a.height / 2 - 16; y < a.height / 2 + 16; ++y)
        for (int x = a.width / 2 - 16; x < a.width / 2 + 16; ++x, ++count)
            for (int shift : { 0, 8, 16 })
                sum += std::abs(int((a.At(x, y) >> shift) & 0xFF) - int((b.At(x, y) >> shift) & 0xFF));
    return sum / (3.0 * count);
}

// Runs the saver full screen until its frames have shown for a while, takes a screenshot,
// then ends it with a key press as a user would. The log is written out only at the end,
// so the screen says when the frames begin: the loading picture shows first, and a frame
// of the run has the clock over it. Needs the clock switched on.
Screenshot RunAndCapture(const std::wstring& program, const char* savePath, DWORD* exitCode)
{
    Screenshot shot;
    std::wstring line = L"\"" + program + L"\" /s";
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << "cannot start the saver";
        return shot;
    }
    HWND window = nullptr;
    bool loading = false, frames = false;
    Screenshot loadingShot;
    for (DWORD waited = 0; !frames && waited < 60000; waited += 50) {
        if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0)
            break;
        if (!window)
            window = FindEngineWindow(process.dwProcessId);
        if (!window)
            continue;
        Screenshot seen = Capture(window, nullptr);
        if (!loading) {
            loading = CentreBrightness(seen) > 20.0;
            loadingShot = std::move(seen);
            continue;
        }
        // The window may be black before the loading picture too; a frame of the run has
        // the clock over it and is no longer the loading picture.
        frames = ClockInk(seen).first >= 0 && CentreDifference(seen, loadingShot) > 20.0;
    }
    EXPECT_TRUE(loading) << "the loading picture never showed";
    EXPECT_TRUE(frames) << "the scene's frames never began";
    if (window) {
        Sleep(1500);
        shot = Capture(window, savePath);
        PostMessageW(window, WM_KEYDOWN, VK_SPACE, 0);
    }
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the saver did not end after the key press";
        TerminateProcess(process.hProcess, 99);
    }
    GetExitCodeProcess(process.hProcess, exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return shot;
}

class SaverScene : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, keyPath); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, keyPath); }
};

} // namespace

TEST_F(SaverScene, EveryTextureIsCachedOnceInTheScenesOrderBeforeTheFirstFrame)
{
    const std::vector<std::string> expected = TownTextureNames();
    ASSERT_GE(expected.size(), 2u);
    ASSERT_NE(std::find(expected.begin(), expected.end(), "Wanted_USER.jpg"), expected.end());

    DWORD exitCode = 1;
    ASSERT_TRUE(RunSaver(L"/s", 60000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    const std::vector<std::string> lines = LogLines();
    const int caching = Find(lines, "INFO. Кеширование...");
    const int cached = Find(lines, "INFO. Кеширование закончено.");
    const int made = Find(lines, "INFO. Сейвер создан.");
    ASSERT_GE(caching, 0);
    ASSERT_GT(cached, caching);
    EXPECT_GT(made, cached) << "the frames began before the textures were cached";
    std::vector<std::string> logged(lines.begin() + caching + 1, lines.begin() + cached);
    std::vector<std::string> wanted;
    for (const std::string& name : expected)
        wanted.push_back("INFO. " + name);
    EXPECT_EQ(logged, wanted);
    // Nothing is loaded lazily once the frames run.
    for (size_t i = size_t(made); i < lines.size(); ++i)
        EXPECT_EQ(std::find(wanted.begin(), wanted.end(), lines[i]), wanted.end()) << lines[i];
    EXPECT_GT(Find(lines, "INFO. Работа скринсейвера завершена корректно."), made) << "the run did not end orderly";
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "INFO. Конец лога.");
}

// The clock in both forms, on the real screen: its ink ends half a glyph from the right
// edge, and the 12-hour form (with " am " or " pm ") starts further left.
TEST_F(SaverScene, ClockShowsAtTheBottomRightInBothForms)
{
    InkSpan spans[2];
    int width = 0;
    for (const DWORD hour24 : { 1u, 0u }) {
        SCOPED_TRACE(hour24 ? "24-hour" : "12-hour");
        WriteDword("ShowTime", 1);
        WriteDword("ShowFPS", 0);
        WriteDword("Hour24", hour24);
        DWORD exitCode = 1;
        const Screenshot shot = RunAndCapture(
            L"" VORN_SCR_PATH, hour24 ? "SaverSceneTest-clock-24.bmp" : "SaverSceneTest-clock-12.bmp", &exitCode);
        EXPECT_EQ(exitCode, 0u);
        ASSERT_GT(shot.width, 0);
        EXPECT_GT(CentreBrightness(shot), 20.0) << "the town is not on the screen";
        width = shot.width;
        InkSpan& span = spans[hour24 ? 0 : 1];
        span = ClockInk(shot);
        ASSERT_GE(span.first, 0) << "no clock in the bottom-right corner";
        const double glyph = 0.0375 * shot.width;
        EXPECT_NEAR(span.last, 0.98125 * shot.width, glyph) << "the clock does not end half a glyph from the edge";
        EXPECT_TRUE(LogText().find("\r\nINFO. Hour24: " + std::string(hour24 ? "true" : "false") + "\r\n") !=
                    std::string::npos);
    }
    // At least "H:MM:SS" against "H:MM:SS am ": two glyphs more, one fewer hour digit at most.
    const double glyph = 0.0375 * width;
    EXPECT_LT(spans[1].first, spans[0].first - 1.5 * glyph)
        << "12-hour clock from " << spans[1].first << ", 24-hour clock from " << spans[0].first;
}

// A scene archive without Main.STR, or with one that does not load: the start stops with
// the saver's own error lines, and the process ends orderly.
TEST_F(SaverScene, MissingOrDamagedSceneEndsTheStartOrderly)
{
    const struct {
        const char* scene;
        const char* error;
    } cases[] = {
        { "NoScene", "ERROR. Невозможно найти файл данных скринсейвера." },
        { "CutScene", "ERROR. Невозможно загрузить данные скринсейвера из файла." },
        { "WordsScene", "ERROR. Невозможно загрузить данные скринсейвера из файла." },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.scene);
        DWORD exitCode = 1;
        ASSERT_TRUE(RunSaverProgram(SceneSaver(test.scene), L"/s", 60000, &exitCode));
        EXPECT_EQ(exitCode, 0u);
        const std::vector<std::string> lines = LogLines();
        const int error = Find(lines, test.error);
        ASSERT_GE(error, 0);
        EXPECT_EQ(Find(lines, "ERROR. Невозможно создать данные скринсейвера."), error + 1);
        EXPECT_GT(Find(lines, "ERROR. Невозможно создать скринсейвер."), error);
        EXPECT_EQ(Find(lines, "INFO. Кеширование..."), -1);
        EXPECT_EQ(Find(lines, "INFO. Сейвер создан."), -1);
        EXPECT_GT(Find(lines, "INFO. Скринсейвер завершил работу."), error);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "INFO. Конец лога.");
    }
}

// Another scene swapped in plays instead of the town: its load caches none of the town's
// textures (the small scene has none), the screen stays dark where the town would show its
// street (the small scene has no camera tour, so nothing is looked at: every pixel but the
// clock's is the clear colour, where a dark picture drawn would leave some above it), and
// the run ends orderly.
TEST_F(SaverScene, SwappedSceneIsTheOneThatPlays)
{
    const std::vector<std::string> town = TownTextureNames();
    WriteDword("ShowTime", 1);
    DWORD exitCode = 1;
    const Screenshot shot = RunAndCapture(SceneSaver("SampleScene"), "SaverSceneTest-swapped.bmp", &exitCode);
    EXPECT_EQ(exitCode, 0u);
    ASSERT_GT(shot.width, 0);
    EXPECT_LT(CentreBrightness(shot), 5.0) << "the screen shows a picture the small scene does not have";
    EXPECT_EQ(NotClearOutsideTheClock(shot), 0) << "something was drawn where the small scene has nothing in view";
    const std::vector<std::string> lines = LogLines();
    const int caching = Find(lines, "INFO. Кеширование...");
    ASSERT_GE(caching, 0);
    EXPECT_EQ(Find(lines, "INFO. Кеширование закончено."), caching + 1);
    for (const std::string& name : town)
        EXPECT_EQ(Find(lines, "INFO. " + name), -1) << name;
    EXPECT_GT(Find(lines, "INFO. Сейвер создан."), caching);
    EXPECT_GE(Find(lines, "INFO. Работа скринсейвера завершена корректно."), 0);
    EXPECT_EQ(LogText().find("ERROR."), std::string::npos);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "INFO. Конец лога.");
}
