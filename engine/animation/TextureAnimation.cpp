/*
 * Registers the flip-book animation type and makes its texture keys.
 */
#include "engine/animation/TextureAnimation.h"

#include <new>

namespace Vorn {

VORN_IMPLEMENT_CLASS(TextureAnimation, Animation, "Vorn.TextureAnimation")

TextureAnimation::TextureAnimation(const String& animationName) : Animation(animationName) {}

Keyframe* TextureAnimation::CreateKeyframe() const
{
    // Nothrow, so running out of memory yields null rather than an exception.
    return new (std::nothrow) TextureKeyframe();
}

} // namespace Vorn
