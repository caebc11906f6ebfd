// How long the saver takes from its start to the first frame of the scene, and how fast it
// then runs. Two views:
//  - the whole process: the built Dustvale.scr started with "/s", timed until its window
//    shows something other than the loading picture (a shot begins black);
//  - its parts, in this process, with the saver's own steps in the saver's order: engine
//    and renderer start, archive mounts, window and loading screen, scene load, texture
//    caching, the one-second pause, the first frame.
// Then frames per second of the running scene in a 1024x768 window, and the processor
// time the saver's thread spends per frame (the engine and the Direct3D calls it makes).
//   startup_bench SAVER.scr [seconds of frames, 10 unless given]
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/ResourceNumbers.h"
#include "engine/render/Renderer.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/ModuleManager.h"
#include "engine/resources/VirtualFile.h"
#include "host/SceneSaver.h"

using namespace Vorn;

namespace {

// Runs two measurements one after the other from main. First the saver runs as a separate process,
// watched only through the pixels of its window. Then the same start-up steps are called directly
// in this process, with a lap timer after each. Now gives wall-clock seconds from the performance
// counter and ThreadSeconds gives the calling thread's kernel plus user time. Parts and frame
// stages are both differences of Now. RunParts holds the whole engine lifetime: it returns 1 at
// the first step that fails and tears the saver, window, renderer and engine down at the end.
// GoalSeconds is the one threshold both views report against.
const double GoalSeconds = 2.5;
const int32_t FrameWidth = 1024;
const int32_t FrameHeight = 768;

double Now()
{
    // The frequency is queried once, on the first call, through the static initialiser.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // Counts divided by counts per second give seconds; for example, 30,000,000 counts at 10 MHz
    // is 3.0 s.
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

double ThreadSeconds()
{
    FILETIME created, exited, kernel, user;
    // Only the kernel and user times are used. Together they give the processor time of this
    // thread alone, not wall time.
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        // FILETIME splits a count of 100 ns units into two 32-bit halves. Joined, then scaled by
        // 1e-7, 10,000,000 units gives 1 second.
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

// --- The whole process ---------------------------------------------------------------------------

struct WindowSearch {
    DWORD processId;
    HWND found;
};

// The engine names its window class after the title, with " Class" appended.
BOOL CALLBACK TakeEngineWindow(HWND window, LPARAM parameter)
{
    // The WindowSearch is passed in through the LPARAM that EnumWindows forwards to this callback.
    WindowSearch& search = *reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[256] = {};
    GetClassNameA(window, className, sizeof className);
    const size_t length = std::strlen(className);
    // The window must belong to the saver's process, be visible and have a class name longer than
    // the six-character suffix that ends with it.
    if (owner == search.processId && IsWindowVisible(window) && length > 6 &&
        std::strcmp(className + length - 6, " Class") == 0) {
        search.found = window;
        // Returning FALSE stops EnumWindows at the first match.
        return FALSE;
    }
    return TRUE;
}

// The mean colour of a block in the middle of the window, as on the screen.
bool CentreColour(HWND window, double rgb[3])
{
    RECT client;
    // The client area must be at least 64 by 64 so the sampled block fits inside it.
    if (!GetClientRect(window, &client) || client.right < 64 || client.bottom < 64)
        return false;
    // Top-left corner of a 64 by 64 block centred in the client area; a 1024 by 768 client gives
    // (480, 352) before conversion to screen coordinates.
    POINT origin = { client.right / 2 - 32, client.bottom / 2 - 32 };
    ClientToScreen(window, &origin);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 64;
    info.bmiHeader.biHeight = 64;
    info.bmiHeader.biPlanes = 1;
    // With 32 bits per pixel and no compression, each pixel is one uint32 with red, green and blue
    // in bits 16, 8 and 0. Row order does not matter for a mean.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // Copying from the screen DC samples what is actually shown, including anything drawn over the
    // window.
    BitBlt(memory, 0, 0, 64, 64, screen, origin.x, origin.y, SRCCOPY);
    // Makes sure the blit has finished before the section's bits are read.
    GdiFlush();
    rgb[0] = rgb[1] = rgb[2] = 0;
    const uint32_t* pixels = static_cast<const uint32_t*>(bits);
    for (int i = 0; i < 64 * 64; ++i) {
        // Dividing each of the 4096 samples by 64 x 64 leaves the mean of each channel, from 0 to
        // 255.
        rgb[0] += ((pixels[i] >> 16) & 0xFF) / 4096.0;
        rgb[1] += ((pixels[i] >> 8) & 0xFF) / 4096.0;
        rgb[2] += (pixels[i] & 0xFF) / 4096.0;
    }
    // The memory DC's previous bitmap is put back before the section is deleted.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return true;
}

// Seconds from CreateProcess to the window, to the loading picture and to the first
// screen that is not the loading picture; negative when not seen. (The log is written
// out only at the end, so the screen is the witness.)
struct ProcessTimes {
    double window = -1, loading = -1, scene = -1;
};

ProcessTimes TimeWholeProcess(const char* saverPath)
{
    ProcessTimes times;
    // The path is quoted in case it holds spaces, and "/s" is passed as the argument.
    std::string line = std::string("\"") + saverPath + "\" /s";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const double start = Now();
    if (!CreateProcessA(saverPath, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("cannot start %s\n", saverPath);
        return times;
    }
    HWND window = nullptr;
    double loadingColour[3] = { 0, 0, 0 };
    // Polls for at most 60 seconds and stops as soon as a scene frame is seen.
    while (Now() - start < 60.0 && times.scene < 0) {
        // The 5 ms wait serves both as the polling interval and as the check for an early exit.
        if (WaitForSingleObject(process.hProcess, 5) == WAIT_OBJECT_0)
            break;
        if (!window) {
            WindowSearch search = { process.dwProcessId, nullptr };
            EnumWindows(&TakeEngineWindow, reinterpret_cast<LPARAM>(&search));
            window = search.found;
            if (window)
                times.window = Now() - start;
        }
        double colour[3];
        if (!window || !CentreColour(window, colour))
            continue;
        // The sum of the three channel means runs from 0 to 765. The threshold of 30 corresponds
        // to an average of 10 per channel.
        const double brightness = colour[0] + colour[1] + colour[2];
        if (times.loading < 0) {
            // The loading picture is the first thing the window shows that is not black.
            if (brightness > 30) {
                times.loading = Now() - start;
                std::memcpy(loadingColour, colour, sizeof colour);
            }
            continue;
        }
        // Distance from the loading picture's colour; for example, (100, 80, 60) changing to (90,
        // 70, 50) gives exactly 30, which does not count as a change.
        const double change = std::fabs(colour[0] - loadingColour[0]) + std::fabs(colour[1] - loadingColour[1]) +
                              std::fabs(colour[2] - loadingColour[2]);
        if (change > 30)
            times.scene = Now() - start;
    }
    // A space key asks the saver to end. If it has not exited within 30 seconds, it is terminated
    // with exit code 99.
    if (window)
        PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return times;
}

// --- The parts, in process ---------------------------------------------------------------------

class BenchSaver : public SceneSaver {
public:
    using ScreensaverApp::CreateLoaderVisuals;
    using ScreensaverApp::DestroyLoaderVisuals;
    using ScreensaverApp::DrawOverlay;
    using ScreensaverApp::ShowLoadingScreen;
};

// A MEDIADATA archive of the saver, mounted under the name the saver gives it.
bool MountFromSaver(HMODULE saver, int id, const char* name)
{
    // The archive is a resource of type MEDIADATA looked up by number. Any failure in finding,
    // loading or locking it returns false.
    HRSRC found = FindResourceA(saver, MAKEINTRESOURCEA(id), "MEDIADATA");
    HGLOBAL loaded = found ? LoadResource(saver, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return false;
    const DWORD size = SizeofResource(saver, found);
    MemoryFile file{ String(name) };
    // The bytes are copied into a new buffer handed to the file; this function does not free it.
    uint8_t* copy = new uint8_t[size];
    std::memcpy(copy, data, size);
    file.SetSourceData(copy, uint32_t(size));
    // A result of 0 from MountArchive counts as mounted.
    return FileManager::MountArchive(&file) == 0;
}

int32_t WindowedMode(Renderer& renderer)
{
    // Picks the first windowed mode with 32-bit colour, 24-bit depth and multisample index 1, or
    // -1 if there is none.
    for (int32_t i = 0; i < renderer.GetDisplayModeCount(); ++i) {
        const DisplayMode& mode = *renderer.GetDisplayMode(i);
        if (!mode.fullScreen && mode.colorBits == 32 && mode.depthBits == 24 && mode.multisampleIndex == 1)
            return i;
    }
    return -1;
}

// Seconds spent in each stage of a frame.
struct FrameStages {
    double update = 0, begin = 0, render = 0, overlay = 0, end = 0;
};

bool DrawFrame(BenchSaver& saver, Renderer& renderer, double elapsed, FrameStages* stages = nullptr)
{
    FrameStages local;
    // With no stages passed, the laps land in a local copy and are dropped.
    FrameStages& s = stages ? *stages : local;
    double mark = Now();
    // Each lap records the time since the previous mark and restarts it, so the five stages add up
    // to the whole call.
    auto lap = [&mark](double& into) {
        const double now = Now();
        into = now - mark;
        mark = now;
    };
    // A failed update returns before anything is drawn, leaving the later stages at 0.
    if (saver.Update(elapsed) != 0)
        return false;
    lap(s.update);
    // The clear comes before the begin lap, so its time is counted under "begin".
    renderer.Clear(ClearColor | ClearDepth, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    if (renderer.BeginFrame() != 0)
        return false;
    lap(s.begin);
    saver.Render();
    lap(s.render);
    saver.DrawOverlay();
    lap(s.overlay);
    // The frame counts as drawn only when EndFrame returns 0.
    const bool ended = renderer.EndFrame() == 0;
    lap(s.end);
    return ended;
}

int RunParts(const char* saverPath, double frameSeconds)
{
    struct Part {
        const char* name;
        double seconds;
    };
    std::vector<Part> parts;
    double mark = Now();
    auto lap = [&](const char* name) {
        const double now = Now();
        parts.push_back({ name, now - mark });
        mark = now;
    };

    if (Engine::Initialize() != 0 || CreateRendererFromModule(String("DirectX9")) != 0) {
        std::printf("the engine or the renderer did not start\n");
        return 1;
    }
    for (const char* codec : { "BMPImageCodec", "JPGImageCodec", "TGAImageCodec", "CUBEImageCodec", "STRSceneCodec",
                               "RAR2FileCodec" })
        CodecManager::LoadCodec(String(codec));
    lap("engine, renderer and codecs");

    // The saver is loaded only as data, to read its resources. It is freed once both mounts have
    // copied their bytes.
    HMODULE saverFile = LoadLibraryExA(saverPath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!saverFile || !MountFromSaver(saverFile, VORN_RESOURCE_UI_ARCHIVE, "CustomData.rar2") ||
        !MountFromSaver(saverFile, VORN_RESOURCE_SCENE_ARCHIVE, "Media.rar2")) {
        std::printf("cannot mount the archives of %s\n", saverPath);
        return 1;
    }
    FreeLibrary(saverFile);
    lap("archive mounts");

    Renderer& renderer = *GetRenderer();
    const int32_t mode = WindowedMode(renderer);
    if (mode < 0 || renderer.OpenWindow(mode, String("startup_bench"), nullptr, 0, 0, FrameWidth, FrameHeight) != 0) {
        std::printf("cannot open a %dx%d window\n", FrameWidth, FrameHeight);
        return 1;
    }
    Pointer<BenchSaver> saver = new BenchSaver();
    // The loader visuals are created before the loading screen is shown; if either fails, the run
    // stops.
    if (saver->CreateLoaderVisuals() != 0 || saver->ShowLoadingScreen() != 0) {
        std::printf("the loading screen failed\n");
        return 1;
    }
    lap("window and loading screen");
    if (saver->CreateSaverData() != 0) {
        std::printf("the scene did not load\n");
        return 1;
    }
    lap("scene load (Main.STR)");
    const double cacheStart = Now();
    saver->CacheSaverData();
    const double pause = 1.0; // the fixed sleep at the end of caching
    // Caching is reported with the fixed one-second sleep taken out and listed as its own part.
    // The caching figure holds only while that sleep really is one second.
    const double caching = Now() - cacheStart - pause;
    parts.push_back({ "texture caching", caching });
    parts.push_back({ "pause after caching", pause });
    // The mark is reset so the first-frame lap excludes the two parts pushed by hand.
    mark = Now();
    FrameStages firstStages;
    // Both frames pass an elapsed time of 0. Any difference between them then comes from
    // first-time costs rather than from animation.
    DrawFrame(*saver, renderer, 0.0, &firstStages);
    lap("first frame");
    FrameStages secondStages;
    const double secondStart = Now();
    DrawFrame(*saver, renderer, 0.0, &secondStages);
    // The second frame is timed apart from the parts, so the sum stops at the first frame.
    const double second = Now() - secondStart;

    double total = 0;
    std::printf("start-up in process, by part:\n");
    for (const Part& part : parts) {
        std::printf("  %-30s %8.1f ms\n", part.name, part.seconds * 1000.0);
        total += part.seconds;
    }
    std::printf("  %-30s %8.1f ms   (goal: first scene frame within %.1f s: %s)\n", "sum", total * 1000.0, GoalSeconds,
                total <= GoalSeconds ? "met" : "missed");
    std::printf("the first frame against the second, by stage (ms):\n");
    std::printf("  %-30s %8s %8s\n", "", "first", "second");
    const struct {
        const char* name;
        double first, second;
    } stages[] = {
        { "scene update", firstStages.update, secondStages.update },
        { "clear and BeginFrame", firstStages.begin, secondStages.begin },
        { "Render (scene and fade)", firstStages.render, secondStages.render },
        { "DrawOverlay", firstStages.overlay, secondStages.overlay },
        { "EndFrame (present)", firstStages.end, secondStages.end },
    };
    for (const auto& stage : stages)
        std::printf("  %-30s %8.1f %8.1f\n", stage.name, stage.first * 1000.0, stage.second * 1000.0);
    // The last part is the first-frame lap, so it stands as the first frame's whole time.
    std::printf("  %-30s %8.1f %8.1f\n", "whole frame", parts.back().seconds * 1000.0, second * 1000.0);

    // The running scene.
    int32_t frames = 0;
    const double cpuStart = ThreadSeconds();
    const double runStart = Now();
    double last = runStart;
    // Runs for frameSeconds of wall time, and each frame gets the real time since the previous
    // one.
    while (Now() - runStart < frameSeconds) {
        const double now = Now();
        // Stops early as soon as a frame fails.
        if (!DrawFrame(*saver, renderer, now - last))
            break;
        last = now;
        ++frames;
    }
    const double wall = Now() - runStart;
    const double cpu = ThreadSeconds() - cpuStart;
    std::printf("running scene at %dx%d, %d frames in %.1f s:\n", FrameWidth, FrameHeight, frames, wall);
    std::printf("  %-30s %8.1f\n", "frames per second", frames / wall);
    std::printf("  %-30s %8.2f ms\n", "saver thread CPU per frame", frames ? cpu * 1000.0 / frames : 0.0);

    saver->DestroySaverData();
    saver->DestroyLoaderVisuals();
    saver = nullptr;
    renderer.CloseWindow();
    DestroyRenderer();
    Engine::Shutdown();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("usage: startup_bench SAVER.scr [seconds of frames]\n");
        return 2;
    }
    // Text that atof cannot read gives 0, and the timed loop then draws no frames.
    const double frameSeconds = argc > 2 ? std::atof(argv[2]) : 10.0;

    // The separate saver has exited or been terminated before this process starts its own engine.
    const ProcessTimes whole = TimeWholeProcess(argv[1]);
    std::printf("whole process (Dustvale.scr /s), seconds from start:\n");
    auto show = [](const char* what, double seconds) {
        if (seconds < 0)
            std::printf("  %-30s not seen\n", what);
        else
            std::printf("  %-30s %8.1f ms\n", what, seconds * 1000.0);
    };
    show("window shows", whole.window);
    show("loading picture on screen", whole.loading);
    show("first scene frame on screen", whole.scene);
    const double first = whole.scene;
    // The goal line is printed only when a scene frame was seen.
    if (first >= 0)
        std::printf("  %-30s %8.1f ms   (goal: within %.1f s: %s)\n", "to the first scene frame", first * 1000.0,
                    GoalSeconds, first <= GoalSeconds ? "met" : "missed");
    return RunParts(argv[1], frameSeconds);
}
