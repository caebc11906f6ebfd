// A controller whose real work waits until the whole scene has been updated: during the
// scene update it only registers with the renderer (as the renderer's PostUpdateHandler),
// and the renderer's BeginFrame calls PostUpdate once per frame however many nodes updated
// it. The controllers that render shadow maps, reflections and cube maps into textures
// derive from it.
#pragma once

#include "engine/animation/Controller.h"
#include "engine/render/PostUpdateHandler.h"

namespace Vorn {

class PostUpdateController : public Controller, public PostUpdateHandler {
    VORN_DECLARE_CLASS(PostUpdateController)
public:
    explicit PostUpdateController(const String& controllerName = String());

    // Registers with the current renderer when active; the time is not used.
    void Update(double elapsedSeconds) override;
    // The deferred work; nothing here.
    void PostUpdate() override;
};

VORN_REGISTER_CLASS(PostUpdateController)

} // namespace Vorn
