// Fuzz target for scenes: the input is loaded as a scene file, and whatever loads goes
// through what the saver does with its scene every frame — the update pass, then the draw
// pass into the null renderer through a camera — and is saved again, which must succeed.
// The camera is the scene's first, so its damaged parameters are drawn through too. Every
// draw is checked as a device would take it: no index may fall outside its vertices, and a
// draw without indices may not read past the end of any stream it binds.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Stream.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Buffer.h"
#include "engine/resources/Module.h"
#include "engine/resources/ModuleManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GeometryNode.h"
#include "engine/scene/Node.h"
#include "fuzz/StreamFuzz.h"

using namespace Vorn;

namespace {

using StreamFuzz::InputStream;

[[noreturn]] void Fail(const char* check)
{
    StreamFuzz::Fail("scene", check);
}

// The null renderer, watching what a pass binds. A device draws the current geometry's
// index count from the bound indices, and takes its vertex count as the range they may
// name; the bound positions must hold that many too.
class CheckingRenderer : public NullRenderer {
public:
    int BeginScene() override
    {
        Unbind();
        return NullRenderer::BeginScene();
    }
    void SetPass(Pass*) override { Unbind(); }
    void SetPositionStream(Buffer* buffer) override
    {
        positions = buffer;
        Bind(buffer);
    }
    void SetColorStream(ColorBuffer* buffer) override { Bind(buffer); }
    void SetPointSizeStream(FloatBuffer* buffer) override { Bind(buffer); }
    void SetTexCoordStream(Buffer* buffer, int32_t) override { Bind(buffer); }
    void SetNormalStream(Vector3Buffer* buffer) override { Bind(buffer); }
    // The vertices the primitives take, from the start of every bound stream.
    void Draw(int32_t primitiveCount) override
    {
        const GeometryNode* node = GetCurrentGeometry();
        if (!node || primitiveCount <= 0)
            return;
        if (!positions)
            Fail("a draw without indices binds no positions");
        const IndexGrouping grouping = GroupingOf(node->GetPrimitiveType());
        const int64_t needed = grouping.IsStrip() ? int64_t(primitiveCount) + grouping.shared
                                                  : int64_t(primitiveCount) * grouping.perPrimitive;
        for (const Buffer* stream : streams)
            if (stream->GetCount() < needed)
                Fail("a draw without indices reads past the end of a stream");
    }
    void SetIndices(IntBuffer* buffer) override { indices = buffer; }
    void DrawCurrentGeometry() override
    {
        const GeometryNode* node = GetCurrentGeometry();
        if (!node || !node->vertices || !node->indices || !positions || !indices)
            return;
        const int32_t numIndices = node->indices->GetCount();
        if (indices->GetCount() < numIndices)
            Fail("a draw reads past its indices");
        const int32_t numVertices = std::min(node->vertices->GetCount(), positions->GetCount());
        for (int32_t i = 0; i < numIndices; ++i)
            if (indices->GetElements()[i] < 0 || indices->GetElements()[i] >= numVertices)
                Fail("a draw names a vertex outside its vertices");
    }

private:
    void Unbind()
    {
        positions = nullptr;
        indices = nullptr;
        streams.clear();
    }
    void Bind(const Buffer* buffer)
    {
        if (buffer)
            streams.push_back(buffer);
    }

    Buffer* positions = nullptr;
    IntBuffer* indices = nullptr;
    std::vector<const Buffer*> streams; // bound since the pass was set
};

void StartEngineOnce()
{
    StreamFuzz::StartEngineOnce("scene", false);
    static const bool made = [] {
        const String name("CheckingRenderer");
        StaticModule* module = new StaticModule(name);
        const Pointer<Module> hold(module);
        module->AddFunction(String("CreateRenderer"), +[](Renderer** slot) {
            *slot = new CheckingRenderer();
            return 0;
        });
        if (ModuleManager::RegisterModule(module) != 0 || CreateRendererFromModule(name) != 0 || !GetRenderer())
            Fail("no checking renderer");
        return true;
    }();
    (void)made;
}

// A transform whose numbers are finite and small enough that composing it with another
// such transform cannot overflow (products of a few factors stay far below FLT_MAX).
bool Moderate(const Transform& transform)
{
    const float values[] = {
        transform.scale.x,       transform.scale.y,       transform.scale.z,       transform.rotation.x,
        transform.rotation.y,    transform.rotation.z,    transform.rotation.w,    transform.translation.x,
        transform.translation.y, transform.translation.z,
    };
    for (float value : values) {
        if (!(std::fabs(value) <= 1e6f))
            return false;
    }
    return true;
}

bool HasNaN(const Transform& transform)
{
    const float values[] = {
        transform.scale.x,       transform.scale.y,       transform.scale.z,       transform.rotation.x,
        transform.rotation.y,    transform.rotation.z,    transform.rotation.w,    transform.translation.x,
        transform.translation.y, transform.translation.z,
    };
    for (float value : values) {
        if (std::isnan(value))
            return true;
    }
    return false;
}

// Updates the scene, then checks that no node holds a world transform with NaN in it that
// its own data does not explain: a file may well store NaN or overflowing transforms, but
// controllers (animation, aiming) must never make NaN out of numbers. So a local
// transform that gains NaN in the update is a fault, and so is a NaN world transform
// when the node's local transform and its parent's world transform are both moderate.
void UpdateAndCheck(Node& root, double elapsed)
{
    Array<Object*> nodes(0, 16);
    root.CollectObjectsByType(Node::TYPE, nodes);
    std::vector<bool> hadNaN;
    for (int32_t i = 0; i < nodes.GetCount(); ++i)
        hadNaN.push_back(HasNaN(static_cast<Node*>(nodes[i])->localTransform));
    root.UpdateGeometricState(elapsed, true);
    for (int32_t i = 0; i < nodes.GetCount(); ++i) {
        Node& node = *static_cast<Node*>(nodes[i]);
        if (!hadNaN[size_t(i)] && HasNaN(node.localTransform))
            Fail("an update put NaN into a node's local transform");
        if (!HasNaN(node.worldTransform) || !Moderate(node.localTransform))
            continue;
        if (node.GetParent() && !Moderate(node.GetParent()->worldTransform))
            continue;
        Fail("an update left NaN in the world transform of a node with moderate data");
    }
}

// Two frames as the saver runs them: update from the root, then draw between the
// renderer's begin and end of frame.
void RunFrames(Node& root, Renderer& renderer)
{
    Array<Object*> cameras(0, 4);
    root.CollectObjectsByType(Camera::TYPE, cameras);
    renderer.SetCamera(cameras.GetCount() > 0 ? static_cast<Camera*>(cameras[0]) : nullptr);
    for (double elapsed : { 0.0, 0.04 }) {
        UpdateAndCheck(root, elapsed);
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
