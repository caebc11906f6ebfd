// A saver whose own operations all accept and do nothing, for tests that drive the host's
// steps in process; tests derive from it to watch or steer what they need.
#pragma once

#include "host/ScreensaverApp.h"

namespace Vorn {

class AcceptingSaver : public ScreensaverApp {
public:
    int OnSaverInput(const InputEvent*) override { return 0; }
    int SetDefaultOptions() override { return 0; }
    int LogOptions() override { return 0; }
    int ParseDefaultOption(const String&, const String&) override { return 0; }
    int ReadOptions(HKEY) override { return 0; }
    int WriteOptions(HKEY) override { return 0; }
    int OnSettingsMessage(HWND, UINT, WPARAM, LPARAM) override { return 0; }
    int ShowOptions() override { return 0; }
    int OnInitialize() override { return 0; }
    int OnShutdown() override { return 0; }
    int Update(double) override { return 0; }
    int Render() override { return 0; }
    int CreateVisuals() override { return 0; }
    int DestroyVisuals() override { return 0; }
    int CreateSaverData() override { return 0; }
    int DestroySaverData() override { return 0; }
    int CacheSaverData() override { return 0; }
    int OnSettingsInit(HWND) override { return 0; }
};

} // namespace Vorn
