// The screensaver host: run mode, settings, windows, frame timing, the loading screen
// and the overlay, driven by the entry point through Create, Run and Destroy. The scene
// itself is the business of a derived saver, reached through the virtual operations
// below (kept in this order). Each phase returns 0 for success and 1 for failure, and a
// failed Create is still followed by Destroy, so teardown accepts what was never made.
#pragma once

#include <windows.h>

#include "engine/core/InputHandler.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Pointer.h"
#include "engine/core/String.h"
#include "host/CommandLine.h"
#include "host/FpsCounter.h"
#include "host/FrameTimer.h"
#include "host/SettingsText.h"

namespace Vorn {

class Camera;
class Texture;
class TextureEffect;
class Triangles;

class ScreensaverApp : public InputHandler {
public:
    ScreensaverApp();
    ~ScreensaverApp() override;

    int Create();
    int Run();
    int Destroy();

    // Ends the saver on a key press, any mouse button, the eleventh mouse move when
    // exit on mouse move is on, or the window closing; then the saver sees the event.
    int OnInput(const InputEvent* event) override;

    virtual int OnSaverInput(const InputEvent* event) = 0;
    virtual int SetDefaultOptions() = 0;
    virtual int LogOptions() = 0;
    virtual int ParseDefaultOption(const String& key, const String& value) = 0;
    virtual int ReadOptions(HKEY key) = 0;
    virtual int WriteOptions(HKEY key) = 0;
    virtual int OnSettingsMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual int ShowOptions() = 0;
    virtual int OnInitialize() = 0;
    virtual int OnShutdown() = 0;
    virtual int Update(double elapsedSeconds) = 0;
    virtual int Render() = 0;
    virtual int CreateVisuals() = 0;
    virtual int DestroyVisuals() = 0;
    virtual int CreateSaverData() = 0;
    virtual int DestroySaverData() = 0;
    virtual int CacheSaverData() = 0;
    virtual int OnSettingsInit(HWND dialog) = 0;

    RunMode GetMode() const { return mode; }
    bool IsRunning() const { return running; }
    void Stop() { running = false; }
    const Settings& GetSettings() const { return current; }
    const Settings& GetDefaultSettings() const { return defaults; }
    const String& GetRegistryPath() const { return registryPath; }
    // The user-interface text of the key, or null.
    const String* FindString(const char* key) const;
    HWND GetHostWindow() const { return hostWindow; }

    // Writes the current settings to the registry key (also the settings dialog's OK).
    int WriteRegistry();

    // Copies a file of the virtual file system ("preview.bmp", "settings.bmp") to a new
    // temporary file with the prefix "NEW", whose path the caller deletes; false when that
    // fails (and then no file is left).
    static bool CopyToTemporaryFile(const char* name, String& path);

    // The one application of the process, for window and dialog procedures.
    static ScreensaverApp* GetInstance() { return instance; }

protected:
    // The overlay, for the saver's own 2D drawing (the black fade between shots) --------------
    // One quad, one texture effect and one camera draw everything flat on the screen. The
    // quad spans the unit square (texture top row at y = 1) and its bound is never culled;
    // the camera maps the unit square onto the whole screen once SetOverlayCameraMatrices
    // has run, which is needed after every BeginFrame, since that rebuilds the current
    // camera's matrices from its transform. All three exist from CreateLoaderVisuals (in
    // Saver and Test modes) to DestroyLoaderVisuals; a saver that gives the quad another
    // effect gives it back the overlay effect when done.
    Triangles* GetOverlayQuad() const { return overlayQuad.Get(); }
    TextureEffect* GetOverlayEffect() const { return overlayEffect.Get(); }
    Camera* GetOverlayCamera() const { return overlayCamera.Get(); }
    // Identity view; the unit-square projection, also as the view-projection.
    void SetOverlayCameraMatrices();
    // Scales the quad to width × height and puts its lower-left corner at (x, y), screen
    // space (0 to 1 across the screen, (0, 0) at the bottom left).
    void PlaceOverlayQuad(float x, float y, float width, float height);
    // Rows (2, 0, 0, 0), (0, 2, 0, 0), (0, 0, 1, 0), (-1, -1, 0, 1): 0..1 onto -1..1.
    static Matrix4 UnitSquareProjection();

