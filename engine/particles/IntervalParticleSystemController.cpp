/*
 * Implements the interval controller. Update advances a clock wrapped to the period and compares
 * the place in the period with onTime to set the system's stop flag. Save and Load stream period
 * and onTime after the base Controller data.
 */
#include "engine/particles/IntervalParticleSystemController.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/particles/ParticleSystem.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(IntervalParticleSystemController, Controller, "Vorn.IntervalParticleSystemController")

IntervalParticleSystemController::IntervalParticleSystemController(const String& controllerName)
    : Controller(controllerName)
{
}

IntervalParticleSystemController::~IntervalParticleSystemController()
{
    if (ParticleSystem* system = GetControlledParticleSystem(*this))
        system->emissionStopped = false;
}

void IntervalParticleSystemController::Update(double elapsedSeconds)
{
    // While inactive, the clock stops too, so the phase resumes where it paused.
    if (!active)
        return;
    // Kept to its place in the period: a float clock that only grew would after a day or
    // two round every frame's time away, and the pattern would stand still.
    double next = elapsed + elapsedSeconds;
    // With a period of 0, fmod gives NaN. The clock is then left unwrapped, for example 0.9 + 0.3
    // stays 1.2.
    const double place = std::fmod(next, double(period));
    if (std::isfinite(place))
        next = place;
    // Clamped so that a huge double does not overflow the float. The clock moves even without a
    // controlled system, which keeps the phase.
    elapsed = next > MaxFloat ? MaxFloat : next < -MaxFloat ? -MaxFloat : static_cast<float>(next);
    ParticleSystem* system = GetControlledParticleSystem(*this);
    if (!system)
        return;
    // Recomputed from the narrowed float, because rounding can carry 0.99999999 up to exactly
    // 1.0f; fmod then gives 0, and p stays below the period. With period 1 and onTime 0.5, a clock
    // of 0.2 turns emission on.
    const double p = std::fmod(double(elapsed), double(period));
    if (p > onTime)
        system->emissionStopped = true;
    else if (p < onTime)
        system->emissionStopped = false;
}

int IntervalParticleSystemController::Save(Stream& stream)
{
    if (Controller::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    // The stream status is checked once, after both writes.
    stream.WriteFloat(period);
    stream.WriteFloat(onTime);
    if (stream.GetStatus() != 0) {
        LogError("Невозможно сохранить данные интервальной системы частиц. Имя[%s] ID[%d]", name.GetBuffer(),
                 GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int IntervalParticleSystemController::Load(Stream& stream)
{
    if (Controller::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    // The values are read straight into the members; the status check follows both reads.
    stream.ReadFloat(period);
    stream.ReadFloat(onTime);
    if (stream.GetStatus() != 0) {
        LogError("Невозможно загрузить данные интервальной системы частиц. ID[%d] Имя[%s]", GetID(),
                 name.GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
