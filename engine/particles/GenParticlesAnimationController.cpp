/*
 * Implements the controller that sets a particle system's emission from the flag keys of its blend
 * stages. It clears the stop flag when the controller goes away.
 */
#include "engine/particles/GenParticlesAnimationController.h"

#include "engine/particles/GenParticlesAnimation.h"
#include "engine/particles/ParticleSystem.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(GenParticlesAnimationController, AnimationController, "Vorn.GenParticlesAnimationController")

GenParticlesAnimationController::GenParticlesAnimationController(const String& controllerName)
    : AnimationController(controllerName)
{
}

GenParticlesAnimationController::~GenParticlesAnimationController()
{
    // Without this reset, a system stopped by the last update would stay silent with no controller
    // left to restart it.
    if (ParticleSystem* system = GetControlledParticleSystem(*this))
        system->emissionStopped = false;
}

void GenParticlesAnimationController::Update(double elapsedSeconds)
{
    // The base update runs first, so each stage's key0 refers to this frame's time before any flag
    // is read.
    AnimationController::Update(elapsedSeconds);
    ParticleSystem* system = GetControlledParticleSystem(*this);
    if (!active || !system)
        return;
    // Stays true when no stage qualifies, so a track without usable keys leaves emission running.
    bool on = true;
    for (int32_t i = 0; i < GetStageCount(); ++i) {
        const BlendStage& stage = GetStage(i);
        const Animation* animation = stage.animation.Get();
        // A file may hand this player any kind of animation, and keys it does not have.
        if (!animation || !animation->IsKindOf(GenParticlesAnimation::TYPE) ||
            stage.key0 >= static_cast<uint32_t>(animation->GetKeyframeCount()))
            continue;
        // Each qualifying stage overwrites the last; stages with flags false then true leave on =
        // true.
        on = static_cast<const GenParticlesAnimation*>(animation)->GetFlagKeyframe(int32_t(stage.key0)).flag;
    }
    system->emissionStopped = !on;
}

} // namespace Vorn
