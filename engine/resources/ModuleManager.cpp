/*
 * Keeps the engine's table of modules by name and loads dynamic modules into it on demand. The
 * table exists between InitializeModuleManager and TerminateModuleManager, which RegisterLifecycle
 * hands to the engine. LoadModule first returns a module already registered under the name.
 * Otherwise it loads the library, runs its Initialize and registers it, and any failure leaves the
 * caller with null.
 */
#include "engine/resources/ModuleManager.h"

#include <new>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Manager.h"
#include "engine/core/Pointer.h"
#include "engine/core/Status.h"

namespace Vorn {

namespace {

// Built by InitializeModuleManager and torn down by TerminateModuleManager.
NamedTable<Module>* modules = nullptr;
// Passed to RegisterOnce, so that repeated RegisterLifecycle calls add the start and stop
// functions only once.
bool lifecycleRegistered = false;

constexpr ManagerMessages lifecycleMessages = {
    "Инициализация менеджера модулей.",
    "Недостаточно памяти для инициализации менеджера модулей.",
    "Менеджер модулей инициализирован.",
    "Завершение работы менеджера модулей.",
    "Менеджер модулей завершил работу.",
};

constexpr RegistrationMessages registrationMessages = {
    "Указатель на модуль равен 0 при регистрации.",
    "Модуль с именем [%s] уже зарегестрирован.",
    "Невозможно вставить модуль [%s] в таблицу зарегестрированных модулей.",
};

int InitializeModuleManager()
{
    return StartManager(modules, lifecycleMessages, [] { return new (std::nothrow) NamedTable<Module>(32); });
}

// Modules shut down while the table goes; by then lookups already find nothing.
int TerminateModuleManager()
{
    return StopManager(modules, lifecycleMessages);
}

} // namespace

namespace ModuleManager {

bool RegisterLifecycle()
{
    return RegisterOnce(lifecycleRegistered, &InitializeModuleManager, &TerminateModuleManager);
}

int RegisterModule(Module* module)
{
    return RegisterByName(modules, module, registrationMessages);
}

Module* FindModule(const String& name)
{
    return FindByName(modules, name);
}

int LoadModule(const String& name, Module** module)
{
    if (module)
        *module = nullptr;
    // A registered module, linked or loaded earlier, wins over any file of the same name, so that
    // name is never loaded from disk.
    if (Module* registered = FindModule(name)) {
        if (module)
            *module = registered;
        return StatusOk;
    }
    LogInfo("Загружается модуль [%s].", name.GetBuffer());
    DynamicModule* loaded = nullptr;
    const int status = LoadDynamicModule(&loaded, name);
    if (status != 0) {
        LogError("Невозможно загрузить модуль [%s].", name.GetBuffer());
        return status;
    }
    // hold keeps the module for the rest of this call, so the failure returns below do not leave
    // it allocated.
    const Pointer<Module> hold(loaded);
    loaded->SetName(name);
    ModuleFunction initialize = nullptr;
    // A library without Initialize is still registered, with only a warning. The load fails only
    // when an Initialize exists and returns non-zero.
    if (FindFunction(*loaded, &initialize, String("Initialize")) != 0 || !initialize) {
        LogWarning("В модуле не найдена функция инициализации модуля [%s].", name.GetBuffer());
    } else if (initialize() != 0) {
        LogError("Неудачна инициализация модуля.");
        return StatusFailed;
    }
    // A refused registration is reported as StatusFailed, not with the manager's own status.
    if (RegisterModule(loaded) != 0) {
        LogError("Невозможно зарегестрировать модуль [%s].", name.GetBuffer());
        return StatusFailed;
    }
    // *module is set only here, so together with the clearing at the top the caller sees null
    // after every failure.
    if (module)
        *module = loaded;
    return StatusOk;
}

} // namespace ModuleManager

} // namespace Vorn
