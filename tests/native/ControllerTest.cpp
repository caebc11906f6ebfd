// Controllers in the frame: the order controllers run in, post-update controllers and the
// renderer's list, the render list of nodes, and the clock hands at chosen times of day.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/ClockHourController.h"
#include "engine/animation/ClockMinuteController.h"
#include "engine/animation/PostUpdateController.h"
#include "engine/animation/RenderList.h"
#include "engine/core/Platform.h"
#include "engine/core/Stream.h"
#include "engine/scene/Light.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "tests/support/ByteStream.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/SampleClasses.h"

using namespace Vorn;

namespace {

// Notes its name each time it runs.
class NamedController : public Controller {
public:
    // notes is held by reference, so the vector must outlive every controller that writes to it.
    NamedController(const char* controllerName, std::vector<std::string>& notes)
        : Controller(String(controllerName)), log(notes)
    {
    }
    // The frame time is ignored, and each run appends only the name.
    void Update(double) override { log.push_back(GetName().GetBuffer()); }

private:
    std::vector<std::string>& log;
};

// postUpdates counts only PostUpdate calls, so the test can see how often the renderer runs the
// controller.
class CountingPostUpdate : public PostUpdateController {
public:
    void PostUpdate() override { ++postUpdates; }
    int postUpdates = 0;
};

class ControllerTest : public RecordingRendererTest {
protected:
    // The base TearDown runs first. The local time source is then reset to null, so later tests
    // read the system clock instead of chosenTime.
    void TearDown() override
    {
        RecordingRendererTest::TearDown();
        SetLocalTimeSource(nullptr);
    }
};

} // namespace

TEST_F(ControllerTest, TheLastAttachedRunsFirstAndOnlyWhenItsObjectIsUpdated)
{
    std::vector<std::string> order;
    Pointer<SceneNode> node = new SceneNode();
    node->AttachController(new NamedController("A", order));
    node->AttachController(new NamedController("B", order));
    Pointer<Light> neverUpdated = new Light();
    neverUpdated->AttachController(new NamedController("C", order));

    // Two updates give two rounds, and each round runs B before A. C never appears, because its
    // light is never updated.
    node->UpdateGeometricState(0.5, true);
    node->UpdateGeometricState(0.5, true);
    EXPECT_EQ(order, (std::vector<std::string>{ "B", "A", "B", "A" }));
}

// Attached to two nodes, active or not, then no longer updated: each frame runs what
// registered during that frame's update, once.
TEST_F(ControllerTest, PostUpdateRunsOncePerFrameForEachActiveControllerThatWasUpdated)
{
    // The root is built with two child slots, which SetChild fills by index.
    Pointer<SceneNode> root = new SceneNode(String("root"), 2);
    Pointer<Light> first = new Light();
    Pointer<Light> second = new Light();
    ASSERT_EQ(SceneAuthoring::SetChild(*root, 0, first.Get()), 0);
    ASSERT_EQ(SceneAuthoring::SetChild(*root, 1, second.Get()), 0);
    Pointer<CountingPostUpdate> shared = new CountingPostUpdate();
    Pointer<CountingPostUpdate> inactive = new CountingPostUpdate();
    inactive->SetActive(false);
    first->AttachController(shared.Get());
    second->AttachController(shared.Get());
    first->AttachController(inactive.Get());

    root->UpdateGeometricState(0.1, true);
    // The shared controller is registered once although two updated lights carry it. The inactive
    // one is not registered at all.
    EXPECT_EQ(renderer->GetPostUpdateCount(), 1);
    ASSERT_EQ(renderer->BeginFrame(), 0);
    EXPECT_EQ(shared->postUpdates, 1);
    EXPECT_EQ(inactive->postUpdates, 0);
    EXPECT_EQ(renderer->GetPostUpdateCount(), 0);

    // With no scene update since the last frame, the list is empty and nothing runs again.
    ASSERT_EQ(renderer->BeginFrame(), 0); // a frame without a scene update
    EXPECT_EQ(shared->postUpdates, 1);

    // On a lost device the frame still runs the list and empties it.
    renderer->lost = true;
    root->UpdateGeometricState(0.1, true);
    EXPECT_EQ(renderer->BeginFrame(), 1);
    EXPECT_EQ(shared->postUpdates, 2);
    EXPECT_EQ(renderer->GetPostUpdateCount(), 0);
}

TEST_F(ControllerTest, RenderListHoldsEachNodeOnceAndDrawsInOrder)
{
    Pointer<Light> lamp = new Light(LightPoint, String("lamp"));
    Pointer<SceneNode> house = new SceneNode(String("house"));
    Stream written(0, 64);
    written.WriteInt32(3);
    written.WriteObject(lamp.Get());
    written.WriteObject(house.Get());
    // The second write of the lamp is only its identifier. Load resolves it to the lamp already
    // read, so the list keeps two entries.
    written.WriteObject(lamp.Get()); // named again: the bare identifier

    RenderList list;
    ByteStream reader(WrittenBytes(written));
    ASSERT_EQ(list.Load(reader), 0);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list.Get(0)->GetName().GetBuffer(), "lamp");
    EXPECT_STREQ(list.Get(1)->GetName().GetBuffer(), "house");

    // A null node and a node already in the list are both ignored, and the count stays at 2.
    list.Add(nullptr);
    list.Add(list.Get(1));
    EXPECT_EQ(list.GetCount(), 2);

    Stream saved(0, 64);
    ASSERT_EQ(list.Save(saved), 0);
    RenderList again;
    ByteStream rereader(WrittenBytes(saved));
    ASSERT_EQ(again.Load(rereader), 0);
    EXPECT_EQ(again.GetCount(), 2);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ControllerTest, RenderListRefusesACountTheDataCannotHold)
{
    // After the count there is a single 4-byte value. Both -1 and a million are refused, and the
    // list stays empty.
    for (int32_t count : { -1, 1000000 }) {
        Stream written(0, 64);
        written.WriteInt32(count);
        written.WriteInt32(-1);
        RenderList list;
        ByteStream reader(WrittenBytes(written));
        EXPECT_EQ(list.Load(reader), 1) << count;
        EXPECT_EQ(list.GetCount(), 0) << count;
    }
}

