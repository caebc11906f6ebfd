// One way of drawing an effect: an array of passes that Validate creates when the
// renderer can run them. An effect lists its techniques from the most demanding to the
// most modest and keeps the first that validates. A technique is not an Object: it is
// neither streamed nor shared, and its effect owns it.
#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Pointer.h"
#include "engine/render/Pass.h"

namespace Vorn {

class Effect;
class Renderer;

class Technique {
public:
    explicit Technique(Effect* owner = nullptr) : effect(owner), passes(0, 1) {}
    // Releases the passes.
    virtual ~Technique() = default;
    Technique(const Technique&) = delete;
    Technique& operator=(const Technique&) = delete;

    // True when the current renderer can run this technique; creates the passes the first
    // time it answers true.
    virtual bool Validate() = 0;

    int32_t GetPassCount() const { return passes.GetCount(); }
    // Null outside the array.
    Pass* GetPass(int32_t index) const;
    // Makes pass index the renderer's current pass, sets its states and binds what it
    // needs. The pass's answer (Pass.h), drawn only on PassDraw; StatusFailed for an index
    // outside the array.
    int ApplyPass(int32_t index, Renderer& renderer);
    // Marks every pass changed so that the renderer rebuilds what it cached for it.
    void RefreshPasses();

    Effect* GetEffect() const { return effect; }
    void SetEffect(Effect* owner) { effect = owner; }

protected:
    // StatusOk, StatusNoMemory, or StatusMissing for a null pass.
    int AddPass(Pass* pass);

    Effect* effect; // raw: the effect owns the technique
    Array<Pointer<Pass>> passes;
};

} // namespace Vorn
