// Fuzz target for scenes: the input is loaded as a scene file, and whatever loads goes
// through what the saver does with its scene every frame — the update pass, then the draw
// pass into the null renderer through a camera — and is saved again, which must succeed.
// The camera is the scene's first, so its damaged parameters are drawn through too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Stream.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"

using namespace Vorn;

namespace {

// A stream over a copy of the input, as a file is after opening.
class InputStream : public Stream {
public:
    InputStream(const uint8_t* bytes, size_t byteCount) : Stream(0, 1024)
    {
        if (byteCount == 0)
            return;
        uint8_t* copy = new uint8_t[byteCount];
        std::memcpy(copy, bytes, byteCount);
        AdoptBuffer(copy, static_cast<int32_t>(byteCount));
    }
};

// Every message is formatted, as with the saver's log file open, and dropped.
class DiscardingSink : public LogSink {
public:
    DiscardingSink() : LogSink(String("discard")) {}
    void Output(LogLevel, const String&) override {}
};

[[noreturn]] void Fail(const char* check)
{
    std::fprintf(stderr, "scene: %s\n", check);
    std::abort();
}

void StartEngineOnce()
{
    static const bool started = [] {
        if (Engine::Initialize() != 0)
            Fail("the engine did not start");
        RegisterSink(new DiscardingSink()); // the registry holds it until exit
        if (CreateRendererFromModule(String("Null")) != 0 || !GetRenderer())
            Fail("no null renderer");
        return true;
    }();
    (void)started;
}

// Two frames as the saver runs them: update from the root, then draw between the
// renderer's begin and end of frame.
void RunFrames(Node& root, Renderer& renderer)
{
    Array<Object*> cameras(0, 4);
    root.CollectObjectsByType(Camera::TYPE, cameras);
    renderer.SetCamera(cameras.GetCount() > 0 ? static_cast<Camera*>(cameras[0]) : nullptr);
    for (double elapsed : { 0.0, 0.04 }) {
        root.UpdateGeometricState(elapsed, true);
        if (renderer.BeginFrame() == 0) {
            root.OnDraw(renderer);
            renderer.EndFrame();
        }
    }
    // The renderer must not keep a camera of the scene past it.
    renderer.SetCamera(nullptr);
    renderer.SetCurrentGeometry(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartEngineOnce();
    if (size > INT32_MAX)
        return 0;
    Pointer<Object> root;
    {
        InputStream in(data, size);
        if (ReadScene(in, root) != 0 || !root)
            return 0;
        // As the scene codec's close: the stream lets go of all it made.
        in.Reset();
    }
    if (root->IsKindOf(Node::TYPE))
        RunFrames(static_cast<Node&>(*root), *GetRenderer());
    Stream saved(0, 1024);
    if (WriteScene(saved, root.Get()) != 0)
        Fail("a loaded scene could not be saved after drawing");
    return 0;
}
