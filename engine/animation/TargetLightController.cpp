/*
 * Binds TargetController's aim to light nodes and registers the class under its scene-file type
 * name.
 */
#include "engine/animation/TargetLightController.h"

#include "engine/scene/Light.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(TargetLightController, Controller, "Vorn.TargetLightController")

TargetLightController::TargetLightController(const String& controllerName)
    : TargetController(controllerName, Light::TYPE, "источника света")
{
}

} // namespace Vorn
