/*
 * Implements GenParticlesAnimation's type data and a keyframe factory that makes each new key a
 * FlagKeyframe.
 */
#include "engine/particles/GenParticlesAnimation.h"

#include <new>

namespace Vorn {

VORN_IMPLEMENT_CLASS(GenParticlesAnimation, Animation, "Vorn.GenParticlesAnimation")

GenParticlesAnimation::GenParticlesAnimation(const String& animationName) : Animation(animationName) {}

Keyframe* GenParticlesAnimation::CreateKeyframe() const
{
    // If allocation fails, this returns null instead of throwing.
    return new (std::nothrow) FlagKeyframe();
}

} // namespace Vorn
