/*
 * Four-byte registry values are read into a local first, so the caller's value changes only on a
 * successful read.
 */
#include "host/RegistryValues.h"

namespace Vorn {

bool ReadRegistryDword(HKEY key, const char* name, DWORD& value)
{
    DWORD read = 0;
    DWORD size = sizeof read;
    // Size returns the stored length, so a value of any other length fails.
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size) != ERROR_SUCCESS ||
        size != sizeof read)
        return false;
    value = read;
    return true;
}

void WriteRegistryDword(HKEY key, const char* name, DWORD value)
{
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

} // namespace Vorn
