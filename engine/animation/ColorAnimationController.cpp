/*
 * Plays colour keys into a ColorEffect. After the base controller prepares the stages, each
 * playable stage's two keys are interpolated by its fraction and folded into a running colour by
 * its weight. The result is written only when all four channels are finite.
 */
#include "engine/animation/ColorAnimationController.h"

#include <cmath>

#include "engine/animation/ColorAnimation.h"
#include "engine/render/ColorEffect.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(ColorAnimationController, AnimationController, "Vorn.ColorAnimationController")

namespace {

// The stage's animation when it holds colour keys and the stage's keys lie inside it.
const ColorAnimation* PlayableColorAnimation(const BlendStage& stage)
{
    const Animation* animation = stage.animation.Get();
    if (!animation || !animation->IsKindOf(ColorAnimation::TYPE))
        return nullptr;
    // The count is taken as unsigned, so each key index is checked with a single comparison, and
    // an empty animation rejects every stage.
    const uint32_t count = static_cast<uint32_t>(animation->GetKeyframeCount());
    if (stage.key0 >= count || stage.key1 >= count)
        return nullptr;
    return static_cast<const ColorAnimation*>(animation);
}

float Mix(float from, float to, float t)
{
    // Linear step: t = 0 gives from, and t = 1 gives to.
    return (to - from) * t + from;
}

Color Mix(const Color& from, const Color& to, float t)
{
    return Color(Mix(from.r, to.r, t), Mix(from.g, to.g, t), Mix(from.b, to.b, t), Mix(from.a, to.a, t));
}

bool IsFinite(const Color& c)
{
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

} // namespace

ColorAnimationController::ColorAnimationController(const String& controllerName)
    : AnimationController(controllerName)
{
}

void ColorAnimationController::Update(double elapsedSeconds)
{
    AnimationController::Update(elapsedSeconds);
    Object* controlled = GetControlledObject();
    if (!active || !controlled || !controlled->IsKindOf(ColorEffect::TYPE))
        return;
    ColorEffect& effect = *static_cast<ColorEffect*>(controlled);
    // Stages fold in order onto the current colour. For example, a stage at weight 0.5 over red
    // (1, 0, 0, 1), playing blue (0, 0, 1, 1), gives (0.5, 0, 0.5, 1).
    Color blended = effect.color;
    for (int32_t i = 0; i < GetStageCount(); ++i) {
        const BlendStage& stage = GetStage(i);
        const ColorAnimation* animation = PlayableColorAnimation(stage);
        // A stage with no colour animation, or with keys out of range, leaves the running colour
        // unchanged.
        if (!animation)
            continue;
        const Color& from = animation->GetColorKeyframe(int32_t(stage.key0)).color;
        const Color& to = animation->GetColorKeyframe(int32_t(stage.key1)).color;
        blended = Mix(blended, Mix(from, to, static_cast<float>(stage.fraction)), stage.weight);
    }
    if (IsFinite(blended))
        effect.color = blended;
}

} // namespace Vorn
