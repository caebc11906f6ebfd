// The scene tree: world transforms and bounds in the update pass, culling and effect
// passes in the draw pass, the effect list, searches, and what the stream writes and
// refuses. Drawing runs on the recording null renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Stream.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SphereBoundingVolume.h"
#include "engine/scene/Triangles.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/SampleClasses.h"

using namespace Vorn;

namespace {

// Notes each bound update and the plane mask each draw starts from.
class ProbeNode : public SceneNode {
public:
    // The notes vector is held by reference and must outlive the node.
    ProbeNode(const char* probeName, std::vector<std::string>& notes) : SceneNode(String(probeName)), log(notes) {}
    void UpdateWorldBound() override
    {
        // The note is written before delegating, so the notes show the order of bound updates
        // across the tree.
        log.push_back(std::string("bound ") + GetName().GetBuffer());
        SceneNode::UpdateWorldBound();
    }
    void OnDraw(Renderer& renderer) override
    {
        // Only the low six bits of the camera's plane state are logged, as they stand when this
        // node starts drawing, before its own culling.
        log.push_back(std::string(GetName().GetBuffer()) + " " + std::to_string(renderer.GetCamera()->planeState & 63));
        SceneNode::OnDraw(renderer);
    }

private:
    std::vector<std::string>& log;
};

// A leaf whose world bound the test places.
Light* SphereLeaf(const char* leafName, const Vector3& center, float radius)
{
    // A point light gives a leaf whose world bound the helper can treat as a sphere, as Sphere()
    // below does too.
    Light* leaf = new Light(LightPoint, String(leafName));
    static_cast<SphereBoundingVolume*>(leaf->GetWorldBound())->Set(center, radius);
    return leaf;
}

// Opaque and blended triangles that draw through a one-pass sample effect.
Triangles* DrawnLeaf(const char* leafName, bool blended, const Vector3& position = Vector3(0, 0, 10))
{
    // The effect has the leaf's name, so events read "pass <name>.0" and "draw <name>".
    Triangles* leaf = new Triangles(String(leafName));
    SampleGeometryEffect* effect = new SampleGeometryEffect(String(leafName));
    // The blended leaf goes to the sorted list and is drawn only at the flush, after the opaque
    // leaf. This is why "solid" is drawn before "glass" although "glass" is attached first.
    effect->blended = blended;
    leaf->SetEffect(effect);
    // The default position (0, 0, 10) puts the leaf in front of the camera, which looks along +z.
    leaf->localTransform = Transform(position, Quaternion(), Vector3(1, 1, 1));
    return leaf;
}

const SphereBoundingVolume& Sphere(const Node& node)
{
    return *static_cast<const SphereBoundingVolume*>(node.GetWorldBound());
}

class SceneNodeTest : public RecordingRendererTest {
protected:
    SceneNodeTest() : RecordingRendererTest(800, 600) {}

    // Updates the scene and draws it through a camera at the origin looking along +z.
    std::vector<std::string> DrawScene(Node& root)
    {
        // The update runs first so world transforms and bounds are current before the draw pass
        // culls against them.
        root.UpdateGeometricState(0.0, true);
        EXPECT_EQ(renderer->BeginFrame(), 0);
        // Clearing the events after BeginFrame keeps only what the draw pass and the flush record.
        renderer->events.clear();
        root.OnDraw(*renderer);
        renderer->FlushSortedGeometry();
        return renderer->events;
    }
};

// A scene node's record by hand, up to its child list: the counts as given, then the
// child references or records the caller appends.
std::vector<uint8_t> SceneNodeRecordHead(int32_t id, const char* name, int32_t numEffects, int32_t numChildren)
{
    // The fields are written in the order the node's load reads them.
    Stream out(0, 256);
    out.WriteInt32(id);
    out.WriteString(String("Vorn.SceneNode"));
    out.WriteString(String(name));
    out.WriteInt32(0);  // controllers
    out.WriteInt32(-1); // parent
    out.WriteTransform(Transform());
    out.WriteInt32(0); // bound type
    out.WriteBool(true);
    // The effect count comes before the child count, and both come before the increment, as the
    // last 16 bytes of a saved fresh node show: 0 effects, 1 child, increment 2.
    out.WriteInt32(numEffects);
    out.WriteInt32(numChildren);
    out.WriteInt32(2); // increment
    return WrittenBytes(out);
}

} // namespace

