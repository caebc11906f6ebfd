// The engine side of the renderer: creation from a module, the frame calls, the sorted
// and post-update lists, and the release requests that device-object owners send to the
// renderer holding their objects. The native tree runs them on the null renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/PostUpdateController.h"
#include "engine/render/OcclusionQuery.h"
#include "engine/render/Pass.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/resources/Buffer.h"
#include "engine/resources/ModuleManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GeometryNode.h"
#include "engine/scene/SphereBoundingVolume.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderer.h"

using namespace Vorn;

namespace {

// Notes the order in which the sorted list draws it.
class SortedProbe : public GeometryNode {
public:
    // The log is held by reference, so the vector passed in must outlive the probe.
    SortedProbe(const char* probeName, std::vector<std::string>& drawn) : GeometryNode(String(probeName)), log(drawn) {}
    int32_t GetPrimitiveType() const override { return PrimitiveTriangles; }
    // Only the name is recorded, so the vector's order is exactly the order in which the renderer
    // called DrawSorted.
    void DrawSorted(Renderer&) override { log.push_back(GetName().GetBuffer()); }

private:
    std::vector<std::string>& log;
};

// Notes when the opaque list draws it, and whether the view was mirrored then.
class OpaqueProbe : public GeometryNode {
public:
    // The sphere is written straight into the node's world bound, and nothing here runs an update
    // pass that could replace it. The renderer's distance layering therefore sees exactly these
    // centers and radii.
    OpaqueProbe(const char* probeName, const Vector3& center, float radius, std::vector<std::string>& drawn)
        : GeometryNode(String(probeName)), log(drawn)
    {
        const SphereBoundingVolume sphere(center, radius);
        // The world bound is set once here and is never recomputed in these tests.
        GetWorldBound()->CopyFrom(&sphere);
    }
    int32_t GetPrimitiveType() const override { return PrimitiveTriangles; }
    void DrawSorted(Renderer& renderer) override
    {
        // Reading mirroredView at draw time shows whether the renderer put back the flag that was
        // set when the node was queued.
        log.push_back(std::string(GetName().GetBuffer()) + (renderer.mirroredView ? " mirrored" : ""));
    }

private:
    std::vector<std::string>& log;
};

// Orders its opaque geometry by distance layers, grouping the states of nodes by the first
// letter of their names.
class OrderingRenderer : public RecordingRenderer {
public:
    // With both flags set, AddOpaqueGeometry queues nodes instead of drawing them, as the second
    // half of the ordering test shows by contrast.
    OrderingRenderer() { ordersOpaqueGeometry = layersOpaqueGeometry = true; }

protected:
    // The state key is the first byte of the name, so within one layer "a-..." nodes (key 'a')
    // come before "b-..." nodes (key 'b').
    uint64_t OpaqueStateKey(const GeometryNode& geometry) override
    {
        // Going through uint8_t keeps a byte above 127 from being sign-extended into a huge key.
        return uint64_t(uint8_t(geometry.GetName().GetBuffer()[0]));
    }
};

class ProbePass : public Pass {
public:
    // Apply does nothing and returns 0; the pass exists only to own a device object in the release
    // test.
    int Apply() override { return 0; }
};

// Adds nothing to OcclusionQuery and serves only as one more kind of device-object owner.
class ProbeQuery : public OcclusionQuery {};

// A null create leaves the module without a CreateRenderer function, which is the case where
// creation finds no entry point.
void RegisterModuleWith(const char* moduleName, CreateRendererFunction create)
{
    StaticModule* module = new StaticModule(String(moduleName));
    // The local Pointer holds a reference while the module is filled and registered.
    const Pointer<Module> hold(module);
    if (create)
        module->AddFunction(String("CreateRenderer"), create);
    ModuleManager::RegisterModule(module);
}

class RendererTest : public ::testing::Test {
protected:
    // Destroying the current renderer after each test matters because creation is refused while a
    // renderer is current, as the Null module test shows.
    void TearDown() override { DestroyRenderer(); }
};

} // namespace