namespace {

// chosenTime is what ChosenTime hands to the clock controllers, and each case sets it before the
// update.
LocalTime chosenTime;

LocalTime ChosenTime()
{
    return chosenTime;
}

} // namespace

TEST_F(ControllerTest, ClockHandsShowTheLocalTime)
{
    constexpr double pi = 3.14159265358979;
    // The expected angles follow the cases. 15:30 gives (12 - 3.5) * 2pi / 12 = 8.5pi / 6 for the
    // hour hand and (60 - 30) * 2pi / 60 = pi for the minute hand. Seconds enter the minute angle,
    // as in 0:45:30 giving 15 - 0.5, but not the hour angle. Hour 12 gives 0 while hour 0 gives
    // 2pi. The 500 milliseconds appear in neither angle.
    struct Case {
        int32_t hour, minute, second;
        double hourAngle, minuteAngle;
    } cases[] = {
        { 15, 30, 0, 8.5 * pi / 6, pi },
        { 0, 45, 30, (12 - 0.75) * 2 * pi / 12, (15 - 0.5) * 2 * pi / 60 },
        { 12, 0, 0, 0.0, 2 * pi },
        { 0, 0, 0, 2 * pi, 2 * pi },
        { 23, 59, 59, (12 - (11 + 59 / 60.0)) * 2 * pi / 12, (1 - 59 / 60.0) * 2 * pi / 60 },
    };
    SetLocalTimeSource(&ChosenTime);
    Pointer<Light> hourHand = new Light();
    Pointer<Light> minuteHand = new Light();
    hourHand->localTransform.translation = Vector3(1, 2, 3);
    hourHand->AttachController(new ClockHourController());
    minuteHand->AttachController(new ClockMinuteController());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" + std::to_string(c.second));
        chosenTime = LocalTime{ c.hour, c.minute, c.second, 500 };
        hourHand->UpdateControllers(123.0); // the frame time has no influence
        minuteHand->UpdateControllers(0.0);
        const Quaternion& hour = hourHand->localTransform.rotation;
        const Quaternion& minute = minuteHand->localTransform.rotation;
        // Each hand turns about x, so the quaternion has x = sin(a / 2), w = cos(a / 2) and zero y
        // and z.
        EXPECT_NEAR(hour.x, std::sin(c.hourAngle / 2), 1e-5);
        EXPECT_NEAR(hour.w, std::cos(c.hourAngle / 2), 1e-5);
        EXPECT_EQ(hour.y, 0.0f);
        EXPECT_EQ(hour.z, 0.0f);
        EXPECT_NEAR(minute.x, std::sin(c.minuteAngle / 2), 1e-5);
        EXPECT_NEAR(minute.w, std::cos(c.minuteAngle / 2), 1e-5);
        // At 2pi the quaternion is (0, 0, 0, -1). That is the same turn as none, yet the flags
        // still say not identity.
        EXPECT_FALSE(hourHand->localTransform.isIdentity);
        EXPECT_FALSE(minuteHand->localTransform.rotationIsIdentity);
    }
    // The translation set before the loop survives, since the controllers write only the rotation.
    EXPECT_EQ(hourHand->localTransform.translation.y, 2.0f); // only the rotation is set
}

TEST_F(ControllerTest, AnInactiveClockOrOneOnANonNodeChangesNothing)
{
    chosenTime = LocalTime{ 3, 0, 0, 0 };
    SetLocalTimeSource(&ChosenTime);
    Pointer<Light> hand = new Light();
    Pointer<ClockMinuteController> clock = new ClockMinuteController();
    clock->SetActive(false);
    hand->AttachController(clock.Get());
    // An inactive controller leaves the rotation and its identity flag as they were.
    hand->UpdateControllers(1.0);
    EXPECT_TRUE(hand->localTransform.rotationIsIdentity);
    EXPECT_EQ(hand->localTransform.rotation.w, 1.0f);

    Pointer<SampleNode> notANode = new SampleNode();
    notANode->AttachController(new ClockHourController());
    // The test passes as long as this call returns, because a SampleNode gives the controller
    // nothing to turn.
    notANode->UpdateControllers(1.0); // nothing to turn, nothing touched
}

TEST(PlatformClock, TheSystemClockGivesATimeOfDay)
{
    // With no source set, GetLocalClockTime reads the system clock, and each field must fall
    // within its usual range.
    SetLocalTimeSource(nullptr);
    const LocalTime now = GetLocalClockTime();
    EXPECT_GE(now.hour, 0);
    EXPECT_LE(now.hour, 23);
    EXPECT_GE(now.minute, 0);
    EXPECT_LE(now.minute, 59);
    EXPECT_GE(now.second, 0);
    EXPECT_LE(now.second, 59);
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LE(now.millisecond, 999);
}
