// Settings live in the registry as REG_DWORD values of four bytes each.
#pragma once

#include <windows.h>

namespace Vorn {

// False (and value untouched) when the value is missing or not four bytes long; its type
// is not examined.
bool ReadRegistryDword(HKEY key, const char* name, DWORD& value);
void WriteRegistryDword(HKEY key, const char* name, DWORD value);

} // namespace Vorn
