// The camera-set tour: the history that keeps recent shots from coming back, the shot
// length taken from the set's animations, the switch with the overshoot carried into the
// next shot, the fade level, and damaged times and sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/animation/NodeAnimationController.h"
#include "engine/animation/ScreensaverController.h"
#include "engine/animation/TargetCameraController.h"
#include "engine/core/Stream.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "tests/support/ByteStream.h"
#include "tests/support/RecordingRenderer.h"

using namespace Vorn;

namespace {

// Seconds of track for a set's camera or target; 0 means no animation controller.
struct ShotTracks {
    double camera = 0.0;
    double target = 0.0;
};

// A tour on the root of a scene that holds every set's camera and target, so that one
// update of the root runs the tour first and the sets' animations after it, as in the saver.
class Tour {
public:
    explicit Tour(const std::vector<ShotTracks>& shots, double storedDuration = 10.0, double fadeInStart = 0.0)
    {
        root->AttachController(tour.Get());
        for (const ShotTracks& shot : shots) {
            Camera* camera = new Camera();
            SceneAuthoring::AttachChild(*root, camera);
            if (shot.target != 0.0) {
                SceneNode* target = new SceneNode();
                target->localTransform.translation = Vector3(0, 0, 10);
                SceneAuthoring::AttachChild(*root, target);
                target->AttachController(Animated(shot.target));
                TargetCameraController* aim = new TargetCameraController();
                aim->SetTarget(target);
                camera->AttachController(aim);
            }
            if (shot.camera != 0.0)
                camera->AttachController(Animated(shot.camera));
            tour->AddSet(CameraSet(camera, fadeInStart, storedDuration));
        }
    }
    void Update(double seconds) { root->UpdateGeometricState(seconds, true); }
    const CameraSet& Current() const { return tour->GetSet(tour->GetCurrentSet()); }

    Pointer<SceneNode> root = new SceneNode(String("root"), 1, 4);
    Pointer<ScreensaverController> tour = new ScreensaverController();

private:
    static NodeAnimationController* Animated(double period)
    {
        NodeAnimationController* animation = new NodeAnimationController();
        animation->SetTrackPeriod(period);
        return animation;
    }
};

class ScreensaverControllerTest : public RecordingRendererTest {
protected:
    void SetUp() override
    {
        RecordingRendererTest::SetUp();
        std::srand(20261212);
    }
};

} // namespace

TEST_F(ScreensaverControllerTest, RecentSetsAreNotChosenAgain)
{
    struct Case {
        int32_t sets;
        int32_t window; // consecutive choices that are all different
    };
    const Case cases[] = { { 1, 1 }, { 2, 2 }, { 3, 2 }, { 4, 3 }, { 7, 4 } };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.sets);
        Tour tour(std::vector<ShotTracks>(size_t(test.sets)));
        std::vector<int32_t> chosen;
        std::vector<int32_t> times(size_t(test.sets), 0);
        for (int i = 0; i < 300; ++i) {
            tour.tour->ChooseNextSet();
            const int32_t set = tour.tour->GetCurrentSet();
            ASSERT_GE(set, 0);
            ASSERT_LT(set, test.sets);
            EXPECT_EQ(renderer->GetCamera(), tour.tour->GetSet(set).camera.Get());
            for (int32_t back = 1; back < test.window && back <= int32_t(chosen.size()); ++back)
                ASSERT_NE(chosen[chosen.size() - size_t(back)], set) << "choice " << i;
            chosen.push_back(set);
            ++times[size_t(set)];
        }
        for (int32_t count : times)
            EXPECT_GT(count, 0); // every shot is seen
        if (test.sets == 2) {
            for (size_t i = 2; i < chosen.size(); ++i)
                EXPECT_EQ(chosen[i], chosen[i - 2]); // the two alternate
        }
    }
}

TEST_F(ScreensaverControllerTest, ShotEndsAndTheOvershootStartsTheNextShot)
{
    // Camera tracks of 10 s, target tracks of 20 s: each shot lasts 10 s.
    Tour tour({ { 10.0, 20.0 }, { 10.0, 20.0 } });
    tour.tour->Reset();
    const int32_t first = tour.tour->GetCurrentSet();
    ASSERT_EQ(tour.Current().duration, 10.0);

    tour.Update(4.0);
    tour.Update(4.0);
    EXPECT_EQ(tour.tour->GetCurrentSet(), first);
    EXPECT_EQ(tour.tour->GetElapsed(), 8.0);
    EXPECT_NEAR(tour.Current().cameraAnimation->GetPhase(), 0.8, 1e-12);

    tour.Update(4.0);
    ASSERT_NE(tour.tour->GetCurrentSet(), first);
    EXPECT_EQ(tour.tour->GetElapsed(), 2.0);
    const CameraSet& next = tour.Current();
    EXPECT_EQ(renderer->GetCamera(), next.camera.Get());
    // 2 s into their tracks after their own update in the same frame.
    EXPECT_NEAR(next.cameraAnimation->GetPhase(), 2.0 / 10.0, 1e-9);
    EXPECT_NEAR(next.targetAnimation->GetPhase(), 2.0 / 20.0, 1e-9);
}

