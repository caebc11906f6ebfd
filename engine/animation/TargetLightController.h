// Keeps a light pointed at a target node every update (see TargetAim for the rule that
// keeps its up axis near world +y). The target is a raw pointer: it is a node of the same
// scene, which owns it, and a camera aimed at one of its own ancestors would otherwise
// keep that ancestor, and so itself, alive for ever.
#pragma once

#include "engine/animation/Controller.h"

namespace Vorn {

class Node;

class TargetLightController : public Controller {
    VORN_DECLARE_CLASS(TargetLightController)
public:
    explicit TargetLightController(const String& controllerName = String());

    // Controller's part, then the target reference.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Aims the controlled Light (or derived node) at the target and takes over its world
    // transform; does nothing when inactive, without a target or on any other object. The
    // time is not used.
    void Update(double elapsedSeconds) override;

    Node* GetTarget() const { return target; }
    void SetTarget(Node* node) { target = node; }

private:
    Node* target; // raw, not owned; null after construction
};

VORN_REGISTER_CLASS(TargetLightController)

} // namespace Vorn
