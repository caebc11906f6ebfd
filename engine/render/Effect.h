// Everything the engine draws is drawn through an effect: an ordered list of techniques,
// most demanding first, of which the first the renderer can run is chosen the first time
// the pass count is asked for, and kept for the effect's life. The node being drawn is
// drawn once per pass of that technique. Techniques and passes are not streamed; concrete
// effects rebuild them.
#pragma once

#include <cstdint>

#include "engine/core/Object.h"

namespace Vorn {

class Renderer;
class Technique;

class Effect : public Object {
    VORN_DECLARE_CLASS(Effect)
public:
    // Destroys the techniques, which release their passes.
    ~Effect() override;

    // Per frame: the controllers attached to the effect.
    virtual void Update(double elapsedSeconds);
    virtual void Enable() { enabled = true; }
    virtual void Disable() { enabled = false; }
    bool IsEnabled() const { return enabled; }

    // Techniques ---------------------------------------------------------------------------
    // Takes ownership and puts the technique first, so concrete effects add theirs from
    // the most modest to the most demanding. StatusOk, StatusNoMemory (the technique is
    // destroyed), StatusMissing for a null one.
    int AddTechnique(Technique* technique);
    int32_t GetTechniqueCount() const { return numTechniques; }
    Technique* GetTechnique(int32_t index) const;
    // Null until a technique has been chosen.
    Technique* GetCurrentTechnique() const { return currentTechnique; }

    // Passes -------------------------------------------------------------------------------
    // The chosen technique's pass count. Before one is chosen, the first technique that
    // validates becomes current and all its passes are refreshed; with none, 0 (and the
    // search runs again at the next call).
    int32_t GetPassCount();
    // Refreshes every pass of the chosen technique; nothing before one is chosen.
    void RefreshPasses();
    // Applies pass index of the chosen technique and hands on the pass's answer (Pass.h):
    // drawn only on PassDraw; StatusFailed before a technique is chosen.
    int ApplyPass(int32_t index, Renderer& renderer);

protected:
    explicit Effect(const String& effectName = String());

    Technique** techniques;      // owned, most preferred first
    int32_t numTechniques;
    Technique* currentTechnique; // one of techniques, or null until chosen
    bool enabled;                // true; not stored
};

VORN_REGISTER_CLASS(Effect)

} // namespace Vorn