TEST_F(ScreensaverControllerTest, ShotLastsAsLongAsItsShorterTrack)
{
    struct Case {
        ShotTracks tracks;
        double expected; // the stored duration is 7 s
    };
    const Case cases[] = {
        { { 0.0, 0.0 }, 7.0 },          // no animation: the stored duration
        { { 0.0, 5.0 }, 5.0 },          // the target's shorter track
        { { 0.0, 9.0 }, 7.0 },          // the target's longer track does not lengthen it
        { { 12.0, 20.0 }, 12.0 },       // the camera's track replaces the stored duration
        { { 12.0, 8.0 }, 8.0 },         // and the target's shorter track shortens it
        { { NAN, 0.0 }, 7.0 },          // tracks that cannot time a shot are passed over
        { { -3.0, INFINITY }, 7.0 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.expected);
        Tour tour({ test.tracks }, 7.0);
        tour.tour->Reset();
        EXPECT_EQ(tour.Current().duration, test.expected);
        EXPECT_EQ(tour.Current().cameraAnimation.Get() != nullptr, test.tracks.camera != 0.0);
        EXPECT_EQ(tour.Current().targetAnimation.Get() != nullptr, test.tracks.target != 0.0);
    }
}

TEST_F(ScreensaverControllerTest, FadeLevelThroughAShot)
{
    struct Case {
        double elapsed;
        float opacity;
    };
    // A 10 s shot that starts fading in 2 s after it begins.
    const Case cases[] = {
        { 0.0, 1.0f },   // black until the fade-in starts
        { 2.5, 0.5f },   // half a second into the fade-in
        { 5.0, 0.0f },
        { 9.0, 0.0f },   // the last second begins
        { 9.75, 0.75f }, // a quarter of a second before the end
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.elapsed);
        Tour tour({ ShotTracks() }, 10.0, 2.0);
        tour.tour->Reset();
        tour.tour->Update(test.elapsed);
        ASSERT_EQ(tour.tour->GetElapsed(), test.elapsed);
        EXPECT_FLOAT_EQ(tour.tour->GetFadeOpacity(), test.opacity);
    }
    EXPECT_EQ(ScreensaverController().GetFadeOpacity(), 0.0f);
}

TEST_F(ScreensaverControllerTest, DamagedTimesAndSetsNeverStopTheTour)
{
    // Stored durations and fade-in starts that are not usable take the defaults.
    Tour tour({ ShotTracks(), ShotTracks(), { 10.0, 0.0 } }, NAN, -INFINITY);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(tour.tour->GetSet(i).duration, 1.0);
        EXPECT_EQ(tour.tour->GetSet(i).fadeInStart, 0.0);
    }
    ScreensaverController negative;
    negative.AddSet(CameraSet(nullptr, 0.0, -5.0));
    negative.AddSet(CameraSet(nullptr, 0.0, 0.0));
    EXPECT_EQ(negative.GetSet(0).duration, 1.0);
    EXPECT_EQ(negative.GetSet(1).duration, 1.0);

    // Frame times that are not a number, negative, or longer than many shots.
    tour.tour->Reset();
    const double frames[] = { NAN, -4.0, INFINITY, 1e9, 0.5, 1e300, 3.25 };
    for (double frame : frames) {
        SCOPED_TRACE(frame);
        tour.Update(frame);
        const double elapsed = tour.tour->GetElapsed();
        EXPECT_TRUE(std::isfinite(elapsed));
        EXPECT_GE(elapsed, 0.0);
        EXPECT_LT(elapsed, tour.Current().duration); // never left switching frame after frame
        const float fade = tour.tour->GetFadeOpacity();
        EXPECT_TRUE(fade >= 0.0f && fade <= 1.0f);
        for (int32_t i = 0; i < tour.root->GetChildCount(); ++i) {
            const Transform& world = tour.root->GetChild(i)->worldTransform;
            EXPECT_TRUE(std::isfinite(world.rotation.w) && std::isfinite(world.translation.x));
        }
        for (int32_t i = 0; i < tour.tour->GetSetCount(); ++i) {
            if (const AnimationController* animation = tour.tour->GetSet(i).cameraAnimation.Get()) {
                EXPECT_TRUE(std::isfinite(animation->GetPhase()));
            }
        }
    }

    // Without sets nothing is chosen and nothing runs.
    ScreensaverController empty;
    empty.Reset();
    empty.ChooseNextSet();
    empty.Update(5.0);
    EXPECT_EQ(empty.GetCurrentSet(), -1);
    EXPECT_EQ(empty.GetElapsed(), 0.0);

    // A set without a camera leaves the current camera alone.
    Pointer<Camera> shown = new Camera();
    renderer->SetCamera(shown.Get());
    ScreensaverController blind;
    blind.AddSet(CameraSet(nullptr, 0.0, 2.0));
    blind.Reset();
    blind.Update(3.0);
    EXPECT_EQ(blind.GetCurrentSet(), 0);
    EXPECT_EQ(renderer->GetCamera(), shown.Get());
    renderer->SetCamera(nullptr);
}

