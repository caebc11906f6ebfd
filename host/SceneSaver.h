// The one concrete saver: the animated town scene. It fills the saver operations of
// ScreensaverApp with the scene's settings, data and drawing.
#pragma once

#include "host/ScreensaverApp.h"

namespace Vorn {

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

private:
    // The saver's own two options, in the same two layers as the host's settings.
    bool defaultFilmResolution;  // widescreen film frame
    float defaultOldFilmPower;   // strength of the sepia and old-film look, 0 to 1
    bool currentFilmResolution;
    float currentOldFilmPower;
};

} // namespace Vorn
