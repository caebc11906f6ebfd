#include "host/SceneSaver.h"

#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "host/RegistryValues.h"

namespace Vorn {

SceneSaver::SceneSaver()
    : defaultFilmResolution(true), defaultOldFilmPower(0.3f), currentFilmResolution(true), currentOldFilmPower(0.3f)
{
}

SceneSaver::~SceneSaver() {}

// The scene ignores input; the host already ends the saver where it should.
int SceneSaver::OnSaverInput(const InputEvent*) { return StatusOk; }

// The scene's data and drawing arrive with the scene; until then every operation accepts
// and does nothing, so teardown after any failed start-up succeeds.
int SceneSaver::SetDefaultOptions()
{
    currentFilmResolution = defaultFilmResolution;
    currentOldFilmPower = defaultOldFilmPower;
    return StatusOk;
}

int SceneSaver::LogOptions()
{
    LogInfo("Film Resolution: %s", currentFilmResolution ? "true" : "false");
    LogInfo("Old Film Power: %.3f", static_cast<double>(currentOldFilmPower));
    return StatusOk;
}

int SceneSaver::ParseDefaultOption(const String& key, const String& value)
{
    int32_t number = 0;
    if (key == String("FilmResolution") && ParseInteger(value, number))
        defaultFilmResolution = number != 0;
    else if (key == String("OldFilmPower"))
        ParseFloat(value, defaultOldFilmPower);
    return StatusOk;
}

int SceneSaver::ReadOptions(HKEY key)
{
    DWORD value = 0;
    if (ReadRegistryDword(key, "FilmResolution", value))
        currentFilmResolution = value != 0;
    // The float is kept as its raw IEEE-754 bits, so it comes back bit for bit.
    if (ReadRegistryDword(key, "OldFilmPower", value))
        std::memcpy(&currentOldFilmPower, &value, sizeof value);
    return StatusOk;
}

int SceneSaver::WriteOptions(HKEY key)
{
    DWORD bits = 0;
    std::memcpy(&bits, &currentOldFilmPower, sizeof bits);
    WriteRegistryDword(key, "FilmResolution", currentFilmResolution ? 1 : 0);
    WriteRegistryDword(key, "OldFilmPower", bits);
    return StatusOk;
}
int SceneSaver::OnSettingsMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }
int SceneSaver::ShowOptions() { return StatusOk; }
int SceneSaver::OnInitialize() { return StatusOk; }
int SceneSaver::OnShutdown() { return StatusOk; }
int SceneSaver::Update(double) { return StatusOk; }
int SceneSaver::Render() { return StatusOk; }
int SceneSaver::CreateVisuals() { return StatusOk; }
int SceneSaver::DestroyVisuals() { return StatusOk; }
int SceneSaver::CreateSaverData() { return StatusOk; }
int SceneSaver::DestroySaverData() { return StatusOk; }
int SceneSaver::CacheSaverData() { return StatusOk; }
int SceneSaver::OnSettingsInit(HWND) { return StatusOk; }

} // namespace Vorn
