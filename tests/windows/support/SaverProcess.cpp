/*
 * Helpers for tests that run the saver as a separate process: locating its engine window or a
 * dialog among the top-level windows, starting it and ending it the way a user would, and reading
 * files, text and the resources built into the saver file. RunSaver only supplies the saver's path
 * to RunSaverProgram, which polls the child every 50 ms and uses FindEngineWindow and FindDialog
 * to decide where to send input. Every helper reports failure through an empty or null result,
 * false, or a message, rather than throwing.
 */
#include "tests/windows/support/SaverProcess.h"

#include <shlobj.h>

#include <cstdio>
#include <cwchar>
#include <vector>

// Returns an empty string when the shell call fails; the buffer is MAX_PATH wide characters, the
// size this call expects.
std::wstring AppDataFolder()
{
    wchar_t folder[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, folder)))
        return std::wstring();
    return folder;
}

namespace {

struct WindowSearch {
    DWORD processId;
    HWND found;
};

// The engine names its window class after the title, with " Class" appended.
BOOL CALLBACK TakeEngineWindow(HWND window, LPARAM parameter)
{
    // A window matches only if it belongs to the process, is visible, and has a class name that
    // ends in " Class" with at least one character before it. Returning FALSE stops EnumWindows at
    // the first match.
    WindowSearch& search = *reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[256] = {};
    GetClassNameW(window, className, 256);
    const std::wstring name = className;
    const std::wstring suffix = L" Class";
    if (owner == search.processId && IsWindowVisible(window) && name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

struct DialogSearch {
    DWORD process;
    // Null turns off the title check and the owner check below, so a search with only a process
    // takes the first visible dialog of that process.
    const wchar_t* title; // null: any title
    HWND owner;           // null: any owner
    HWND found;
};

BOOL CALLBACK TakeDialog(HWND window, LPARAM parameter)
{
    DialogSearch& search = *reinterpret_cast<DialogSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    // "#32770" is the system's class name for dialog boxes.
    if (owner == search.process && IsWindowVisible(window) && std::wcscmp(className, L"#32770") == 0 &&
        (!search.title || std::wcscmp(title, search.title) == 0) &&
        (!search.owner || GetWindow(window, GW_OWNER) == search.owner)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// EnumWindows visits top-level windows only; found stays null when none of them matches.
HWND FindEngineWindow(DWORD processId)
{
    WindowSearch search = { processId, nullptr };
    EnumWindows(&TakeEngineWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindDialog(DWORD process, const wchar_t* title, HWND owner)
{
    DialogSearch search = { process, title, owner, nullptr };
    EnumWindows(&TakeDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool RunSaver(const std::wstring& arguments, DWORD timeoutMs, DWORD* exitCode)
{
    return RunSaverProgram(L"" VORN_SCR_PATH, arguments, timeoutMs, exitCode);
}

// The program path is quoted as the first token because CreateProcessW may write into its
// command-line buffer, which is why a mutable, zero-terminated copy is passed.
bool RunSaverProgram(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs, DWORD* exitCode)
{
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty())
        commandLine += L" " + arguments;
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "cannot start %ls: error %lu\n", program.c_str(), GetLastError());
        return false;
    }
    // A full-screen saver runs until input ends it: once its engine window shows, it gets
    // a key press, as from a user coming back. The settings dialog gets Cancel, as from a
    // user closing it unchanged. Other modes end by themselves.
    bool ended = false;
    bool pressed = false;
    // Time is counted in 50 ms waits, so timeoutMs 1000 allows at most 20 of them; the time spent
    // enumerating windows is not counted.
    for (DWORD waited = 0; !ended && waited < timeoutMs; waited += 50) {
        ended = WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0;
        // Input is sent at most once. After a post succeeds, pressed stays true; if the window and
        // a dialog both show in the same pass, both get a message.
        if (!ended && !pressed) {
            if (HWND window = FindEngineWindow(process.dwProcessId))
                pressed = PostMessageW(window, WM_KEYDOWN, VK_SPACE, 0) != 0;
            if (HWND dialog = FindDialog(process.dwProcessId))
                pressed = PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0) != 0;
        }
    }
    // A run that outlives the timeout is terminated with code 99 and reported as false.
    if (!ended) {
        std::fprintf(stderr, "%ls did not end within %lu ms\n", commandLine.c_str(), timeoutMs);
        TerminateProcess(process.hProcess, 99);
    }
    GetExitCodeProcess(process.hProcess, exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended;
}

std::string ReadWholeFile(const std::wstring& path)
{
    // Sharing read and write lets the test read a log the saver still holds open for writing. A
    // missing file and an empty file both give an empty string.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

std::string Narrow(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    // With length -1 the size includes the terminator, which the resize removes after conversion;
    // text goes through the ANSI code page.
    const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
    out.resize(static_cast<size_t>(size) - 1);
    return out;
}

std::string ReadSaverResource(int id, std::string* error)
{
    // Loaded as a data file, the saver is only mapped for its resources; none of its code runs.
    HMODULE saver = LoadLibraryExA(VORN_SCR_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!saver) {
        *error = "cannot load " VORN_SCR_PATH " as a data file";
        return std::string();
    }
    std::string bytes;
    HRSRC found = FindResourceA(saver, MAKEINTRESOURCEA(id), "MEDIADATA");
    // Each step runs only if the one before it succeeded; the bytes are copied before FreeLibrary
    // because the locked data lives in the module's memory.
    HGLOBAL loaded = found ? LoadResource(saver, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data)
        bytes.assign(static_cast<const char*>(data), SizeofResource(saver, found));
    else
        *error = "no MEDIADATA resource " + std::to_string(id);
    FreeLibrary(saver);
    return bytes;
}
