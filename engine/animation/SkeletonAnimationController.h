// Plays one keyframe track for a whole skeleton. The stage settings its track makes (and
// those set from outside) reach the animation controllers of all its bones, and its update
// runs theirs, each switched on for just that call: outside it the bone controllers are
// inactive and stay still when their nodes update them, so every bone moves in step with
// the skeleton's track.
#pragma once

#include "engine/animation/AnimationController.h"

namespace Vorn {

class SkeletonAnimationController : public AnimationController {
    VORN_DECLARE_CLASS(SkeletonAnimationController)
public:
    explicit SkeletonAnimationController(const String& controllerName = String());

    // AnimationController's part, then the bone-controller count and each reference.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Its own track, then (when active) every bone controller's update in list order.
    void Update(double elapsedSeconds) override;
    // Its own reset; every bone controller's stages are emptied, their phases kept.
    void Reset() override;
    void SetStageAnimation(Animation* stageAnimation, int32_t index, float weight) override;
    void SetStageAnimationByName(const String& animationName, int32_t index, float weight) override;
    void SetStageWeight(int32_t index, float weight) override;

    // StatusOk, StatusFailed for null or this controller itself, StatusNoMemory.
    int AddBoneController(AnimationController* controller);
    void RemoveBoneControllers() { boneControllers.Clear(); }
    int32_t GetBoneControllerCount() const { return boneControllers.GetCount(); }
    AnimationController* GetBoneController(int32_t index) const { return boneControllers[index].Get(); }

private:
    Array<Pointer<AnimationController>> boneControllers;
    bool updating = false;   // inside Update
    bool forwarding = false; // inside one of the stage calls or Reset
};

VORN_REGISTER_CLASS(SkeletonAnimationController)

} // namespace Vorn