TEST_F(SceneNodeTest, WorldTransformsFollowTheParentUnlessSwitchedOff)
{
    Pointer<SceneNode> root = new SceneNode(String("root"));
    Pointer<Light> follower = new Light();
    Pointer<Light> owned = new Light();
    // A fresh SceneNode already has one null child slot, so the first attach fills it and the
    // second one appends.
    ASSERT_EQ(SceneAuthoring::AttachChild(*root, follower.Get()), 0);
    ASSERT_EQ(SceneAuthoring::AttachChild(*root, owned.Get()), 0);
    EXPECT_EQ(root->GetChildCount(), 2); // the null slot was filled first, then one appended
    root->localTransform = Transform(Vector3(1, 2, 3), Quaternion(), Vector3(1, 1, 1));
    follower->localTransform = Transform(Vector3(10, 0, 0), Quaternion(), Vector3(1, 1, 1));
    // With world updates off, the hand-set world transform survives the update pass and ignores
    // the root's offset.
    owned->worldTransformUpdate = false;
    owned->worldTransform = Transform(Vector3(-5, 0, 0), Quaternion(), Vector3(1, 1, 1));

    // The follower's world x is 1 + 10 = 11 and its z is the root's 3. The owned light stays at
    // -5.
    root->UpdateGeometricState(0.0, true);
    EXPECT_FLOAT_EQ(root->worldTransform.translation.x, 1.0f);
    EXPECT_FLOAT_EQ(follower->GetWorldPosition().x, 11.0f);
    EXPECT_FLOAT_EQ(follower->GetWorldPosition().z, 3.0f);
    EXPECT_FLOAT_EQ(owned->GetWorldPosition().x, -5.0f);
}

TEST_F(SceneNodeTest, BoundsMergeChildrenAndKeepTheOldOneWithoutAny)
{
    Pointer<SceneNode> root = new SceneNode(String("root"), 3, 2);
    SceneAuthoring::SetChild(*root, 1, SphereLeaf("a", Vector3(0, 0, 0), 1));
    SceneAuthoring::SetChild(*root, 2, SphereLeaf("b", Vector3(4, 0, 0), 1));
    root->UpdateWorldBound();
    // Unit spheres at x = 0 and x = 4 merge to one reaching from -1 to 5, which gives center 2 and
    // radius 3.
    EXPECT_FLOAT_EQ(Sphere(*root).GetCenter().x, 2.0f);
    EXPECT_FLOAT_EQ(Sphere(*root).GetRadius(), 3.0f);

    Pointer<SceneNode> empty = new SceneNode(String("empty"), 2, 0);
    static_cast<SphereBoundingVolume*>(empty->GetWorldBound())->Set(Vector3(7, 7, 7), 2.0f);
    // With no children there is nothing to merge, so the hand-set sphere at (7, 7, 7) with radius
    // 2 is kept.
    empty->UpdateWorldBound();
    EXPECT_FLOAT_EQ(Sphere(*empty).GetCenter().y, 7.0f);
    EXPECT_FLOAT_EQ(Sphere(*empty).GetRadius(), 2.0f);
}

