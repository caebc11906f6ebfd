// The one concrete saver: the animated town scene. It fills the saver operations of
// ScreensaverApp with the scene's settings, data and drawing.
#pragma once

#include "engine/core/Pointer.h"
#include "host/ScreensaverApp.h"

namespace Vorn {

class ColorEffect;
class Node;
class ScreensaverController;

class SceneSaver : public ScreensaverApp {
public:
    SceneSaver();
    ~SceneSaver() override;

    int OnSaverInput(const InputEvent* event) override;
    int SetDefaultOptions() override;
    int LogOptions() override;
    int ParseDefaultOption(const String& key, const String& value) override;
    int ReadOptions(HKEY key) override;
    int WriteOptions(HKEY key) override;
    int OnSettingsMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
    int ShowOptions() override;
    int OnInitialize() override;
    int OnShutdown() override;
    int Update(double elapsedSeconds) override;
    int Render() override;
    int CreateVisuals() override;
    int DestroyVisuals() override;
    int CreateSaverData() override;
    int DestroySaverData() override;
    int CacheSaverData() override;
    int OnSettingsInit(HWND dialog) override;

    bool GetFilmResolution() const { return currentFilmResolution; }
    float GetOldFilmPower() const { return currentOldFilmPower; }
    Node* GetSceneRoot() const { return sceneRoot.Get(); }

    // Where the user's photo for the poster lives: the application-data folder, then
    // "HALVARD Studio", the application's name and "Foto.bmp"; empty when the system has
    // no application-data folder. The folders are created on the way when `create` is set.
    String PhotoPath(bool create) const;

private:
    // On a device without depth textures, every shadow-map effect off its node.
    void DetachShadowsWithoutDepthTextures();
    // The sound switches and the film strength, on the scene's sound nodes.
    void ApplySoundSettings();
    // The widescreen and old-film settings, on the scene's film effect.
    void ApplyFilmSettings();
    // Puts the user's photo, when there is one that decodes, on the poster texture.
    void ApplyUserPhoto();
    // The black fade between shots, over the whole screen.
    void DrawFade(float alpha);

    // The settings dialog's film and photo controls (SceneSaver_Settings.cpp).
    // "settings.bmp" in the picture control, tinted toward sepia by the film strength.
    void ShowFilmPicture(HWND dialog);
    // Asks for a JPEG and stores it as the photo; a refusal is told in a message box.
    void ImportPhoto(HWND dialog);
    // The chosen picture in full sepia as "Foto.bmp". Nothing is written unless the whole
    // photo is: a failure leaves the previous photo as it was. Status 0 or 1, logged.
    int StorePhoto(const wchar_t* source);

    // The saver's own two options, in the same two layers as the host's settings.
    bool defaultFilmResolution;  // widescreen film frame
    float defaultOldFilmPower;   // strength of the sepia and old-film look, 0 to 1
    bool currentFilmResolution;
    float currentOldFilmPower;

    Pointer<Node> sceneRoot;
    ScreensaverController* shotController = nullptr; // the scene keeps it alive
    Pointer<ColorEffect> fadeEffect;
};

} // namespace Vorn
