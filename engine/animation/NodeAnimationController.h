// Moves, turns and scales the node it is attached to along NodeAnimation keys. After the
// track has prepared the stages, each stage's interpolated transform is blended into the
// node's local transform by the stage's weight, starting from the node's current value;
// with stage 0 at weight 1 (outside cross-fades) the node's previous value drops out.
// The controller runs inside the node's update, so the change shows in the same frame.
#pragma once

#include "engine/animation/AnimationController.h"

namespace Vorn {

class NodeAnimationController : public AnimationController {
    VORN_DECLARE_CLASS(NodeAnimationController)
public:
    explicit NodeAnimationController(const String& controllerName = String());

    // Advances the track, then blends every stage that plays a NodeAnimation into the
    // controlled node. Nothing changes for an object that is not a node, and a blend that
    // comes out as no number (damaged keys) leaves the node's last transform in place.
    void Update(double elapsedSeconds) override;
};

VORN_REGISTER_CLASS(NodeAnimationController)

} // namespace Vorn
