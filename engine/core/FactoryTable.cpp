/*
 * Keeps the type-name registry in one function-local static table of 32 buckets, built at its
 * first use, so registrations made during static initialisation of other files find it ready.
 */
#include "engine/core/FactoryTable.h"

namespace Vorn {

namespace {

HashTable<String, CreateFunction>& Table()
{
    static HashTable<String, CreateFunction> table(32);
    return table;
}

} // namespace

namespace FactoryTable {

int Insert(const String& typeName, CreateFunction create)
{
    return Table().Insert(typeName, create);
}

int Remove(const String& typeName)
{
    return Table().Remove(typeName);
}

CreateFunction Find(const String& typeName)
{
    // A name that is not registered becomes a null create function.
    CreateFunction* create = Table().Find(typeName);
    return create ? *create : nullptr;
}

void ForEach(void (*visit)(const String& typeName, CreateFunction create, void* context), void* context)
{
    // Adapts the plain visitor and its context to the table's templated ForEach.
    Table().ForEach([&](const String& typeName, CreateFunction create) { visit(typeName, create, context); });
}

} // namespace FactoryTable

} // namespace Vorn
