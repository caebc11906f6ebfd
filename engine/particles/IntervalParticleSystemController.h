// Makes a particle system emit in regular bursts: emission is on for onTime seconds at the
// start of every period and off for the rest. The clock runs for the controller's whole
// life, so the pattern keeps its phase; it is kept as the place in the current period, so
// that it keeps its precision however long the saver runs. Only emission is switched:
// live particles carry on. Destroying the controller while it is attached switches
// emission on again.
#pragma once

#include "engine/animation/Controller.h"

namespace Vorn {

class IntervalParticleSystemController : public Controller {
    VORN_DECLARE_CLASS(IntervalParticleSystemController)
public:
    explicit IntervalParticleSystemController(const String& controllerName = String());
    ~IntervalParticleSystemController() override;

    // Streaming, after Controller's part: period, then onTime.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // When active: the clock moves on; then, for a controlled particle system, the place
    // p in the period (fmod of the clock by the period) stops emission when p > onTime
    // and starts it when p < onTime; at p = onTime, or when p is no number (a period of
    // 0), the flag stays as it is.
    void Update(double elapsedSeconds) override;

    float GetElapsed() const { return elapsed; }

    float period = 1.0f;  // seconds
    float onTime = 0.5f;  // seconds of emission at the start of each period

private:
    float elapsed = 0.0f; // seconds into the current period (since construction without one); not stored
};

VORN_REGISTER_CLASS(IntervalParticleSystemController)

} // namespace Vorn
