#include "engine/animation/TargetLightController.h"

#include "engine/animation/TargetAim.h"
#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/scene/Light.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(TargetLightController, Controller, "Vorn.TargetLightController")

TargetLightController::TargetLightController(const String& controllerName)
    : Controller(controllerName), target(nullptr)
{
}

void TargetLightController::Update(double)
{
    if (!active || !target || !controlledObject || !controlledObject->IsKindOf(Light::TYPE))
        return;
    AimAtTarget(*static_cast<Node*>(controlledObject), *target);
}

int TargetLightController::Save(Stream& stream)
{
    if (Controller::Save(stream) != StatusOk) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteObject(target) != StatusOk) {
        LogError("Невозможно сохранить цель источника света. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int TargetLightController::Load(Stream& stream)
{
    if (Controller::Load(stream) != StatusOk) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    if (stream.ReadBorrowedObject(target) != StatusOk) {
        LogError("Невозможно загрузить цель источника света. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
