/*
 * Parses the line-based "key = value" settings text and holds the tables that map setting names to
 * Settings members. SettingsScanner hands out one entry per line, skipping blank lines and ';'
 * comments. SplitEntry cuts an entry at its first " = ", and SetFromText finds the key in the
 * switch or number table and stores the parsed value through the member pointer. The registry code
 * walks the same tables, so a name added to them is also read, written and logged there.
 */
#include "host/SettingsText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

namespace Vorn {

// Switches are stored as bool, and any non-zero number turns one on.
const Settings::SwitchField Settings::switches[Settings::SwitchCount] = {
    { "ShowFPS", &Settings::ShowFPS },
    { "ExitOnMouseMove", &Settings::ExitOnMouseMove },
    { "ShowTime", &Settings::ShowTime },
    { "UseDesktopSettings", &Settings::UseDesktopSettings },
    { "Music", &Settings::Music },
    { "SFX", &Settings::SFX },
    { "Hour24", &Settings::Hour24 },
};

const Settings::NumberField Settings::numbers[Settings::NumberCount] = {
    { "Volume", &Settings::Volume },
    { "Width", &Settings::Width },
    { "Height", &Settings::Height },
    { "ColorDepth", &Settings::ColorDepth },
    { "AntiAliasing", &Settings::AntiAliasing },
    { "Gamma", &Settings::Gamma },
};

// A known key returns true even when its value does not parse, and the field keeps its value.
// "Width = abc", for example, is consumed but changes nothing.
bool Settings::SetFromText(const String& key, const String& value)
{
    int32_t number = 0;
    for (const SwitchField& entry : switches)
        if (key == String(entry.key)) {
            if (ParseInteger(value, number))
                this->*entry.field = number != 0;
            return true;
        }
    for (const NumberField& entry : numbers)
        if (key == String(entry.key)) {
            if (ParseInteger(value, number))
                this->*entry.field = number;
            return true;
        }
    return false;
}

// A null text or a non-positive length gives a scanner with no entries.
SettingsScanner::SettingsScanner(const char* settingsText, int32_t textLength)
    : text(settingsText), length(settingsText && textLength > 0 ? textLength : 0), position(0)
{
}

bool SettingsScanner::Next(String& entry)
{
    while (position < length) {
        const char c = text[position];
        if (c == '\r' || c == '\n') {
            ++position;
            continue;
        }
        // A ';' at the start of a line comments out the rest of that line.
        if (c == ';') {
            while (position < length && text[position] != '\r' && text[position] != '\n')
                ++position;
            continue;
        }
        const int32_t start = position;
        // A ';' mid-line ends the entry. "Width = 800 ; note" gives "Width = 800 ", and the next
        // call skips the rest as a comment.
        while (position < length && text[position] != '\r' && text[position] != '\n' && text[position] != ';')
            ++position;
        entry = String(text + start, position - start);
        return true;
    }
    return false;
}

void SplitEntry(const String& entry, String& key, String& value)
{
    const char* bytes = entry.GetBuffer();
    const int32_t length = entry.GetLength();
    // The i + 3 bound keeps all three compared bytes in range, and the first match wins. "a = b =
    // c" gives key "a" and value "b = c".
    for (int32_t i = 0; i + 3 <= length; ++i)
        if (bytes[i] == ' ' && bytes[i + 1] == '=' && bytes[i + 2] == ' ') {
            key = String(bytes, i);
            value = String(bytes + i + 3, length - i - 3);
            return;
        }
    key = String();
    value = String();
}

bool ParseInteger(const String& value, int32_t& number)
{
    const char* start = value.GetBuffer();
    char* end = nullptr;
    errno = 0;
    // Base 10 strtoll skips leading whitespace and stops at the first non-digit, so "800 " and
    // "12px" parse as 800 and 12.
    const long long parsed = std::strtoll(start, &end, 10);
    if (end == start)
        return false;
    // Out-of-range values are clamped, so "5000000000" becomes INT32_MAX.
    number = parsed > INT32_MAX ? INT32_MAX : parsed < INT32_MIN ? INT32_MIN : int32_t(parsed);
    return true;
}

bool ParseFloat(const String& value, float& number)
{
    const char* start = value.GetBuffer();
    char* end = nullptr;
    const float parsed = std::strtof(start, &end);
    if (end == start)
        return false;
    number = parsed;
    return true;
}

void ReadOldFilmPower(uint32_t bits, float& power)
{
    float stored = 0.0f;
    // memcpy reinterprets the stored 32 bits as a float without breaking aliasing rules.
    std::memcpy(&stored, &bits, sizeof stored);
    if (stored >= 0.0f && stored <= 1.0f) {
        power = stored;
        return;
    }
    // Written so that a NaN, which compares false both ways, keeps the value it had.
    if (stored < 0.0f)
        power = 0.0f;
    else if (stored > 1.0f)
        power = 1.0f;
    // The warning is also logged for a NaN, together with the unchanged value.
    LogWarning("Недопустимое значение параметра [OldFilmPower] в реестре [0x%08X]. Используется значение [%.3f].",
               static_cast<unsigned>(bits), static_cast<double>(power));
}

} // namespace Vorn
