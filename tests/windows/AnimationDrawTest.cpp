// Animated scenes drawn by the Direct3D 9 renderer on a real device: a camera flown along
// a node animation and aimed at a target that moves along its own, drawn at chosen
// simulated times, and the clock hands reading Wine's local time. Where the camera stands,
// where the target is, how the camera turns to it and where the markers land on the
// picture are worked out here from the keys by hand, not from the engine's matrices.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <initializer_list>

#include "engine/animation/AnimationFrame.h"
#include "engine/animation/ClockHourController.h"
#include "engine/animation/ClockMinuteController.h"
#include "engine/animation/NodeAnimation.h"
#include "engine/animation/NodeAnimationController.h"
#include "engine/animation/TargetCameraController.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Platform.h"
#include "tests/windows/support/DevicePictures.h"
#include "tests/windows/support/SceneDrawing.h"

using namespace Vorn;

namespace {

constexpr int32_t WindowWidth = 160;
constexpr int32_t WindowHeight = 120;

[[maybe_unused]] ::testing::Environment* const sceneEnvironment =
    ::testing::AddGlobalTestEnvironment(new SceneWindowEnvironment("AnimationDrawTest", WindowWidth, WindowHeight));

// --- Expected pictures, in double precision ------------------------------------------------

struct Point {
    double x, y, z;
};

Point operator+(const Point& a, const Point& b) { return Point{ a.x + b.x, a.y + b.y, a.z + b.z }; }
Point operator-(const Point& a, const Point& b) { return Point{ a.x - b.x, a.y - b.y, a.z - b.z }; }
double Dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point Cross(const Point& a, const Point& b)
{
    return Point{ a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}
Point Unit(const Point& a)
{
    const double length = std::sqrt(Dot(a, a));
    return Point{ a.x / length, a.y / length, a.z / length };
}

// A camera at the eye looking at the target with its up axis as near world +y as it can
// be: forward to the target, right = world up x forward (left-handed, so looking along +z
// has its right along +x), up = forward x right.
struct View {
    Point eye, right, up, forward;
};

View LookFrom(const Point& eye, const Point& target)
{
    View view;
    view.eye = eye;
    view.forward = Unit(target - eye);
    view.right = Unit(Cross(Point{ 0, 1, 0 }, view.forward));
    view.up = Cross(view.forward, view.right);
    return view;
}

// Where a world point lands on the window, in screen coordinates, with the default field
// of view pi / 4: ys = 1 / tan(pi / 8), xs = ys / aspect. Direct3D 9 puts pixel centres on
// whole coordinates, so pixel i covers [i - 0.5, i + 0.5) and is found by rounding.
struct Spot {
    double x, y;
};

Spot Project(const View& view, const Point& world)
{
    const Point relative = world - view.eye;
    const double depth = Dot(relative, view.forward);
    const double ys = 1.0 / std::tan(3.14159265358979 / 8.0);
    const double xs = ys * WindowHeight / WindowWidth;
    const double x = Dot(relative, view.right) / depth * xs;
    const double y = Dot(relative, view.up) / depth * ys;
    return Spot{ (x + 1.0) * 0.5 * WindowWidth, (1.0 - y) * 0.5 * WindowHeight };
}

// The centre of the pixels near a colour, and how many there are.
struct Blob {
    double x = 0.0, y = 0.0;
    int count = 0;
};

Blob FindColour(const Picture& picture, const Rgb& colour)
{
    Blob blob;
    for (UINT y = 0; y < picture.height; ++y)
        for (UINT x = 0; x < picture.width; ++x)
            if (Near(picture.At(x, y), colour, 8)) {
                blob.x += x;
                blob.y += y;
                ++blob.count;
            }
    if (blob.count > 0) {
        blob.x /= blob.count;
        blob.y /= blob.count;
    }
    return blob;
}

// --- Scene building ----------------------------------------------------------------------------

struct PathKey {
    double time;
    Vector3 translation;
};

// A node animation that only moves (identity rotation, unit scale), played over the whole
// track on a loop with the given period, attached to the node.
void AttachPath(Node& node, double period, std::initializer_list<PathKey> keys)
{
    Pointer<NodeAnimation> path = new NodeAnimation(String("Path"));
    for (const PathKey& key : keys)
        ASSERT_EQ(path->AddKeyframe(new NodeKeyframe(key.time, key.translation, Quaternion(), Vector3(1, 1, 1))), 0);
    Pointer<NodeAnimationController> player = new NodeAnimationController();
    ASSERT_EQ(player->AddAnimation(path.Get()), 0);
    ASSERT_EQ(player->AddFrame(AnimationFrame(path.Get(), AnimationFrame::Loop, 0.0, 1.0)), 0);
    player->SetTrackPeriod(period);
    ASSERT_EQ(node.AttachController(player.Get()), 0);
}

void AttachAim(Camera& camera, Node& target)
{
    Pointer<TargetCameraController> aim = new TargetCameraController();
    aim->SetTarget(&target);
    ASSERT_EQ(camera.AttachController(aim.Get()), 0);
}

class AnimationDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(GetRenderer(), nullptr);
        root = new SceneNode(String("Root"));
        camera = new Camera();
    }
    void TearDown() override { renderer.SetCamera(nullptr); }

