// Geometry nodes and their effects: generated normals and tangents, the setters, the
// opaque and sorted drawing routes, technique choice, the shared effect settings and
// their flags byte, and lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/Controller.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Stream.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/Lines.h"
#include "engine/scene/Points.h"
#include "engine/scene/SphereBoundingVolume.h"
#include "engine/scene/StripLines.h"
#include "engine/scene/Triangles.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/SampleClasses.h"

using namespace Vorn;

namespace {

// Copies the values in order into a new heap buffer. Each caller passes it straight to a node
// setter and keeps no other handle.
Vector3Buffer* Vectors(const std::vector<Vector3>& values)
{
    Vector3Buffer* buffer = new Vector3Buffer(int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        buffer->GetElements()[i] = values[i];
    return buffer;
}

// Copies indices exactly as given, with no range check, so tests can build the damaged index lists
// a file might hold.
IntBuffer* Indices(const std::vector<int32_t>& values)
{
    IntBuffer* buffer = new IntBuffer(int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        buffer->GetElements()[i] = values[i];
    return buffer;
}

Vector2Buffer* Uvs(const std::vector<Vector2>& values)
{
    Vector2Buffer* buffer = new Vector2Buffer(int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        buffer->GetElements()[i] = values[i];
    return buffer;
}

// Asserts that the buffer exists and has the expected count before comparing elements. This keeps
// the loop from reading past a short buffer; each component may differ by up to 1e-5.
void ExpectVectors(const Vector3Buffer* buffer, const std::vector<Vector3>& expected, const char* label)
{
    ASSERT_NE(buffer, nullptr) << label;
    ASSERT_EQ(buffer->GetCount(), int32_t(expected.size())) << label;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(buffer->GetElements()[i].x, expected[i].x, 1e-5f) << label << " " << i;
        EXPECT_NEAR(buffer->GetElements()[i].y, expected[i].y, 1e-5f) << label << " " << i;
        EXPECT_NEAR(buffer->GetElements()[i].z, expected[i].z, 1e-5f) << label << " " << i;
    }
}

// Each test reads the recording renderer's events, strings such as "pass lit.0" and "draw mesh",
// to check the order of passes and draws.
class GeometryNodeTest : public RecordingRendererTest {
protected:
    GeometryNodeTest() : RecordingRendererTest(800, 600) {}
};

} // namespace

TEST_F(GeometryNodeTest, NormalsAreAreaWeightedAndUnusedVerticesGetZero)
{
    // The component of the normalized (0, -1, 1) expected in the bad-indices case. That vector is
    // (1,0,0) × (0,1,1), from the one surviving triangle 0-1-2.
    const float n2 = 1.0f / std::sqrt(2.0f);
    struct Case {
        const char* label;
        std::vector<Vector3> vertices;
        std::vector<int32_t> indices;
        std::vector<Vector3> normals;
    } cases[] = {
        { "one triangle", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }, { 0, 1, 2 }, { { 0, 0, 1 }, { 0, 0, 1 }, { 0, 0, 1 } } },
        // Faces +z (area 1) and +x (area 2) share the edge 0-1 on the y axis: (2, 0, 1) / sqrt 5.
        { "weighted 2:1",
          { { 0, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 }, { 0, 0, 2 } },
          { 0, 2, 1, 0, 1, 3 },
          { Vector3(2, 0, 1).Normalized(), Vector3(2, 0, 1).Normalized(), { 0, 0, 1 }, { 1, 0, 0 } } },
        { "unused vertex", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 5, 5, 5 } }, { 0, 1, 2 },
          { { 0, 0, 1 }, { 0, 0, 1 }, { 0, 0, 1 }, { 0, 0, 0 } } },
        // Indices outside the vertices (a damaged file) skip their triangle; a short
        // last triple is not a triangle.
        { "bad indices", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 1 } }, { 0, 1, 7, -1, 0, 1, 0, 1, 2, 0, 1 },
          { { 0, -n2, n2 }, { 0, -n2, n2 }, { 0, -n2, n2 } } },
    };
    for (const Case& test : cases) {
        Pointer<Triangles> node = new Triangles();
        node->SetVertices(Vectors(test.vertices));
        node->SetIndices(Indices(test.indices));
        // The expected values fit this model: each triangle adds its cross product, whose length
        // is twice its area, to its corners, and each sum is then normalized. A vertex no valid
        // triangle names stays zero.
        node->UpdateModelNormals();
        ExpectVectors(node->normals.Get(), test.normals, test.label);
        // The generated buffer must be marked changed, as the test requires for every case.
        EXPECT_TRUE(node->normals->IsChanged()) << test.label;
    }
}