TEST_F(SceneNodeTest, InitiatorUpdatesEachAncestorBoundOnceNearestFirst)
{
    std::vector<std::string> notes;
    Pointer<ProbeNode> root = new ProbeNode("root", notes);
    ProbeNode* parent = new ProbeNode("parent", notes);
    ProbeNode* grandchild = new ProbeNode("grandchild", notes);
    SceneAuthoring::AttachChild(*root, parent);
    SceneAuthoring::AttachChild(*parent, grandchild);

    // An update started at the grandchild refreshes its own bound, then walks up to the parent and
    // the root, once each.
    grandchild->UpdateGeometricState(0.0, true);
    EXPECT_EQ(notes, (std::vector<std::string>{ "bound grandchild", "bound parent", "bound root" }));
    notes.clear();
    // An update started at the root gives the same order, because children's bounds are updated
    // before their parents'.
    root->UpdateGeometricState(0.0, true);
    EXPECT_EQ(notes, (std::vector<std::string>{ "bound grandchild", "bound parent", "bound root" }));
}

TEST_F(SceneNodeTest, EffectsWrapTheChildrenOncePerPassAndFlushAfterEach)
{
    struct Case {
        const char* label;
        int32_t passes;
        bool enabled;
        std::vector<std::string> events;
    } cases[] = {
        { "no effect", 0, true, { "pass solid.0", "draw solid", "pass glass.0", "draw glass" } },
        { "disabled", 2, false, {} },
        { "two passes",
          2,
          true,
          { "pass wrap.0", "pass solid.0", "draw solid", "pass glass.0", "draw glass", "pass wrap.1", "pass solid.0",
            "draw solid", "pass glass.0", "draw glass" } },
    };
    for (const Case& test : cases) {
        Pointer<SceneNode> root = new SceneNode(String("root"), 0, 2);
        // Each case builds a fresh tree, so effects and attached leaves do not carry over between
        // cases.
        SceneAuthoring::AttachChild(*root, DrawnLeaf("glass", true));
        SceneAuthoring::AttachChild(*root, DrawnLeaf("solid", false));
        if (test.passes > 0) {
            SampleSceneEffect* effect = new SampleSceneEffect(String("wrap"), test.passes);
            root->AttachEffect(effect);
            EXPECT_EQ(effect->GetOwner(), root.Get());
            if (!test.enabled)
                effect->Disable();
        }
        // With two passes, the whole child draw, including the flush that draws "glass", repeats
        // once per pass.
        EXPECT_EQ(DrawScene(*root), test.events) << test.label;
    }
}

TEST_F(SceneNodeTest, EffectListAttachesOnceAndDetachesOne)
{
    Pointer<SceneNode> node = new SceneNode();
    Pointer<SampleSceneEffect> a = new SampleSceneEffect(String("a"));
    Pointer<SampleSceneEffect> b = new SampleSceneEffect(String("b"));
    Pointer<SampleSceneEffect> c = new SampleSceneEffect(String("c"));
    // The duplicate "a" and the null are both ignored, so three effects remain. The newest sits at
    // index 0, giving the order c, b, a.
    for (SceneNodeEffect* effect : { a.Get(), b.Get(), a.Get(), c.Get(), static_cast<SampleSceneEffect*>(nullptr) })
        node->AttachEffect(effect);
    ASSERT_EQ(node->GetEffectCount(), 3);
    EXPECT_EQ(node->GetEffect(0), c.Get());
    node->DetachEffect(b.Get());
    // Detaching "b" a second time changes nothing; the count stays at 2.
    node->DetachEffect(b.Get());
    ASSERT_EQ(node->GetEffectCount(), 2);
    EXPECT_EQ(node->GetEffect(0), c.Get());
    EXPECT_EQ(node->GetEffect(1), a.Get());
    // An index past the end gives null.
    EXPECT_EQ(node->GetEffect(2), nullptr);
    EXPECT_EQ(b->GetOwner(), nullptr) << "a detached effect forgets its owner";

    // An effect held elsewhere too must not point at a node that is gone.
    node = nullptr;
    // Releasing the node clears the owner of every effect that is still held elsewhere.
    EXPECT_EQ(a->GetOwner(), nullptr);
    EXPECT_EQ(c->GetOwner(), nullptr);
}