TEST_F(ScreensaverControllerTest, DamagedRecordsAreRefusedOrMadeUsable)
{
    // A set record whose times are not usable loads with the defaults.
    CameraSet damaged;
    damaged.fadeInStart = NAN;
    damaged.duration = -2.0;
    Stream written(0, 64);
    ASSERT_EQ(damaged.Save(written), 0);
    ByteStream reader(WrittenBytes(written));
    CameraSet loaded;
    ASSERT_EQ(loaded.Load(reader), 0);
    EXPECT_EQ(loaded.fadeInStart, 0.0);
    EXPECT_EQ(loaded.duration, 1.0);

    // Set counts the data cannot hold, and records cut short.
    Pointer<ScreensaverController> saved = new ScreensaverController();
    saved->AddSet(CameraSet(new Camera(), 0.5, 3.0));
    Stream scene(0, 256);
    ASSERT_EQ(WriteScene(scene, saved.Get()), 0);
    const std::vector<uint8_t> bytes = WrittenBytes(scene);
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        ByteStream truncated(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
        Pointer<Object> object;
        EXPECT_NE(ReadScene(truncated, object), 0) << cut;
    }
    for (const int32_t count : { -1, 1000000, INT32_MAX }) {
        ScreensaverController tour;
        Stream counted(0, 64);
        counted.WriteInt32(count);
        ByteStream countReader(WrittenBytes(counted));
        // Only the count is under test: feed it to the set loop through the controller's
        // own read after its parent part.
        Stream parent(0, 64);
        ASSERT_EQ(tour.Controller::Save(parent), 0);
        std::vector<uint8_t> record = WrittenBytes(parent);
        const std::vector<uint8_t> countBytes = WrittenBytes(counted);
        record.insert(record.end(), countBytes.begin(), countBytes.end());
        ByteStream recordReader(record);
        EXPECT_NE(tour.Load(recordReader), 0) << count;
        EXPECT_EQ(tour.GetSetCount(), 0);
        EXPECT_EQ(tour.GetCurrentSet(), -1);
    }
}

TEST_F(ScreensaverControllerTest, NoCameraOutlivesTheSceneThatMadeItCurrent)
{
    // The tour's camera aims at a node of the scene; the tour makes the camera current as it
    // loads, before the rest of the scene is read.
    Pointer<SceneNode> root = new SceneNode(String("root"), 1, 4);
    Pointer<ScreensaverController> tour = new ScreensaverController();
    root->AttachController(tour.Get());
    Camera* camera = new Camera(String("Shot"));
    SceneNode* target = new SceneNode(String("Target"));
    target->localTransform.translation = Vector3(0, 0, 10);
    TargetCameraController* aim = new TargetCameraController();
    aim->SetTarget(target);
    camera->AttachController(aim);
    tour->AddSet(CameraSet(camera, 0.0, 5.0));
    SceneAuthoring::AttachChild(*root, camera);
    SceneAuthoring::AttachChild(*root, target);
    SceneAuthoring::AttachChild(*root, new SceneNode(String("Last")));
    Stream written(0, 1024);
    ASSERT_EQ(WriteScene(written, root.Get()), 0);
    const std::vector<uint8_t> bytes = WrittenBytes(written);

    // A load that fails on the last record frees the target with everything else: the
    // frames after it must not aim at it.
    {
        ByteStream cut(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
        Pointer<Object> loaded;
        ASSERT_NE(ReadScene(cut, loaded), 0);
        ASSERT_NE(renderer->GetCamera(), nullptr);
        EXPECT_EQ(renderer->GetCamera()->GetName(), String("Shot")); // made current while loading
    }
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(renderer->BeginFrame(), 0);
        ASSERT_EQ(renderer->EndFrame(), 0);
    }
    EXPECT_NE(renderer->GetCamera()->GetName(), String("Shot"));

    // A scene that loaded and is let go of takes its camera with it too.
    {
        ByteStream whole(bytes);
        Pointer<Object> loaded;
        ASSERT_EQ(ReadScene(whole, loaded), 0);
        ASSERT_EQ(renderer->GetCamera()->GetName(), String("Shot"));
        ASSERT_EQ(renderer->BeginFrame(), 0);
        ASSERT_EQ(renderer->EndFrame(), 0);
    }
    ASSERT_EQ(renderer->BeginFrame(), 0);
    EXPECT_NE(renderer->GetCamera()->GetName(), String("Shot"));
    ASSERT_EQ(renderer->EndFrame(), 0);

    // A camera the tour did not make current stays.
    Pointer<Camera> other = new Camera(String("Other"));
    renderer->SetCamera(other.Get());
    tour = nullptr;
    root = nullptr;
    EXPECT_EQ(renderer->GetCamera(), other.Get());
    renderer->SetCamera(nullptr);
}
