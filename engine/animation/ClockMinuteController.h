// Turns a clock's minute hand to the local time of day (not the frame time), every
// update, so the hand is right from the first frame and moves continuously. The hand
// turns about its node's local x axis, in the negative sense as time goes on.
#pragma once

#include "engine/animation/Controller.h"
#include "engine/core/Platform.h"

namespace Vorn {

class ClockMinuteController : public Controller {
    VORN_DECLARE_CLASS(ClockMinuteController)
public:
    explicit ClockMinuteController(const String& controllerName = String());

    // Sets only the rotation of the controlled node's local transform; does nothing when
    // inactive or when the controlled object is not a node.
    void Update(double elapsedSeconds) override;

    // The hand's angle about x in radians at that time; a whole turn at 12 o'clock.
    static float HandAngle(const LocalTime& time);
};

VORN_REGISTER_CLASS(ClockMinuteController)

} // namespace Vorn
