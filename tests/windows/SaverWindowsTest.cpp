// The real Dustvale.scr's windows: the preview inside a parent window of this test (as the
// display settings dialog would host it), the preview without a parent, and the full-
// screen start in the mode the settings choose.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/windows/support/FullScreenRun.h"
#include "tests/windows/support/SaverProcess.h"
#include "tests/windows/support/WaitFor.h"

namespace {

const char* const keyPath = "Software\\\\HALVARD Studio\\\\Dustvale 3D Screensaver";
const char* const previewClass = "Dustvale 3D Screensaver"; // the "AppName" text

std::string LogText()
{
    return ReadWholeFile(AppDataFolder() + L"\\HALVARD Studio\\VornLog.txt");
}

bool HasLine(const std::string& log, const std::string& line)
{
    return log.find("\r\n" + line + "\r\n") != std::string::npos;
}

bool EndsTheLog(const std::string& log)
{
    const std::string last = "\r\nINFO. Конец лога.\r\n";
    return log.size() >= last.size() && log.compare(log.size() - last.size(), last.size(), last) == 0;
}

// A saver started without waiting for it.
class SaverRun {
public:
    explicit SaverRun(const std::string& arguments)
    {
        const std::string program = VORN_SCR_PATH;
        std::string line = "\"" + program + "\" " + arguments;
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back(0);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        started = CreateProcessA(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &process) != 0;
    }
    ~SaverRun()
    {
        if (!started)
            return;
        if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // True when the saver ended within the time, with its exit code.
    bool Wait(DWORD timeoutMs, DWORD* exitCode)
    {
        if (!started || WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0)
            return false;
        GetExitCodeProcess(process.hProcess, exitCode);
        return true;
    }

    bool started = false;
    PROCESS_INFORMATION process = {};
};

void Pump(DWORD milliseconds)
{
    const DWORD end = GetTickCount() + milliseconds;
    MSG message;
    while (GetTickCount() < end) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
}

// Waits (pumping this thread's messages, since the parent window is ours) until the
// finder sees a visible window.
template <class Find>
HWND WaitForWindow(Find find, DWORD timeoutMs)
{
    // The saver creates its window before it shows it; a loaded machine can be looked at
    // in between.
    for (DWORD waited = 0; waited < timeoutMs; waited += 100) {
        if (HWND window = find(); window && IsWindowVisible(window))
            return window;
        Pump(100);
    }
    return nullptr;
}

// The average colour of a window's client area, as it is on the screen; saved as a picture
// for people to look at when a path is given.
struct Average {
    double r, g, b;
    double spread; // mean distance of the pixels from the average: 0 for a flat fill
};

Average CaptureAverage(HWND window, const char* savePath)
{
    RECT client;
    GetClientRect(window, &client);
    POINT origin = { 0, 0 };
    ClientToScreen(window, &origin);
    const int width = client.right, height = client.bottom;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    const int stride = (width * 3 + 3) & ~3;
    const unsigned char* pixels = static_cast<const unsigned char*>(bits);
    Average average = { 0, 0, 0, 0 };
    const double count = double(width) * height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = pixels + y * stride + x * 3;
            average.b += p[0] / count;
            average.g += p[1] / count;
            average.r += p[2] / count;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = pixels + y * stride + x * 3;
            average.spread += (std::abs(p[0] - average.b) + std::abs(p[1] - average.g) + std::abs(p[2] - average.r)) / count;
        }
    // A screenshot for people to look at, next to the test program.
    if (FILE* file = savePath ? std::fopen(savePath, "wb") : nullptr) {
        BITMAPFILEHEADER header = {};
        header.bfType = 0x4D42;
        header.bfOffBits = sizeof header + sizeof info.bmiHeader;
        header.bfSize = header.bfOffBits + DWORD(stride * height);
        std::fwrite(&header, sizeof header, 1, file);
        std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, file);
        std::fwrite(bits, size_t(stride) * height, 1, file);
        std::fclose(file);
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return average;
}

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeParent()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &ParentProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = "Preview Host";
    RegisterClassA(&windowClass);
    // The size of the preview area of the display settings dialog.
    return CreateWindowA("Preview Host", "Preview Host", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN, 200, 200, 160, 140,
                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

} // namespace

TEST(SaverWindows, PreviewFillsTheParentAndEndsWithIt)
{
    HWND parent = MakeParent();
    ASSERT_NE(parent, nullptr);
    Pump(200);
    char arguments[64];
    std::snprintf(arguments, sizeof arguments, "/p %lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent)));
    SaverRun saver(arguments);
    ASSERT_TRUE(saver.started);

    HWND preview = WaitForWindow([&] { return FindWindowExA(parent, nullptr, previewClass, nullptr); }, 20000);
    ASSERT_NE(preview, nullptr) << "no preview window inside the parent";
    RECT parentClient, previewRect;
    GetClientRect(parent, &parentClient);
    GetWindowRect(preview, &previewRect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&previewRect), 2);
    EXPECT_EQ(previewRect.left, 0);
    EXPECT_EQ(previewRect.top, 0);
    EXPECT_EQ(previewRect.right, parentClient.right);
    EXPECT_EQ(previewRect.bottom, parentClient.bottom);
    EXPECT_TRUE(IsWindowVisible(preview));

    // The preview has painted itself: nothing of it waits for a paint any more. (Wine
    // keeps what a child window of another process paints off the screen, so the picture
    // itself is looked at in the pop-up test below.)
    WaitForPumping([&] { return !GetUpdateRect(preview, nullptr, FALSE); }, 20000);
    EXPECT_FALSE(GetUpdateRect(preview, nullptr, FALSE));
    CaptureAverage(preview, "SaverWindowsTest-preview-in-parent.bmp");

    // Closing the settings dialog takes the preview with it; the saver ends orderly.
    DestroyWindow(parent);
    DWORD exitCode = 1;
    ASSERT_TRUE(saver.Wait(20000, &exitCode)) << "the saver did not end with its parent";
    EXPECT_EQ(exitCode, 0u);
    const std::string log = LogText();
    EXPECT_TRUE(HasLine(log, "INFO. Режим скринсейвера 0."));
    EXPECT_TRUE(HasLine(log, "INFO. Окна скринсейвера созданы."));
    EXPECT_TRUE(HasLine(log, "INFO. Работа скринсейвера завершена корректно."));
    EXPECT_TRUE(EndsTheLog(log));
}

// The system refuses a child window without a parent, so "/p" alone shows a small pop-up.
TEST(SaverWindows, PreviewWithoutParentIsASmallPopup)
{
    SaverRun saver("/p");
    ASSERT_TRUE(saver.started);
    HWND preview = WaitForWindow([] { return FindWindowA(previewClass, nullptr); }, 20000);
    ASSERT_NE(preview, nullptr);
    RECT rect;
    GetWindowRect(preview, &rect);
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.top, 100);
    EXPECT_EQ(rect.right - rect.left, 50);
    EXPECT_EQ(rect.bottom - rect.top, 50);
    EXPECT_TRUE(IsWindowVisible(preview));
    EXPECT_EQ(GetParent(preview), nullptr);

