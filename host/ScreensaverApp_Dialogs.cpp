// The Configure mode: the settings dialog, which edits the current settings and writes them
// to the registry on OK, and the About dialog it opens. Texts come from the strings table in
// Windows-1251 and are set as UTF-16, so Russian shows whatever the system's code page is.
#include "host/ScreensaverApp.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Status.h"
#include "engine/render/Renderer.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/VirtualFile.h"
#include "host/DialogControls.h"

namespace Vorn {

namespace {

// Used for every multibyte-to-UTF-16 conversion in this file, the site address included.
constexpr UINT TextCodePage = 1251;
// Size of the wide conversion buffers, terminator included. Text of 1024 or more characters does
// not fit, and the conversion fails.
constexpr int MaxTextLength = 1024;

// The settings dialog's texts; the saver sets those of its own controls.
struct ControlText {
    int id;
    const char* key;
};
// Applied in this order at WM_INITDIALOG. An id whose key is missing keeps the template's text.
const ControlText settingsTexts[] = {
    { IDOK, "Mes_Button_OK" },
    { IDCANCEL, "Mes_Button_Cancel" },
    { VORN_CTL_MODE_BOX, "Mes_Settings_Box_Mode" },
    { VORN_CTL_USE_DESKTOP, "Mes_Settings_UseDesktop" },
    { VORN_CTL_SOUND_BOX, "Mes_Settings_Box_Sound" },
    { VORN_CTL_MUSIC, "Mes_Settings_EnableMusic" },
    { VORN_CTL_SFX, "Mes_Settings_EnableSound" },
    { VORN_CTL_VOLUME_LABEL, "Mes_Settings_MusicVolume" },
    { VORN_CTL_GRAPHICS_BOX, "Mes_Settings_Box_Graphics" },
    { VORN_CTL_GAMMA_LABEL, "Mes_Settings_Gamma" },
    { VORN_CTL_FILM_BOX, "Mes_Settings_Box_Quality" },
    { VORN_CTL_MISC_BOX, "Mes_Settings_Box_Misc" },
    { VORN_CTL_SHOW_FPS, "Mes_Settings_ShowFPS" },
    { VORN_CTL_EXIT_ON_MOUSE, "Mes_Settings_ExitOnMouse" },
    { VORN_CTL_SHOW_TIME, "Mes_Settings_ShowTime" },
    { VORN_CTL_12_HOUR, "Mes_Settings_12h" },
    { VORN_CTL_24_HOUR, "Mes_Settings_24h" },
    { VORN_CTL_PRODUCTS_BOX, "Mes_Settings_Box_Products" },
    { VORN_CTL_PRODUCTS, "Mes_Settings_Products" },
    { VORN_CTL_VISIT, "Mes_Settings_Button_Visit" },
    { VORN_CTL_ABOUT, "Mes_Settings_Button_About" },
    { VORN_CTL_RESTORE_DEFAULTS, "Mes_Settings_Button_RestoreDefs" },
};

// The dialog's size as the centring assumes it, in pixels.
constexpr int CentredWidth = 530;
constexpr int CentredHeight = 440;
// Size of the About dialog, used to centre it over the settings dialog.
constexpr int AboutWidth = 363;
constexpr int AboutHeight = 232;

// Modes narrower or lower than this are not offered.
constexpr int32_t MinModeWidth = 640;
// Applied in FillModeList together with the full-screen flag. For example, 800 × 600 is listed and
// 640 × 400 is not.
constexpr int32_t MinModeHeight = 480;

// Only BST_CHECKED counts, so an indeterminate box reads as unticked.
bool IsTicked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Tick(HWND dialog, int id, bool ticked)
{
    CheckDlgButton(dialog, id, ticked ? BST_CHECKED : BST_UNCHECKED);
}

void Enable(HWND dialog, int id, bool enabled)
{
    EnableWindow(GetDlgItem(dialog, id), enabled ? TRUE : FALSE);
}

// Reads the track bar's current position in whatever range it was given.
int32_t TrackBarPosition(HWND dialog, int id)
{
    return static_cast<int32_t>(SendDlgItemMessageW(dialog, id, TBM_GETPOS, 0, 0));
}

} // namespace

// --- texts, pictures and track bars ------------------------------------------------------------

void ScreensaverApp::SetTrackBar(HWND dialog, int id, int32_t minimum, int32_t maximum, int32_t position)
{
    // The range goes in two messages: one message packs both ends into 16-bit halves,
    // which a negative minimum does not survive everywhere. Some track bars place the
    // thumb only when the position number changes, so it moves away and back: otherwise a
    // position that keeps its number would keep the place the old range gave it.
    SendDlgItemMessageW(dialog, id, TBM_SETRANGEMIN, FALSE, minimum);
    SendDlgItemMessageW(dialog, id, TBM_SETRANGEMAX, FALSE, maximum);
    // For example, position 0 in the range -100..100 first goes to 100 and then back to 0. Any
    // other position first goes to the minimum.
    SendDlgItemMessageW(dialog, id, TBM_SETPOS, FALSE, position == minimum ? maximum : minimum);
    // TRUE redraws the control at the final position.
    SendDlgItemMessageW(dialog, id, TBM_SETPOS, TRUE, position);
}

// Converts at most capacity − 1 characters, so the terminator always fits. A key that is present
// but empty gives an empty text. The fallback is used when the key is missing, or when the
// conversion returns 0, as it does for text too long for the buffer.
void ScreensaverApp::GetWideString(const char* key, const wchar_t* fallback, wchar_t* text, int capacity) const
{
    const String* found = FindString(key);
    int length = 0;
    if (found && !found->IsEmpty())
        length = MultiByteToWideChar(TextCodePage, 0, found->GetBuffer(), found->GetLength(), text, capacity - 1);
    if (found && (length > 0 || found->IsEmpty())) {
        text[length] = 0;
        return;
    }
    // lstrcpynW cuts the fallback to capacity − 1 characters and terminates it.
    lstrcpynW(text, fallback, capacity);
}

// Returns early because the empty fallback would blank the control when the key is missing.
void ScreensaverApp::SetDialogText(HWND dialog, int id, const char* key) const
{
    if (!FindString(key))
        return;
    wchar_t text[MaxTextLength];
    GetWideString(key, L"", text, MaxTextLength);
    if (id == 0)
        SetWindowTextW(dialog, text);
    else
        SetDlgItemTextW(dialog, id, text);
}

// Once Open succeeds, the virtual file is closed on both outcomes, whether the copy is written or
// not.
bool ScreensaverApp::CopyToTemporaryFile(const char* name, String& path)
{
    VirtualFile* file = FileManager::FindFile(String(name));
    if (!file || file->Open(VirtualFile::ReadMode) != 0)
        return false;
    bool written = false;
    if (CreateTemporaryFile("NEW", &path) == StatusOk) {
        written = WriteTemporaryFile(path, file->GetBuffer(), file->GetSize()) == StatusOk;
        if (!written)
            DeleteSystemFile(path);
    }
    file->Close();
    return written;
}

// Returns null before the file is touched for a null control, a failed GetClientRect or an empty
// client area.
HBITMAP ScreensaverApp::LoadControlBitmap(const String& path, HWND control)
{
    RECT client;
    if (!control || !GetClientRect(control, &client) || client.right <= 0 || client.bottom <= 0)
        return nullptr;
    return static_cast<HBITMAP>(LoadImageA(nullptr, path.GetBuffer(), IMAGE_BITMAP, client.right, client.bottom,
                                           LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

// With no control the new bitmap would have no owner, so it is deleted here. Otherwise
// STM_SETIMAGE hands back the control's previous bitmap, and this function deletes it. Passing
// null clears the control and frees the old bitmap, which the About dialog does at WM_DESTROY.
void ScreensaverApp::SetControlBitmap(HWND control, HBITMAP bitmap)
{
    if (!control) {
        if (bitmap)
            DeleteObject(bitmap);
        return;
    }
    HGDIOBJ previous = reinterpret_cast<HGDIOBJ>(
        SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    // Skipped when the same bitmap is set twice, so the one now shown is not deleted.
    if (previous && previous != bitmap)
        DeleteObject(previous);
}

// --- the settings dialog -----------------------------------------------------------------------

int ScreensaverApp::RunConfigure()
{
    // The track bars are bar classes, which must be registered before the dialog template creates
    // them.
    INITCOMMONCONTROLSEX controls = { sizeof controls, ICC_BAR_CLASSES };
    InitCommonControlsEx(&controls);
    // Blocks until EndDialog. OK ends the dialog with 1 and Cancel with 2, both orderly ends. The
    // procedure reaches this object through GetInstance, not through the 0 init parameter.
    const INT_PTR result = DialogBoxParamW(module, MAKEINTRESOURCEW(VORN_DIALOG_SETTINGS), parentWindow,
                                           &ScreensaverApp::SettingsDialogProc, 0);
    // The dialog is gone by now, and nothing may keep pointing at it.
    hostWindow = nullptr;
    // The temporary picture outlives the dialog until this point. It is deleted and the path
    // emptied, so a later run starts without it.
    if (!settingsPicture.IsEmpty()) {
        DeleteSystemFile(settingsPicture);
        settingsPicture = String();
    }
    // -1: the dialog could not be made at all, which is no orderly end either.
    return result == 0 || result == -1 ? StatusFailed : StatusOk;
}

// A static procedure has no object of its own. Messages with no instance return FALSE, which
// leaves them to the default handling.
INT_PTR CALLBACK ScreensaverApp::SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ScreensaverApp* app = GetInstance();
    return app ? app->OnSettingsDialog(dialog, message, wParam, lParam) : FALSE;
}

// Every message ends in the saver's OnSettingsMessage, and its result is returned. Only OK and
// Cancel return TRUE earlier.
INT_PTR ScreensaverApp::OnSettingsDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // The texts are set before hostWindow is recorded. FillControls needs hostWindow and
        // refuses to run without it.
        SetDialogText(dialog, 0, "Mes_Settings_Title");
        for (const ControlText& text : settingsTexts)
            SetDialogText(dialog, text.id, text.key);
        hostWindow = dialog;
        FillControls();
        break;
    case WM_COMMAND:
        // Only button clicks reach OnSettingsCommand; other notifications go straight to the
        // saver.
        if (HIWORD(wParam) == BN_CLICKED && OnSettingsCommand(dialog, LOWORD(wParam)))
            return TRUE;
        break;
    case WM_HSCROLL:
        // lParam holds the track bar's window for control scroll messages. It is null for the
        // dialog's own scroll bar, which is ignored.
        if (lParam)
            OnSettingsScroll(dialog, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
        break;
    case WM_DESTROY:
        // Cleared so that FillControls and the About dialog's centring cannot use a destroyed
        // window.
        hostWindow = nullptr;
        break;
    }
    return OnSettingsMessage(dialog, message, wParam, lParam);
}

bool ScreensaverApp::OnSettingsCommand(HWND dialog, int control)
{
    switch (control) {
    case IDOK: {
        // The chosen line's item data is an index into the renderer's display modes, set in
        // FillModeList, and it is range-checked before use. With no selection or no renderer, the
        // stored size and depth stay as they were.
        const LRESULT item = SendDlgItemMessageW(dialog, VORN_CTL_MODE_LIST, CB_GETCURSEL, 0, 0);
        const Renderer* renderer = GetRenderer();
        if (item != CB_ERR && renderer) {
            const LRESULT index = SendDlgItemMessageW(dialog, VORN_CTL_MODE_LIST, CB_GETITEMDATA, item, 0);
            if (index >= 0 && index < renderer->GetDisplayModeCount()) {
                const DisplayMode& chosen = *renderer->GetDisplayMode(static_cast<int32_t>(index));
                current.Width = chosen.width;
                current.Height = chosen.height;
                current.ColorDepth = chosen.colorBits;
            }
        }
        // The registry is written whatever the mode list held. Its result is not checked before
        // the dialog ends.
        WriteRegistry();
        EndDialog(dialog, 1);
        return true;
    }
    case IDCANCEL:
        // Cancel writes nothing, but edits already made to the current settings stay in memory for
        // the rest of the run.
        EndDialog(dialog, 2);
        return true;
    case VORN_CTL_VOLUME:
        current.Volume = TrackBarPosition(dialog, VORN_CTL_VOLUME);
        break;
    case VORN_CTL_MUSIC:
        current.Music = IsTicked(dialog, VORN_CTL_MUSIC);
        Tick(dialog, VORN_CTL_MUSIC, current.Music);
        // Either box can turn the volume controls on or off.
        EnableSoundControls(dialog);
        break;
    case VORN_CTL_SFX:
        current.SFX = IsTicked(dialog, VORN_CTL_SFX);
        Tick(dialog, VORN_CTL_SFX, current.SFX);
        EnableSoundControls(dialog);
        break;
    case VORN_CTL_SHOW_FPS:
        current.ShowFPS = IsTicked(dialog, VORN_CTL_SHOW_FPS);
        break;
    case VORN_CTL_EXIT_ON_MOUSE:
        current.ExitOnMouseMove = IsTicked(dialog, VORN_CTL_EXIT_ON_MOUSE);
        break;
    case VORN_CTL_SHOW_TIME:
        current.ShowTime = IsTicked(dialog, VORN_CTL_SHOW_TIME);
        Enable(dialog, VORN_CTL_12_HOUR, current.ShowTime);
        Enable(dialog, VORN_CTL_24_HOUR, current.ShowTime);
        break;
    case VORN_CTL_12_HOUR:
        // Both radio buttons feed Hour24: ticking 12-hour sets it to false, ticking 24-hour sets
        // it to true.
        current.Hour24 = !IsTicked(dialog, VORN_CTL_12_HOUR);
        break;
    case VORN_CTL_24_HOUR:
        current.Hour24 = IsTicked(dialog, VORN_CTL_24_HOUR);
        break;
    case VORN_CTL_USE_DESKTOP:
        current.UseDesktopSettings = IsTicked(dialog, VORN_CTL_USE_DESKTOP);
        Tick(dialog, VORN_CTL_USE_DESKTOP, current.UseDesktopSettings);
        Enable(dialog, VORN_CTL_MODE_LIST, !current.UseDesktopSettings);
        break;
    case VORN_CTL_VISIT:
        // An empty address would only open the shell's own folder window.
        if (!webSiteUrl.IsEmpty()) {
            wchar_t address[MaxTextLength];
            // As in GetWideString, an address too long for the buffer returns 0, and nothing is
            // opened.
            const int length = MultiByteToWideChar(TextCodePage, 0, webSiteUrl.GetBuffer(), webSiteUrl.GetLength(),
                                                   address, MaxTextLength - 1);
            // On a failed conversion the terminator goes at index 0.
            address[length > 0 ? length : 0] = 0;
            if (length > 0)
                ShellExecuteW(dialog, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
        }
        break;
    case VORN_CTL_ABOUT:
        // Modal over the settings dialog, so the settings dialog takes no input until About
        // closes. Its result is ignored.
        DialogBoxParamW(module, MAKEINTRESOURCEW(VORN_DIALOG_ABOUT), dialog, &ScreensaverApp::AboutDialogProc, 0);
        break;
    case VORN_CTL_RESTORE_DEFAULTS:
        // After ApplyDefaults, FillControls shows the current settings again. Nothing reaches the
        // registry until OK.
        ApplyDefaults();
        FillControls();
        break;
    }
    return false;
}

void ScreensaverApp::OnSettingsScroll(HWND dialog, int control)
{
    if (control == VORN_CTL_VOLUME) {
        // Volume is read on scroll here and also in the command handler.
        current.Volume = TrackBarPosition(dialog, VORN_CTL_VOLUME);
    } else if (control == VORN_CTL_GAMMA) {
        current.Gamma = TrackBarPosition(dialog, VORN_CTL_GAMMA);
        ShowGammaPercent(dialog);
    }
}

// Gamma 0 is the picture as it is, shown as 100%.
void ScreensaverApp::ShowGammaPercent(HWND dialog)
{
    char text[32];
    // The track bar's -100..100 shows as 0% to 200%; for example, 25 shows 125%. The percent sign
    // is passed as an argument, so the format string holds no literal %%.
    std::snprintf(text, sizeof text, "%d%s", current.Gamma + 100, "%");
    SetDlgItemTextA(dialog, VORN_CTL_GAMMA_PERCENT, text);
}

// The volume means something only while there is a sound to play.
void ScreensaverApp::EnableSoundControls(HWND dialog)
{
    const bool sound = current.Music || current.SFX;
    Enable(dialog, VORN_CTL_VOLUME, sound);
    Enable(dialog, VORN_CTL_VOLUME_LABEL, sound);
}

int ScreensaverApp::FillControls()
{
    // Uses the dialog recorded at WM_INITDIALOG, so it fails before then and after WM_DESTROY.
    HWND dialog = hostWindow;
    if (!dialog)
        return StatusFailed;
    // Gamma spans -100 to 100 and volume 0 to 100.
    SetTrackBar(dialog, VORN_CTL_GAMMA, -100, 100, current.Gamma);
    ShowGammaPercent(dialog);
    SetTrackBar(dialog, VORN_CTL_VOLUME, 0, 100, current.Volume);
    // Ticks one button in the 12-hour to 24-hour id range and clears the others.
    CheckRadioButton(dialog, VORN_CTL_12_HOUR, VORN_CTL_24_HOUR, current.Hour24 ? VORN_CTL_24_HOUR : VORN_CTL_12_HOUR);
    Tick(dialog, VORN_CTL_SHOW_TIME, current.ShowTime);
    Enable(dialog, VORN_CTL_12_HOUR, current.ShowTime);
    Enable(dialog, VORN_CTL_24_HOUR, current.ShowTime);
    Tick(dialog, VORN_CTL_MUSIC, current.Music);
    Tick(dialog, VORN_CTL_SFX, current.SFX);
    EnableSoundControls(dialog);
    Tick(dialog, VORN_CTL_SHOW_FPS, current.ShowFPS);
    Tick(dialog, VORN_CTL_EXIT_ON_MOUSE, current.ExitOnMouseMove);
    Tick(dialog, VORN_CTL_USE_DESKTOP, current.UseDesktopSettings);
    Enable(dialog, VORN_CTL_MODE_LIST, !current.UseDesktopSettings);

    // Restore Defaults fills the controls again; the dialog is placed only the first time.
    static bool centred = false;
    const Renderer* renderer = GetRenderer();
    // Needs a renderer that knows the desktop mode. Without one the dialog stays where the
    // template put it, and a later fill may still centre it.
    if (!centred && renderer && renderer->GetDesktopModeIndex() >= 0) {
        centred = true;
        const DisplayMode& desktop = *renderer->GetDisplayMode(renderer->GetDesktopModeIndex());
        // Half of the desktop size minus 530 × 440 gives the top-left corner. On a 1920 × 1080
        // desktop that is (695, 320).
        SetWindowPos(dialog, nullptr, (desktop.width - CentredWidth) >> 1, (desktop.height - CentredHeight) >> 1, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The mode list is rebuilt last, and the saver's ShowOptions result becomes the result of the
    // whole fill.
    FillModeList(dialog);
    return ShowOptions();
}

// One line per size and depth: modes that differ only in refresh rate or formats would
// otherwise repeat.
void ScreensaverApp::FillModeList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, VORN_CTL_MODE_LIST);
    // Cleared each time, so Restore Defaults does not stack duplicate lines.
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const Renderer* renderer = GetRenderer();
    if (!renderer)
        return;
    LRESULT selected = CB_ERR;
    for (int32_t i = 0; i < renderer->GetDisplayModeCount(); ++i) {
        const DisplayMode& candidate = *renderer->GetDisplayMode(i);
        if (candidate.width < MinModeWidth || candidate.height < MinModeHeight || !candidate.fullScreen)
            continue;
        char text[64];
        // A line reads, for example, 1024x768x32bits.
        std::snprintf(text, sizeof text, "%dx%dx%dbits", candidate.width, candidate.height, candidate.colorBits);
        // The first mode that gives a text keeps it, so the stored index is that mode's. A wParam
        // of -1 searches the whole list.
        if (SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)) != CB_ERR)
            continue;
        const LRESULT item = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (item < 0)
            continue;
        // The item data is the renderer's mode index, read back on OK.
        SendMessageW(list, CB_SETITEMDATA, item, i);
        // With desktop settings on, only the desktop's own index matches. If that mode was
        // filtered out or skipped as a repeat, nothing is selected.
        const bool wanted = current.UseDesktopSettings
                                ? i == renderer->GetDesktopModeIndex()
                                : candidate.width == current.Width && candidate.height == current.Height &&
                                      candidate.colorBits == current.ColorDepth;
        // The first matching line is kept.
        if (wanted && selected == CB_ERR)
            selected = item;
    }
    // CB_ERR as the index clears the selection.
    SendMessageW(list, CB_SETCURSEL, selected, 0);
}

// --- the About dialog -----------------------------------------------------------------------------

INT_PTR CALLBACK ScreensaverApp::AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    ScreensaverApp* app = GetInstance();
    switch (message) {
    case WM_INITDIALOG: {
        // Without an instance the dialog still opens, but with no texts, centring or logo.
        if (!app)
            return TRUE;
        app->SetDialogText(dialog, 0, "Mes_About_Title");
        app->SetDialogText(dialog, IDOK, "Mes_Button_OK");
        for (int i = 0; i < VORN_CTL_ABOUT_LINE_COUNT; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "Mes_About_String%d", i + 1);
            app->SetDialogText(dialog, VORN_CTL_ABOUT_LINE_FIRST + i, key);
        }
        RECT host;
        // Centred over the settings dialog. A host at (100, 100)–(630, 540) puts the About box at
        // (183, 204), since integer division turns 83.5 into 83.
        if (app->hostWindow && GetWindowRect(app->hostWindow, &host))
            SetWindowPos(dialog, nullptr, host.left + (host.right - host.left - AboutWidth) / 2,
                         host.top + (host.bottom - host.top - AboutHeight) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The logo never changes, so it is loaded once rather than at every paint.
        String path;
        // The bitmap is read from the temporary copy, and the copy is deleted at once because
        // LoadImage has already loaded the file.
        if (CopyToTemporaryFile("logo.bmp", path)) {
            HWND logo = GetDlgItem(dialog, VORN_CTL_LOGO);
            SetControlBitmap(logo, LoadControlBitmap(path, logo));
            DeleteSystemFile(path);
        }
        return TRUE;
    }
    case WM_COMMAND:
        // Escape arrives as IDCANCEL, and both OK and Cancel end the dialog with 1.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 1);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        // Clearing the control frees the logo bitmap it holds.
        SetControlBitmap(GetDlgItem(dialog, VORN_CTL_LOGO), nullptr);
        break;
    }
    return FALSE;
}

} // namespace Vorn
