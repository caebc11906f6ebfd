// Keyframe data for switching particle emission on and off: every key is a FlagKeyframe
// (a new one reads true). Played by GenParticlesAnimationController.
#pragma once

#include "engine/animation/Animation.h"
#include "engine/animation/FlagKeyframe.h"

namespace Vorn {

class GenParticlesAnimation : public Animation {
    VORN_DECLARE_CLASS(GenParticlesAnimation)
public:
    explicit GenParticlesAnimation(const String& animationName = String());

    // Appends a key, taking ownership whatever the outcome; keys go in ascending time.
    // StatusOk, StatusFailed for a null key, StatusNoMemory.
    int AddKeyframe(FlagKeyframe* keyframe) { return AppendKeyframe(keyframe); }
    const FlagKeyframe& GetFlagKeyframe(int32_t index) const
    {
        return *static_cast<const FlagKeyframe*>(GetKeyframe(index));
    }

protected:
    Keyframe* CreateKeyframe() const override;
};

VORN_REGISTER_CLASS(GenParticlesAnimation)

} // namespace Vorn
