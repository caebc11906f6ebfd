// Keyframe data for moving, turning and scaling a node: every key is a NodeKeyframe.
// Played by NodeAnimationController.
#pragma once

#include "engine/animation/Animation.h"
#include "engine/animation/NodeKeyframe.h"

namespace Vorn {

class NodeAnimation : public Animation {
    VORN_DECLARE_CLASS(NodeAnimation)
public:
    explicit NodeAnimation(const String& animationName = String());

    // Appends a key, taking ownership whatever the outcome; keys go in ascending time.
    // StatusOk, StatusFailed for a null key, StatusNoMemory.
    int AddKeyframe(NodeKeyframe* keyframe) { return AppendKeyframe(keyframe); }
    const NodeKeyframe& GetNodeKeyframe(int32_t index) const
    {
        return *static_cast<const NodeKeyframe*>(GetKeyframe(index));
    }

protected:
    Keyframe* CreateKeyframe() const override;
};

VORN_REGISTER_CLASS(NodeAnimation)

} // namespace Vorn
