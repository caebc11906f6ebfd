/*
 * Binds TargetController's aim to camera nodes and registers the class under its scene-file type
 * name.
 */
#include "engine/animation/TargetCameraController.h"

#include "engine/scene/Camera.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(TargetCameraController, Controller, "Vorn.TargetCameraController")

TargetCameraController::TargetCameraController(const String& controllerName)
    : TargetController(controllerName, Camera::TYPE, "камеры")
{
}

} // namespace Vorn
