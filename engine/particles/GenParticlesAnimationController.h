// Switches a particle system's emission by a track of GenParticlesAnimation keys, so that
// emission can follow any timetable in step with the other tracks of a scene. After the
// track has prepared its stages, the flag of the key at or before each stage's time (no
// interpolation) decides, the last stage that plays such an animation winning; with none,
// emission is on. Destroying the controller while it is attached switches emission on.
#pragma once

#include "engine/animation/AnimationController.h"

namespace Vorn {

class GenParticlesAnimationController : public AnimationController {
    VORN_DECLARE_CLASS(GenParticlesAnimationController)
public:
    explicit GenParticlesAnimationController(const String& controllerName = String());
    ~GenParticlesAnimationController() override;

    // Advances the track, then sets the controlled system's emission (see the header
    // note). Stages that play another kind of animation are passed over; nothing changes
    // while inactive or for an object that is not a particle system.
    void Update(double elapsedSeconds) override;
};

VORN_REGISTER_CLASS(GenParticlesAnimationController)

} // namespace Vorn
