// The saver's part of the settings dialog: the widescreen switch, the film strength with
// its sepia preview of "settings.bmp", and the import of the user's photo for the poster.
#include "host/SceneSaver.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cmath>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualFile.h"
#include "host/DialogControls.h"
#include "host/PhotoImport.h"

namespace Vorn {

namespace {

constexpr int FileNameCapacity = 1024;
constexpr int MessageCapacity = 1024;

// A wide path as the log writes it (Windows-1251, so Cyrillic names stay readable).
String LogPath(const wchar_t* path)
{
    char text[FileNameCapacity * 2];
    const int length = WideCharToMultiByte(1251, 0, path, -1, text, sizeof text, nullptr, nullptr);
    return length > 0 ? String(text) : String();
}

// Reads the whole file by its wide path, so a name in any alphabet opens; null when it
// cannot be read or is longer than a photo may be.
uint8_t* ReadPhotoFile(const wchar_t* path, int64_t& size)
{
    size = 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        LogError("Невозможно открыть файл фотографии [%s].", LogPath(path).GetBuffer());
        return nullptr;
    }
    LARGE_INTEGER length = {};
    uint8_t* bytes = nullptr;
    if (!GetFileSizeEx(file, &length) || length.QuadPart <= 0 || length.QuadPart > MaxPhotoFileBytes) {
        LogError("Недопустимый размер файла фотографии [%s].", LogPath(path).GetBuffer());
    } else {
        bytes = new (std::nothrow) uint8_t[static_cast<size_t>(length.QuadPart)];
        DWORD got = 0;
        if (bytes && ReadFile(file, bytes, static_cast<DWORD>(length.QuadPart), &got, nullptr) &&
            got == static_cast<DWORD>(length.QuadPart)) {
            size = length.QuadPart;
        } else {
            LogError("Невозможно прочитать файл фотографии [%s].", LogPath(path).GetBuffer());
            delete[] bytes;
            bytes = nullptr;
        }
    }
    CloseHandle(file);
    return bytes;
}

// Blends every pixel of a 24- or 32-bit DIB section (blue, green, red in memory).
void TintBitmap(HBITMAP bitmap, float power)
{
    DIBSECTION section = {};
    if (GetObjectW(bitmap, sizeof section, &section) != sizeof section || !section.dsBm.bmBits)
        return;
    const int bytesPerPixel = section.dsBm.bmBitsPixel / 8;
    if (bytesPerPixel != 3 && bytesPerPixel != 4)
        return;
    GdiFlush();
    uint8_t* rows = static_cast<uint8_t*>(section.dsBm.bmBits);
    for (LONG y = 0; y < section.dsBm.bmHeight; ++y) {
        uint8_t* pixel = rows + static_cast<size_t>(y) * section.dsBm.bmWidthBytes;
        for (LONG x = 0; x < section.dsBm.bmWidth; ++x, pixel += bytesPerPixel)
            BlendSepia(pixel[2], pixel[1], pixel[0], power);
    }
}

} // namespace

int SceneSaver::OnSettingsMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetDialogText(dialog, VORN_CTL_WIDESCREEN, "Mes_Settings_FilmResolution");
        SetDialogText(dialog, VORN_CTL_FILM_LABEL, "Mes_Settings_OldFilmPower");
        SetDialogText(dialog, VORN_CTL_LOAD_PHOTO, "Mes_Settings_LoadFoto");
        return 1;
    case WM_HSCROLL:
        if (lParam && GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == VORN_CTL_FILM_POWER) {
            currentOldFilmPower =
                static_cast<float>(SendDlgItemMessageW(dialog, VORN_CTL_FILM_POWER, TBM_GETPOS, 0, 0)) * 0.01f;
            ShowFilmPicture(dialog);
        }
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED)
            return 0;
        switch (LOWORD(wParam)) {
        case VORN_CTL_WIDESCREEN:
            currentFilmResolution = IsDlgButtonChecked(dialog, VORN_CTL_WIDESCREEN) == BST_CHECKED;
            break;
        case VORN_CTL_LOAD_PHOTO:
            ImportPhoto(dialog);
            break;
        case VORN_CTL_RESTORE_DEFAULTS: {
            // The host has put the defaults back; the default poster has no photo.
            const String path = PhotoPath(true);
            if (!path.IsEmpty())
                DeleteFileA(path.GetBuffer());
            break;
        }
        }
        return 0;
    case WM_DESTROY:
        SetControlBitmap(GetDlgItem(dialog, VORN_CTL_FILM_PICTURE), nullptr);
        return 0;
    }
    return 0;
}