    // One frame as the saver's loop runs it, with the time step chosen by the test:
    // update, clear to black, begin, draw the scene, and end; the picture is read before
    // EndFrame presents it.
    Picture DrawFrame(double elapsedSeconds)
    {
        root->UpdateGeometricState(elapsedSeconds, true);
        renderer.SetCamera(camera.Get());
        EXPECT_EQ(renderer.Clear(ClearColor | ClearDepth, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0), 0);
        EXPECT_EQ(renderer.BeginFrame(), 0);
        root->OnDraw(renderer);
        renderer.FlushSortedGeometry();
        Picture picture = Vorn::ReadTarget(Device());
        EXPECT_EQ(renderer.EndFrame(), 0);
        EXPECT_EQ(picture.width, UINT(WindowWidth));
        return picture;
    }

    Renderer& renderer = *GetRenderer();
    Pointer<SceneNode> root;
    Pointer<Camera> camera; // fov pi/4, near 0.1, far 10000
};

} // namespace

// --- A flying camera aimed at a moving target --------------------------------------------------

// The target carries three small cubes: red at its origin, green 2 along world x and blue 2
// along world y (it never turns). The camera's path runs over 8 s from (-6, 4, -10) at key
// time 0 to (6, 2, -6) at key time 0.5 and back; the target's over 4 s from the origin to
// (2, 1, 2) and back. Both play on a loop, so between key time 0.5 and the end of the cycle
// they return to the first key. The red cube must stay in the middle of the picture;
// where green and blue land shows that the camera stands where its path says and turns
// with its up axis near world +y.
TEST_F(AnimationDrawTest, AFlyingCameraAimedAtAMovingTargetSeesItWhereTheKeysPutThem)
{
    const struct {
        const char* label;
        bool pathOnARig; // else the path and the aim are both on the camera
    } setups[] = {
        { "the path moves a rig that carries the camera", true },
        // The newest controller runs first: the aim is attached first so that it runs
        // after the path has moved the camera.
        { "the path and the aim are both on the camera", false },
    };
    const struct {
        double step; // seconds since the previous frame
        double time; // seconds since the start
        Point eye;
        Point target;
    } moments[] = {
        // Camera phase time / 8, target phase time / 4 (wrapped); the fractions are of
        // the segment each one is on.
        { 0.0, 0.0, { -6, 4, -10 }, { 0, 0, 0 } },             // both at their first keys
        { 1.0, 1.0, { -3, 3.5, -9 }, { 1, 0.5, 1 } },          // 1/4 and 1/2 of the way out
        { 1.5, 2.5, { 1.5, 2.75, -7.5 }, { 1.5, 0.75, 1.5 } }, // 5/8 of the way out; 1/4 back
        { 2.5, 5.0, { 3, 2.5, -7 }, { 1, 0.5, 1 } },           // 1/4 back; 1/2 out again
    };
    const Point greenOffset{ 2, 0, 0 };
    const Point blueOffset{ 0, 2, 0 };

    for (const auto& setup : setups) {
        SCOPED_TRACE(setup.label);
        root = new SceneNode(String("Root"));
        camera = new Camera();
        // The target comes first among the root's children, so it has moved before the
        // camera aims at it.
        SceneNode* target = Group(*root, At(Vector3(0, 0, 0)));
        AttachPath(*target, 4.0, { { 0.0, Vector3(0, 0, 0) }, { 0.5, Vector3(2, 1, 2) } });
        Pointer<TestEffect> red = new TestEffect(Color(1, 0, 0, 1));
        Pointer<TestEffect> green = new TestEffect(Color(0, 1, 0, 1));
        Pointer<TestEffect> blue = new TestEffect(Color(0, 0, 1, 1));
        Cube(*target, At(Vector3(0, 0, 0)), red.Get(), 0.3f);
        Cube(*target, At(Vector3(2, 0, 0)), green.Get(), 0.3f);
        Cube(*target, At(Vector3(0, 2, 0)), blue.Get(), 0.3f);

        const std::initializer_list<PathKey> cameraPath = { { 0.0, Vector3(-6, 4, -10) }, { 0.5, Vector3(6, 2, -6) } };
        AttachAim(*camera, *target);
        if (setup.pathOnARig) {
            SceneNode* rig = Group(*root, At(Vector3(0, 0, 0)));
            AttachPath(*rig, 8.0, cameraPath);
            ASSERT_EQ(SceneAuthoring::AttachChild(*rig, camera.Get()), 0);
        } else {
            AttachPath(*camera, 8.0, cameraPath);
            ASSERT_EQ(SceneAuthoring::AttachChild(*root, camera.Get()), 0);
        }

        int frames = 0;
        for (const auto& moment : moments) {
            SCOPED_TRACE(::testing::Message() << "at " << moment.time << " s");
            const Picture picture = DrawFrame(moment.step);
            ++frames;
            ASSERT_EQ(picture.height, UINT(WindowHeight));

            const Vector3 eye = camera->GetWorldPosition();
            EXPECT_NEAR(eye.x, moment.eye.x, 1e-5);
            EXPECT_NEAR(eye.y, moment.eye.y, 1e-5);
            EXPECT_NEAR(eye.z, moment.eye.z, 1e-5);

            const View view = LookFrom(moment.eye, moment.target);
            const struct {
                const char* label;
                Point at;
                Rgb expected;
                bool marker;
            } spots[] = {
                { "red, at the target", moment.target, Red, true },
                { "green, 2 along x", moment.target + greenOffset, Green, true },
                { "blue, 2 up", moment.target + blueOffset, Blue, true },
                { "between red and green", moment.target + Point{ 1, 0, 0 }, Black, false },
                { "2 against x", moment.target - greenOffset, Black, false },
                { "2 down", moment.target - blueOffset, Black, false },
            };
            for (const auto& spot : spots) {
                const Spot predicted = Project(view, spot.at);
                ASSERT_TRUE(predicted.x >= 0 && predicted.x <= WindowWidth - 1 && predicted.y >= 0 &&
                            predicted.y <= WindowHeight - 1)
                    << spot.label << " off the picture";
                const int x = int(std::lround(predicted.x));
                const int y = int(std::lround(predicted.y));
                EXPECT_TRUE(Near(picture.At(x, y), spot.expected, 2)) << spot.label << " at (" << x << ", " << y << ")";
                if (!spot.marker)
                    continue;
                // The cube's picture is centred on its centre's projection to within a
                // fraction of a pixel at these sizes and distances.
                const Blob found = FindColour(picture, spot.expected);
                EXPECT_GT(found.count, 9) << spot.label;
                EXPECT_NEAR(found.x, predicted.x, 0.5) << spot.label;
                EXPECT_NEAR(found.y, predicted.y, 0.5) << spot.label;
            }
        }
        EXPECT_EQ(red->applies, frames);
        EXPECT_EQ(green->applies, frames);
        EXPECT_EQ(blue->applies, frames);
        renderer.SetCamera(nullptr);
    }
}

