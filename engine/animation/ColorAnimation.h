// Keyframe data for blending a colour: every key is a ColorKeyframe. Played by
// ColorAnimationController.
#pragma once

#include "engine/animation/Animation.h"
#include "engine/animation/ColorKeyframe.h"

namespace Vorn {

class ColorAnimation : public Animation {
    VORN_DECLARE_CLASS(ColorAnimation)
public:
    explicit ColorAnimation(const String& animationName = String());

    // Appends a key, taking ownership whatever the outcome; keys go in ascending time.
    // StatusOk, StatusFailed for a null key, StatusNoMemory.
    int AddKeyframe(ColorKeyframe* keyframe) { return AppendKeyframe(keyframe); }
    const ColorKeyframe& GetColorKeyframe(int32_t index) const
    {
        return *static_cast<const ColorKeyframe*>(GetKeyframe(index));
    }

protected:
    Keyframe* CreateKeyframe() const override;
};

VORN_REGISTER_CLASS(ColorAnimation)

} // namespace Vorn
