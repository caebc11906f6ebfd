#include "host/SceneSaver.h"

#include <cstring>

#include "engine/core/Log.h"
#include "host/RegistryValues.h"

namespace Vorn {

SceneSaver::SceneSaver()
    : defaultFilmResolution(true), defaultOldFilmPower(0.3f), currentFilmResolution(true), currentOldFilmPower(0.3f)
{
}

SceneSaver::~SceneSaver() {}

// The scene ignores input; the host already ends the saver where it should.
int SceneSaver::OnSaverInput(const InputEvent*) { return 0; }

// The scene's data and drawing arrive with the scene; until then every operation accepts
// and does nothing, so teardown after any failed start-up succeeds.
int SceneSaver::SetDefaultOptions()
{
    currentFilmResolution = defaultFilmResolution;
    currentOldFilmPower = defaultOldFilmPower;
    return 0;
}

int SceneSaver::LogOptions()
{
    LogInfo("Film Resolution: %s", currentFilmResolution ? "true" : "false");
    LogInfo("Old Film Power: %.3f", static_cast<double>(currentOldFilmPower));
    return 0;
}

int SceneSaver::ParseDefaultOption(const String& key, const String& value)
{
    int32_t number = 0;
    if (key == String("FilmResolution") && ParseInteger(value, number))
        defaultFilmResolution = number != 0;
    else if (key == String("OldFilmPower"))
        ParseFloat(value, defaultOldFilmPower);
    return 0;
}

int SceneSaver::ReadOptions(HKEY key)
{
    DWORD value = 0;
    if (ReadRegistryDword(key, "FilmResolution", value))
        currentFilmResolution = value != 0;
    // The float is kept as its raw IEEE-754 bits, so it comes back bit for bit.
    if (ReadRegistryDword(key, "OldFilmPower", value))
        std::memcpy(&currentOldFilmPower, &value, sizeof value);
    return 0;
}

int SceneSaver::WriteOptions(HKEY key)
{
    DWORD bits = 0;
    std::memcpy(&bits, &currentOldFilmPower, sizeof bits);
    WriteRegistryDword(key, "FilmResolution", currentFilmResolution ? 1 : 0);
    WriteRegistryDword(key, "OldFilmPower", bits);
    return 0;
}
int SceneSaver::OnSettingsMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }
int SceneSaver::ShowOptions() { return 0; }
int SceneSaver::OnInitialize() { return 0; }
int SceneSaver::OnShutdown() { return 0; }
int SceneSaver::Update(double) { return 0; }
int SceneSaver::Render() { return 0; }
int SceneSaver::CreateVisuals() { return 0; }
int SceneSaver::DestroyVisuals() { return 0; }
int SceneSaver::CreateSaverData() { return 0; }
int SceneSaver::DestroySaverData() { return 0; }
int SceneSaver::CacheSaverData() { return 0; }
int SceneSaver::OnSettingsInit(HWND) { return 0; }

} // namespace Vorn