TEST_F(RendererTest, CreationFromAModuleReportsEachFailure)
{
    RegisterModuleWith("NoEntryPoint", nullptr);
    // The unary plus turns the captureless lambda into a plain function pointer. It returns 1, so
    // creation through this module always fails.
    RegisterModuleWith("FailingRenderer", +[](Renderer**) { return 1; });
    struct Case {
        const char* module;
        int status;
        const char* line;
    } cases[] = {
        { "NoSuchRenderer", 3, "WARNING. Невозможно загрузить библиотеку рендерера [NoSuchRenderer]." },
        { "NoEntryPoint", 3, "ERROR. В модуле не найдена функция создания рендерера [NoEntryPoint]." },
        { "FailingRenderer", 1, "ERROR. Создание рендерера [FailingRenderer] неудачно." },
        // The tests' stand-in for the saver's Direct3D 9 module creates nothing.
        { "DirectX9", 1, "ERROR. Создание рендерера [DirectX9] неудачно." },
    };
    // Each case gets its own LogCapture, so the expected line is looked for only among that case's
    // messages. Every failure must also leave no current renderer.
    for (const Case& test : cases) {
        LogCapture log;
        EXPECT_EQ(CreateRendererFromModule(String(test.module)), test.status) << test.module;
        EXPECT_TRUE(log.Contains(test.line)) << test.module;
        EXPECT_EQ(GetRenderer(), nullptr) << test.module;
    }
}

TEST_F(RendererTest, TheNullModuleMakesACurrentRendererOnce)
{
    LogCapture log;
    // Status 0 is success, and the renderer it makes becomes current at once.
    ASSERT_EQ(CreateRendererFromModule(String("Null")), 0);
    Renderer* renderer = GetRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetDisplayModeCount(), 0);
    // A second renderer is refused while one is current.
    EXPECT_EQ(CreateRendererFromModule(String("Null")), 1);
    EXPECT_EQ(GetRenderer(), renderer);
    const std::vector<std::string> expected = { "ERROR. Создание рендерера [Null] неудачно." };
    // Only the refusal line is logged; the successful first creation adds nothing to the capture.
    EXPECT_EQ(log.Lines(), expected);
}

TEST_F(RendererTest, NewRendererIsCurrentWithoutShaderLevelsOrModes)
{
    RecordingRenderer* renderer = MakeRecordingRendererCurrent();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(GetRenderer(), renderer);
    EXPECT_EQ(renderer->GetVertexShaderLevel(), ShaderNone);
    EXPECT_EQ(renderer->GetPixelShaderLevel(), ShaderNone);
    EXPECT_EQ(renderer->GetDesktopModeIndex(), -1);
    // No modes: there is nothing to open.
    EXPECT_EQ(renderer->OpenWindow(0, String("Test"), nullptr, 0, 0, 64, 64), 3);
    EXPECT_EQ(renderer->CloseWindow(), 3);
    // DestroyRenderer returns 0 and clears the current renderer; TearDown calls it again
    // afterwards.
    EXPECT_EQ(DestroyRenderer(), 0);
    EXPECT_EQ(GetRenderer(), nullptr);
}

TEST_F(RendererTest, EndFrameDrawsSortedGeometryNearestFirstThenPresents)
{
    RecordingRenderer* renderer = MakeRecordingRendererCurrent();
    ASSERT_NE(renderer, nullptr);
    std::vector<std::string> drawn;
    Pointer<GeometryNode> far = new SortedProbe("far", drawn);
    Pointer<GeometryNode> near = new SortedProbe("near", drawn);
    Pointer<GeometryNode> middle = new SortedProbe("middle", drawn);
    // The keys are depths: -2.5 < 7 < 30. Drawing in ascending order gives near, middle, far, even
    // though the nodes arrived as far, near, middle.
    renderer->AddSortedGeometry(far.Get(), 30.0f);
    renderer->AddSortedGeometry(near.Get(), -2.5f);
    renderer->AddSortedGeometry(middle.Get(), 7.0f);
    // A current geometry is set so the test can check that EndFrame clears it as well as the
    // sorted list.
    renderer->SetCurrentGeometry(middle.Get());

    EXPECT_EQ(renderer->EndFrame(), 0);
    EXPECT_EQ(drawn, (std::vector<std::string>{ "near", "middle", "far" }));
    EXPECT_EQ(renderer->GetSortedGeometryCount(), 0);
    EXPECT_EQ(renderer->GetCurrentGeometry(), nullptr);
    EXPECT_EQ(renderer->presents, 1);
}