int SceneSaver::ShowOptions()
{
    HWND dialog = GetHostWindow();
    if (!dialog)
        return StatusOk;
    CheckDlgButton(dialog, VORN_CTL_WIDESCREEN, currentFilmResolution ? BST_CHECKED : BST_UNCHECKED);
    // Rounded, not cut: 0.29 times 100 is a hair below 29 in single precision.
    const long position = std::lround(std::fmin(std::fmax(currentOldFilmPower, 0.0f), 1.0f) * 100.0f);
    SetTrackBar(dialog, VORN_CTL_FILM_POWER, 0, 100, static_cast<int32_t>(position));
    EnableWindow(GetDlgItem(dialog, VORN_CTL_LOAD_PHOTO), TRUE);
    ShowFilmPicture(dialog);
    return StatusOk;
}

// The picture is made again whenever the strength changes; the control keeps it and
// paints it itself in between.
void SceneSaver::ShowFilmPicture(HWND dialog)
{
    if (settingsPicture.IsEmpty() && !CopyToTemporaryFile("settings.bmp", settingsPicture)) {
        settingsPicture = String();
        return;
    }
    HWND control = GetDlgItem(dialog, VORN_CTL_FILM_PICTURE);
    HBITMAP bitmap = LoadControlBitmap(settingsPicture, control);
    if (!bitmap)
        return;
    // A desktop of 16 bits or fewer could not show the tint's fine steps.
    const Renderer* renderer = GetRenderer();
    if (renderer && renderer->GetDesktopModeIndex() >= 0 &&
        renderer->GetDisplayMode(renderer->GetDesktopModeIndex())->colorBits > 16)
        TintBitmap(bitmap, currentOldFilmPower);
    SetControlBitmap(control, bitmap);
}

void SceneSaver::ImportPhoto(HWND dialog)
{
    wchar_t chosen[FileNameCapacity] = {};
    OPENFILENAMEW request = {};
    request.lStructSize = sizeof request;
    request.hwndOwner = dialog;
    request.lpstrFilter = L"JPEG\0*.jpg\0";
    request.lpstrFile = chosen;
    request.nMaxFile = FileNameCapacity;
    request.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&request))
        return;
    if (StorePhoto(chosen) == StatusOk)
        return;
    wchar_t text[MessageCapacity];
    wchar_t title[MessageCapacity];
    GetWideString("Mes_Settings_PhotoFailed",
                  L"The photo could not be inserted. Choose a JPEG picture of at most 8192 pixels a side; the "
                  L"previous photo is kept.",
                  text, MessageCapacity);
    GetWideString("AppName", L"Test Screensaver", title, MessageCapacity);
    MessageBoxW(dialog, text, title, MB_OK | MB_ICONWARNING);
}

int SceneSaver::StorePhoto(const wchar_t* source)
{
    int64_t size = 0;
    uint8_t* bytes = ReadPhotoFile(source, size);
    if (!bytes)
        return StatusFailed;
    // The header says how large the picture is before a single pixel is decoded.
    int32_t width = 0, height = 0;
    if (!ReadJpegSize(bytes, size, width, height) || width > MaxPhotoSourceSide || height > MaxPhotoSourceSide) {
        LogError("Файл фотографии не является изображением JPEG допустимого размера [%dx%d]. Файл [%s]", width, height,
                 LogPath(source).GetBuffer());
        delete[] bytes;
        return StatusFailed;
    }
    // Decoded from memory under a name whose extension picks the JPEG codec.
    MemoryFile file{ String("foto.jpg") };
    file.SetSourceData(bytes, static_cast<uint32_t>(size));
    Pointer<Image> picture = new (std::nothrow) Image(&file, String("foto"));
    Pointer<Image> photo = picture ? MakeSepiaPhoto(*picture, "foto") : Pointer<Image>();
    if (!photo) {
        LogError("Невозможно преобразовать фотографию. Файл [%s]", LogPath(source).GetBuffer());
        return StatusFailed;
    }
    const String path = PhotoPath(true);
    if (path.IsEmpty())
        return StatusFailed;
    // Written beside the photo first and then put in its place, so a failed write never
    // leaves half a photo behind.
    const String staged = path + String(".new.bmp");
    int status = StatusFailed;
    {
        VirtualFile out(staged);
        status = photo->SaveToFile(&out);
    }
    if (status == 0 && !MoveFileExA(staged.GetBuffer(), path.GetBuffer(), MOVEFILE_REPLACE_EXISTING))
        status = StatusFailed;
    if (status != 0) {
        DeleteFileA(staged.GetBuffer());
        LogError("Невозможно сохранить фотографию. Файл [%s]", path.GetBuffer());
        return StatusFailed;
    }
    LogInfo("Фотография сохранена [%dx%d]. Файл [%s]", photo->GetWidth(), photo->GetHeight(), path.GetBuffer());
    return StatusOk;
}

} // namespace Vorn
