/*
 * While active, turns the controlled node's local rotation about the x axis to the angle that the
 * supplied function gives for the local clock time. It clears the identity flags so the new
 * rotation is not skipped as identity. The elapsed time is ignored.
 */
#include "engine/animation/ClockHandController.h"

#include "engine/scene/Node.h"

namespace Vorn {

ClockHandController::ClockHandController(const String& controllerName, float (*angle)(const LocalTime& time))
    : Controller(controllerName), handAngle(angle)
{
}

void ClockHandController::Update(double)
{
    Node* hand = active ? GetControlledNode(*this) : nullptr;
    if (!hand)
        return;
    hand->localTransform.rotation = Quaternion::FromAxisAngle(Vector3(1.0f, 0.0f, 0.0f), handAngle(GetLocalClockTime()));
    hand->localTransform.isIdentity = false;
    hand->localTransform.rotationIsIdentity = false;
}

} // namespace Vorn