// Far edges (the eye at the origin): "a-near" 3.5, the three in the middle 11 to 13 (one
// layer), "ground" 500.
TEST_F(RendererTest, OrderedOpaqueGeometryIsDrawnNearerLayersFirstThenByStatesThenInArrival)
{
    // This renderer is not made current; the test drives it directly through the Pointer.
    Pointer<OrderingRenderer> renderer = new OrderingRenderer();
    std::vector<std::string> drawn;
    Pointer<GeometryNode> nodes[] = {
        new OpaqueProbe("ground", Vector3(0, 0, 0), 500.0f, drawn),
        new OpaqueProbe("b-first", Vector3(0, 0, 10), 1.0f, drawn),
        new OpaqueProbe("a-middle", Vector3(0, 12, 0), 1.0f, drawn),
        new OpaqueProbe("b-second", Vector3(9, 0, 0), 2.0f, drawn),
        new OpaqueProbe("a-near", Vector3(0, 0, -3), 0.5f, drawn),
    };
    for (const Pointer<GeometryNode>& node : nodes)
        renderer->AddOpaqueGeometry(node.Get());
    // Nothing is drawn while the nodes sit in the opaque queue.
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(renderer->GetOpaqueGeometryCount(), 5);
    // The flush draws the opaque queue layer by layer. "a-near" comes first, with a far edge of 3
    // + 0.5 = 3.5. Next is the layer with edges 11, 13 and 11, where key 'a' puts "a-middle" first
    // and arrival order puts "b-first" before "b-second". "ground" comes last at 500.
    renderer->FlushSortedGeometry();
    EXPECT_EQ(drawn, (std::vector<std::string>{ "a-near", "a-middle", "b-first", "b-second", "ground" }));
    EXPECT_EQ(renderer->GetOpaqueGeometryCount(), 0);

    // A renderer that does not order draws at once.
    drawn.clear();
    // This renderer has its ordering flags off, so opaque geometry is drawn inside
    // AddOpaqueGeometry and never counted.
    RecordingRenderer* plain = MakeRecordingRendererCurrent();
    ASSERT_NE(plain, nullptr);
    plain->AddOpaqueGeometry(nodes[0].Get());
    EXPECT_EQ(drawn, std::vector<std::string>{ "ground" });
    EXPECT_EQ(plain->GetOpaqueGeometryCount(), 0);
}

// A new camera draws what the old one queued first, each node as the view was when it came.
TEST_F(RendererTest, OpaqueGeometryIsDrawnBeforeTheCameraChangesAndAsTheViewWasMirrored)
{
    Pointer<OrderingRenderer> renderer = new OrderingRenderer();
    std::vector<std::string> drawn;
    Pointer<GeometryNode> reflected = new OpaqueProbe("reflected", Vector3(0, 0, 5), 1.0f, drawn);
    Pointer<GeometryNode> direct = new OpaqueProbe("direct", Vector3(0, 0, 50), 1.0f, drawn);
    Pointer<Camera> first = new Camera();
    Pointer<Camera> second = new Camera();
    renderer->SetCamera(first.Get());
    // The flag is set only while "reflected" is queued, so that node must be drawn mirrored later
    // even though the flag is false by then.
    renderer->mirroredView = true;
    renderer->AddOpaqueGeometry(reflected.Get());
    renderer->mirroredView = false;
    renderer->AddOpaqueGeometry(direct.Get());
    // Setting the same camera again does not flush the queue.
    renderer->SetCamera(first.Get());
    EXPECT_TRUE(drawn.empty()) << "the same camera again changes nothing";
    // A new camera flushes what the old one queued. Each node is drawn with its own mirrored flag,
    // and the flag is false again afterwards.
    renderer->SetCamera(second.Get());
    EXPECT_EQ(drawn, (std::vector<std::string>{ "reflected mirrored", "direct" }));
    EXPECT_FALSE(renderer->mirroredView);
    // Leaves the renderer with no camera before the two local cameras are released at scope end.
    renderer->SetCamera(nullptr);
}

TEST_F(RendererTest, BeginFrameEmptiesThePostUpdateListAndPassesOnDeviceLoss)
{
    RecordingRenderer* renderer = MakeRecordingRendererCurrent();
    ASSERT_NE(renderer, nullptr);
    Pointer<PostUpdateController> first = new PostUpdateController();
    Pointer<PostUpdateController> second = new PostUpdateController();
    renderer->RegisterPostUpdate(first.Get());
    renderer->RegisterPostUpdate(second.Get());
    // Registering "first" a second time is ignored, so the count stays at 2.
    renderer->RegisterPostUpdate(first.Get());
    EXPECT_EQ(renderer->GetPostUpdateCount(), 2);
    // BeginFrame returns 0 and empties the post-update list.
    EXPECT_EQ(renderer->BeginFrame(), 0);
    EXPECT_EQ(renderer->GetPostUpdateCount(), 0);

    // On a lost device BeginFrame returns 1, yet it still empties the list.
    renderer->lost = true;
    renderer->RegisterPostUpdate(first.Get());
    EXPECT_EQ(renderer->BeginFrame(), 1);
    EXPECT_EQ(renderer->GetPostUpdateCount(), 0);
}