TEST_F(GeometryNodeTest, TangentsFollowGrowingU)
{
    struct Case {
        const char* label;
        std::vector<Vector2> uvs;
        std::vector<Vector3> tangents;
    } cases[] = {
        { "u along x", { { 0, 0 }, { 1, 0 }, { 0, 1 } }, { { 1, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 } } },
        { "u along y", { { 0, 0 }, { 0, 1 }, { 1, 0 } }, { { 0, 1, 0 }, { 0, 1, 0 }, { 0, 1, 0 } } },
        { "degenerate mapping", { { 0, 0 }, { 1, 1 }, { 2, 2 } }, { { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 } } },
    };
    // The tangent points where u grows in model space. In "u along y", vertex 2 at (0,1,0) has u =
    // 1, giving (0,1,0). Collinear (u, v) give no direction, so every tangent is zero.
    for (const Case& test : cases) {
        Pointer<Triangles> node = new Triangles();
        node->SetVertices(Vectors({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }));
        node->SetIndices(Indices({ 0, 1, 2 }));
        node->SetTextureCoordinates(0, Uvs(test.uvs));
        node->UpdateModelState(false, true);
        ExpectVectors(node->tangents.Get(), test.tangents, test.label);
        // sqrt(0.5) ≈ 0.707 is the distance from (0.5, 0.5, 0) to each of the three corners. The
        // bound is the same in every case because the vertices do not change.
        EXPECT_NEAR(static_cast<SphereBoundingVolume*>(node->GetModelBound())->GetRadius(), std::sqrt(0.5f), 1e-6f);
    }
    // A set of plain floats has no (u, v): no tangents are made.
    Pointer<Triangles> node = new Triangles();
    node->SetVertices(Vectors({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }));
    node->SetIndices(Indices({ 0, 1, 2 }));
    // Set 1 holds plain floats with no (u, v), so UpdateModelTangents(1) leaves the tangents null
    // rather than making any.
    node->SetTextureCoordinates(1, new FloatBuffer(3));
    node->UpdateModelTangents(1);
    EXPECT_FALSE(node->tangents);
    node->SetTextureCoordinates(1, Uvs({ { 0, 0 } })); // fewer coordinates than vertices
    node->UpdateModelTangents(1);
    // A set with one coordinate for three vertices still yields one zero tangent per vertex,
    // rather than reading past the set.
    ExpectVectors(node->tangents.Get(), { { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 } }, "short set");
}

TEST_F(GeometryNodeTest, SettersRefreshThePassesAndNewVerticesDropTangents)
{
    Pointer<Triangles> node = new Triangles();
    SampleGeometryEffect* effect = new SampleGeometryEffect(String("look"), 1);
    node->SetEffect(effect);
    EXPECT_EQ(effect->GetOwner(), node.Get());
    node->SetTangents(Vectors({ { 1, 0, 0 } })); // no technique chosen yet: nothing to refresh
    // Asking for the pass count is what chooses the technique, and choosing it refreshes the pass
    // once. That is why the count is 1 and the earlier SetTangents added nothing.
    ASSERT_EQ(effect->GetPassCount(), 1);
    SamplePass* pass = static_cast<SamplePass*>(effect->GetCurrentTechnique()->GetPass(0));
    const int chosen = pass->refreshes;
    EXPECT_EQ(chosen, 1);
    node->SetVertices(Vectors({ { 1, 0, 0 } }));
    // New vertices drop the tangents that were made for the old ones.
    EXPECT_FALSE(node->tangents);
    node->SetColors(new ColorBuffer(1));
    const Pointer<FloatBuffer> extra = new FloatBuffer(1);
    node->SetTextureCoordinates(9, extra.Get()); // outside 0 to 7: ignored
    // Two more refreshes over three setter calls. This fits the comment that set 9, outside 0 to
    // 7, is ignored.
    EXPECT_EQ(pass->refreshes, chosen + 2);
}

