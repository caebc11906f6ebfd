// The run mode from the command line, and the settings: the defaults text (the resource
// VORN_RESOURCE_DEFAULTS), the user's values in the registry, and the user-interface strings
// (VORN_RESOURCE_STRINGS).
#include "host/ScreensaverApp.h"

#include <cstring>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/ResourceNumbers.h"
#include "engine/core/Status.h"
#include "host/RegistryValues.h"

namespace Vorn {

namespace {

const char* FlagText(bool value)
{
    return value ? "true" : "false";
}

} // namespace

int ScreensaverApp::SelectMode()
{
    const CommandLineChoice choice = ParseCommandLine(GetCommandLineA());
    mode = choice.mode;
    // The window handle arrives as a number; widening it through uintptr_t to pointer width before
    // the cast gives a zero number a null handle, which the window code reads as no parent.
    parentWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(choice.parentWindow));
    return StatusOk;
}

// Both outputs are cleared first, so a failure leaves a null text and zero length. On success the
// caller owns the copy and frees it with delete[].
bool ScreensaverApp::ReadTextResource(int32_t id, char** text, int32_t* length)
{
    *text = nullptr;
    *length = 0;
    // The user's language first: a plain lookup may settle on the language-neutral variant
    // even where a variant in the user's language is there.
    HRSRC resource = FindResourceExA(module, "MEDIADATA", MAKEINTRESOURCEA(id), GetUserDefaultUILanguage());
    // The fallback is the plain lookup, taken when no variant exists in the user's UI language.
    if (!resource)
        resource = FindResourceA(module, MAKEINTRESOURCEA(id), "MEDIADATA");
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = resource ? SizeofResource(module, resource) : 0;
    // The cap keeps size + 1 from wrapping and the length within int32_t; 0x80000000 bytes, for
    // example, is refused.
    if (!bytes || size > 0x7FFFFFFF) {
        LogError("Невозможно загрузить ресурс ID[%d].", id);
        return false;
    }
    // One byte more for a terminating zero the resource bytes need not carry, so the text can be
    // read as a C string.
    char* copy = new (std::nothrow) char[size + 1];
    if (!copy) {
        LogError("Невозможно загрузить ресурс ID[%d].", id);
        return false;
    }
    std::memcpy(copy, bytes, size);
    copy[size] = 0;
    *text = copy;
    *length = static_cast<int32_t>(size);
    return true;
}

int ScreensaverApp::LoadDefaults()
{
    char* text = nullptr;
    int32_t length = 0;
    if (!ReadTextResource(VORN_RESOURCE_DEFAULTS, &text, &length)) {
        LogInfo("Ресурс настроек не загружен.");
        return StatusFailed;
    }
    LogInfo("Ресурс настроек загружен.");
    SettingsScanner scanner(text, length);
    String entry, key, value;
    int status = StatusOk;
    // The loop stops at the first entry that ParseDefaultOption rejects, and later entries stay
    // unread.
    while (status == 0 && scanner.Next(entry)) {
        SplitEntry(entry, key, value);
        // SetFromText returns false only for keys in neither the switch nor the number table. Only
        // those keys are checked for the registry path and site address.
        if (!defaults.SetFromText(key, value)) {
            if (key == String("RegistryPath"))
                registryPath = value;
            else if (key == String("main_web_site_url"))
                webSiteUrl = value;
        }
        // Every entry also reaches ParseDefaultOption, including those already taken by the
        // tables.
        if (ParseDefaultOption(key, value) != 0) {
            LogError("Неудачна обработка параметра [%s].", entry.GetBuffer());
            status = StatusFailed;
        }
    }
    // The text is freed on both the success and failure paths of the loop.
    delete[] text;
    return status;
}

int ScreensaverApp::ApplyDefaults()
{
    // ReadRegistry overwrites only the values it finds, so any setting absent from the registry
    // keeps what this copy gives it.
    current = defaults;
    return SetDefaultOptions();
}

