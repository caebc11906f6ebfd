/*
 * Drives a list of bone animation controllers from one skeleton controller. Stage calls and Reset
 * act on this controller first and are then passed to each bone controller. Update runs its own
 * track, then each bone's update with that bone switched active just around it. A scoped guard
 * sets a per-call flag, so a chain of controllers that lists this one again stops at the second
 * visit instead of recursing without end. Save and Load stream the bone list after the base
 * controller's data.
 */
#include "engine/animation/SkeletonAnimationController.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(SkeletonAnimationController, AnimationController, "Vorn.SkeletonAnimationController")

namespace {

// Marks a skeleton as forwarding for the length of one call, so that skeletons listed in
// each other's bone controllers (a loop made in code) end the walk instead of recursing.
class Forwarding {
public:
    // entered is true only for the outermost call: a nested call finds the flag already set and,
    // not having entered, leaves it set in its destructor, so only the outer call clears it.
    explicit Forwarding(bool& flag) : busy(flag), entered(!flag) { busy = true; }
    ~Forwarding()
    {
        if (entered)
            busy = false;
    }
    Forwarding(const Forwarding&) = delete;
    Forwarding& operator=(const Forwarding&) = delete;
    bool Entered() const { return entered; }

private:
    bool& busy;
    bool entered;
};

} // namespace

SkeletonAnimationController::SkeletonAnimationController(const String& controllerName)
    : AnimationController(controllerName), boneControllers(1, 1)
{
}

int SkeletonAnimationController::AddBoneController(AnimationController* controller)
{
    // Null and this controller itself are refused, so a direct loop cannot form; a controller
    // added twice is kept twice and updated twice per frame.
    if (!controller || controller == this)
        return StatusFailed;
    return boneControllers.Append(Pointer<AnimationController>(controller)) == StatusOk ? StatusOk : StatusNoMemory;
}

void SkeletonAnimationController::Update(double elapsedSeconds)
{
    // Update has its own flag, separate from the stage calls' flag, so stage settings the base
    // update makes for this controller's track still reach the bones. A re-entered Update returns
    // before the base update, so the track advances once per outer call.
    const Forwarding call(updating);
    if (!call.Entered())
        return;
    AnimationController::Update(elapsedSeconds);
    // Bones run only when this controller is still active after its own update.
    if (!active)
        return;
    for (int32_t i = 0; i < boneControllers.GetCount(); ++i) {
        AnimationController* bone = boneControllers[i].Get();
        if (!bone)
            continue;
        // Each bone is active only for its own update and is left inactive afterwards.
        bone->SetActive(true);
        bone->Update(elapsedSeconds);
        bone->SetActive(false);
    }
}

void SkeletonAnimationController::Reset()
{
    // The base reset runs even on a re-entered call; only the forwarding to the bones is skipped
    // there.
    const Forwarding call(forwarding);
    AnimationController::Reset();
    if (!call.Entered())
        return;
    for (int32_t i = 0; i < boneControllers.GetCount(); ++i)
        if (boneControllers[i])
            boneControllers[i]->ClearStages();
}

void SkeletonAnimationController::SetStageAnimation(Animation* stageAnimation, int32_t index, float weight)
{
    const Forwarding call(forwarding);
    // As in Reset, the setting is applied before the guard is checked, so a looped chain applies
    // it to this controller a second time but forwards it no further.
    AnimationController::SetStageAnimation(stageAnimation, index, weight);
    if (!call.Entered())
        return;
    for (int32_t i = 0; i < boneControllers.GetCount(); ++i)
        if (boneControllers[i])
            boneControllers[i]->SetStageAnimation(stageAnimation, index, weight);
}

void SkeletonAnimationController::SetStageAnimationByName(const String& animationName, int32_t index, float weight)
{
    const Forwarding call(forwarding);
    AnimationController::SetStageAnimationByName(animationName, index, weight);
    if (!call.Entered())
        return;
    // Each bone picks its own animation of that name.
    for (int32_t i = 0; i < boneControllers.GetCount(); ++i)
        if (boneControllers[i])
            boneControllers[i]->SetStageAnimationByName(animationName, index, weight);
}

void SkeletonAnimationController::SetStageWeight(int32_t index, float weight)
{
    const Forwarding call(forwarding);
    AnimationController::SetStageWeight(index, weight);
    if (!call.Entered())
        return;
    for (int32_t i = 0; i < boneControllers.GetCount(); ++i)
        if (boneControllers[i])
            boneControllers[i]->SetStageWeight(index, weight);
}

int SkeletonAnimationController::Save(Stream& stream)
{
    if (AnimationController::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    // The count comes first so that Load can bound it and reserve room before reading the
    // references.
    if (stream.WriteInt32(boneControllers.GetCount()) != 0) {
        LogError("Невозможно сохранить количество контроллеров анимации костей. Имя[%s] ID[%d]", name.GetBuffer(),
                 GetID());
        return StatusFailed;
    }
    for (int32_t i = 0; i < boneControllers.GetCount(); ++i) {
        // Update and the stage calls skip null entries, so a null in the list does no harm there.
        if (stream.WriteObject(boneControllers[i].Get()) != 0) {
            LogError("Невозможно сохранить контроллер анимации костей. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
            return StatusFailed;
        }
    }
    return StatusOk;
}

int SkeletonAnimationController::Load(Stream& stream)
{
    if (AnimationController::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    int32_t count = 0;
    // CheckCount bounds the count by the data left, at four bytes per entry, before Reserve makes
    // room, so a corrupt count fails here instead of reserving a huge array.
    if (stream.ReadInt32(count) != 0 || stream.CheckCount(count, 4) != 0 || !boneControllers.Reserve(count)) {
        LogError("Невозможно загрузить количество контроллеров анимации костей. ID[%d] Имя[%s]", GetID(),
                 name.GetBuffer());
        return StatusFailed;
    }
    for (int32_t i = 0; i < count; ++i) {
        AnimationController* controller = nullptr;
        // A reference to this controller itself is rejected, as AddBoneController does; null is
        // accepted.
        if (stream.ReadOwnedObject(controller) != 0 || controller == this) {
            LogError("Невозможно загрузить контроллер анимации костей. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
            return StatusFailed;
        }
        // The Reserve above made room for count entries, so the result is not checked.
        boneControllers.Append(Pointer<AnimationController>(controller));
    }
    return StatusOk;
}

} // namespace Vorn