TEST_F(GeometryNodeTest, OpaqueDrawsEachPassAndSwitchesItsLightsOff)
{
    Pointer<Triangles> node = new Triangles(String("mesh"));
    SampleGeometryEffect* effect = new SampleGeometryEffect(String("lit"), 3);
    node->SetEffect(effect);
    ASSERT_EQ(effect->GetPassCount(), 3);
    Pointer<Light> light = new Light(LightDirectional);
    static_cast<SamplePass*>(effect->GetCurrentTechnique()->GetPass(0))->light = light.Get();
    static_cast<SamplePass*>(effect->GetCurrentTechnique()->GetPass(1))->applyStatus = 1;

    // Pass 0 turns its light on, draws, and switches the light off. Pass 1's ApplyPass returns 1,
    // so it is not drawn, but pass 2 still runs and draws. No light stays enabled afterwards.
    node->Draw(*renderer);
    EXPECT_EQ(renderer->events, (std::vector<std::string>{ "pass lit.0", "draw mesh", "light off", "pass lit.1",
                                                           "pass lit.2", "draw mesh" }));
    EXPECT_EQ(renderer->GetEnabledLights().GetCount(), 0);
    EXPECT_EQ(renderer->GetCurrentGeometry(), node.Get());

    renderer->events.clear();
    // A disabled effect and a missing effect both leave the node undrawn, with no events at all.
    effect->Disable();
    node->Draw(*renderer);
    node->SetEffect(nullptr);
    node->Draw(*renderer);
    EXPECT_TRUE(renderer->events.empty());
}

TEST_F(GeometryNodeTest, BlendedGeometryWaitsForTheFlushAndDrawsNearestFirst)
{
    Pointer<Camera> camera = new Camera();
    camera->localTransform = Transform(Vector3(0, 0, -10), Quaternion(), Vector3(1, 1, 1));
    renderer->SetCamera(camera.Get());
    ASSERT_EQ(renderer->BeginFrame(), 0);
    std::vector<Pointer<Triangles>> nodes;
    // With the camera at z = -10, the distances are 40 (far), 5 (near) and 15 (mid). Draw on a
    // blended node only queues it, and the flush draws in order of increasing distance.
    for (const auto& [name, z] : std::vector<std::pair<const char*, float>>{ { "far", 30 }, { "near", -5 }, { "mid", 5 } }) {
        Triangles* node = new Triangles(String(name));
        SampleGeometryEffect* effect = new SampleGeometryEffect(String(name));
        effect->blended = true;
        node->SetEffect(effect);
        node->localTransform = Transform(Vector3(0, 0, z), Quaternion(), Vector3(1, 1, 1));
        node->UpdateGeometricState(0.0, true);
        nodes.push_back(node);
        node->Draw(*renderer);
    }
    EXPECT_TRUE(renderer->events.empty());
    EXPECT_EQ(renderer->GetSortedGeometryCount(), 3);
    renderer->FlushSortedGeometry();
    EXPECT_EQ(renderer->events, (std::vector<std::string>{ "pass near.0", "draw near", "pass mid.0", "draw mid",
                                                           "pass far.0", "draw far" }));
    renderer->SetCamera(nullptr);
}