TEST_F(SceneNodeTest, LoadingReversesTheEffectOrder)
{
    Pointer<SceneNode> saved = new SceneNode(String("root"));
    SceneAuthoring::SetChild(*saved, 0, DrawnLeaf("solid", false));
    saved->AttachEffect(new SampleSceneEffect(String("a")));
    // The list is newest-first, so the file holds b, then a. Loading attaches each effect as it is
    // read, which puts "a" at index 0.
    saved->AttachEffect(new SampleSceneEffect(String("b"))); // the file lists b, then a
    Stream stream(0, 256);
    ASSERT_EQ(stream.WriteObject(saved.Get()), 0);

    ByteStream reader(WrittenBytes(stream));
    Object* object = nullptr;
    ASSERT_EQ(reader.ReadObject(object), 0);
    const Pointer<SceneNode> loaded = static_cast<SceneNode*>(object);
    ASSERT_EQ(loaded->GetEffectCount(), 2);
    EXPECT_STREQ(loaded->GetEffect(0)->GetName().GetBuffer(), "a");
    EXPECT_EQ(loaded->GetEffect(0)->GetOwner(), loaded.Get());
    ASSERT_NE(loaded->GetChild(0), nullptr);
    EXPECT_EQ(loaded->GetChild(0)->GetParent(), loaded.Get());
    // Each effect wraps the child's draw in its own pass: "a" runs first as the outer one, then
    // "b".
    EXPECT_EQ(DrawScene(*loaded),
              (std::vector<std::string>{ "pass a.0", "pass solid.0", "draw solid", "pass b.0", "pass solid.0", "draw solid" }));
}

TEST_F(SceneNodeTest, FreshNodeSavesOneNullChildWithIncrementTwo)
{
    Object* made = nullptr;
    // The factory's default node has one null child and an increment of 2.
    ASSERT_EQ(FactoryTable::Find(String("Vorn.SceneNode"))(&made), 0);
    const Pointer<SceneNode> node = static_cast<SceneNode*>(made);
    EXPECT_EQ(node->GetChildCount(), 1);
    EXPECT_EQ(node->GetIncrement(), 2);
    EXPECT_EQ(node->GetChild(0), nullptr);

    Stream stream(0, 128);
    ASSERT_EQ(node->Save(stream), 0);
    const std::vector<uint8_t> bytes = WrittenBytes(stream);
    // name, controllers, parent, transform, bound type, bound flag, then the node's own part
    ASSERT_EQ(bytes.size(), size_t(4 + 4 + 4 + 40 + 4 + 1 + 4 + 4 + 4 + 4));
    const std::vector<uint8_t> own(bytes.end() - 16, bytes.end());
    // These are little-endian int32s: 0 effects, 1 child, increment 2, and -1 as the reference for
    // the null child slot.
    EXPECT_EQ(own, (std::vector<uint8_t>{ 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF }));
}

TEST_F(SceneNodeTest, SiblingsStartFromTheirParentsPlaneMask)
{
    // At depth 100 the left plane is at x = -100 / 1.8106602; the sphere straddles it alone.
    std::vector<std::string> notes;
    Pointer<ProbeNode> root = new ProbeNode("root", notes);
    ProbeNode* edge = new ProbeNode("edge", notes);
    ProbeNode* inner = new ProbeNode("inner", notes);
    ProbeNode* sibling = new ProbeNode("sibling", notes);
    SceneAuthoring::SetChild(*root, 0, edge);
    SceneAuthoring::AttachChild(*root, sibling);
    SceneAuthoring::SetChild(*edge, 0, inner);
    // This leaf's sphere straddles the left plane; "leaf2" lies wholly inside the view.
    SceneAuthoring::SetChild(*inner, 0, SphereLeaf("leaf", Vector3(-55.2282f, 0, 100), 5));
    SceneAuthoring::SetChild(*sibling, 0, SphereLeaf("leaf2", Vector3(0, 0, 50), 1));
    // With bound updates off, the hand-set sphere of radius 1e6 survives the update pass and holds
    // the whole scene.
    root->worldBoundUpdate = false;
    static_cast<SphereBoundingVolume*>(root->GetWorldBound())->Set(Vector3(0, 0, 0), 1e6f);

    DrawScene(*root);
    std::vector<std::string> draws;
    for (const std::string& note : notes)
        if (note.rfind("bound", 0) != 0)
            draws.push_back(note);
    // "inner" starts from 8 after "edge" tests its bound. "sibling" starts from 63 again, so the
    // change made for edge's subtree does not carry over to its sibling.
    EXPECT_EQ(draws, (std::vector<std::string>{ "root 63", "edge 63", "inner 8", "sibling 63" }));
}

