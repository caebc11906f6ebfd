/*
 * Turns one row of a program's module table into a static module named after the row and hands it
 * to the module manager. The module gets Initialize and Shutdown entry points that do nothing and
 * succeed, plus whichever factory the row holds.
 */
#include "engine/resources/LinkedModules.h"

#include <new>

#include "engine/core/Pointer.h"
#include "engine/core/Status.h"
#include "engine/resources/Module.h"
#include "engine/resources/ModuleManager.h"

namespace Vorn {

namespace {

// Linked modules need no set-up or tear-down. RunShutdown still looks up Shutdown on every module
// and warns when it is missing, so both entry points are provided.
int InitializeLinkedModule() { return StatusOk; }
int ShutdownLinkedModule() { return StatusOk; }

// Stops at the first refusal. A null factory is skipped rather than added, so a codec row gets no
// CreateRenderer and a renderer row no CreateCodec.
int AddEntryPoints(StaticModule& module, const LinkedModule& linked)
{
    int status = module.AddFunction(String("Initialize"), &InitializeLinkedModule);
    if (status == StatusOk)
        status = module.AddFunction(String("Shutdown"), &ShutdownLinkedModule);
    if (status == StatusOk && linked.createCodec)
        status = module.AddFunction(String("CreateCodec"), linked.createCodec);
    if (status == StatusOk && linked.createRenderer)
        status = module.AddFunction(String("CreateRenderer"), linked.createRenderer);
    return status;
}

} // namespace

int RegisterLinkedModule(const LinkedModule& linked)
{
    StaticModule* module = new (std::nothrow) StaticModule(String(linked.name));
    if (!module)
        return StatusFailed;
    // hold keeps the module for the rest of this call, so the early return after a refused entry
    // point does not leave it allocated.
    const Pointer<Module> hold(module);
    if (AddEntryPoints(*module, linked) != StatusOk)
        return StatusFailed;
    return ModuleManager::RegisterModule(module) == StatusOk ? StatusOk : StatusFailed;
}

} // namespace Vorn
