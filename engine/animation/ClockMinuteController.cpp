#include "engine/animation/ClockMinuteController.h"

#include "engine/scene/Node.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(ClockMinuteController, Controller, "Vorn.ClockMinuteController")

ClockMinuteController::ClockMinuteController(const String& controllerName) : Controller(controllerName) {}

// Single-precision arithmetic with the reciprocals as constants, like the hour hand.
float ClockMinuteController::HandAngle(const LocalTime& time)
{
    const float minutes = static_cast<float>(60 - time.minute) - static_cast<float>(time.second) * 0.016666668f;
    return minutes * 6.2831855f * 0.016666668f;
}

void ClockMinuteController::Update(double)
{
    Node* hand = active ? GetControlledNode(*this) : nullptr;
    if (!hand)
        return;
    hand->localTransform.rotation = Quaternion::FromAxisAngle(Vector3(1.0f, 0.0f, 0.0f), HandAngle(GetLocalClockTime()));
    hand->localTransform.isIdentity = false;
    hand->localTransform.rotationIsIdentity = false;
}

} // namespace Vorn
