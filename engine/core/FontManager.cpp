/*
 * Keeps the font table in a file-local pointer that the initialiser fills and the terminator
 * clears through the shared manager helpers, with the lifecycle messages given alongside.
 */
#include "engine/core/FontManager.h"

#include <new>

#include "engine/core/Engine.h"

namespace Vorn {

namespace {

NamedTable<Font>* fonts = nullptr;
// Lets RegisterOnce add the initialiser and terminator only once, though every file including the
// header runs the registration.
bool lifecycleRegistered = false;

constexpr ManagerMessages lifecycleMessages = {
    "Инициализация менеджера шрифтов.",
    "Недостаточно памяти для инициализации менеджера шрифтов.",
    "Менеджер шрифтов инициализирован.",
    "Завершение работы менеджера шрифтов.",
    "Менеджер шрифтов завершил работу.",
};

} // namespace

namespace FontManager {

NamedTable<Font>* GetFonts()
{
    return fonts;
}

int Initialize()
{
    // The lambda allocates without throwing, so a failed allocation yields null rather than an
    // exception.
    return StartManager(fonts, lifecycleMessages, [] { return new (std::nothrow) NamedTable<Font>(bucketCount); });
}

// The table's Pointers let go of the fonts as it is destroyed.
int Terminate()
{
    return StopManager(fonts, lifecycleMessages);
}

bool RegisterLifecycle()
{
    return RegisterOnce(lifecycleRegistered, &Initialize, &Terminate);
}

} // namespace FontManager

} // namespace Vorn