    // The picture: a dusk scene, so neither a flat fill nor the empty desktop.
    auto painted = [](const Average& seen) { return seen.r + seen.g + seen.b > 3 * 20.0 && seen.spread > 10.0; };
    WaitForPumping([&] { return painted(CaptureAverage(preview, nullptr)); }, 20000);
    const Average seen = CaptureAverage(preview, "SaverWindowsTest-preview.bmp");
    EXPECT_GT(seen.r + seen.g + seen.b, 3 * 20.0) << "the preview is dark: nothing was painted";
    EXPECT_GT(seen.spread, 10.0) << "the preview shows a flat fill, not the picture";

    PostMessageA(preview, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(saver.Wait(20000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(EndsTheLog(LogText()));
}

// Full screen in the mode the settings choose (the choice itself is checked in process by
// ModeChoiceTest), on a virtual desktop that lists modes of several sizes: while it runs its
// window covers that mode; start-up shows the loading screen, the saver runs until a key
// press ends it, and the display mode comes back.
TEST(SaverWindows, FullScreenStartOpensTheChosenMode)
{
    DEVMODEA before = {};
    before.dmSize = sizeof before;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &before);

    struct Case {
        DWORD useDesktop, width, height;
        LONG shownWidth, shownHeight; // the size of the mode the saver runs in
    } cases[] = {
        // The desktop's own mode, though a listed mode of the size the settings keep is there.
        { 1, 800, 600, VirtualDesktopWidth, VirtualDesktopHeight },
        { 0, 1024, 768, 1024, 768 }, // a listed mode of that size
        // Nothing matches: the desktop mode again.
        { 0, 0, 0xFFFFFFFF, VirtualDesktopWidth, VirtualDesktopHeight },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.useDesktop) + ", " + std::to_string(test.width) + " x " +
                     std::to_string(int(test.height)));
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "UseDesktopSettings", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&test.useDesktop), 4);
        RegSetValueExA(key, "Width", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&test.width), 4);
        RegSetValueExA(key, "Height", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&test.height), 4);
        RegCloseKey(key);

        // The window takes the mode's size as the device is made, a moment after it shows.
        auto inTheMode = [&](const FullScreenState& state) {
            return state.window.right - state.window.left == test.shownWidth &&
                   state.window.bottom - state.window.top == test.shownHeight;
        };
        FullScreenState seen;
        DWORD exitCode = 1;
        ASSERT_TRUE(RunFullScreenLooking(L"Dustvale-Modes", L"/s", inTheMode, 20000, 60000, &seen, &exitCode));
        EXPECT_EQ(exitCode, 0u);
        EXPECT_EQ(seen.window.left, 0);
        EXPECT_EQ(seen.window.top, 0);
        EXPECT_EQ(seen.window.right, test.shownWidth);
        EXPECT_EQ(seen.window.bottom, test.shownHeight);

        const std::string log = LogText();
        EXPECT_TRUE(HasLine(log, "INFO. Окна скринсейвера созданы.")) << test.width;
        EXPECT_TRUE(HasLine(log, "INFO. COLOR BPP 32") || HasLine(log, "INFO. COLOR BPP 16")) << test.width;
        EXPECT_TRUE(HasLine(log, "INFO. LoadingTexture Loaded")) << test.width;
        EXPECT_TRUE(HasLine(log, "INFO. Сейвер создан.")) << test.width;
        EXPECT_TRUE(HasLine(log, "INFO. Работа скринсейвера завершена корректно.")) << test.width;
        EXPECT_EQ(log.find("ERROR."), std::string::npos) << test.width;
        EXPECT_TRUE(EndsTheLog(log));

        DEVMODEA after = {};
        after.dmSize = sizeof after;
        EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &after);
        EXPECT_EQ(after.dmPelsWidth, before.dmPelsWidth);
        EXPECT_EQ(after.dmPelsHeight, before.dmPelsHeight);
    }
}
