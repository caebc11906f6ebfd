// The player of keyframe animation. It owns a track: a period in seconds, a phase that
// runs from 0 to 1 once per period, and a list of frames, each of which maps a stretch
// of the track onto one animation's cycle. Every update advances the phase, loads the
// (at most two) frames covering it into blend stages 0 and 1, cross-fades them where
// they overlap and gives each stage its local time. What the stages' keys mean is for
// the derived players (node, skeleton, texture, colour, particle animation), which call
// this Update first and then apply the stages; they may use stages beyond 0 and 1.
#pragma once

#include <cstdint>

#include "engine/animation/AnimationFrame.h"
#include "engine/animation/BlendStage.h"
#include "engine/animation/Controller.h"

namespace Vorn {

class AnimationController : public Controller {
    VORN_DECLARE_CLASS(AnimationController)
public:
    // Controller's part, the animations, the frames, then the track period. The stages
    // and the phase are not stored: a loaded controller starts at phase 0 with none.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    // This controller and its controllers, then each listed animation in order.
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    // Advances the track and prepares the stages (see the header note). A period that is
    // 0 or not a number leaves the phase where it is; a phase run below 0 (a negative
    // period or time) wraps into [0, 1) as one above 1 does.
    void Update(double elapsedSeconds) override;
    // Back to the state after loading: no stages, phase 0.
    void Reset() override;

    // Stages ----------------------------------------------------------------------------
    // Creates default stages up to the index as needed, then sets that stage's animation
    // (null allowed) and weight; its keys and fraction stay. A negative index is ignored.
    virtual void SetStageAnimation(Animation* stageAnimation, int32_t index, float weight);
    // As SetStageAnimation with the listed animation of that name (the last one listed
    // when several share it); the stage is left empty when none has it.
    virtual void SetStageAnimationByName(const String& animationName, int32_t index, float weight);
    // Only for a stage that exists.
    virtual void SetStageWeight(int32_t index, float weight);
    // Empties the stage array and leaves the phase where it is.
    void ClearStages() { stages.Clear(); }
    int32_t GetStageCount() const { return stages.GetCount(); }
    const BlendStage& GetStage(int32_t index) const { return stages[index]; }

    // Track -------------------------------------------------------------------------------
    // StatusOk, StatusFailed for a null animation or a full list, StatusNoMemory.
    int AddAnimation(Animation* animation);
    int32_t GetAnimationCount() const { return animations.GetCount(); }
    Animation* GetAnimation(int32_t index) const { return animations[index].Get(); }
    // StatusOk, or StatusNoMemory.
    int AddFrame(const AnimationFrame& frame);
    int32_t GetFrameCount() const { return frames.GetCount(); }
    const AnimationFrame& GetFrame(int32_t index) const { return frames[index]; }
    double GetTrackPeriod() const { return trackPeriod; }
    void SetTrackPeriod(double seconds) { trackPeriod = seconds; }
    double GetPhase() const { return phase; }
    // Values outside [0, 1) wrap into it; a value that is not a finite number is ignored.
    void SetPhase(double newPhase);

protected:
    explicit AnimationController(const String& controllerName = String());

    // Appends default stages until the index exists; false for a negative index or when
    // memory runs out.
    bool EnsureStage(int32_t index);

private:
    void AdvancePhase(double elapsedSeconds);
    // The first and second frames (in list order) that cover the phase, each loaded into
    // its stage; null when there is none.
    void MatchFrames(const AnimationFrame*& first, const AnimationFrame*& second);
    void SetCrossFadeWeights(const AnimationFrame* first, const AnimationFrame* second);

    Array<Pointer<Animation>> animations; // the animations this controller can play
    Array<BlendStage> stages;             // grows on demand; not stored
    double trackPeriod;                   // seconds per pass of the phase from 0 to 1; 0
    double phase;                         // [0, 1); not stored
    Array<AnimationFrame> frames;
};

VORN_REGISTER_CLASS(AnimationController)

} // namespace Vorn
