// Target camera and light controllers: the look along the direction to the target with
// the up axis kept near world +y, the straight-up and degenerate directions, the objects
// they refuse to turn, and the target reference through the stream.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/animation/TargetCameraController.h"
#include "engine/animation/TargetLightController.h"
#include "engine/core/Stream.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "tests/support/ByteStream.h"

using namespace Vorn;

namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

bool IsFinite(const Transform& t)
{
    const float values[] = { t.rotation.x, t.rotation.y, t.rotation.z, t.rotation.w, t.translation.x,
                             t.translation.y, t.translation.z, t.scale.x, t.scale.y, t.scale.z };
    for (float value : values) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

// A scene of the aimed node and its target under one root; the aim runs with the update.
struct AimScene {
    Pointer<SceneNode> root = new SceneNode(String("root"), 2, 2);
    Node* aimed = nullptr;
    Node* target = new SceneNode(String("target"));

    AimScene(Node* aimedNode, const Vector3& from, const Vector3& to) : aimed(aimedNode)
    {
        aimed->localTransform = Transform(from, Quaternion(), Vector3(2, 2, 2));
        target->localTransform.translation = to;
        target->localTransform.isIdentity = false;
        SceneAuthoring::AttachChild(*root, target); // updated first, so its position is current
        SceneAuthoring::AttachChild(*root, aimed);
    }
    void Update() { root->UpdateGeometricState(0.016, true); }
};

struct AimerKind {
    const char* name;
    std::function<Node*()> makeNode;
    std::function<Controller*(Node* target)> makeController;
};

const AimerKind aimers[] = {
    { "camera", [] { return new Camera(); },
      [](Node* target) {
          TargetCameraController* c = new TargetCameraController();
          c->SetTarget(target);
          return static_cast<Controller*>(c);
      } },
    { "light", [] { return new Light(LightSpot); },
      [](Node* target) {
          TargetLightController* c = new TargetLightController();
          c->SetTarget(target);
          return static_cast<Controller*>(c);
      } },
};

} // namespace

TEST(TargetController, LooksAtTheTargetWithItsUpAxisNearWorldUp)
{
    struct Case {
        Vector3 from, to;
        Vector3 right, up; // expected; the direction is always towards the target
    };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        { Vector3(0, 0, 0), Vector3(0, 0, 10), Vector3(1, 0, 0), Vector3(0, 1, 0) },
        { Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0) },
        { Vector3(1, 2, 3), Vector3(1, 2, -7), Vector3(-1, 0, 0), Vector3(0, 1, 0) },
        // Looking down at 45 degrees along +z: up leans back towards -z.
        { Vector3(0, 5, 0), Vector3(0, 0, 5), Vector3(1, 0, 0), Vector3(0, s, s) },
    };
    for (const AimerKind& kind : aimers) {
        for (const Case& test : cases) {
            SCOPED_TRACE(kind.name);
            Node* node = kind.makeNode();
            AimScene scene(node, test.from, test.to);
            node->AttachController(kind.makeController(scene.target));
            for (int frame = 0; frame < 2; ++frame) { // the second frame starts from the aimed state
                scene.Update();
                ExpectNear(node->GetWorldDirection(), (test.to - test.from).Normalized(), "direction");
                ExpectNear(node->GetWorldRight(), test.right, "right");
                ExpectNear(node->GetWorldUp(), test.up, "up");
                // Only the rotation is the controller's.
                ExpectNear(node->localTransform.translation, test.from, "translation");
                ExpectNear(node->localTransform.scale, Vector3(2, 2, 2), "scale");
                ExpectNear(node->GetWorldPosition(), test.from, "world position");
                // A point ahead of the node in its own frame lands on the line to the target.
                const Vector3 ahead = node->worldTransform.ApplyToPoint(Vector3(0, 0, 1));
                ExpectNear((ahead - test.from).Normalized(), (test.to - test.from).Normalized(), "ahead");
            }
        }
    }
}

TEST(TargetController, TargetStraightAboveOrBelowKeepsTheNodeSound)
{
    for (const AimerKind& kind : aimers) {
        SCOPED_TRACE(kind.name);
        Node* node = kind.makeNode();
        AimScene scene(node, Vector3(0, 0, 0), Vector3(3, 0, 4));
        node->AttachController(kind.makeController(scene.target));
        scene.Update();
        const Vector3 rightBefore = node->GetWorldRight();

        const Vector3 straight[] = { Vector3(0, 10, 0), Vector3(0, -10, 0), Vector3(0, 10, 1e-6f) };
        for (const Vector3& to : straight) {
            scene.target->localTransform.translation = to;
            scene.Update();
            ASSERT_TRUE(IsFinite(node->worldTransform));
            ASSERT_TRUE(IsFinite(node->localTransform));
            ExpectNear(node->GetWorldDirection(), to.Normalized(), "direction");
            // The node keeps its right axis, so the picture does not spin.
            ExpectNear(node->GetWorldRight(), rightBefore, "right");
        }

        // No direction at all: the target on the node, or at a place that is not a number.
        const Quaternion kept = node->worldTransform.rotation;
        const Vector3 nowhere[] = { Vector3(0, 0, 0), Vector3(std::nanf(""), 0, 0), Vector3(INFINITY, 0, 0) };
        for (const Vector3& to : nowhere) {
            scene.target->localTransform.translation = to;
            scene.Update();
            EXPECT_TRUE(IsFinite(node->localTransform));
            EXPECT_EQ(node->worldTransform.rotation.w, kept.w);
            EXPECT_EQ(node->worldTransform.rotation.y, kept.y);
        }
    }
}

