// Keyframe data for flip-book animation: every key is a TextureKeyframe naming the
// texture shown from its time until the next key's. Played by TextureAnimationController.
#pragma once

#include "engine/animation/Animation.h"
#include "engine/animation/TextureKeyframe.h"

namespace Vorn {

class TextureAnimation : public Animation {
    VORN_DECLARE_CLASS(TextureAnimation)
public:
    explicit TextureAnimation(const String& animationName = String());

    // Appends a key, taking ownership whatever the outcome; keys go in ascending time.
    // StatusOk, StatusFailed for a null key, StatusNoMemory.
    int AddKeyframe(TextureKeyframe* keyframe) { return AppendKeyframe(keyframe); }
    const TextureKeyframe& GetTextureKeyframe(int32_t index) const
    {
        return *static_cast<const TextureKeyframe*>(GetKeyframe(index));
    }

protected:
    Keyframe* CreateKeyframe() const override;
};

VORN_REGISTER_CLASS(TextureAnimation)

} // namespace Vorn
