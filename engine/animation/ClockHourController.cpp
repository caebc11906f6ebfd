#include "engine/animation/ClockHourController.h"

#include "engine/scene/Node.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(ClockHourController, Controller, "Vorn.ClockHourController")

ClockHourController::ClockHourController(const String& controllerName) : Controller(controllerName) {}

// Single-precision arithmetic with the reciprocals as constants, so the hand stands where
// it always has to the last bit.
float ClockHourController::HandAngle(const LocalTime& time)
{
    const int32_t hour = time.hour > 12 ? time.hour - 12 : time.hour;
    const float hours = static_cast<float>(hour) + static_cast<float>(time.minute) * 0.016666668f;
    return (12.0f - hours) * 6.2831855f * 0.083333336f;
}

void ClockHourController::Update(double)
{
    Node* hand = active ? GetControlledNode(*this) : nullptr;
    if (!hand)
        return;
    hand->localTransform.rotation = Quaternion::FromAxisAngle(Vector3(1.0f, 0.0f, 0.0f), HandAngle(GetLocalClockTime()));
    hand->localTransform.isIdentity = false;
    hand->localTransform.rotationIsIdentity = false;
}

} // namespace Vorn