// Indices outside the vertices, as a damaged file holds them: the primitives that name
// one are dropped with one warning before any pass binds the indices, and the rest draw.
TEST_F(GeometryNodeTest, PrimitivesWithIndicesOutsideTheVerticesAreDroppedBeforeTheFirstDraw)
{
    struct Case {
        GeometryNode* node;
        std::vector<int32_t> indices;
        std::vector<int32_t> kept;
        // The count the warning reports. The strip 0,1,2,3,0,1 holds five lines, and cutting
        // before index 3 keeps two, so 3 are dropped.
        int dropped; // -1: sound, no warning
    } cases[] = {
        // The short last group is never drawn; it goes with the rest of the damage.
        { new Triangles(String("roof")), { 0, 1, 2, 0, 3, 1, 2, 1, 0, -1, 0, 1, 2, 2 }, { 0, 1, 2, 2, 1, 0 }, 2 },
        { new Lines(String("wire")), { 0, 1, 1, 5, 2, 0 }, { 0, 1, 2, 0 }, 1 },
        { new Points(String("dust")), { 0, 7, 2, INT_MIN, 65536 }, { 0, 2 }, 3 },
        // A strip is cut before its first bad index: five lines become two.
        { new StripLines(String("fence")), { 0, 1, 2, 3, 0, 1 }, { 0, 1, 2 }, 3 },
        { new Triangles(String("sound")), { 0, 1, 2, 2, 1, 0 }, { 0, 1, 2, 2, 1, 0 }, -1 },
    };
    ASSERT_EQ(renderer->BeginFrame(), 0);
    for (const Case& c : cases) {
        const Pointer<GeometryNode> node = c.node;
        const std::string name = node->GetName().GetBuffer();
        node->SetVertices(Vectors({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }));
        node->SetIndices(Indices(c.indices));
        node->SetEffect(new ColorEffect());
        LogCapture log;
        renderer->overreachingDraws.clear();
        // Drawn twice, yet the log must hold exactly one warning. The damage is removed on the
        // first draw and not found again on the second.
        node->Draw(*renderer);
        node->Draw(*renderer);
        ASSERT_NE(node->indices, nullptr) << name;
        // The surviving indices must match exactly and in order, so the kept primitives are
        // neither reordered nor altered.
        EXPECT_EQ(std::vector<int32_t>(node->indices->GetElements(), node->indices->GetElements() + node->indices->GetCount()),
                  c.kept)
            << name;
        int warnings = 0;
        for (const std::string& line : log.Lines())
            warnings += line.rfind("WARNING.", 0) == 0 ? 1 : 0;
        EXPECT_EQ(warnings, c.dropped < 0 ? 0 : 1) << name;
        if (c.dropped >= 0) {
            EXPECT_TRUE(log.Contains("WARNING. Индексы вне буфера вершин [3]: отброшено примитивов [" +
                                     std::to_string(c.dropped) + "]. ID[" + std::to_string(node->GetID()) +
                                     "] Имя[" + name + "]"))
                << name;
        }
        // The renderer recorded no draw in overreachingDraws, and the node was still drawn with
        // what it kept.
        EXPECT_TRUE(renderer->overreachingDraws.empty()) << name;
        EXPECT_NE(std::find(renderer->events.begin(), renderer->events.end(), "draw " + name), renderer->events.end());
    }
    renderer->EndFrame();
}

