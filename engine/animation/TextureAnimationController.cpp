/*
 * Registers the flip-book controller and implements its update, which picks one texture from the
 * prepared stages and hands it to the controlled effect.
 */
#include "engine/animation/TextureAnimationController.h"

#include "engine/animation/TextureAnimation.h"
#include "engine/render/TextureEffect.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(TextureAnimationController, AnimationController, "Vorn.TextureAnimationController")

TextureAnimationController::TextureAnimationController(const String& controllerName)
    : AnimationController(controllerName)
{
}

void TextureAnimationController::Update(double elapsedSeconds)
{
    // The track is advanced before any of the checks below, whatever the controlled object is.
    AnimationController::Update(elapsedSeconds);
    Object* controlled = GetControlledObject();
    if (!active || !controlled || !controlled->IsKindOf(TextureEffect::TYPE))
        return;
    bool found = false;
    BaseTexture* shown = nullptr;
    for (int32_t i = 0; i < GetStageCount(); ++i) {
        const BlendStage& stage = GetStage(i);
        const Animation* animation = stage.animation.Get();
        // key0 is unsigned, so the count is cast for the comparison; a key index past the end
        // skips the stage instead of reading outside the keys.
        if (!animation || !animation->IsKindOf(TextureAnimation::TYPE) ||
            stage.key0 >= static_cast<uint32_t>(animation->GetKeyframeCount()))
            continue;
        // A later stage overwrites an earlier one; a key with no texture still counts and will
        // clear the effect's texture.
        shown = static_cast<const TextureAnimation*>(animation)->GetTextureKeyframe(int32_t(stage.key0)).texture.Get();
        found = true;
    }
    TextureEffect& effect = *static_cast<TextureEffect*>(controlled);
    // When no stage qualifies the effect keeps its texture; an unchanged texture is not set again.
    if (found && shown != effect.GetTexture())
        effect.SetTexture(shown);
}

} // namespace Vorn
