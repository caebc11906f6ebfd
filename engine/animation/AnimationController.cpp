/*
 * Drives the shared part of keyframe playback. Each Update moves the phase along the track, picks
 * at most two frames covering it in list order, and puts their animations on stages 0 and 1. It
 * then sets the cross-fade weights and turns the phase into each stage's local time, which
 * BlendStage::SetTime resolves into two keys and a fraction. AdvancePhase must run before
 * MatchFrames, and MatchFrames before the weights and times, because those read the stages it
 * creates. Save and Load stream the animations, frames and period, but not the stages or the
 * phase.
 */
#include "engine/animation/AnimationController.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(AnimationController, Controller, "Vorn.AnimationController")

namespace {

// An animation frame's record: a reference of at least 4 bytes, the mode and 4 doubles.
constexpr int32_t MinimumFrameBytes = 4 + 4 + 4 * 8;

// Into [0, 1); a value just below 0 can round up to 1 and becomes 0.
double WrapPhase(double value)
{
    // floor removes the whole part of negative values too, so -0.25 becomes 0.75, while -1e-17
    // rounds up to exactly 1.0, which the check below turns into 0.
    value -= std::floor(value);
    return value >= 1.0 ? 0.0 : value;
}

bool IsOdd(double whole)
{
    // True for odd negative wholes as well, since fmod(-3, 2) is -1 and not 0.
    return std::fmod(whole, 2.0) != 0.0;
}

// Local time of the frame that plays on stage 0: past the end of its cycle a Once frame
// rests at the start, and a cycle's end reads as its start.
double FirstStageTime(const AnimationFrame& frame, double phase)
{
    // Example Once with rate 2: a phase halfway through the stretch gives u = 1.0, so the frame
    // already rests at 0.
    double u = frame.LocalTime(phase);
    if (frame.mode == AnimationFrame::Once) {
        if (u >= 1.0 || u < 0.0)
            u = 0.0;
    } else if (frame.mode == AnimationFrame::Loop) {
        u = WrapPhase(u);
    } else {
        // Back and forth: u = 1.25 has the odd whole part 1, so its fraction 0.25 becomes 0.75, on
        // the way back.
        const double whole = std::floor(u);
        u -= whole;
        if (IsOdd(whole))
            u = 1.0 - u;
        // An exact 1 appears when an odd whole part leaves no fraction, as with u = 3.0, and stage
        // 0 reads it as 0, like a cycle's end.
        if (u >= 1.0)
            u = 0.0;
    }
    return u;
}

// Local time of the frame that plays on stage 1: a Once frame holds its last key while
// it fades, and the end of a cycle stays at 1.
double SecondStageTime(const AnimationFrame& frame, double phase)
{
    double u = frame.LocalTime(phase);
    if (frame.mode == AnimationFrame::Once) {
        // Clamping holds the last key once the stretch is past its end and the first key before it
        // starts.
        u = u > 1.0 ? 1.0 : (u < 0.0 ? 0.0 : u);
    } else if (frame.mode == AnimationFrame::Loop) {
        u -= std::floor(u);
    } else {
        const double whole = std::floor(u);
        u -= whole;
        // The same fold as stage 0, but here an odd whole with no fraction stays at 1, so u = 3.0
        // gives 1.0.
        if (IsOdd(whole))
            u = 1.0 - u;
    }
    return u;
}

// How far the entering frame has come through the overlap; an overlap of no length has
// already been crossed.
float CrossFadeWeight(double along, double overlap)
{
    // Written as a negation so that a NaN overlap also counts as crossed, because any comparison
    // with NaN is false.
    if (!(overlap > 0.0))
        return 1.0f;
    // Example: along 0.05 in an overlap of 0.1 gives 0.5; values before or past the overlap clamp
    // to 0 or 1.
    const double weight = along / overlap;
    return static_cast<float>(weight > 1.0 ? 1.0 : (weight < 0.0 ? 0.0 : weight));
}

} // namespace

AnimationController::AnimationController(const String& controllerName)
    : Controller(controllerName), animations(1, 1), stages(1, 1), trackPeriod(0.0), phase(0.0), frames(1, 1)
{
}

