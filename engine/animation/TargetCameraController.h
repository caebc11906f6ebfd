// Keeps a camera pointed at a target node every update; the aim and the stored target are
// TargetController's.
#pragma once

#include "engine/animation/TargetController.h"

namespace Vorn {

class TargetCameraController : public TargetController {
    VORN_DECLARE_CLASS(TargetCameraController)
public:
    // Aims a Camera or a node derived from it.
    explicit TargetCameraController(const String& controllerName = String());
};

VORN_REGISTER_CLASS(TargetCameraController)

} // namespace Vorn
