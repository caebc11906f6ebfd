// What the two clock-hand controllers share: every update the hand turns to the local time of
// day (not the frame time), so it is right from the first frame and moves continuously. The
// hand turns about its node's local x axis, in the negative sense as time goes on; only the
// angle for a given time differs between the hour and the minute hand.
// ClockHandController is a plain C++ base, not a class of the scene files: each hand has its
// own type name with Controller as its parent type, and stores only the controller's part.
#pragma once

#include "engine/animation/Controller.h"
#include "engine/core/Platform.h"

namespace Vorn {

class ClockHandController : public Controller {
public:
    // Sets only the rotation of the controlled node's local transform; does nothing when
    // inactive or when the controlled object is not a node.
    void Update(double elapsedSeconds) override;

protected:
    // handAngle: the hand's angle about x in radians at a time of day.
    ClockHandController(const String& controllerName, float (*handAngle)(const LocalTime& time));

private:
    float (*handAngle)(const LocalTime& time);
};

} // namespace Vorn