// The check runs when a node is loaded, so a scene's damage is reported as it loads; new
// vertices are checked against before the next draw.
TEST_F(GeometryNodeTest, LoadedIndicesOutsideTheVerticesAreDroppedAtLoad)
{
    Pointer<Triangles> saved = new Triangles(String("roof"));
    saved->SetVertices(Vectors({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } }));
    saved->SetIndices(Indices({ 0, 1, 2, 2, 1, 3, 3, 1, 9 }));
    saved->indices->SetName(String("order"));
    Stream out(0, 512);
    ASSERT_EQ(saved->Save(out), 0);
    ByteStream in(WrittenBytes(out));
    Pointer<Triangles> loaded = new Triangles();
    LogCapture log;
    // Load runs the check itself. With four vertices, the triangle 3-1-9 goes, leaving six indices
    // that end in 3.
    ASSERT_EQ(loaded->Load(in), 0);
    EXPECT_TRUE(log.Contains("WARNING. Индексы вне буфера вершин [4]: отброшено примитивов [1]. ID[" +
                             std::to_string(loaded->GetID()) + "] Имя[roof]"));
    ASSERT_EQ(loaded->indices->GetCount(), 6);
    EXPECT_EQ(loaded->indices->GetElements()[5], 3);
    // The index buffer keeps its name through the save and load, and the node's name search still
    // finds it.
    EXPECT_EQ(loaded->GetObjectByName(String("order")), loaded->indices.Get());

    // Fewer vertices afterwards: the second triangle goes before the next draw.
    log.Clear();
    // Three vertices make index 3 out of range. The triangle 2-1-3 is dropped at the next Draw,
    // leaving three indices and a new warning.
    loaded->SetVertices(Vectors({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }));
    loaded->SetEffect(new ColorEffect());
    ASSERT_EQ(renderer->BeginFrame(), 0);
    loaded->Draw(*renderer);
    renderer->EndFrame();
    EXPECT_EQ(loaded->indices->GetCount(), 3);
    EXPECT_TRUE(log.Contains("WARNING. Индексы вне буфера вершин [3]: отброшено примитивов [1]. ID[" +
                             std::to_string(loaded->GetID()) + "] Имя[roof]"));
    EXPECT_TRUE(renderer->overreachingDraws.empty());
}

TEST_F(GeometryNodeTest, SortedKeysThatWentBadDrawLast)
{
    std::vector<std::string> drawn;
    Pointer<Triangles> a = new Triangles(String("a"));
    Pointer<Triangles> b = new Triangles(String("b"));
    Pointer<Triangles> c = new Triangles(String("c"));
    for (Triangles* node : { a.Get(), b.Get(), c.Get() })
        node->SetEffect(new SampleGeometryEffect(node->GetName()));
    renderer->AddSortedGeometry(a.Get(), std::nanf(""));
    renderer->AddSortedGeometry(b.Get(), 2.0f);
    renderer->AddSortedGeometry(a.Get(), std::nanf(""));
    renderer->AddSortedGeometry(c.Get(), 1.0f);
    renderer->FlushSortedGeometry();
    // Four entries give eight events, a pass and a draw for each. Key 1 draws before key 2, and
    // the NaN entries for a come after both, so a's draw is last.
    ASSERT_EQ(renderer->events.size(), 8u);
    EXPECT_EQ(renderer->events[1], "draw c");
    EXPECT_EQ(renderer->events[3], "draw b");
    EXPECT_EQ(renderer->events[7], "draw a");
}

TEST_F(GeometryNodeTest, EffectsTryTheLastAddedTechniqueFirstAndKeepTheChoice)
{
    Pointer<SampleGeometryEffect> effect = new SampleGeometryEffect(String("e"), 0);
    SampleTechnique* modest = new SampleTechnique({ "m" });
    SampleTechnique* demanding = new SampleTechnique({ "d1", "d2" }, false);
    effect->AddTechnique(modest);
    effect->AddTechnique(demanding);
    // Each added technique goes in at index 0 and is tried first. demanding starts not valid, so
    // the choice falls to modest with its one pass, which is refreshed once.
    EXPECT_EQ(effect->GetTechnique(0), demanding);
    EXPECT_EQ(effect->GetPassCount(), 1);
    EXPECT_EQ(effect->GetCurrentTechnique(), modest);
    EXPECT_EQ(modest->GetSamplePass(0)->refreshes, 1);
    demanding->valid = true;
    EXPECT_EQ(effect->GetPassCount(), 1);
    // Making demanding valid changes nothing. The chosen technique is kept, and demanding was
    // validated only the one time.
    EXPECT_EQ(demanding->validations, 1);
    // Pass 5 is beyond modest's single pass, so ApplyPass returns non-zero.
    EXPECT_NE(effect->ApplyPass(5, *renderer), 0);
}

