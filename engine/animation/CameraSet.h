// One prepared shot of the screensaver tour: a camera, the animation controllers that move
// it and its target (found from the camera's controllers, not stored), the moment the
// picture starts to fade in from black, and how long the shot lasts. A value record in
// the ScreensaverController's list.
#pragma once

#include "engine/animation/AnimationController.h"
#include "engine/core/Pointer.h"
#include "engine/scene/Camera.h"

namespace Vorn {

class Stream;

class CameraSet {
public:
    CameraSet() = default;
    // The animations are looked up from the camera's controllers; a fade-in start or a
    // duration the shot cannot use falls back to its default.
    CameraSet(Camera* setCamera, double setFadeInStart, double setDuration);
    virtual ~CameraSet() = default;

    // Camera reference, fade-in start, duration. StatusOk or StatusFailed; failures are
    // logged.
    virtual int Save(Stream& stream);
    // The same fields; the animations are then looked up again.
    virtual int Load(Stream& stream);

    // cameraAnimation: the camera's last-listed animation controller. targetAnimation: the
    // first animation controller of the node that the camera's last-listed target camera
    // controller (with a target) aims at. Either stays null when there is none.
    void FindAnimations();

    // Lengths and moments that are not finite numbers (and durations that are not
    // positive) would stop the tour or fill the fade with NaN; these are the defaults a
    // damaged value falls back to.
    static double UsableFadeInStart(double seconds);
    static double UsableDuration(double seconds);

    Pointer<Camera> camera;
    Pointer<AnimationController> cameraAnimation; // not stored
    Pointer<AnimationController> targetAnimation; // not stored
    double fadeInStart = 0.0;                     // seconds into the shot; black until then
    double duration = 1.0;                        // seconds; replaced when the set becomes current
};

} // namespace Vorn
