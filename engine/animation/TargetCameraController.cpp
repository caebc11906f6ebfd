#include "engine/animation/TargetCameraController.h"

#include "engine/animation/TargetAim.h"
#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/scene/Camera.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(TargetCameraController, Controller, "Vorn.TargetCameraController")

TargetCameraController::TargetCameraController(const String& controllerName)
    : Controller(controllerName), target(nullptr)
{
}

void TargetCameraController::Update(double)
{
    if (!active || !target || !controlledObject || !controlledObject->IsKindOf(Camera::TYPE))
        return;
    AimAtTarget(*static_cast<Node*>(controlledObject), *target);
}

int TargetCameraController::Save(Stream& stream)
{
    if (Controller::Save(stream) != StatusOk) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteObject(target) != StatusOk) {
        LogError("Невозможно сохранить цель камеры. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int TargetCameraController::Load(Stream& stream)
{
    if (Controller::Load(stream) != StatusOk) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    if (stream.ReadBorrowedObject(target) != StatusOk) {
        LogError("Невозможно загрузить цель камеры. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