    // Start-up and teardown steps, in the order Create and Destroy take them.
    int SelectMode();
    // Reads "MEDIADATA" resource id into a heap buffer (delete[]); logs a missing one.
    bool ReadTextResource(int32_t id, char** text, int32_t* length);
    int LoadDefaults();
    int ApplyDefaults();
    int ReadRegistry();
    int LogSettings();
    int LoadStrings();
    int Initialize();
    int CreateWindows();
    // Loading screen and overlay (ScreensaverApp_Overlay.cpp).
    int CreateLoaderVisuals();
    // One still frame: "loader.jpg" over the whole screen, the corner ornaments at their
    // own pixel size. Fails only when the frame cannot begin.
    int ShowLoadingScreen();
    // What the loading frame shows, drawn into the frame begun with the overlay camera.
    void DrawLoadingFrame();
    int DestroyLoaderVisuals();
    // The frame counter at the top left and the clock at the bottom right, as the settings
    // ask, over the frame drawn so far; the current camera is kept.
    int DrawOverlay();
    // One glyph per character from (x, y) on, each width × height; blanks advance half a
    // glyph and draw nothing.
    void DrawText(const String& text, float x, float y, float width, float height);
    // The texture of a glyph-table character, or null.
    Texture* FindGlyph(char character) const;
    int DestroyWindows();
    int Shutdown();
    int CreateRenderer();
    int DestroyRenderer();
    int RunPreview();
    int RunFrameLoop();
    // One frame of the loop while the device is lost: logged when the loss begins.
    void SkipLostFrame();
    static constexpr DWORD LostDevicePause = 50; // milliseconds between attempts to draw

    // Settings and About dialogs (ScreensaverApp_Dialogs.cpp) ---------------------------------
    // Both dialogs are modal and live only during Run in Configure mode. Edits go into the
    // current settings at once and reach the registry only through OK; every message but
    // OK and Cancel ends in the saver's OnSettingsMessage.
    int RunConfigure();
    // Every control of the settings dialog from the current settings, ending with the
    // saver's ShowOptions.
    int FillControls();
    // The text of the key, from the Windows-1251 strings table, as the control's text (the
    // window's title for id 0); the template's text stays when the key is missing.
    void SetDialogText(HWND dialog, int id, const char* key) const;
    // The text of the key as UTF-16, or the fallback when the key is missing.
    void GetWideString(const char* key, const wchar_t* fallback, wchar_t* text, int capacity) const;
    // The bitmap at path as a 24-bit DIB section stretched to the control's client size,
    // or null.
    static HBITMAP LoadControlBitmap(const String& path, HWND control);
    // A track bar's range and position, with the thumb where they put it.
    static void SetTrackBar(HWND dialog, int id, int32_t minimum, int32_t maximum, int32_t position);
    // Gives a picture control its bitmap and deletes the one it had.
    static void SetControlBitmap(HWND control, HBITMAP bitmap);
    static INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnSettingsDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // One of the settings dialog's commands; true for OK and Cancel, which end the dialog.
    bool OnSettingsCommand(HWND dialog, int control);
    void OnSettingsScroll(HWND dialog, int control);
    void ShowGammaPercent(HWND dialog);
    void EnableSoundControls(HWND dialog);
    void FillModeList(HWND dialog);

    // The class name and title of the preview window.
    String PreviewClassName() const;
    int CreatePreviewWindow();
    int CreateFullScreenWindow();
    // The mode the settings ask for, else the desktop's; -1 when there is neither.
    int32_t ChooseDisplayMode() const;

    RunMode mode;
    HINSTANCE module;
    HWND parentWindow;
    String registryPath;
    String webSiteUrl; // the maker's page, opened from the settings dialog
    String settingsPicture; // temporary copy of "settings.bmp", made at the dialog's first picture
    Settings defaults; // from the defaults text
    Settings current;  // effective values: defaults, then the registry
    StringsTable strings;
    HWND hostWindow;
    bool running;
    FrameTimer frameTimer;
    FpsCounter fps;
    // Overlay objects, null until CreateLoaderVisuals. The loader picture and the corner
    // ornaments are let go once the loading frame is shown.
    static constexpr int32_t CornerCount = 4;
    static constexpr int32_t GlyphCount = 15;
    Pointer<Triangles> overlayQuad;
    Pointer<TextureEffect> overlayEffect;
    Pointer<Camera> overlayCamera;
    Pointer<Texture> loaderTexture;
    Pointer<Texture> cornerTextures[CornerCount]; // left bottom, right bottom, left top, right top
    Pointer<Texture> glyphTextures[GlyphCount];   // "0"-"9", "a", "p", "m", ".", ":"
    // While the device is lost the loop goes on without drawing; these say since when.
    bool deviceLost = false;
    int32_t skippedFrames = 0;

private:
    static ScreensaverApp* instance;
};

} // namespace Vorn
