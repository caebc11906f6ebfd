// A full-screen run of the real saver looked at while it runs, on a desktop of its own: Wine's
// virtual desktop of 1280 x 1024, which lists the usual display modes from 320 x 200 up to its
// own size and lets a program switch between them (the bare virtual screen lists only its one
// size, so every choice of mode would look the same there). The test's look is asked again and
// again, from the moment the engine window shows, until it reports what the test waits for or
// the time runs out; then a key press ends the run as a user's would.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/windows/support/WaitFor.h"

constexpr DWORD VirtualDesktopWidth = 1280, VirtualDesktopHeight = 1024;

// What the screen shows while a full-screen saver runs.
struct FullScreenState {
    RECT window = {}; // the engine window, in the virtual desktop's pixels
};

namespace FullScreenRunDetail {

struct Search {
    HWND found = nullptr;
};

// The engine names its window class after the title, with " Class" appended. Seen from
// another desktop a window never counts as visible, so its own style says whether it shows.
inline BOOL CALLBACK TakeEngineWindow(HWND window, LPARAM parameter)
{
    wchar_t className[256] = {};
    GetClassNameW(window, className, 256);
    const std::wstring name = className;
    const std::wstring suffix = L" Class";
    if ((GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) && name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        reinterpret_cast<Search*>(parameter)->found = window;
        return FALSE;
    }
    return TRUE;
}

inline HWND FindEngineWindowOn(const wchar_t* desktopName)
{
    HDESK desktop = OpenDesktopW(desktopName, 0, FALSE, DESKTOP_READOBJECTS | DESKTOP_ENUMERATE);
    if (!desktop)
        return nullptr;
    Search search;
    EnumDesktopWindows(desktop, &TakeEngineWindow, reinterpret_cast<LPARAM>(&search));
    CloseDesktop(desktop);
    return search.found;
}

} // namespace FullScreenRunDetail

// Starts Dustvale.scr with the arguments on a virtual desktop of that name; once its engine
// window shows, calls settled with what the desktop shows until it returns true or limit
// milliseconds pass, keeping the last state in *seen; then presses a key and waits for the
// end. False when the saver never showed its window within timeout or did not end in time
// (it is then terminated); *exitCode is the saver's.
template <class Settled>
bool RunFullScreenLooking(const wchar_t* desktopName, const std::wstring& arguments, Settled settled, DWORD limit,
                          DWORD timeout, FullScreenState* seen, DWORD* exitCode)
{
    std::wstring line = L"explorer.exe /desktop=" + std::wstring(desktopName) + L"," +
                        std::to_wstring(VirtualDesktopWidth) + L"x" + std::to_wstring(VirtualDesktopHeight) +
                        L" \"" VORN_SCR_PATH L"\" " + arguments;
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION explorer = {};
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &explorer))
        return false;
    HWND window = nullptr;
    WaitFor([&] { return (window = FullScreenRunDetail::FindEngineWindowOn(desktopName)) != nullptr; }, timeout);
    HANDLE saver = nullptr;
    if (window) {
        // The saver is started by the desktop's explorer, which does not pass its exit code on.
        DWORD saverId = 0;
        GetWindowThreadProcessId(window, &saverId);
        saver = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, saverId);
    }
    bool ended = false;
    if (saver) {
        WaitFor(
            [&] {
                return WaitForSingleObject(saver, 0) == WAIT_OBJECT_0 ||
                       (IsWindow(window) && GetWindowRect(window, &seen->window) && settled(*seen));
            },
            limit);
        PostMessageW(window, WM_KEYDOWN, VK_SPACE, 0);
        ended = WaitForSingleObject(saver, timeout) == WAIT_OBJECT_0;
        if (!ended)
            TerminateProcess(saver, 99);
        GetExitCodeProcess(saver, exitCode);
        CloseHandle(saver);
    }
    // The desktop goes with its last program; the next run gets a fresh one.
    if (WaitForSingleObject(explorer.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(explorer.hProcess, 99);
    CloseHandle(explorer.hThread);
    CloseHandle(explorer.hProcess);
    return ended;
}