void AnimationController::Update(double elapsedSeconds)
{
    // An inactive controller leaves phase, stages and weights untouched.
    if (!active)
        return;
    AdvancePhase(elapsedSeconds);
    const AnimationFrame* first = nullptr;
    const AnimationFrame* second = nullptr;
    MatchFrames(first, second);
    SetCrossFadeWeights(first, second);
    if (first && stages.GetCount() > 0)
        stages[0].SetTime(FirstStageTime(*first, phase));
    if (second && stages.GetCount() > 1)
        stages[1].SetTime(SecondStageTime(*second, phase));
}

void AnimationController::AdvancePhase(double elapsedSeconds)
{
    // A period of 0 gives an infinity, or NaN when no time passed, and the finiteness check then
    // keeps the old phase.
    const double next = phase + elapsedSeconds / trackPeriod;
    if (!std::isfinite(next))
        return;
    // A value already inside [0, 1) is kept exactly, without the floor subtraction.
    phase = (next >= 1.0 || next < 0.0) ? WrapPhase(next) : next;
}

void AnimationController::MatchFrames(const AnimationFrame*& first, const AnimationFrame*& second)
{
    int32_t matched = 0;
    for (int32_t i = 0; i < frames.GetCount() && matched < 2; ++i) {
        const AnimationFrame& frame = frames[i];
        if (!frame.Covers(phase))
            continue;
        // A stage whose animation already matches is left alone, so a frame that keeps playing
        // keeps its keys and weight, while a newly entered frame starts at weight 1.
        Animation* current = matched < stages.GetCount() ? stages[matched].animation.Get() : nullptr;
        if (current != frame.animation.Get())
            SetStageAnimation(frame.animation.Get(), matched, 1.0f);
        // Still needed when the frame's animation already matched, as for a null animation on a
        // missing stage; a failure leaves the frames found so far in first and second.
        if (!EnsureStage(matched))
            return;
        (matched == 0 ? first : second) = &frame;
        ++matched;
    }
}

void AnimationController::SetCrossFadeWeights(const AnimationFrame* first, const AnimationFrame* second)
{
    // With fewer than two frames, stage 1 is emptied and stage 0 restored to full weight just
    // once; later updates find stage 1 empty and leave stage 0's weight alone.
    if (!second) {
        if (stages.GetCount() > 1 && stages[1].animation) {
            SetStageAnimation(nullptr, 1, 0.0f);
            SetStageWeight(0, 1.0f);
        }
        return;
    }
    // The first frame began earlier and ends earlier, so the second fades in over [second->start,
    // first->end]; example: starts 0.2 and 0.4, first end 0.6, phase 0.5 gives weight 0.5.
    if (first->start < second->start && first->end < second->end) {
        const float weight = CrossFadeWeight(phase - second->start, first->end - second->start);
        stages[1].weight = weight;
        stages[0].weight = 1.0f - weight;
    } else if (first->start > second->start && first->end > second->end) {
        const float weight = CrossFadeWeight(phase - first->start, second->end - first->start);
        stages[0].weight = weight;
        stages[1].weight = 1.0f - weight;
    } else {
        // One stretch lies inside the other or they share an edge, so no direction of fade can be
        // told and both get half.
        stages[0].weight = 0.5f;
        stages[1].weight = 0.5f;
    }
}

void AnimationController::Reset()
{
    // Animations, frames and the period are kept.
    stages.Clear();
    phase = 0.0;
}

bool AnimationController::EnsureStage(int32_t index)
{
    if (index < 0)
        return false;
    // Append reports failure as nonzero; stages appended before it remain.
    while (stages.GetCount() <= index)
        if (stages.Append(BlendStage()) != 0)
            return false;
    return true;
}

void AnimationController::SetStageAnimation(Animation* stageAnimation, int32_t index, float weight)
{
    if (!EnsureStage(index))
        return;
    stages[index].animation = stageAnimation;
    stages[index].weight = weight;
}

void AnimationController::SetStageAnimationByName(const String& animationName, int32_t index, float weight)
{
    if (!EnsureStage(index))
        return;
    BlendStage& stage = stages[index];
    stage.animation = nullptr;
    stage.weight = weight;
    // The loop does not stop at a match, so the last listed animation with the name wins; null
    // entries are skipped.
    for (int32_t i = 0; i < animations.GetCount(); ++i)
        if (animations[i] && animations[i]->GetName() == animationName)
            stage.animation = animations[i];
}

