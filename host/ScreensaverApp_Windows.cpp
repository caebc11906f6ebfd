// The saver's windows and loops: the preview child window with its picture and message
// loop, the full-screen window that the renderer opens, and the frame loop.
#include "host/ScreensaverApp.h"

#include <new>

#include "engine/audio/SoundManager.h"
#include "engine/core/InputManager.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Status.h"
#include "engine/render/Renderer.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/VirtualFile.h"

namespace Vorn {

namespace {

constexpr UINT StartPaintTimer = WM_USER; // posted once by the preview loop
constexpr UINT_PTR PaintTimer = 1;

// Set until the preview has painted its first picture.
bool paintPending = false;

// Copies "preview.bmp" to a temporary file and draws it scaled to the window's client area.
void PaintPreview(HWND window)
{
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window, &paint);
    String path;
    if (ScreensaverApp::CopyToTemporaryFile("preview.bmp", path)) {
        RECT client;
        GetClientRect(window, &client);
        HBITMAP picture = static_cast<HBITMAP>(
            LoadImageA(nullptr, path.GetBuffer(), IMAGE_BITMAP, client.right, client.bottom, LR_LOADFROMFILE));
        if (picture) {
            HDC memory = CreateCompatibleDC(target);
            HGDIOBJ previous = SelectObject(memory, picture);
            BitBlt(target, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
            SelectObject(memory, previous);
            DeleteDC(memory);
            DeleteObject(picture);
        }
        DeleteSystemFile(path);
    }
    EndPaint(window, &paint);
}

LRESULT CALLBACK PreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ScreensaverApp* app = ScreensaverApp::GetInstance();
    switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_QUIT:
        if (app)
            app->Stop();
        return 1;
    case WM_SYSCOMMAND:
        switch (wParam) {
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
        case SC_CLOSE:
            if (app)
                app->Stop();
            return 1;
        case SC_SCREENSAVE:
            return 0;
        }
        break;
    case WM_TIMER:
        paintPending = false;
        KillTimer(window, PaintTimer);
        break;
    case StartPaintTimer:
        SetTimer(window, PaintTimer, 500, nullptr);
        break;
    case WM_PAINT:
        PaintPreview(window);
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

String ScreensaverApp::PreviewClassName() const
{
    const String* name = FindString("AppName");
    return name ? *name : String("ZEVEDARIRIVOZ 3D SCREENSAVER APPLICATION");
}

int ScreensaverApp::CreateWindows()
{
    switch (mode) {
    case RunMode::Preview:
        return CreatePreviewWindow();
    case RunMode::Saver:
    case RunMode::Test:
        return CreateFullScreenWindow();
    default:
        return StatusOk;
    }
}

int ScreensaverApp::CreatePreviewWindow()
{
    const String className = PreviewClassName();
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &PreviewWindowProc;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = className.GetBuffer();
    RegisterClassA(&windowClass);

    RECT rect = { 100, 100, 150, 150 };
    if (parentWindow)
        GetClientRect(parentWindow, &rect);
    // The system refuses a child window without a parent, so with no parent the preview
    // is a small pop-up on the desktop instead.
    const DWORD style = parentWindow ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
    AdjustWindowRect(&rect, style, FALSE);
    hostWindow = CreateWindowA(className.GetBuffer(), className.GetBuffer(), style, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, parentWindow, nullptr, module, nullptr);
    return hostWindow ? StatusOk : StatusFailed;
}

int32_t ScreensaverApp::ChooseDisplayMode() const
{
    const Renderer* renderer = GetRenderer();
    if (!renderer)
        return -1;
    if (current.UseDesktopSettings)
        return renderer->GetDesktopModeIndex();
    for (int32_t i = 0; i < renderer->GetDisplayModeCount(); ++i) {
        const DisplayMode& candidate = *renderer->GetDisplayMode(i);
        if (candidate.width >= 640 && candidate.height >= 480 && candidate.fullScreen &&
            candidate.width == current.Width && candidate.height == current.Height &&
            candidate.colorBits == current.ColorDepth)
            return i;
    }
    return renderer->GetDesktopModeIndex();
}

int ScreensaverApp::CreateFullScreenWindow()
{
    const int32_t modeIndex = ChooseDisplayMode();
    if (modeIndex < 0) {
        LogError("Невозможно найти подходящий видео режим.");
        return StatusFailed;
    }
    const String* appName = FindString("AppName");
    const String title = appName ? *appName : String("3D SCREENSAVER");
    if (GetRenderer()->OpenWindow(modeIndex, title, parentWindow, 0, 0, 640, 480) != 0) {
        LogError("Невозможно создать окно выбранного режима.");
        return StatusFailed;
    }
    // The output is opened again bound to this window; a failure is only logged and the
    // saver runs on without the binding.
    SoundManager::OpenDevice(GetRenderer()->GetWindow());
    SoundManager::Set3DFactors(1.0f, 1.0f, 1.0f);
    SoundManager::Apply3D();
    ShowCursor(FALSE);
    return StatusOk;
}

int ScreensaverApp::DestroyWindows()
{
    if (mode != RunMode::Preview || !hostWindow)
        return StatusOk;
    DestroyWindow(hostWindow);
    hostWindow = nullptr;
    UnregisterClassA(PreviewClassName().GetBuffer(), module);
    ShowCursor(TRUE);
    return StatusOk;
}

int ScreensaverApp::RunPreview()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    paintPending = true;
    PostMessageA(hostWindow, StartPaintTimer, 0, 0);
    MSG message;
    while (paintPending) {
        // 0 is the quit message; -1 (the window is gone) ends the wait just the same.
        const BOOL got = GetMessageA(&message, hostWindow, 0, 0);
        if (got == 0 || got == -1) {
            if (got == 0)
                PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    while (running) {
        if (PeekMessageA(&message, hostWindow, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            // Idle priority already keeps the preview out of the way; the pause keeps an
            // empty queue from holding a whole core.
            Sleep(1);
        }
    }
    return StatusOk;
}

// The system takes the device away while the workstation is locked, a security prompt
// shows or another program holds the full screen. Nothing can be drawn until it gives the
// device back; the renderer resets the device at the first frame that can, so the loop
// keeps taking input and updating the scene, and only rests between attempts.
void ScreensaverApp::SkipLostFrame()
{
    if (!deviceLost) {
        deviceLost = true;
        skippedFrames = 0;
        LogWarning("Устройство потеряно, кадры пропускаются до его восстановления.");
    }
    ++skippedFrames;
    Sleep(LostDevicePause);
}

int ScreensaverApp::RunFrameLoop()
{
    Renderer* renderer = GetRenderer();
    if (!renderer)
        return StatusFailed;
    frameTimer.Reset();
    frameTimer.Resume();
    // The counter starts with the frames: the time spent loading is no frame of the run.
    fps.Reset();
    while (running) {
        if (ProcessInput() != 0) {
            LogError("Неудачна обработка ввода.");
            return StatusFailed;
        }
        const double elapsed = frameTimer.Delta();
        fps.Update();
        if (Update(elapsed) != 0) {
            LogError("Неудачно обновление сцены.");
            return StatusFailed;
        }
        renderer->Clear(ClearColor | ClearDepth, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        if (renderer->BeginFrame() != 0) {
            SkipLostFrame();
            continue;
        }
        if (deviceLost) {
            deviceLost = false;
            LogInfo("Устройство восстановлено, рендеринг продолжается. Пропущено кадров [%d].", skippedFrames);
        }
        if (Render() != 0) {
            LogError("Неудачен рендеринг.");
            return StatusFailed;
        }
        DrawOverlay();
        renderer->EndFrame();
    }
    return StatusOk;
}

} // namespace Vorn
