// The real Dustvale.scr against the real registry of the test's Wine prefix: the first
// start writes every value from the defaults text, later starts read them back, a deleted
// value falls back to the defaults text, and damaged values never stop the start.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "tests/windows/support/FullScreenRun.h"
#include "tests/windows/support/SaverProcess.h"

namespace {

// As the shipped defaults text writes it: the doubled backslashes are part of the path.
const char* const keyPath = "Software\\\\HALVARD Studio\\\\Dustvale 3D Screensaver";

std::string LogText()
{
    return ReadWholeFile(AppDataFolder() + L"\\HALVARD Studio\\VornLog.txt");
}

bool HasLine(const std::string& log, const std::string& line)
{
    return log.find("\r\n" + line + "\r\n") != std::string::npos;
}

// The settings steps run in every mode; /a stops right after them.
std::string StartSaver(const wchar_t* arguments = L"/a")
{
    DWORD exitCode = 1;
    EXPECT_TRUE(RunSaver(arguments, 60000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    return LogText();
}

bool ReadDword(const char* name, DWORD& value)
{
    DWORD size = sizeof value;
    return RegGetValueA(HKEY_CURRENT_USER, keyPath, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
}

void WriteDword(const char* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// What the system's own registry tool prints for a value ("reg query KEY /v NAME").
std::string RegQuery(const char* name)
{
    SECURITY_ATTRIBUTES attributes = { sizeof attributes, nullptr, TRUE };
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &attributes, 0))
        return std::string();
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::string line = "reg.exe query \"HKCU\\Software\\HALVARD Studio\\Dustvale 3D Screensaver\" /v " + std::string(name);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    std::string output;
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(writeEnd);
        writeEnd = nullptr;
        char chunk[512];
        DWORD got = 0;
        while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0)
            output.append(chunk, got);
        WaitForSingleObject(process.hProcess, 30000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (writeEnd)
        CloseHandle(writeEnd);
    CloseHandle(readEnd);
    return output;
}

void DeleteValue(const char* name)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    RegDeleteValueA(key, name);
    RegCloseKey(key);
}

class SaverSettings : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, keyPath); }
};

} // namespace

TEST_F(SaverSettings, FirstStartWritesTheDefaultsTextAndTheSecondReadsThemBack)
{
    std::string log = StartSaver();
    EXPECT_TRUE(HasLine(log, "INFO. Ресурс настроек загружен."));
    EXPECT_TRUE(HasLine(log, "INFO. Первый запуск скринсейвера. Запись параметров по-умолчанию в реестр..."));
    EXPECT_TRUE(HasLine(log, "INFO. Значения параметров по-умолчанию записаны в реестр."));
    EXPECT_TRUE(HasLine(log, "INFO. Ресурс локальных данных загружен."));

    const struct {
        const char* name;
        DWORD value;
    } shipped[] = {
        { "ShowFPS", 0 },        { "ExitOnMouseMove", 0 }, { "ShowTime", 1 },   { "UseDesktopSettings", 1 },
        { "Music", 1 },          { "SFX", 1 },             { "Hour24", 0 },     { "Volume", 50 },
        { "Width", 800 },        { "Height", 600 },        { "ColorDepth", 32 }, { "AntiAliasing", 0 },
        { "Gamma", 0 },          { "FilmResolution", 1 },  { "OldFilmPower", 0x3E99999A },
    };
    for (const auto& value : shipped) {
        DWORD stored = 0xDEADBEEF;
        EXPECT_TRUE(ReadDword(value.name, stored)) << value.name;
        EXPECT_EQ(stored, value.value) << value.name;
    }

    // The same, as the system's registry tool sees it.
    const std::string shown = RegQuery("OldFilmPower");
    EXPECT_NE(shown.find("REG_DWORD"), std::string::npos) << shown;
    EXPECT_NE(shown.find("0x3e99999a"), std::string::npos) << shown;

    WriteDword("ShowTime", 7);  // any non-zero value is on
    WriteDword("Volume", 33);
    WriteDword("OldFilmPower", 0x3F000000); // 0.5
    log = StartSaver();
    EXPECT_EQ(log.find("Первый запуск"), std::string::npos);
    EXPECT_TRUE(HasLine(log, "INFO. Значения параметров прочитаны из реестра."));
    EXPECT_TRUE(HasLine(log, "INFO. ShowTime: true"));
    EXPECT_TRUE(HasLine(log, "INFO. Volume: 33"));
    EXPECT_TRUE(HasLine(log, "INFO. Hour24: false"));
    EXPECT_TRUE(HasLine(log, "INFO. Film Resolution: true"));
    EXPECT_TRUE(HasLine(log, "INFO. Old Film Power: 0.500"));
}

