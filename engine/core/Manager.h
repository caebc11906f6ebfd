// What the process-wide managers share. Each keeps its state behind one pointer that its
// initialiser creates and its terminator destroys, and the module and codec managers keep
// a table of named objects; only the messages differ from one manager to the next.
#pragma once

#include "engine/core/HashTable.h"
#include "engine/core/Log.h"
#include "engine/core/Pointer.h"
#include "engine/core/Status.h"
#include "engine/core/String.h"

namespace Vorn {

struct ManagerMessages {
    const char* starting;
    const char* noMemory; // the state could not be created
    const char* started;
    const char* stopping;
    const char* stopped;
};

// The initialiser: creates the state through create() unless it exists. A lack of memory
// gives StatusFailed, which fails the engine's start.
template <class State, class Create>
int StartManager(State*& state, const ManagerMessages& messages, Create create)
{
    LogInfo("%s", messages.starting);
    if (!state) {
        state = create();
        if (!state) {
            LogError("%s", messages.noMemory);
            return StatusFailed;
        }
    }
    LogInfo("%s", messages.started);
    return StatusOk;
}

// The terminator. The state is forgotten before it is destroyed, so whatever shuts down
// with it already finds the manager empty.
template <class State>
int StopManager(State*& state, const ManagerMessages& messages)
{
    LogInfo("%s", messages.stopping);
    State* stopping = state;
    state = nullptr;
    delete stopping;
    LogInfo("%s", messages.stopped);
    return StatusOk;
}

// A manager's table of named objects, each held by a Pointer.
template <class Entry>
using NamedTable = HashTable<String, Pointer<Entry>>;

// Each takes the entry's name as its one argument, except nullEntry.
struct RegistrationMessages {
    const char* nullEntry;
    const char* nameTaken;
    const char* notInserted;
};

// StatusMissing for a null entry, StatusFailed when the name is taken or the table is
// missing or full. The table takes its reference on success only, so hand over an entry
// held in a Pointer: a refused one is then freed by that Pointer and not twice.
template <class Entry>
int RegisterByName(NamedTable<Entry>* table, Entry* entry, const RegistrationMessages& messages)
{
    if (!entry) {
        LogWarning("%s", messages.nullEntry);
        return StatusMissing;
    }
    const String& name = entry->GetName();
    if (table && table->Find(name)) {
        LogWarning(messages.nameTaken, name.GetBuffer());
        return StatusFailed;
    }
    if (!table || table->Insert(name, Pointer<Entry>(entry)) != StatusOk) {
        LogWarning(messages.notInserted, name.GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

template <class Entry>
Entry* FindByName(const NamedTable<Entry>* table, const String& name)
{
    if (!table)
        return nullptr;
    Pointer<Entry>* found = table->Find(name);
    return found ? found->Get() : nullptr;
}

} // namespace Vorn
