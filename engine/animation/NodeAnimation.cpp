/*
 * Gives node animation its key record type: every key the base creates through CreateKeyframe is a
 * NodeKeyframe, or null if allocation fails.
 */
#include "engine/animation/NodeAnimation.h"

#include <new>

namespace Vorn {

VORN_IMPLEMENT_CLASS(NodeAnimation, Animation, "Vorn.NodeAnimation")

NodeAnimation::NodeAnimation(const String& animationName) : Animation(animationName) {}

Keyframe* NodeAnimation::CreateKeyframe() const
{
    return new (std::nothrow) NodeKeyframe();
}

} // namespace Vorn
