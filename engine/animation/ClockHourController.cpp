#include "engine/animation/ClockHourController.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(ClockHourController, Controller, "Vorn.ClockHourController")

ClockHourController::ClockHourController(const String& controllerName)
    : ClockHandController(controllerName, &HandAngle)
{
}

// Single-precision arithmetic with the reciprocals as constants, so the hand stands where
// it always has to the last bit.
float ClockHourController::HandAngle(const LocalTime& time)
{
    const int32_t hour = time.hour > 12 ? time.hour - 12 : time.hour;
    const float hours = static_cast<float>(hour) + static_cast<float>(time.minute) * 0.016666668f;
    return (12.0f - hours) * 6.2831855f * 0.083333336f;
}

} // namespace Vorn
