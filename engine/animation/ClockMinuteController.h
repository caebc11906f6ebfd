// Turns a clock's minute hand to the local time of day; see ClockHandController.
#pragma once

#include "engine/animation/ClockHandController.h"

namespace Vorn {

class ClockMinuteController : public ClockHandController {
    VORN_DECLARE_CLASS(ClockMinuteController)
public:
    explicit ClockMinuteController(const String& controllerName = String());

    // The hand's angle about x in radians at that time; a whole turn at 12 o'clock.
    static float HandAngle(const LocalTime& time);
};

VORN_REGISTER_CLASS(ClockMinuteController)

} // namespace Vorn