TEST_F(GeometryNodeTest, SearchesSkipTheColourBuffer)
{
    Pointer<Points> node = new Points(String("dots"));
    node->SetColors(new ColorBuffer(1));
    node->colors->SetName(String("colours"));
    node->SetIndices(Indices({ 0 }));
    node->indices->SetName(String("order"));
    node->SetEffect(new SampleGeometryEffect(String("look")));
    EXPECT_EQ(node->GetObjectByName(String("colours")), nullptr);
    EXPECT_EQ(node->GetObjectByName(String("order")), node->indices.Get());
    EXPECT_EQ(node->GetObjectByName(String("look")), node->GetEffect());
    Array<Object*> buffers(0, 4);
    node->CollectObjectsByType(Buffer::TYPE, buffers);
    // Only the index buffer is collected. The colour buffer is skipped both here and in the name
    // search.
    EXPECT_EQ(buffers.GetCount(), 1);

    const struct {
        GeometryNode* node;
        int32_t type;
    } kinds[] = { { node.Get(), 0 }, { new Lines(), 1 }, { new StripLines(), 2 }, { new Triangles(), 3 } };
    for (const auto& kind : kinds) {
        // The Pointer takes each raw node so it is released at the end of its iteration.
        // node.Get() is already held, and a second holder is harmless.
        const Pointer<GeometryNode> hold = kind.node;
        EXPECT_EQ(kind.node->GetPrimitiveType(), kind.type);
    }
}

TEST_F(GeometryNodeTest, EffectFlagsByteCarriesBlendingAndTwoSidedness)
{
    Pointer<SampleGeometryEffect> effect = new SampleGeometryEffect();
    effect->blended = true;
    effect->cullBackFaces = false;
    Stream stream(0, 256);
    ASSERT_EQ(effect->Save(stream), 0);
    // name, controllers, wireframe, four colours, power, alpha test, reference, flags
    const int32_t flagsAt = 4 + 4 + 1 + 64 + 4 + 1 + 4;
    // flagsAt is 4+4+1+64+4+1+4 = 82. With blending on and culling off the byte is 0x11. Rewritten
    // as 0x10 it loads blended false with culling still off, so 0x01 carries blending and 0x10
    // two-sidedness.
    EXPECT_EQ(stream.GetBuffer()[flagsAt], 0x11);
    // The whole record ends at 82+1+8+1+16+8+1+8+4 = 129 bytes.
    EXPECT_EQ(stream.GetPosition(), flagsAt + 1 + 8 + 1 + 16 + 8 + 1 + 8 + 4);

    std::vector<uint8_t> bytes = WrittenBytes(stream);
    bytes[flagsAt] = 0x10;
    ByteStream reader(bytes);
    Pointer<SampleGeometryEffect> loaded = new SampleGeometryEffect();
    ASSERT_EQ(loaded->Load(reader), 0);
    EXPECT_FALSE(loaded->blended);
    EXPECT_FALSE(loaded->cullBackFaces);

    // Truncated three bytes past the flags, the record fails to load, and Load returns 1.
    bytes.resize(flagsAt + 3);
    ByteStream shortReader(bytes);
    Pointer<SampleGeometryEffect> cut = new SampleGeometryEffect();
    EXPECT_EQ(cut->Load(shortReader), 1);
}

