/*
 * Gives colour animation its key record type: every key the base creates through CreateKeyframe is
 * a ColorKeyframe, or null if allocation fails.
 */
#include "engine/animation/ColorAnimation.h"

#include <new>

namespace Vorn {

VORN_IMPLEMENT_CLASS(ColorAnimation, Animation, "Vorn.ColorAnimation")

ColorAnimation::ColorAnimation(const String& animationName) : Animation(animationName) {}

Keyframe* ColorAnimation::CreateKeyframe() const
{
    return new (std::nothrow) ColorKeyframe();
}

} // namespace Vorn