void AnimationController::SetStageWeight(int32_t index, float weight)
{
    if (index >= 0 && index < stages.GetCount())
        stages[index].weight = weight;
}

int AnimationController::AddAnimation(Animation* animation)
{
    if (!animation)
        return StatusFailed;
    // Append's own status is returned unchanged.
    return animations.Append(Pointer<Animation>(animation));
}

int AnimationController::AddFrame(const AnimationFrame& frame)
{
    // Every Append failure is reported as StatusNoMemory.
    return frames.Append(frame) == StatusOk ? StatusOk : StatusNoMemory;
}

void AnimationController::SetPhase(double newPhase)
{
    // Unlike AdvancePhase this wraps every value, so 1.0 becomes 0.
    if (std::isfinite(newPhase))
        phase = WrapPhase(newPhase);
}

int AnimationController::Save(Stream& stream)
{
    // Load reads in exactly this order: parent data, animation count and references, frame count
    // and records, then the period.
    if (Controller::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteInt32(animations.GetCount()) != 0) {
        LogError("Невозможно сохранить количество анимаций. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    for (int32_t i = 0; i < animations.GetCount(); ++i) {
        if (stream.WriteObject(animations[i].Get()) != 0) {
            LogError("Невозможно сохранить анимацию. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
            return StatusFailed;
        }
    }
    if (stream.WriteInt32(frames.GetCount()) != 0) {
        LogError("Невозможно сохранить количество фреймов анимаций. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    for (int32_t i = 0; i < frames.GetCount(); ++i) {
        if (frames[i].Save(stream) != 0) {
            LogError("Невозможно сохранить фрейм анимаций. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
            return StatusFailed;
        }
    }
    if (stream.WriteDouble(trackPeriod) != 0) {
        LogError("Невозможно сохранить период трэка. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int AnimationController::Load(Stream& stream)
{
    if (Controller::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    int32_t count = 0;
    // The counts are bounded by the data left before any room is made for them.
    if (stream.ReadInt32(count) != 0 || stream.CheckCount(count, 4) != 0 || !animations.Reserve(count)) {
        LogError("Невозможно загрузить количество анимаций. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    // A failure partway keeps the animations read so far in the list.
    for (int32_t i = 0; i < count; ++i) {
        Animation* animation = nullptr;
        if (stream.ReadOwnedObject(animation) != 0 || animations.Append(Pointer<Animation>(animation)) != 0) {
            LogError("Невозможно загрузить анимацию. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
            return StatusFailed;
        }
    }
    // Each frame record needs at least MinimumFrameBytes, so a count too large for the data left
    // is refused before reserving.
    if (stream.ReadInt32(count) != 0 || stream.CheckCount(count, MinimumFrameBytes) != 0 || !frames.Reserve(count)) {
        LogError("Невозможно загрузить количество фреймов анимаций. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    for (int32_t i = 0; i < count; ++i) {
        AnimationFrame frame;
        if (frame.Load(stream) != 0 || frames.Append(frame) != 0) {
            LogError("Невозможно загрузить фрейм анимаций. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
            return StatusFailed;
        }
    }
    if (stream.ReadDouble(trackPeriod) != 0) {
        LogError("Невозможно загрузить период трэка. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

Object* AnimationController::GetObjectByName(const String& wanted)
{
    // Search order: this controller and its own controllers first, then each animation and its
    // keys; the first match returned wins.
    if (Object* found = Object::GetObjectByName(wanted))
        return found;
    for (int32_t i = 0; i < animations.GetCount(); ++i)
        if (animations[i])
            if (Object* found = animations[i]->GetObjectByName(wanted))
                return found;
    return nullptr;
}

void AnimationController::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    // Unlike the name lookup, this appends matches from every source instead of stopping at the
    // first.
    Object::CollectObjectsByType(type, found);
    for (int32_t i = 0; i < animations.GetCount(); ++i)
        if (animations[i])
            animations[i]->CollectObjectsByType(type, found);
}

} // namespace Vorn
