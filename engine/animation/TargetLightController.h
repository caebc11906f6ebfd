// Keeps a light pointed at a target node every update; the aim and the stored target are
// TargetController's.
#pragma once

#include "engine/animation/TargetController.h"

namespace Vorn {

class TargetLightController : public TargetController {
    VORN_DECLARE_CLASS(TargetLightController)
public:
    // Aims a Light or a node derived from it.
    explicit TargetLightController(const String& controllerName = String());
};

VORN_REGISTER_CLASS(TargetLightController)

} // namespace Vorn