int ScreensaverApp::ReadRegistry()
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    // RegCreateKeyExA opens the key or creates it, and the disposition tells which happened.
    const LONG opened = RegCreateKeyExA(HKEY_CURRENT_USER, registryPath.GetBuffer(), 0, nullptr, 0, KEY_READ, nullptr,
                                        &key, &disposition);
    if (opened != ERROR_SUCCESS) {
        LogError("Неудачна попытка открытия пути реестра [%s].", registryPath.GetBuffer());
        char* message = nullptr;
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(opened), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                       reinterpret_cast<char*>(&message), 0, nullptr);
        // FormatMessageA may leave message null, and an empty text is shown then.
        MessageBoxA(nullptr, message ? message : "", "Error", MB_OK | MB_ICONINFORMATION);
        LocalFree(message);
        return StatusFailed;
    }
    // This handle has read access only, so it is closed and WriteRegistry opens its own with write
    // access to store the current values as the first set.
    if (disposition == REG_CREATED_NEW_KEY) {
        RegCloseKey(key);
        LogInfo("Первый запуск скринсейвера. Запись параметров по-умолчанию в реестр...");
        if (WriteRegistry() != 0) {
            LogError("Невозможно записать в реестр значения по-умолчанию.");
            return StatusFailed;
        }
        LogInfo("Значения параметров по-умолчанию записаны в реестр.");
        return StatusOk;
    }
    // A value that is missing or unreadable leaves the setting as it was.
    DWORD value = 0;
    for (const Settings::SwitchField& field : Settings::switches)
        if (ReadRegistryDword(key, field.key, value))
            current.*field.field = value != 0;
    for (const Settings::NumberField& field : Settings::numbers)
        if (ReadRegistryDword(key, field.key, value))
            current.*field.field = static_cast<int32_t>(value);
    ReadOptions(key);
    if (RegCloseKey(key) != ERROR_SUCCESS) {
        LogError("Неудачна попытка закрытия пути реестра [%s].", registryPath.GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

int ScreensaverApp::WriteRegistry()
{
    HKEY key = nullptr;
    // The key is created here too if it is missing.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, registryPath.GetBuffer(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        LogError("Неудачна попытка открытия пути реестра [%s].", registryPath.GetBuffer());
        return StatusFailed;
    }
    for (const Settings::SwitchField& field : Settings::switches)
        WriteRegistryDword(key, field.key, current.*field.field ? 1 : 0);
    for (const Settings::NumberField& field : Settings::numbers)
        WriteRegistryDword(key, field.key, static_cast<DWORD>(current.*field.field));
    WriteOptions(key);
    // The flush pushes the values to storage before the key is closed.
    RegFlushKey(key);
    if (RegCloseKey(key) != ERROR_SUCCESS) {
        LogError("Неудачна попытка закрытия пути реестра [%s].", registryPath.GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

int ScreensaverApp::LogSettings()
{
    for (const Settings::SwitchField& field : Settings::switches)
        LogInfo("%s: %s", field.key, FlagText(current.*field.field));
    for (const Settings::NumberField& field : Settings::numbers)
        LogInfo("%s: %d", field.key, current.*field.field);
    // The switches and numbers come first, then the options with their own format.
    return LogOptions();
}

int ScreensaverApp::LoadStrings()
{
    char* text = nullptr;
    int32_t length = 0;
    if (!ReadTextResource(VORN_RESOURCE_STRINGS, &text, &length)) {
        LogInfo("Ресурс локальных данных не загружен.");
        return StatusFailed;
    }
    LogInfo("Ресурс локальных данных загружен.");
    SettingsScanner scanner(text, length);
    String entry, key, value;
    while (scanner.Next(entry)) {
        // A line without " = " gives an empty key and value, and these are still inserted. Unlike
        // LoadDefaults, no entry makes this fail.
        SplitEntry(entry, key, value);
        strings.Insert(key, value);
    }
    delete[] text;
    return StatusOk;
}

} // namespace Vorn
