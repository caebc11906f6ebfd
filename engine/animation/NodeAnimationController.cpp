/*
 * Plays node keys into a node's local transform. After the base controller prepares the stages,
 * each playable stage's two keys are interpolated by its fraction, with slerp for rotation and
 * linear steps for translation and scale. The result is folded into the running transform by the
 * stage's weight. The transform is written only when every component is finite, and the node is
 * then marked for a world-transform update.
 */
#include "engine/animation/NodeAnimationController.h"

#include <cmath>

#include "engine/animation/NodeAnimation.h"
#include "engine/scene/Node.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(NodeAnimationController, AnimationController, "Vorn.NodeAnimationController")

namespace {

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const Quaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The stage's animation when it holds node keys and the stage's keys lie inside it; a
// file may hand a node controller any kind of animation.
const NodeAnimation* PlayableNodeAnimation(const BlendStage& stage)
{
    const Animation* animation = stage.animation.Get();
    if (!animation || !animation->IsKindOf(NodeAnimation::TYPE))
        return nullptr;
    // The count is taken as unsigned, so each key index is checked with a single comparison, and
    // an empty animation rejects every stage.
    const uint32_t count = static_cast<uint32_t>(animation->GetKeyframeCount());
    if (stage.key0 >= count || stage.key1 >= count)
        return nullptr;
    return static_cast<const NodeAnimation*>(animation);
}

} // namespace

NodeAnimationController::NodeAnimationController(const String& controllerName)
    : AnimationController(controllerName)
{
}

void NodeAnimationController::Update(double elapsedSeconds)
{
    AnimationController::Update(elapsedSeconds);
    if (!active)
        return;
    Node* node = GetControlledNode(*this);
    if (!node)
        return;
    Transform& local = node->localTransform;
    // The blend works on copies, so a result that is not finite is dropped without touching the
    // node.
    Quaternion rotation = local.rotation;
    Vector3 translation = local.translation;
    Vector3 scale = local.scale;
    for (int32_t i = 0; i < GetStageCount(); ++i) {
        const BlendStage& stage = GetStage(i);
        const NodeAnimation* animation = PlayableNodeAnimation(stage);
        if (!animation)
            continue;
        const float t = static_cast<float>(stage.fraction);
        const float w = stage.weight;
        const NodeKeyframe& k0 = animation->GetNodeKeyframe(static_cast<int32_t>(stage.key0));
        const NodeKeyframe& k1 = animation->GetNodeKeyframe(static_cast<int32_t>(stage.key1));
        // Slerp is used both between the keys and for the weight, so weight 1 replaces the running
        // rotation and weight 0 keeps it.
        rotation = Quaternion::Slerp(rotation, Quaternion::Slerp(k0.rotation, k1.rotation, t), w);
        const Vector3 place = k0.translation + (k1.translation - k0.translation) * t;
        // Weight example: running x 0, keyed x 4 and w 0.25 give x 1. A second stage then blends
        // from 1.
        translation = translation + (place - translation) * w;
        const Vector3 size = k0.scale + (k1.scale - k0.scale) * t;
        scale = scale + (size - scale) * w;
    }
    if (!IsFinite(rotation) || !IsFinite(translation) || !IsFinite(scale))
        return;
    local.rotation = rotation;
    local.translation = translation;
    local.scale = scale;
    // The identity flags are cleared without testing the new values, and the node is flagged so
    // its world transform is recomputed from them.
    local.isIdentity = false;
    local.rotationIsIdentity = false;
    node->worldTransformUpdate = true;
}

} // namespace Vorn
