/*
 * Defers a controller's work until after the scene update: Update only registers this object with
 * the current renderer, skipping inactive controllers, and PostUpdate is left to subclasses.
 */
#include "engine/animation/PostUpdateController.h"

#include "engine/render/Renderer.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(PostUpdateController, Controller, "Vorn.PostUpdateController")

PostUpdateController::PostUpdateController(const String& controllerName) : Controller(controllerName) {}

void PostUpdateController::Update(double)
{
    if (!active)
        return;
    if (Renderer* renderer = GetRenderer())
        renderer->RegisterPostUpdate(this);
}

void PostUpdateController::PostUpdate() {}

} // namespace Vorn
