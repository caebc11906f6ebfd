// Fuzz target for the settings text format: any bytes as a defaults or strings text. Every
// entry is split and offered to the settings and to a strings table, as start-up does.
#include <cstddef>
#include <cstdint>

#include "host/SettingsText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    Vorn::SettingsScanner scanner(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    Vorn::Settings settings;
    Vorn::StringsTable strings(32);
    Vorn::String entry, key, value;
    int32_t entries = 0;
    while (scanner.Next(entry)) {
        if (++entries > int32_t(size))
            __builtin_trap(); // each entry takes at least one byte
        Vorn::SplitEntry(entry, key, value);
        if (key.GetLength() + value.GetLength() > entry.GetLength())
            __builtin_trap();
        settings.SetFromText(key, value);
        float number = 0.0f;
        Vorn::ParseFloat(value, number);
        strings.Insert(key, value);
    }
    return 0;
}
