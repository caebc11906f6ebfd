/*
 * Builds and streams one screensaver shot. The camera and two timings are stored, while the
 * controllers that animate the camera and its target are looked up again after construction and
 * after each load. Damaged timings are replaced by defaults on both paths.
 */
#include "engine/animation/CameraSet.h"

#include <cmath>

#include "engine/animation/TargetCameraController.h"
#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

namespace {

// Used when a duration is zero, negative or not finite.
const double DefaultDuration = 1.0;

// Scans in list order and returns the first match, whereas the camera's own scan keeps the last.
AnimationController* FirstAnimationController(const Object& object)
{
    for (int32_t i = 0; i < object.GetControllerCount(); ++i) {
        Controller* controller = object.GetController(i).Get();
        if (controller && controller->IsKindOf(AnimationController::TYPE))
            return static_cast<AnimationController*>(controller);
    }
    return nullptr;
}

} // namespace

CameraSet::CameraSet(Camera* setCamera, double setFadeInStart, double setDuration)
    : camera(setCamera), fadeInStart(UsableFadeInStart(setFadeInStart)), duration(UsableDuration(setDuration))
{
    FindAnimations();
}

double CameraSet::UsableFadeInStart(double seconds)
{
    // Zero and negative starts are kept; only infinities and NaN fall back to 0.
    return std::isfinite(seconds) ? seconds : 0.0;
}

double CameraSet::UsableDuration(double seconds)
{
    return std::isfinite(seconds) && seconds > 0.0 ? seconds : DefaultDuration;
}

void CameraSet::FindAnimations()
{
    // Both are cleared first, so a missing camera or one without matching controllers leaves them
    // null.
    cameraAnimation = nullptr;
    targetAnimation = nullptr;
    if (!camera)
        return;
    // Later matches replace earlier ones: the last listed controller of each kind wins.
    for (int32_t i = 0; i < camera->GetControllerCount(); ++i) {
        Controller* controller = camera->GetController(i).Get();
        if (!controller)
            continue;
        // Both checks run for every controller, since one controller may be of both kinds.
        if (controller->IsKindOf(TargetCameraController::TYPE)) {
            const Node* target = static_cast<TargetCameraController*>(controller)->GetTarget();
            // A target camera controller without a target keeps the earlier result.
            if (target)
                targetAnimation = FirstAnimationController(*target);
        }
        if (controller->IsKindOf(AnimationController::TYPE))
            cameraAnimation = static_cast<AnimationController*>(controller);
    }
}

int CameraSet::Save(Stream& stream)
{
    if (stream.WriteObject(camera.Get()) != StatusOk) {
        LogError("Невозможно сохранить камеру сета контроллера скринсейвера.");
        return StatusFailed;
    }
    stream.WriteDouble(fadeInStart);
    stream.WriteDouble(duration);
    // The stream status after both writes stands for the two doubles.
    if (stream.GetStatus() != StatusOk) {
        LogError("Невозможно сохранить данные сета контроллера скринсейвера.");
        return StatusFailed;
    }
    return StatusOk;
}

int CameraSet::Load(Stream& stream)
{
    Camera* loadedCamera = nullptr;
    if (stream.ReadOwnedObject(loadedCamera) != StatusOk) {
        LogError("Невозможно загрузить камеру сета контроллера скринсейвера.");
        return StatusFailed;
    }
    camera = loadedCamera;
    // The lookup happens before the timings are read, so if those reads fail the new camera and
    // its animations remain in place.
    FindAnimations();
    double loadedFadeInStart = 0.0;
    double loadedDuration = 0.0;
    stream.ReadDouble(loadedFadeInStart);
    stream.ReadDouble(loadedDuration);
    if (stream.GetStatus() != StatusOk) {
        LogError("Невозможно загрузить данные сета контроллера скринсейвера.");
        return StatusFailed;
    }
    // Defaults replace damaged values only after both reads succeed.
    fadeInStart = UsableFadeInStart(loadedFadeInStart);
    duration = UsableDuration(loadedDuration);
    return StatusOk;
}

} // namespace Vorn
