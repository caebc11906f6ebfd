// The registry of fonts by name: a table of counted references to Font, created by the
// manager's initialiser and destroyed, letting go of every font in it, by its terminator.
// Nothing in the saver registers or looks up a font, so the manager shows only in the log
// as the engine starts and stops.
#pragma once

#include "engine/core/Font.h"
#include "engine/core/Manager.h"

namespace Vorn {

namespace FontManager {

constexpr int32_t bucketCount = 32;

// The table, null outside the engine's initialised life.
NamedTable<Font>* GetFonts();

// The initialiser and the terminator that the engine runs. The initialiser keeps a table
// that already exists; StatusOk, or StatusFailed when there is no memory for the table.
int Initialize();
int Terminate();

// One-time registration of the initialiser and the terminator with the engine.
bool RegisterLifecycle();

} // namespace FontManager

[[maybe_unused]] static const bool fontManagerRegistration = FontManager::RegisterLifecycle();

} // namespace Vorn