TEST_F(SceneNodeTest, SearchesReachEffectsAndChildren)
{
    Pointer<SceneNode> root = new SceneNode(String("root"));
    SceneNode* middle = new SceneNode(String("middle"), 2, 1);
    Light* lamp = new Light(LightSpot, String("lamp"));
    SceneAuthoring::SetChild(*root, 0, middle);
    SceneAuthoring::SetChild(*middle, 1, lamp);
    root->AttachEffect(new SampleSceneEffect(String("wrap")));
    // The name search goes down through "middle" to "lamp".
    EXPECT_EQ(root->GetObjectByName(String("lamp")), lamp);
    // The name search also matches effects, so "wrap" finds the root's effect.
    EXPECT_EQ(root->GetObjectByName(String("wrap")), root->GetEffect(0));
    EXPECT_EQ(root->GetObjectByName(String("nothing")), nullptr);
    Array<Object*> found(0, 4);
    root->CollectObjectsByType(Node::TYPE, found);
    // There are three nodes (root, middle, lamp) and one bound for each, so both searches find 3.
    EXPECT_EQ(found.GetCount(), 3);
    Array<Object*> bounds(0, 4);
    root->CollectObjectsByType(BoundingVolume::TYPE, bounds);
    EXPECT_EQ(bounds.GetCount(), 3);
}

TEST_F(SceneNodeTest, AuthoringKeepsTheTreeATree)
{
    Pointer<SceneNode> root = new SceneNode(String("root"));
    Pointer<SceneNode> other = new SceneNode(String("other"));
    SceneNode* child = new SceneNode(String("child"));
    EXPECT_EQ(SceneAuthoring::AttachChild(*root, child), 0);
    // The codes are 1 for a child that already has a parent, for one of its own ancestors and for
    // the node itself, and 3 for a null child.
    EXPECT_EQ(SceneAuthoring::AttachChild(*other, child), 1);       // already has a parent
    EXPECT_EQ(SceneAuthoring::AttachChild(*child, root.Get()), 1);  // its own ancestor
    EXPECT_EQ(SceneAuthoring::AttachChild(*root, root.Get()), 1);
    EXPECT_EQ(SceneAuthoring::AttachChild(*root, nullptr), 3);
    const Pointer<Light> spare = new Light();
    // Slot 5 is past the root's child list, so SetChild refuses with 1.
    EXPECT_EQ(SceneAuthoring::SetChild(*root, 5, spare.Get()), 1);
    // This keeps a reference so the child survives being detached and can be attached to "other".
    const Pointer<Node> hold = child;
    EXPECT_EQ(SceneAuthoring::DetachChild(*root, child), 0);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(SceneAuthoring::AttachChild(*other, child), 0);
    EXPECT_EQ(child->GetParent(), other.Get());
}