// --- Clock hands on Wine's clock -----------------------------------------------------------------

namespace {

LocalTime ThreeOClock()
{
    LocalTime time;
    time.hour = 3;
    return time;
}

LocalTime FifteenOClock()
{
    LocalTime time;
    time.hour = 15;
    return time;
}

// Whether the clock's hour and minute are those of one of the two system readings taken
// around it (a minute may tick between them).
bool SameMinute(const LocalTime& clock, const SYSTEMTIME& before, const SYSTEMTIME& after)
{
    return (clock.hour == before.wHour && clock.minute == before.wMinute) ||
           (clock.hour == after.wHour && clock.minute == after.wMinute);
}

} // namespace

TEST(ClockOnWine, WithoutATestSourceTheClockAndTheHourHandFollowTheSystemsLocalTime)
{
    const LocalTimeSource previous = SetLocalTimeSource(nullptr);
    SYSTEMTIME before{};
    ::GetLocalTime(&before);
    const LocalTime clock = GetLocalClockTime();
    Pointer<SceneNode> hand = new SceneNode(String("HourHand"));
    Pointer<ClockHourController> hourHand = new ClockHourController();
    ASSERT_EQ(hand->AttachController(hourHand.Get()), 0);
    hand->UpdateGeometricState(0.0, true);
    SYSTEMTIME after{};
    ::GetLocalTime(&after);
    SetLocalTimeSource(previous);

    EXPECT_TRUE(SameMinute(clock, before, after))
        << clock.hour << ":" << clock.minute << " against " << before.wHour << ":" << before.wMinute << " and "
        << after.wHour << ":" << after.wMinute;
    EXPECT_GE(clock.second, 0);
    EXPECT_LE(clock.second, 59);

    // The hand stands at the angle of one of the two readings.
    const Quaternion& turned = hand->localTransform.rotation;
    bool matched = false;
    for (const SYSTEMTIME& reading : { before, after }) {
        LocalTime time;
        time.hour = reading.wHour;
        time.minute = reading.wMinute;
        const double hour = reading.wHour > 12 ? reading.wHour - 12 : reading.wHour;
        const double angle = (12.0 - (hour + reading.wMinute / 60.0)) * 2.0 * 3.14159265358979 / 12.0;
        EXPECT_NEAR(ClockHourController::HandAngle(time), angle, 1e-5);
        if (std::fabs(turned.x - std::sin(angle / 2)) < 1e-5 && std::fabs(turned.w - std::cos(angle / 2)) < 1e-5)
            matched = true;
    }
    EXPECT_TRUE(matched) << "hand at (" << turned.x << ", " << turned.y << ", " << turned.z << ", " << turned.w << ")";
    EXPECT_EQ(turned.y, 0.0f);
    EXPECT_EQ(turned.z, 0.0f);
}