TEST_F(GeometryNodeTest, SkinningHandsBoundsAndControllerBackAndForth)
{
    Pointer<Triangles> node = new Triangles();
    Pointer<SampleController> skin = new SampleController();
    node->AttachController(skin.Get());
    Pointer<SampleGeometryEffect> effect = new SampleGeometryEffect();
    skin->SetActive(false);
    // Handing the controller to the effect makes it active again and turns off the node's
    // worldBoundUpdate. This leaves a world bound of radius MaxFloat.
    effect->SetSkinController(skin.Get());
    EXPECT_TRUE(skin->IsActive());
    EXPECT_FALSE(node->worldBoundUpdate);
    EXPECT_EQ(static_cast<SphereBoundingVolume*>(node->GetWorldBound())->GetRadius(), MaxFloat);
    // The null renderer has no vertex shaders: skinning goes back to the processor.
    effect->Update(0.5);
    EXPECT_EQ(effect->GetSkinController(), nullptr);
    EXPECT_TRUE(skin->IsActive());
    // windTime still advances by the 0.5 given to Update, even though skinning was handed back.
    EXPECT_FLOAT_EQ(effect->windTime, 0.5f);
}

TEST(Light, FactoryDefaults)
{
    Object* made = nullptr;
    ASSERT_EQ(FactoryTable::Find(String("Vorn.Light"))(&made), 0);
    const Pointer<Light> light = static_cast<Light*>(made);
    // A factory-made light is world-directional, with black colours of alpha 1, constant
    // attenuation 1, attenuation off, spot falloff 1 and spotAngle π/4.
    EXPECT_EQ(light->GetLightType(), LightWorldDirectional);
    for (const Color* color : { &light->ambient, &light->diffuse, &light->specular }) {
        EXPECT_EQ(color->r, 0.0f);
        EXPECT_EQ(color->g, 0.0f);
        EXPECT_EQ(color->b, 0.0f);
        EXPECT_EQ(color->a, 1.0f);
    }
    EXPECT_EQ(light->attenuationConstant, 1.0f);
    EXPECT_EQ(light->attenuationLinear, 0.0f);
    EXPECT_EQ(light->attenuationQuadratic, 0.0f);
    EXPECT_FALSE(light->attenuate);
    EXPECT_EQ(light->spotFalloff, 1.0f);
    EXPECT_FLOAT_EQ(light->spotAngle, 0.7853982f);
}

TEST(Light, RoundTripKeepsEveryValueBitForBit)
{
    Pointer<Light> light = new Light(LightSpot, String("lamp"));
    uint32_t bits = 0x7FC12345; // a NaN with a payload
    float payloadNaN = 0;
    std::memcpy(&payloadNaN, &bits, 4);
    // Signed zero, a denormal and a NaN with a payload are values that a float comparison could
    // not check exactly.
    light->ambient = Color(0.1f, -0.0f, 1e-40f, payloadNaN);
    light->diffuse = Color(1, 2, 3, 4);
    light->specular = Color(5, 6, 7, 8);
    light->attenuationConstant = 2;
    light->attenuationLinear = 3;
    light->attenuationQuadratic = 4;
    light->attenuate = true;
    light->spotFalloff = 0.3f;
    light->spotAngle = 0.5f;
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(light.Get()), 0);
    ByteStream reader(WrittenBytes(stream));
    Object* object = nullptr;
    // ReadObject makes a new object from the stream, and it must come back as a spot light.
    ASSERT_EQ(reader.ReadObject(object), 0);
    const Pointer<Light> loaded = static_cast<Light*>(object);
    EXPECT_EQ(loaded->GetLightType(), LightSpot);
    // From lightType to spotAngle the fields are laid out alike in both objects.
    EXPECT_EQ(std::memcmp(&loaded->ambient, &light->ambient, sizeof(Color) * 3), 0);
    const float* saved[] = { &light->attenuationConstant, &light->attenuationLinear, &light->attenuationQuadratic,
                             &light->spotFalloff, &light->spotAngle };
    const float* read[] = { &loaded->attenuationConstant, &loaded->attenuationLinear, &loaded->attenuationQuadratic,
                            &loaded->spotFalloff, &loaded->spotAngle };
    // Compared byte for byte. EXPECT_EQ on floats would fail on NaN and would not tell -0.0 from
    // 0.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(std::memcmp(saved[i], read[i], 4), 0) << i;
    EXPECT_TRUE(loaded->attenuate);
}