TEST_F(SceneNodeTest, HostileChildListsAreRefused)
{
    // A valid node whose children are the given references, by hand.
    auto nodeRecord = [](int32_t id, int32_t numChildren, std::vector<int32_t> refs, int32_t numEffects = 0,
                         const char* name = "n") {
        Stream out(0, 16);
        std::vector<uint8_t> bytes = SceneNodeRecordHead(id, name, numEffects, numChildren);
        for (int32_t ref : refs)
            out.WriteInt32(ref);
        const std::vector<uint8_t> written = WrittenBytes(out);
        bytes.insert(bytes.end(), written.begin(), written.end());
        return bytes;
    };
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {
        { "count beyond the data", nodeRecord(1, 0x7FFFFFF0, {}), "ERROR. Невозможно загрузить количество дочерних узлов. ID[" },
        { "negative count", nodeRecord(1, -3, {}), "ERROR. Невозможно загрузить количество дочерних узлов. ID[" },
        { "itself as child", nodeRecord(1, 1, { 1 }), "ERROR. Невозможно загрузить дочерний узел. ID[" },
        { "effects beyond the data", nodeRecord(1, 0, {}, 1 << 28), "ERROR. Невозможно загрузить количество эффектов. ID[" },
        // The effect count says one, and the reference read is the node itself.
        { "node as its effect", nodeRecord(1, 1, { 1 }, 1), "ERROR. Невозможно загрузить эффект. ID[" },
    };
    for (const Case& test : cases) {
        ByteStream reader(test.bytes);
        LogCapture log;
        Object* object = nullptr;
        EXPECT_NE(reader.ReadObject(object), 0) << test.label;
        bool found = false;
        for (const std::string& line : log.Lines())
            found = found || line.rfind(test.line, 0) == 0;
        EXPECT_TRUE(found) << test.label;
    }

    // The same child listed twice would make every walk visit it twice per level.
    std::vector<uint8_t> shared = nodeRecord(1, 2, {});
    const std::vector<uint8_t> child = nodeRecord(2, 0, {});
    shared.insert(shared.end(), child.begin(), child.end());
    for (uint8_t byte : { 2, 0, 0, 0 })
        shared.push_back(byte);
    ByteStream reader(shared);
    LogCapture log;
    Object* object = nullptr;
    EXPECT_NE(reader.ReadObject(object), 0);
}

// A child listed twice, under one node or under two, is refused with a line saying which
// node already has which parent.
TEST_F(SceneNodeTest, ChildListedTwiceIsRefusedSayingWhy)
{
    // Here each child is a whole record or a raw reference, appended after the head.
    auto nodeRecord = [](int32_t id, const char* name, std::vector<std::vector<uint8_t>> children) {
        std::vector<uint8_t> bytes = SceneNodeRecordHead(id, name, 0, int32_t(children.size()));
        for (const std::vector<uint8_t>& child : children)
            bytes.insert(bytes.end(), child.begin(), child.end());
        return bytes;
    };
    const std::vector<uint8_t> hand = nodeRecord(3, "hand", {});
    // "again" is a little-endian int32 reference to ID 3.
    const std::vector<uint8_t> again = { 3, 0, 0, 0 }; // a reference to the node already read
    const struct {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* parent; // the node the hand was first listed under
    } cases[] = {
        { "twice under one node", nodeRecord(1, "dial", { hand, again }), "dial" },
        { "under two nodes", nodeRecord(1, "clock", { nodeRecord(2, "dial", { hand }), nodeRecord(4, "face", { again }) }),
          "dial" },
    };
    for (const auto& c : cases) {
        ByteStream reader(c.bytes);
        LogCapture log;
        Object* object = nullptr;
        EXPECT_NE(reader.ReadObject(object), 0) << c.label;
        const std::string start = "WARNING. Дочерний узел [hand] ID[";
        const std::string middle = std::string("] уже присоединён к узлу [") + c.parent + "] ID[";
        int warnings = 0;
        bool refused = false;
        for (const std::string& line : log.Lines()) {
            // A warning counts only if it starts with the hand's prefix and names the expected
            // parent. Exactly one such warning must appear, along with the refusal line.
            warnings += line.rfind(start, 0) == 0 && line.find(middle) != std::string::npos ? 1 : 0;
            refused = refused || line.rfind("ERROR. Невозможно загрузить дочерний узел. ID[", 0) == 0;
        }
        EXPECT_EQ(warnings, 1) << c.label;
        EXPECT_TRUE(refused) << c.label;
    }
}