// At 3:00 the hour hand has (12 - 3) twelfths of a turn still to go: 3 pi / 2 about x, and
// the minute hand a whole turn. 15:00 reads as 3:00.
TEST(ClockOnWine, AtThreeOClockTheHourHandStandsAThreeQuarterTurnAboutX)
{
    const double threeQuarters = 1.5 * 3.14159265358979;
    const double wholeTurn = 2.0 * 3.14159265358979;
    const struct {
        const char* label;
        LocalTimeSource source;
    } cases[] = {
        { "3:00", ThreeOClock },
        { "15:00", FifteenOClock },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Pointer<SceneNode> clockFace = new SceneNode(String("Clock"));
        SceneNode* hourHand = Group(*clockFace, At(Vector3(0, 0, 0)));
        SceneNode* minuteHand = Group(*clockFace, At(Vector3(0, 0, 0)));
        ASSERT_EQ(hourHand->AttachController(new ClockHourController()), 0);
        ASSERT_EQ(minuteHand->AttachController(new ClockMinuteController()), 0);

        const LocalTimeSource previous = SetLocalTimeSource(c.source);
        EXPECT_EQ(GetLocalClockTime().hour, c.source().hour);
        // The frame time has no say in where the hands stand.
        clockFace->UpdateGeometricState(1234.5, true);
        SetLocalTimeSource(previous);

        const Quaternion& hour = hourHand->localTransform.rotation;
        EXPECT_NEAR(hour.x, std::sin(threeQuarters / 2), 1e-6);
        EXPECT_EQ(hour.y, 0.0f);
        EXPECT_EQ(hour.z, 0.0f);
        EXPECT_NEAR(hour.w, std::cos(threeQuarters / 2), 1e-6);
        EXPECT_FALSE(hourHand->localTransform.isIdentity);
        EXPECT_FALSE(hourHand->localTransform.rotationIsIdentity);
        EXPECT_NEAR(ClockHourController::HandAngle(c.source()), threeQuarters, 1e-6);

        const Quaternion& minute = minuteHand->localTransform.rotation;
        EXPECT_NEAR(minute.x, std::sin(wholeTurn / 2), 1e-6);
        EXPECT_NEAR(minute.w, std::cos(wholeTurn / 2), 1e-6);
    }
    EXPECT_EQ(SetLocalTimeSource(nullptr), nullptr);
}
