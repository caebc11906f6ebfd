// Fuzz target for the object stream loader: the input is read as a scene file and as a
// run of object references, and whatever loads is saved and loaded again, which must
// succeed and give a file of the same size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Stream.h"
#include "fuzz/StreamFuzz.h"

using namespace Vorn;

namespace {

constexpr int MaxRow = 4;

using StreamFuzz::InputStream;

[[noreturn]] void Fail(const char* check)
{
    StreamFuzz::Fail("stream_objects", check);
}

void StartEngineOnce()
{
    StreamFuzz::StartEngineOnce("stream_objects", false);
}

// A graph that loaded must survive its own save: it is saved to a file-like stream,
// loaded again and saved once more. Identifiers change with every load, but each takes
// four bytes wherever it stands, so both saves have the same size. Each save follows
// every raw reference (a parent, "other") after the reading stream has let go of what it
// made, as a file's close does, so a reference left to an object only that stream held
// is a read of freed memory.
void CheckSceneRoundTrip(Object* root)
{
    Stream first(0, 1024);
    if (WriteScene(first, root) != 0)
        Fail("a loaded scene could not be saved");
    InputStream reread(first.GetBuffer(), static_cast<size_t>(first.GetPosition()));
    Pointer<Object> copy;
    if (ReadScene(reread, copy) != 0 || !copy || reread.GetRemaining() != 0)
        Fail("a saved scene did not load back whole");
    reread.Reset();
    Stream second(0, 1024);
    if (WriteScene(second, copy.Get()) != 0 || second.GetPosition() != first.GetPosition())
        Fail("the second save of a scene differs in size from the first");
}

// The same for references read one after another, while the reading stream still holds
// them (the caller keeps none): they are saved to one stream in the same order, so that
// an object first met in an earlier reference is again written there and nests no
// deeper than it did in the input.
void CheckRowRoundTrip(Object* const* objects, int count)
{
    Stream first(0, 1024);
    for (int i = 0; i < count; ++i)
        if (first.WriteObject(objects[i]) != 0)
            Fail("loaded references could not be saved");
    InputStream reread(first.GetBuffer(), static_cast<size_t>(first.GetPosition()));
    Object* copies[MaxRow] = {};
    for (int i = 0; i < count; ++i)
        if (reread.ReadObject(copies[i]) != 0 || (copies[i] == nullptr) != (objects[i] == nullptr))
            Fail("saved references did not load back");
    if (reread.GetRemaining() != 0)
        Fail("saved references loaded back short of their end");
    Stream second(0, 1024);
    for (int i = 0; i < count; ++i)
        if (second.WriteObject(copies[i]) != 0)
            Fail("reloaded references could not be saved");
    if (second.GetPosition() != first.GetPosition())
        Fail("the second save of references differs in size from the first");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartEngineOnce();
    if (size > INT32_MAX)
        return 0;

    {
        InputStream in(data, size);
        Pointer<Object> root;
        if (ReadScene(in, root) == 0 && root) {
            in.Reset();
            CheckSceneRoundTrip(root.Get());
        }
    }

    // The same bytes as references in a row, the way a class's Load reads its fields; a
    // later reference may name an object of an earlier one. Only the references read
    // before the first failure are complete.
    InputStream in(data, size);
    Object* loaded[MaxRow] = {};
    int count = 0;
    while (count < MaxRow && in.ReadObject(loaded[count]) == 0)
        ++count;
    if (count > 0)
        CheckRowRoundTrip(loaded, count);
    return 0;
}
