#include "engine/animation/ClockMinuteController.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(ClockMinuteController, Controller, "Vorn.ClockMinuteController")

ClockMinuteController::ClockMinuteController(const String& controllerName)
    : ClockHandController(controllerName, &HandAngle)
{
}

// Single-precision arithmetic with the reciprocals as constants, like the hour hand.
float ClockMinuteController::HandAngle(const LocalTime& time)
{
    const float minutes = static_cast<float>(60 - time.minute) - static_cast<float>(time.second) * 0.016666668f;
    return minutes * 6.2831855f * 0.016666668f;
}

} // namespace Vorn