// Each owner asks the renderer that stored its device object to release it when it goes,
// and asks nothing while no object is stored.
TEST_F(RendererTest, OwnersReleaseTheirDeviceObjectsWhenDestroyed)
{
    RecordingRenderer* renderer = MakeRecordingRendererCurrent();
    ASSERT_NE(renderer, nullptr);
    // The address of a local is used only as bytes to store; the test never reads the value back.
    const void* deviceObject = &renderer;

    std::vector<std::string> expected;
    // Each owner is held only by the lambda's Pointer, so it goes when the lambda returns, after
    // its device object has been stored. The expected entry pairs the kind with the owner's ID,
    // which is read while the owner is still alive.
    auto destroyStored = [&](Object* owner, RendererResource* resource, const char* kind) {
        const Pointer<Object> hold(owner);
        // Storing with the current renderer ties the resource to that renderer, which is later the
        // one asked for the release.
        resource->StoreDeviceObject(&deviceObject, sizeof deviceObject, GetRenderer());
        EXPECT_EQ(resource->GetResourceRenderer(), renderer);
        expected.push_back(std::string(kind) + " " + std::to_string(owner->GetID()));
    };
    Vector3Buffer* buffer = new Vector3Buffer(3);
    destroyStored(buffer, buffer, "buffer");
    VertexShader* shader = new VertexShader();
    destroyStored(shader, shader, "shader");
    Texture* texture = new Texture();
    destroyStored(texture, texture, "texture");
    ProbePass* pass = new ProbePass();
    destroyStored(pass, pass, "pass");
    ProbeQuery* query = new ProbeQuery();
    destroyStored(query, query, "query");
    // Five owners were destroyed, so five release entries are expected, in destruction order.
    EXPECT_EQ(renderer->released, expected);

    // A pass whose recorded states alone are stored is released all the same.
    renderer->released.clear();
    {
        Pointer<ProbePass> recorded = new ProbePass();
        // Only the pass's render state block stores a device object; the pass itself stores none.
        // Its destruction must still add a "pass" entry.
        recorded->GetRenderStateBlock()->StoreDeviceObject(&deviceObject, sizeof deviceObject, GetRenderer());
        // The ID is read inside the block, before the Pointer's release at the closing brace.
        expected = { "pass " + std::to_string(recorded->GetID()) };
    }
    EXPECT_EQ(renderer->released, expected);

    renderer->released.clear();
    {
        // Neither object ever stores a device object, so their destruction must send no request.
        Pointer<Vector3Buffer> unused = new Vector3Buffer(3);
        Pointer<PixelShader> unbound = new PixelShader();
    }
    EXPECT_TRUE(renderer->released.empty());
}

TEST(RendererResource, StoresFetchesAndResets)
{
    Pointer<FloatBuffer> buffer = new FloatBuffer(1);
    // A new buffer starts out marked as changed.
    EXPECT_TRUE(buffer->IsChanged());
    // The flag is cleared first so the test can see that ResetDeviceObject sets it again.
    buffer->SetChanged(false);
    const uint64_t stored = 0x1122334455667788ull;
    // Storing and fetching both go by byte count, so the fetch returns exactly the eight bytes
    // stored.
    buffer->StoreDeviceObject(&stored, sizeof stored, GetRenderer());
    uint64_t fetched = 0;
    buffer->FetchDeviceObject(&fetched, sizeof fetched);
    EXPECT_EQ(fetched, stored);
    EXPECT_EQ(buffer->GetResourceRenderer(), nullptr); // no renderer is current here

    // The reset zeroes the stored bytes, so a later fetch gives 0, and it marks the buffer
    // changed.
    buffer->ResetDeviceObject();
    buffer->FetchDeviceObject(&fetched, sizeof fetched);
    EXPECT_EQ(fetched, 0u);
    EXPECT_TRUE(buffer->IsChanged());
}
