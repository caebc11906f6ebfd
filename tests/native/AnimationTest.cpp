// Keyframe animation: finding the keys around a local time, the track's phase, the play
// modes, cross-fades between overlapping frames, node animation along a track, and the
// damaged data a scene file can bring (no crash, no hang, no NaN in a transform).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/animation/ColorKeyframe.h"
#include "engine/animation/FlagKeyframe.h"
#include "engine/animation/NodeAnimation.h"
#include "engine/animation/NodeAnimationController.h"
#include "engine/animation/TextureKeyframe.h"
#include "engine/core/Stream.h"
#include "engine/render/Texture.h"
#include "engine/scene/Light.h"
#include "tests/support/ByteStream.h"
#include "tests/support/SampleClasses.h"

using namespace Vorn;

namespace {

// These NaN and infinity values are fed in as damaged key times, periods, rates, offsets and frame
// bounds, as a scene file could hold them.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Builds a node animation with one key per time, added in list order. Key i has translation (i, 0,
// 0), identity rotation and unit scale, so the key a result came from shows in its x.
NodeAnimation* KeysAt(std::vector<double> times, const char* animationName = "")
{
    NodeAnimation* animation = new NodeAnimation(String(animationName));
    for (size_t i = 0; i < times.size(); ++i)
        animation->AddKeyframe(new NodeKeyframe(times[i], Vector3(float(i), 0, 0), Quaternion(), Vector3(1, 1, 1)));
    return animation;
}

// With keys at 0 and 0.5 a stage's local time can be read back from its keys and fraction.
double StageTime(const BlendStage& stage)
{
    // Example: key 1 with fraction 0.5 gives 0.5 * 1.5 = 0.75, and key 1 with fraction 1 gives
    // 1.0, the cycle's end.
    return 0.5 * (stage.key0 + stage.fraction);
}

// A player of the base track alone, at a chosen phase (a zero step keeps it there).
struct Track {
    Pointer<NodeAnimationController> controller = new NodeAnimationController();
    // The 10 s period matters only to updates with a nonzero step. At always steps by 0, so the
    // phase it is given stays put.
    Track() { controller->SetTrackPeriod(10.0); }
    Track& Frame(Animation* animation, int32_t mode, double start, double end, double rate = 1.0, double offset = 0.0)
    {
        // Every frame is expected to be accepted with 0. Returning *this lets frames chain in one
        // expression.
        EXPECT_EQ(controller->AddFrame(AnimationFrame(animation, mode, start, end, rate, offset)), 0);
        return *this;
    }
    // Sets the phase, then runs a zero-second update so the stages reflect that phase. The
    // returned reference lives as long as this Track.
    const NodeAnimationController& At(double phase)
    {
        controller->SetPhase(phase);
        controller->Update(0.0);
        return *controller;
    }
};

// True only when all ten floats of translation, rotation and scale are finite. The damaged-track
// tests assert this after every update.
bool IsFinite(const Transform& t)
{
    const float values[] = { t.translation.x, t.translation.y, t.translation.z, t.rotation.x, t.rotation.y,
                             t.rotation.z, t.rotation.w, t.scale.x, t.scale.y, t.scale.z };
    for (float value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

// An animation of another kind than node keys, as a damaged file could give a node
// controller.
class FlagAnimation : public Animation {
public:
    // Two flag keys and no node key, so a node controller playing it finds nothing it can apply.
    FlagAnimation()
    {
        AppendKeyframe(new FlagKeyframe());
        AppendKeyframe(new FlagKeyframe());
    }

protected:
    // New keys created for this animation are flag keys too.
    Keyframe* CreateKeyframe() const override { return new FlagKeyframe(); }
};

} // namespace

TEST(Animation, StageFindsTheKeysAroundItsLocalTime)
{
    // Each row gives key times, a local time u, and the expected key pair and fraction. Between
    // keys, 0.375 lies halfway from 0.25 to 0.5, giving 0.5. Past the last key the span wraps to
    // the first key plus 1. Keys 0.2 and 0.6 at u 0.1 give (1.1 - 0.6) / (1.2 - 0.6) = 0.5 / 0.6.
    struct Case {
        std::vector<double> times;
        double u;
        uint32_t key0, key1;
        double fraction;
    } cases[] = {
        { { 0, 0.25, 0.5 }, 0.75, 2, 0, 0.5 },
        { { 0, 0.25, 0.5 }, 0.25, 1, 2, 0.0 }, // on a key: that key
        { { 0, 0.25, 0.5 }, 0.375, 1, 2, 0.5 },
        { { 0.2, 0.6 }, 0.1, 1, 0, 0.5 / 0.6 }, // before the first key: the wrap-around
        { { 0.3 }, 0.9, 0, 0, 0.0 },
        { { 0.4, 0.4 }, 0.5, 1, 0, 0.0 }, // two keys at one time
        { { 0, 0.2, 0.4, 0.6, 0.8 }, 0.7, 3, 4, 0.5 },
        { { 0, 0.5 }, 1.0, 1, 0, 1.0 }, // the end of a cycle is its start again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "u " << c.u << " keys " << c.times.size());
        BlendStage stage;
        stage.animation = KeysAt(c.times);
        stage.SetTime(c.u);
        EXPECT_EQ(stage.key0, c.key0);
        EXPECT_EQ(stage.key1, c.key1);
        EXPECT_NEAR(stage.fraction, c.fraction, 1e-12);
    }
    // SetTime on a stage with no animation must not fail. After that, an animation with no keys
    // must leave key 0 and fraction 0.
    BlendStage empty;
    empty.SetTime(0.5);
    empty.animation = KeysAt({});
    empty.SetTime(0.5);
    EXPECT_EQ(empty.key0, 0u);
    EXPECT_EQ(empty.fraction, 0.0);
}

TEST(Animation, DamagedKeyTimesStillGiveKeysInsideTheAnimation)
{
    // Unsorted, NaN, negative, beyond-1 and infinite key times. The only demand is that both key
    // indices point into the animation and the fraction stays within 0 to 1.
    const std::vector<std::vector<double>> damaged = {
        { 0.6, 0.2, 0.9, 0.1 }, { NaN, 0.5 }, { 0.2, NaN, 0.7 }, { -3, -1, 0.5 }, { 5, 2 }, { Infinity, -Infinity },
    };
    for (const std::vector<double>& times : damaged) {
        for (double u : { 0.0, 0.15, 0.5, 0.95, 1.0 }) {
            SCOPED_TRACE(testing::Message() << "first key " << times[0] << " u " << u);
            BlendStage stage;
            stage.animation = KeysAt(times);
            stage.SetTime(u);
            EXPECT_LT(stage.key0, times.size());
            EXPECT_LT(stage.key1, times.size());
            EXPECT_GE(stage.fraction, 0.0);
            EXPECT_LE(stage.fraction, 1.0);
        }
    }
    BlendStage stage;
    stage.animation = KeysAt({ 0, 0.5 });
    // Keys 0 and 0.5 at u 0.75 put the stage at key 1, halfway to the wrapped key 0 at 1.0. A NaN
    // time after that must leave this state untouched.
    stage.SetTime(0.75);
    stage.SetTime(NaN); // ignored
    EXPECT_EQ(stage.key0, 1u);
    EXPECT_EQ(stage.fraction, 0.5);
}

TEST(Animation, AHintedKeySearchFindsWhatTheFullSearchFinds)
{
    const std::vector<std::vector<double>> keySets = {
        { 0, 0.25, 0.5 },      { 0.1, 0.2, 0.3, 0.45, 0.6, 0.9 }, { 0.3 },      { 0.4, 0.4 }, { 0, 0.5, 0.5, 0.7 },
        { 0.6, 0.2, 0.9, 0.1 }, { NaN, 0.5 },                     { 0.2, NaN }, { -3, -1, 0.5 }, { Infinity, -Infinity },
    };
    // The hint runs from -1 to count + 1, so it is also tried outside the key range. The times
    // include out-of-cycle values and NaN. Whatever the hint, the hinted search must return the
    // same key as the unhinted one.
    for (const std::vector<double>& times : keySets) {
        Pointer<NodeAnimation> animation = KeysAt(times);
        const int32_t count = int32_t(times.size());
        for (double u : { -0.5, 0.0, 0.05, 0.1, 0.2, 0.25, 0.3, 0.4, 0.45, 0.5, 0.55, 0.7, 0.9, 0.95, 1.0, NaN }) {
            for (int32_t hint = -1; hint <= count + 1; ++hint) {
                SCOPED_TRACE(testing::Message() << "first key " << times[0] << " u " << u << " hint " << hint);
                EXPECT_EQ(animation->FindKeyframe(u, hint), animation->FindKeyframe(u));
            }
        }
    }
}

TEST(Animation, ThePhaseRunsOnceAroundPerPeriod)
{
    Pointer<NodeAnimationController> controller = new NodeAnimationController();
    controller->SetTrackPeriod(10.0);
    std::vector<double> phases;
    // Four steps of 2.5 s on a 10 s period add 0.25 each. The fourth reaches 1.0, which reads as
    // 0.0.
    for (int i = 0; i < 4; ++i) {
        controller->Update(2.5);
        phases.push_back(controller->GetPhase());
    }
    EXPECT_EQ(phases, (std::vector<double>{ 0.25, 0.5, 0.75, 0.0 }));

    // A period or a time that makes no step leaves the phase; a negative one runs back.
    struct Case {
        double period, elapsed, phase;
    } cases[] = {
        { 0.0, 1.0, 0.5 }, { 0.0, 0.0, 0.5 }, { NaN, 1.0, 0.5 }, { 10.0, NaN, 0.5 }, { 10.0, Infinity, 0.5 },
        { Infinity, 1.0, 0.5 }, { -10.0, 2.5, 0.25 }, { 10.0, -7.5, 0.75 }, { 1e-300, 1.0, 0.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "period " << c.period << " elapsed " << c.elapsed);
        controller->SetTrackPeriod(c.period);
        controller->SetPhase(0.5);
        controller->Update(c.elapsed);
        EXPECT_GE(controller->GetPhase(), 0.0);
        EXPECT_LT(controller->GetPhase(), 1.0);
        // A period of 1e-300 makes a step of 1e300 cycles, far beyond where a double keeps any
        // fraction. Only the range [0, 1) is checked there.
        if (c.period != 1e-300) {
            EXPECT_DOUBLE_EQ(controller->GetPhase(), c.phase);
        }
    }
    controller->SetPhase(0.3);
    // An inactive controller does not advance its phase on Update.
    controller->SetActive(false);
    controller->Update(2.5);
    EXPECT_EQ(controller->GetPhase(), 0.3);
}

// One frame over the whole track; the local time read back from stage 0.
TEST(Animation, PlayModesMapThePhaseOntoTheCycle)
{
    // The expected u follows rate * phase + offset, then the mode's rule. Loop takes the fraction:
    // 2 * 0.8 = 1.6 gives 0.6. Once clamps outside the cycle to 0: 1.6 and -0.3 both give 0.
    // PingPong mirrors: 1.6 gives 2 - 1.6 = 0.4, and -0.25 gives 0.25. At rate 3, phase 1/3 - 0.05
    // gives 0.85, and 1/3 + 0.05 gives 1.15, mirrored to 0.85.
    struct Case {
        int32_t mode;
        double rate, offset, phase, u;
    } cases[] = {
        { AnimationFrame::Loop, 2, 0, 0.3, 0.6 },
        { AnimationFrame::Loop, 2, 0, 0.8, 0.6 }, // twice per pass
        { AnimationFrame::Loop, 1, 0.25, 0.875, 0.125 },
        { AnimationFrame::Once, 2, 0, 0.3, 0.6 },
        { AnimationFrame::Once, 2, 0, 0.8, 0.0 },  // past the cycle: back at the start
        { AnimationFrame::Once, 1, -0.5, 0.2, 0.0 }, // before it too
        { AnimationFrame::PingPong, 2, 0, 0.3, 0.6 },
        { AnimationFrame::PingPong, 2, 0, 0.8, 0.4 }, // on the way back
        { AnimationFrame::PingPong, 1, -0.25, 0.0, 0.25 },
        { 7, 2, 0, 0.8, 0.4 }, // any other mode plays back and forth
        // The turn at the far end and at the start: the same time either side of it.
        { AnimationFrame::PingPong, 3, 0, 1.0 / 3 - 0.05, 0.85 },
        { AnimationFrame::PingPong, 3, 0, 1.0 / 3 + 0.05, 0.85 },
        { AnimationFrame::PingPong, 3, 0, 2.0 / 3 - 0.05, 0.15 },
        { AnimationFrame::PingPong, 3, 0, 2.0 / 3 + 0.05, 0.15 },
        { AnimationFrame::PingPong, 2, 0, 0.5, 0.0 }, // at the far turn: the cycle's end, read as its start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " rate " << c.rate << " phase " << c.phase);
        Track track;
        track.Frame(KeysAt({ 0, 0.5 }), c.mode, 0, 1, c.rate, c.offset);
        const NodeAnimationController& played = track.At(c.phase);
        ASSERT_EQ(played.GetStageCount(), 1);
        EXPECT_NEAR(StageTime(played.GetStage(0)), c.u, 1e-9);
    }
}

TEST(Animation, AFrameEndingAtThePhaseRestsAtTheStartOnStageZeroButHoldsItsEndOnStageOne)
{
    Track first;
    first.Frame(KeysAt({ 0, 0.5 }), AnimationFrame::Once, 0, 0.5);
    // A Once frame from 0 to 0.5, read exactly at 0.5, puts stage 0 back at local time 0.
    EXPECT_NEAR(StageTime(first.At(0.5).GetStage(0)), 0.0, 1e-12);

    Track second;
    second.Frame(KeysAt({ 0, 0.5 }), AnimationFrame::Loop, 0, 1).Frame(KeysAt({ 0, 0.5 }), AnimationFrame::Once, 0.2, 0.5);
    // On stage 1, the Once frame from 0.2 to 0.5 has reached its end at 0.5. It holds local time 1
    // instead of returning to 0.
    EXPECT_NEAR(StageTime(second.At(0.5).GetStage(1)), 1.0, 1e-12);
}

TEST(Animation, OverlappingFramesCrossFade)
{
    // Rows give two frame spans, a phase and the expected weights. Frames [0, 0.6] and [0.4, 1]
    // overlap from 0.4 to 0.6. At 0.45 the later frame has come in by (0.45 - 0.4) / 0.2 = 0.25,
    // leaving 0.75 to the other. Stage 0 always holds the first listed frame, even when that frame
    // is the one entering later.
    struct Case {
        double start0, end0, start1, end1, phase;
        float weight0, weight1;
    } cases[] = {
        { 0, 0.6, 0.4, 1, 0.5, 0.5f, 0.5f },    // the second enters later
        { 0, 0.6, 0.4, 1, 0.45, 0.75f, 0.25f },
        { 0.4, 1, 0, 0.6, 0.45, 0.25f, 0.75f }, // the first listed enters later
        { 0, 1, 0.2, 0.8, 0.5, 0.5f, 0.5f },    // one inside the other
        { 0.2, 0.8, 0.2, 0.8, 0.3, 0.5f, 0.5f },
        { 0, 0.5, 0.5, 1, 0.5, 0.0f, 1.0f },    // touching ends: the second has taken over
        { 0.5, 1, 0, 0.5, 0.5, 1.0f, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.start0 << ", " << c.end0 << "] [" << c.start1 << ", " << c.end1
                                        << "] at " << c.phase);
        Track track;
        Pointer<NodeAnimation> a = KeysAt({ 0 }, "a");
        Pointer<NodeAnimation> b = KeysAt({ 0 }, "b");
        track.Frame(a.Get(), AnimationFrame::Loop, c.start0, c.end0).Frame(b.Get(), AnimationFrame::Loop, c.start1, c.end1);
        const NodeAnimationController& played = track.At(c.phase);
        ASSERT_EQ(played.GetStageCount(), 2);
        EXPECT_EQ(played.GetStage(0).animation.Get(), a.Get());
        EXPECT_EQ(played.GetStage(1).animation.Get(), b.Get());
        EXPECT_FLOAT_EQ(played.GetStage(0).weight, c.weight0);
        EXPECT_FLOAT_EQ(played.GetStage(1).weight, c.weight1);
    }

    // When the fade is over stage 1 is emptied and stage 0 plays the remaining frame alone.
    Track track;
    Pointer<NodeAnimation> a = KeysAt({ 0 });
    Pointer<NodeAnimation> b = KeysAt({ 0 });
    track.Frame(a.Get(), AnimationFrame::Loop, 0, 0.6).Frame(b.Get(), AnimationFrame::Loop, 0.4, 1);
    // Stepping through the overlap first sets both stages. At 0.8 only b's frame covers the phase:
    // it moves to stage 0 at full weight, and the stage count stays 2.
    track.At(0.45);
    const NodeAnimationController& after = track.At(0.8);
    ASSERT_EQ(after.GetStageCount(), 2);
    EXPECT_EQ(after.GetStage(0).animation.Get(), b.Get());
    EXPECT_EQ(after.GetStage(0).weight, 1.0f);
    EXPECT_EQ(after.GetStage(1).animation.Get(), nullptr);
}

TEST(Animation, StagesAreSetByAnimationOrByNameAndResetEmptiesThem)
{
    Pointer<NodeAnimationController> controller = new NodeAnimationController();
    Pointer<NodeAnimation> walk = KeysAt({ 0 }, "walk");
    Pointer<NodeAnimation> secondWalk = KeysAt({ 0 }, "walk");
    ASSERT_EQ(controller->AddAnimation(walk.Get()), 0);
    ASSERT_EQ(controller->AddAnimation(KeysAt({ 0 }, "run")), 0);
    ASSERT_EQ(controller->AddAnimation(secondWalk.Get()), 0);
    // Adding null is refused with 1; each real animation is accepted with 0.
    EXPECT_EQ(controller->AddAnimation(nullptr), 1);

    // Naming stage 2 creates stages 0 and 1 with default weight 1. Of the two animations named
    // "walk", the one added later is chosen.
    controller->SetStageAnimationByName(String("walk"), 2, 0.3f);
    ASSERT_EQ(controller->GetStageCount(), 3); // default stages fill up to the index
    EXPECT_EQ(controller->GetStage(2).animation.Get(), secondWalk.Get()); // the last of that name
    EXPECT_EQ(controller->GetStage(0).weight, 1.0f);
    // An unknown name clears the stage's animation but still stores the given weight.
    controller->SetStageAnimationByName(String("swim"), 2, 0.7f);
    EXPECT_EQ(controller->GetStage(2).animation.Get(), nullptr);
    EXPECT_EQ(controller->GetStage(2).weight, 0.7f);

    controller->SetStageAnimation(walk.Get(), 0, 0.25f);
    controller->SetStageWeight(0, 0.5f);
    // A stage index past the end or below 0 is ignored. Stage 0 keeps walk at weight 0.5, and no
    // stage is added.
    controller->SetStageWeight(5, 0.5f); // no such stage
    controller->SetStageAnimation(walk.Get(), -1, 1.0f);
    EXPECT_EQ(controller->GetStage(0).animation.Get(), walk.Get());
    EXPECT_EQ(controller->GetStage(0).weight, 0.5f);
    EXPECT_EQ(controller->GetStageCount(), 3);
    EXPECT_EQ(controller->GetObjectByName(String("run")), controller->GetAnimation(1));

    controller->SetPhase(0.4);
    // Reset removes every stage and puts the phase back to 0.
    controller->Reset();
    EXPECT_EQ(controller->GetStageCount(), 0);
    EXPECT_EQ(controller->GetPhase(), 0.0);
}

TEST(Animation, QuaternionSlerpFollowsTheShorterArc)
{
    const Quaternion a(0, 0, 0, 1);
    const Quaternion quarter = Quaternion::FromAxisAngle(Vector3(0, 1, 0), 1.5707964f);
    const Quaternion eighth = Quaternion::FromAxisAngle(Vector3(0, 1, 0), 0.7853982f);
    // Rows give from, to, t and the expected result. The negated quarter turn is the same
    // rotation, so slerp takes the short way. From identity it lands on the positive eighth turn;
    // from quarter it stays at quarter. A non-unit target leaves the first quaternion.
    struct Case {
        Quaternion from, to;
        float t;
        Quaternion expected;
    } cases[] = {
        { a, quarter, 0.0f, a },
        { a, quarter, 1.0f, quarter },
        { a, quarter, 0.5f, eighth },
        { a, Quaternion(-quarter.x, -quarter.y, -quarter.z, -quarter.w), 0.5f, eighth }, // -q is the same turn
        { quarter, Quaternion(-quarter.x, -quarter.y, -quarter.z, -quarter.w), 0.7f, quarter },
        { a, Quaternion(0, 0, 0, 3), 0.5f, a }, // not unit length: the first is kept
    };
    for (const Case& c : cases) {
        const Quaternion r = Quaternion::Slerp(c.from, c.to, c.t);
        EXPECT_NEAR(r.x, c.expected.x, 1e-6);
        EXPECT_NEAR(r.y, c.expected.y, 1e-6);
        EXPECT_NEAR(r.z, c.expected.z, 1e-6);
        EXPECT_NEAR(r.w, c.expected.w, 1e-6);
    }
}

// Keys at 0 (origin), 0.5 (x = 10, a quarter turn about y, scale 3); a 4 s track.
TEST(NodeAnimation, MovesTheNodeAlongTheTrackInTheSameFrame)
{
    const Quaternion quarter = Quaternion::FromAxisAngle(Vector3(0, 1, 0), 1.5707964f);
    const Quaternion eighth = Quaternion::FromAxisAngle(Vector3(0, 1, 0), 0.7853982f);
    Pointer<NodeAnimation> path = new NodeAnimation();
    path->AddKeyframe(new NodeKeyframe(0.0, Vector3(0, 0, 0), Quaternion(), Vector3(1, 1, 1)));
    path->AddKeyframe(new NodeKeyframe(0.5, Vector3(10, 0, 0), quarter, Vector3(3, 3, 3)));
    Pointer<NodeAnimationController> controller = new NodeAnimationController();
    controller->SetTrackPeriod(4.0);
    controller->AddAnimation(path.Get());
    controller->AddFrame(AnimationFrame(path.Get(), AnimationFrame::Loop, 0, 1));
    Pointer<Light> node = new Light();
    node->localTransform.translation = Vector3(-7, 5, 5); // has no influence at weight 1
    node->AttachController(controller.Get());

    // Elapsed times add up on a 4 s period: phases 0, 0.25, 0.5, 0.75, then 0.75 + 0.375 wraps to
    // 0.125. At 0.125 the node is a quarter of the way to key 1: x 2.5, scale 1.5, an eighth-of-pi
    // turn. At 0.75 it is halfway back over the wrap, x 5.
    struct Step {
        double elapsed;
        float x, scale;
        Quaternion rotation;
    } steps[] = {
        { 0.0, 0, 1, Quaternion() }, // fraction 0: key 0 exactly
        { 1.0, 5, 2, eighth },
        { 1.0, 10, 3, quarter },     // key 1 exactly
        { 1.0, 5, 2, eighth },       // back towards key 0 over the wrap
        { 1.5, 2.5f, 1.5f, Quaternion::FromAxisAngle(Vector3(0, 1, 0), 0.3926991f) },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "phase " << controller->GetPhase() << " + " << step.elapsed);
        // One call both runs the controller and builds the world transform. The world values
        // checked below already show this step's animation.
        node->UpdateGeometricState(step.elapsed, true);
        const Transform& world = node->worldTransform;
        EXPECT_NEAR(world.translation.x, step.x, 1e-5);
        EXPECT_NEAR(world.translation.y, 0, 1e-6);
        EXPECT_NEAR(world.scale.z, step.scale, 1e-5);
        EXPECT_NEAR(world.rotation.y, step.rotation.y, 1e-5);
        EXPECT_NEAR(world.rotation.w, step.rotation.w, 1e-5);
        // The animated local transform is flagged as not the identity.
        EXPECT_FALSE(node->localTransform.isIdentity);
    }
}

TEST(NodeAnimation, HalfWeightMovesHalfWayAndANonNodeIsLeftAlone)
{
    Pointer<NodeAnimation> target = new NodeAnimation();
    target->AddKeyframe(new NodeKeyframe(0.0, Vector3(8, 0, 0), Quaternion(), Vector3(1, 1, 1)));
    Pointer<NodeAnimationController> controller = new NodeAnimationController();
    controller->SetTrackPeriod(1.0);
    Pointer<Light> node = new Light();
    node->AttachController(controller.Get());
    // Weight 0.5 blends toward the key from the node's current translation. The first update gives
    // 0.5 * 0 + 0.5 * 8 = 4, the second 0.5 * 4 + 0.5 * 8 = 6.
    controller->SetStageAnimation(target.Get(), 0, 0.5f); // no frame: the stage stays as set
    node->UpdateControllers(0.1);
    EXPECT_FLOAT_EQ(node->localTransform.translation.x, 4.0f);
    node->UpdateControllers(0.1);
    EXPECT_FLOAT_EQ(node->localTransform.translation.x, 6.0f);

    Pointer<SampleNode> other = new SampleNode();
    Pointer<NodeAnimationController> advancing = new NodeAnimationController();
    advancing->SetTrackPeriod(4.0);
    other->AttachController(advancing.Get());
    // The controller still advances on this object: 1 s of a 4 s period gives phase 0.25.
    other->UpdateControllers(1.0);
    EXPECT_EQ(advancing->GetPhase(), 0.25);
}

// Whatever a file holds, the node keeps a finite transform, and a blend that is no number
// leaves its last one.
TEST(NodeAnimation, DamagedTracksNeverPutNaNIntoTheTransform)
{
    struct Case {
        const char* what;
        std::vector<double> times;
        double start, end, rate, offset, period;
        Vector3 keyTranslation;
    } cases[] = {
        { "end equals start", { 0, 0.5 }, 0.5, 0.5, 1, 0, 4, Vector3() },
        { "period 0", { 0, 0.5 }, 0, 1, 1, 0, 0, Vector3() },
        { "negative period", { 0, 0.5 }, 0, 1, 1, 0, -4, Vector3() },
        { "NaN period", { 0, 0.5 }, 0, 1, 1, 0, NaN, Vector3() },
        { "unsorted keys", { 0.7, 0.1, 0.4 }, 0, 1, 1, 0, 4, Vector3() },
        { "NaN key times", { NaN, 0.5, NaN }, 0, 1, 1, 0, 4, Vector3() },
        { "negative key times", { -2, -0.5 }, 0, 1, 1, 0, 4, Vector3() },
        { "NaN rate", { 0, 0.5 }, 0, 1, NaN, 0, 4, Vector3() },
        { "infinite rate", { 0, 0.5 }, 0, 1, Infinity, 0, 4, Vector3() },
        { "NaN offset", { 0, 0.5 }, 0, 1, 1, NaN, 4, Vector3() },
        { "huge rate", { 0, 0.5 }, 0, 1, 1e300, 0, 4, Vector3() },
        { "NaN bounds", { 0, 0.5 }, NaN, NaN, 1, 0, 4, Vector3() },
        { "NaN translation", { 0, 0.5 }, 0, 1, 1, 0, 4, Vector3(float(NaN), 0, 0) },
        { "no keys", {}, 0, 1, 1, 0, 4, Vector3() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pointer<NodeAnimation> animation = new NodeAnimation();
        for (double time : c.times)
            animation->AddKeyframe(new NodeKeyframe(time, c.keyTranslation, Quaternion(), Vector3(1, 1, 1)));
        Pointer<NodeAnimationController> controller = new NodeAnimationController();
        controller->SetTrackPeriod(c.period);
        // Every damaged case plays as PingPong. The step list includes zero, negative and NaN
        // times, and both transforms must stay finite after each update.
        controller->AddFrame(AnimationFrame(animation.Get(), AnimationFrame::PingPong, c.start, c.end, c.rate, c.offset));
        Pointer<Light> node = new Light();
        node->localTransform.translation = Vector3(1, 2, 3);
        node->AttachController(controller.Get());
        for (double elapsed : { 0.0, 1.0, 2.0, 0.5, -3.0, NaN, 1.0 }) {
            node->UpdateGeometricState(elapsed, true);
            ASSERT_TRUE(IsFinite(node->localTransform)) << elapsed;
            ASSERT_TRUE(IsFinite(node->worldTransform)) << elapsed;
        }
        // A NaN key translation must not be applied at all. y keeps its starting 2 rather than
        // moving toward the key's 0.
        if (std::isnan(c.keyTranslation.x)) {
            EXPECT_EQ(node->localTransform.translation.y, 2.0f); // the last valid transform
        }
    }

    // An animation of another kind, or stage keys that lie outside it, are skipped.
    Pointer<NodeAnimationController> controller = new NodeAnimationController();
    controller->SetTrackPeriod(1.0);
    controller->AddFrame(AnimationFrame(new FlagAnimation(), AnimationFrame::Loop, 0, 1));
    Pointer<Light> node = new Light();
    node->localTransform.translation = Vector3(1, 2, 3);
    node->AttachController(controller.Get());
    node->UpdateControllers(0.25);
    // The flag animation is placed on stage 0, yet x stays at its starting 1.
    ASSERT_EQ(controller->GetStageCount(), 1);
    ASSERT_NE(controller->GetStage(0).animation.Get(), nullptr); // it plays, but moves nothing
    EXPECT_EQ(node->localTransform.translation.x, 1.0f);
}

namespace {

// Bytes of a scene whose root is the object, with the 32-bit value at the given distance
// from the end replaced.
std::vector<uint8_t> SceneWithValueFromEnd(Object* root, size_t fromEnd, int32_t value)
{
    // Overwrites the four bytes starting fromEnd bytes before the end, lowest byte first. fromEnd
    // must be at least 4 and no more than the scene's size.
    Stream stream(0, 256);
    EXPECT_EQ(WriteScene(stream, root), 0);
    std::vector<uint8_t> bytes = WrittenBytes(stream);
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - fromEnd + i] = uint8_t(uint32_t(value) >> (8 * i));
    return bytes;
}

} // namespace

TEST(Animation, CountsTheDataCannotHoldAreRefusedBeforeAllocating)
{
    Pointer<NodeAnimation> animation = new NodeAnimation(); // ends with its key count
    Pointer<NodeAnimationController> controller = new NodeAnimationController(); // ..., 0, 0, period
    // For the empty controller, the last sixteen bytes are its animation count, its frame count
    // and eight bytes of period. That is why the counts sit 16 and 12 bytes from the end. Each
    // replaced count asks for more entries than the remaining bytes hold, or is negative.
    struct Case {
        const char* what;
        Object* root;
        size_t fromEnd;
        int32_t value;
    } cases[] = {
        { "key count", animation.Get(), 4, 0x7FFFFFFF },
        { "negative key count", animation.Get(), 4, -1 },
        { "frame count", controller.Get(), 12, 1000 },
        { "animation count", controller.Get(), 16, 0x10000000 },
        { "negative animation count", controller.Get(), 16, -5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteStream reader(SceneWithValueFromEnd(c.root, c.fromEnd, c.value));
        Pointer<Object> loaded;
        // A refused count must fail the whole read and leave the loaded pointer empty.
        EXPECT_NE(ReadScene(reader, loaded), 0);
        EXPECT_FALSE(loaded);
    }
}

TEST(Animation, KeyframeRecordsKeepTheirFields)
{
    TextureKeyframe texture;
    texture.time = 0.25;
    texture.texture = new BaseTexture(String("frame"));
    ColorKeyframe color;
    color.time = 0.5;
    color.color = Color(0.1f, 0.2f, 0.3f, 0.4f);
    FlagKeyframe flag;
    flag.time = 0.75;
    flag.flag = false;
    Stream stream(0, 256);
    // The three keys are written back to back into one stream and read back in the same order. A
    // remaining count of 0 shows each Load consumed exactly what its Save wrote.
    ASSERT_EQ(texture.Save(stream), 0);
    ASSERT_EQ(color.Save(stream), 0);
    ASSERT_EQ(flag.Save(stream), 0);

    ByteStream reader(WrittenBytes(stream));
    TextureKeyframe textureBack;
    ColorKeyframe colorBack;
    FlagKeyframe flagBack;
    ASSERT_EQ(textureBack.Load(reader), 0);
    ASSERT_EQ(colorBack.Load(reader), 0);
    ASSERT_EQ(flagBack.Load(reader), 0);
    EXPECT_EQ(textureBack.time, 0.25);
    ASSERT_TRUE(textureBack.texture);
    // The texture comes back by name: looking up "frame" on the loaded key returns its texture.
    EXPECT_EQ(textureBack.GetObjectByName(String("frame")), textureBack.texture.Get());
    EXPECT_EQ(colorBack.color.b, 0.3f);
    EXPECT_EQ(flagBack.time, 0.75);
    EXPECT_FALSE(flagBack.flag);
    EXPECT_EQ(reader.GetRemaining(), 0);

    ColorKeyframe cut;
    const std::vector<uint8_t> bytes = WrittenBytes(stream);
    // A color key read from only the first 12 bytes runs out of data, and Load gives 1.
    ByteStream truncated(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12));
    EXPECT_EQ(cut.Load(truncated), 1);
}
