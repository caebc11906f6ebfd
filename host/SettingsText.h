// The saver's settings and the text format of its two text resources (the defaults and
// the user-interface strings): Windows-1251 lines "key = value", with comments after ";".
// Nothing is trimmed: blanks before a comment belong to the value.
#pragma once

#include <cstdint>

#include "engine/core/HashTable.h"
#include "engine/core/String.h"

namespace Vorn {

// Seven switches and six numbers; their order is the registry's and the log's order.
struct Settings {
    bool ShowFPS = false;
    bool ExitOnMouseMove = true;
    bool ShowTime = true;
    bool UseDesktopSettings = true;
    bool Music = true;
    bool SFX = true;
    bool Hour24 = true;
    int32_t Volume = 80;      // stream volume 0-100
    int32_t Width = 800;      // full-screen size when the desktop mode is not used
    int32_t Height = 600;
    int32_t ColorDepth = 32;  // bits per pixel
    int32_t AntiAliasing = 0; // kept and logged; nothing reads it
    int32_t Gamma = 100;      // -100 to 100 in the dialog

    static constexpr int32_t SwitchCount = 7;
    static constexpr int32_t NumberCount = 6;
    struct SwitchField {
        const char* key;
        bool Settings::*field;
    };
    struct NumberField {
        const char* key;
        int32_t Settings::*field;
    };
    static const SwitchField switches[SwitchCount];
    static const NumberField numbers[NumberCount];

    // Stores the value of one of the thirteen keys; false for any other key. A value that
    // does not parse leaves the setting as it was.
    bool SetFromText(const String& key, const String& value);
};

// User-interface texts by key; a key that occurs twice keeps its first text.
using StringsTable = HashTable<String, String>;

// Walks a settings text and yields its entries one by one. CR and LF are skipped, ";"
// starts a comment that runs to the end of its line, and any other character starts an
// entry that runs up to the next CR, LF or ";".
class SettingsScanner {
public:
    SettingsScanner(const char* text, int32_t length);
    // False once the text is used up.
    bool Next(String& entry);

private:
    const char* text;
    int32_t length;
    int32_t position;
};

// Splits at the first " = ": the key before it, the value after it. An entry without
// " = " gives an empty key and an empty value.
void SplitEntry(const String& entry, String& key, String& value);

// The number at the start of the value, as "%d" and "%f" read it (leading blanks skipped);
// false when there is none. Integers beyond 32 bits read as the nearest 32-bit value.
bool ParseInteger(const String& value, int32_t& number);
bool ParseFloat(const String& value, float& number);

// The film strength from its registry value, the raw bits of a float. A strength below 0 or
// above 1 (infinities included) is clamped into 0 to 1, and a NaN leaves `power` as it was,
// each with a warning; a strength in range is taken bit for bit.
void ReadOldFilmPower(uint32_t bits, float& power);

} // namespace Vorn