TEST_F(SaverSettings, DeletedValueFallsBackToTheDefaultsText)
{
    StartSaver();
    WriteDword("Volume", 90);
    DeleteValue("Volume");         // the defaults text says 50; the built-in value is 80
    DeleteValue("OldFilmPower");   // both say 0.3
    std::string log = StartSaver();
    EXPECT_TRUE(HasLine(log, "INFO. Volume: 50"));
    EXPECT_TRUE(HasLine(log, "INFO. Old Film Power: 0.300"));
}

// Values no dialog would write: the start goes on, each value is taken as it reads, and the
// full-screen run uses them: a size no mode has (0 x -1, with the desktop's own mode switched
// off) falls back to the desktop's mode, and the saver runs to its orderly end.
TEST_F(SaverSettings, DamagedValuesDoNotStopTheStart)
{
    StartSaver();
    WriteDword("UseDesktopSettings", 0);
    WriteDword("Width", 0);
    WriteDword("Height", 0xFFFFFFFF);
    WriteDword("Volume", 4000000000u);
    WriteDword("Gamma", 1000);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    RegSetValueExA(key, "ShowFPS", 0, REG_SZ, reinterpret_cast<const BYTE*>("yes, please"), 12);
    const BYTE shortValue[2] = { 1, 0 };
    RegSetValueExA(key, "Music", 0, REG_BINARY, shortValue, sizeof shortValue);
    RegCloseKey(key);

    auto coversTheDesktop = [](const FullScreenState& state) {
        return state.window.left == 0 && state.window.top == 0 && state.window.right == LONG(VirtualDesktopWidth) &&
               state.window.bottom == LONG(VirtualDesktopHeight);
    };
    FullScreenState seen;
    DWORD exitCode = 1;
    ASSERT_TRUE(RunFullScreenLooking(L"Dustvale-Damaged", L"/s", coversTheDesktop, 20000, 60000, &seen, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(coversTheDesktop(seen)) << "the window is " << seen.window.right - seen.window.left << " x "
                                        << seen.window.bottom - seen.window.top << ", not the desktop's mode";

    std::string log = LogText();
    EXPECT_TRUE(HasLine(log, "INFO. Значения параметров прочитаны из реестра."));
    EXPECT_TRUE(HasLine(log, "INFO. UseDesktopSettings: false"));
    EXPECT_TRUE(HasLine(log, "INFO. Width: 0"));
    EXPECT_TRUE(HasLine(log, "INFO. Height: -1"));
    EXPECT_TRUE(HasLine(log, "INFO. Gamma: 1000"));
    EXPECT_TRUE(HasLine(log, "INFO. ShowFPS: false")); // unreadable: the defaults text's value stays
    EXPECT_TRUE(HasLine(log, "INFO. Music: true"));
    EXPECT_TRUE(HasLine(log, "INFO. Окна скринсейвера созданы."));
    EXPECT_TRUE(HasLine(log, "INFO. Сейвер создан."));
    EXPECT_TRUE(HasLine(log, "INFO. Работа скринсейвера завершена корректно."));
    EXPECT_EQ(log.find("ERROR."), std::string::npos);
}

// The film strength as raw float bits that no dialog writes: each is mended to a strength
// from 0 to 1 with a warning before the scene uses it, and a NaN keeps the defaults text's.
TEST_F(SaverSettings, OldFilmPowerOutsideZeroToOneIsClampedWhenRead)
{
    const struct {
        DWORD bits;
        const char* warning;
        const char* used;
    } cases[] = {
        { 0x7FC00000, "[0x7FC00000]. Используется значение [0.300].", "0.300" }, // NaN
        { 0x7F800000, "[0x7F800000]. Используется значение [1.000].", "1.000" }, // infinity
        { 0xCE6E6B28, "[0xCE6E6B28]. Используется значение [0.000].", "0.000" }, // -1e9
    };
    for (const auto& c : cases) {
        WriteDword("OldFilmPower", c.bits);
        const std::string log = StartSaver();
        EXPECT_TRUE(HasLine(log, std::string("WARNING. Недопустимое значение параметра [OldFilmPower] в реестре ") +
                                     c.warning))
            << log;
        EXPECT_TRUE(HasLine(log, std::string("INFO. Old Film Power: ") + c.used)) << c.used;
    }
}