TEST(TargetController, ChangesNothingWithoutTargetOnOtherObjectsOrInactive)
{
    const Quaternion turned = Quaternion::FromAxisAngle(Vector3(0, 0, 1), 0.5f);
    struct Case {
        const char* name;
        std::function<Node*()> node;
        std::function<Controller*(Node*)> controller;
    };
    const Case cases[] = {
        { "no target", [] { return new Camera(); }, [](Node*) { return new TargetCameraController(); } },
        { "camera controller on a light", [] { return new Light(); }, aimers[0].makeController },
        { "light controller on a camera", [] { return new Camera(); }, aimers[1].makeController },
        { "camera controller on a plain node", [] { return new SceneNode(); }, aimers[0].makeController },
        { "inactive", [] { return new Camera(); },
          [](Node* target) {
              Controller* c = aimers[0].makeController(target);
              c->SetActive(false);
              return c;
          } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Node* node = test.node();
        AimScene scene(node, Vector3(1, 0, 0), Vector3(5, 5, 5));
        node->localTransform.rotation = turned;
        node->AttachController(test.controller(scene.target));
        scene.Update();
        EXPECT_EQ(node->localTransform.rotation.z, turned.z);
        EXPECT_EQ(node->worldTransform.rotation.z, turned.z);
        EXPECT_TRUE(node->worldTransformUpdate);
    }
    // Attached to something that is not a node at all.
    Pointer<TargetCameraController> loose = new TargetCameraController();
    Pointer<Camera> target = new Camera();
    loose->SetTarget(target.Get());
    Pointer<Object> owner = new Object();
    owner->AttachController(loose.Get());
    owner->UpdateControllers(1.0);
}

// The target is a node the scene owns: it comes back as the loaded scene's node, and a
// controller whose target nothing loaded keeps has its target cleared, not dangling.
TEST(TargetController, TargetComesBackAsTheLoadedScenesNode)
{
    for (const AimerKind& kind : aimers) {
        SCOPED_TRACE(kind.name);
        Node* node = kind.makeNode();
        node->SetName(String("aimed"));
        AimScene scene(node, Vector3(0, 0, 0), Vector3(0, 0, 10));
        node->AttachController(kind.makeController(scene.target));
        Stream stream(0, 1024);
        ASSERT_EQ(WriteScene(stream, scene.root.Get()), 0);

        ByteStream reader(WrittenBytes(stream));
        Pointer<Object> loaded;
        ASSERT_EQ(ReadScene(reader, loaded), 0);
        SceneNode& root = static_cast<SceneNode&>(*loaded);
        ASSERT_EQ(root.GetChildCount(), 2);
        Node* loadedAimed = root.GetChild(1);
        ASSERT_EQ(loadedAimed->GetControllerCount(), 1);
        Controller* controller = loadedAimed->GetController(0).Get();
        Node* loadedTarget = controller->IsKindOf(TargetCameraController::TYPE)
                                 ? static_cast<TargetCameraController*>(controller)->GetTarget()
                                 : static_cast<TargetLightController*>(controller)->GetTarget();
        EXPECT_EQ(loadedTarget, root.GetChild(0));
        EXPECT_EQ(controller->GetControlledObject(), loadedAimed);

        // Saved on its own, the controller's target is not kept by anything loaded.
        Stream alone(0, 1024);
        ASSERT_EQ(WriteScene(alone, controller), 0);
        ByteStream aloneReader(WrittenBytes(alone));
        Pointer<Object> loadedAlone;
        ASSERT_EQ(ReadScene(aloneReader, loadedAlone), 0);
        const Controller* lone = static_cast<Controller*>(loadedAlone.Get());
        const Node* loneTarget = lone->IsKindOf(TargetCameraController::TYPE)
                                     ? static_cast<const TargetCameraController*>(lone)->GetTarget()
                                     : static_cast<const TargetLightController*>(lone)->GetTarget();
        EXPECT_EQ(loneTarget, nullptr);
    }
}
