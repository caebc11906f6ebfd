/*
 * Finds, runs and frees module entry points. A static module keeps names and addresses in a hash
 * table filled through AddSymbol. A dynamic module asks the platform layer for symbols of a
 * library opened from a file found by the file manager. Both destructors call RunShutdown, which
 * finds Shutdown through the module's own FindSymbol, so it must run while the table or library is
 * still there. The friends LoadDynamicModule and UnloadDynamicModule are the only code that sets
 * and clears the library handle.
 */
#include "engine/resources/Module.h"

#include <new>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Status.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"

namespace Vorn {

// A missing Shutdown is only a warning and a failing one only an error. Neither stops the
// destructor that called it, which goes on freeing the module.
void Module::RunShutdown()
{
    ModuleFunction shutdown = nullptr;
    // FindFunction leaves shutdown null when the lookup fails, so the two tests together catch
    // both a missing name and a stored null address.
    if (FindFunction(*this, &shutdown, String("Shutdown")) != 0 || !shutdown)
        LogWarning("В модуле не найдена функция завершения работы модуля [%s].", name.GetBuffer());
    else if (shutdown() != 0)
        LogError("Неудачно завершение работы модуля.");
}

// --- StaticModule --------------------------------------------------------------------

StaticModule::StaticModule(const String& moduleName) : Module(moduleName), symbols(32) {}

// The symbols table is still alive here, since members are destroyed only after the destructor
// body has run.
StaticModule::~StaticModule()
{
    RunShutdown();
}

// Insert's status is passed on unchanged: a name already present is refused rather than having its
// stored address replaced.
int StaticModule::AddSymbol(const String& symbolName, void* symbol)
{
    return symbols.Insert(symbolName, symbol);
}

int StaticModule::FindSymbol(void** symbol, const String& symbolName)
{
    if (!symbol) {
        LogWarning("Указатель на символ [%s] равен 0.", symbolName.GetBuffer());
        return StatusMissing;
    }
    // Find gives a pointer to the stored value, or null when the name is absent. A stored null
    // address therefore counts as found and returns StatusOk.
    void* const* found = symbols.Find(symbolName);
    if (!found) {
        LogWarning("Невозможно найти символ [%s] в модуле [%s].", symbolName.GetBuffer(), name.GetBuffer());
        return StatusFailed;
    }
    *symbol = *found;
    return StatusOk;
}

// --- DynamicModule -------------------------------------------------------------------

DynamicModule::DynamicModule(const String& moduleName) : Module(moduleName), library(nullptr) {}

DynamicModule::~DynamicModule()
{
    // A module whose library never loaded, or was unloaded already, has no "Shutdown"
    // left to run.
    if (!library)
        return;
    // Shutdown runs before unloading because its code lives in the library. Unloading first would
    // leave the entry point pointing into freed code.
    RunShutdown();
    // A failed unload can only be logged, since a destructor has no way to report it.
    if (UnloadDynamicModule(this) != 0)
        LogError("Невозможно выгрузить динамический модуль [%s].", name.GetBuffer());
}

int DynamicModule::FindSymbol(void** symbol, const String& symbolName)
{
    if (!library || !symbol) {
        LogWarning("Указатель при поиске символа [%s] равен 0.", symbolName.GetBuffer());
        return StatusMissing;
    }
    *symbol = FindLibrarySymbol(library, symbolName);
    // A null address from the platform lookup is taken to mean the symbol is absent.
    if (!*symbol) {
        LogWarning("Символ [%s] не найден в модуле [%s].", symbolName.GetBuffer(), name.GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

// *module is cleared first, so it is null after every failure.
int LoadDynamicModule(DynamicModule** module, const String& moduleName)
{
    if (!module) {
        LogWarning("Указатель на модуль [%s] равен 0.", moduleName.GetBuffer());
        return StatusMissing;
    }
    *module = nullptr;
    LogInfo("Загружается модуль [%s].", moduleName.GetBuffer());
    // For a module named "Sound" the file searched for is "Sound.dll", looked up through the
    // virtual file system rather than the current folder.
    const String fileName = JoinText(moduleName, String(), ".dll");
    VirtualFile* file = FileManager::FindFile(fileName);
    if (!file) {
        LogWarning("Не найден файл модуля [%s].", fileName.GetBuffer());
        return StatusMissing;
    }
    DynamicModule* created = new (std::nothrow) DynamicModule(moduleName);
    if (!created) {
        LogWarning("Недостаточно памяти для создания модуля [%s].", moduleName.GetBuffer());
        return StatusNoMemory;
    }
    // The library opens from the real path of the virtual file. On failure the module is deleted
    // straight away, and because its library is null its destructor runs no Shutdown.
    created->library = OpenLibrary(file->GetPath());
    if (!created->library) {
        delete created;
        LogWarning("Загрузка модуля [%s] неудачна.", moduleName.GetBuffer());
        return StatusFailed;
    }
    *module = created;
    return StatusOk;
}

int UnloadDynamicModule(DynamicModule* module)
{
    if (!module) {
        LogWarning("Указатель на модуль [%s] равен 0.", "");
        return StatusMissing;
    }
    LogInfo("Выгружается модуль [%s].", module->GetName().GetBuffer());
    // A module without a library counts as already unloaded, so a second unload succeeds and does
    // nothing.
    if (!module->library)
        return StatusOk;
    if (!CloseLibrary(module->library)) {
        LogWarning("Выгрузка модуля [%s] неудачна.", module->GetName().GetBuffer());
        return StatusFailed;
    }
    // Clearing the handle stops the destructor from running Shutdown or unloading a second time.
    module->library = nullptr;
    return StatusOk;
}

} // namespace Vorn
