/*
 * Holds a technique's passes in an array and applies them by index, where an index outside the
 * array gives a null pass and ApplyPass answers that with StatusFailed.
 */
#include "engine/render/Technique.h"

#include "engine/core/Status.h"
#include "engine/render/Renderer.h"

namespace Vorn {

Pass* Technique::GetPass(int32_t index) const
{
    return index >= 0 && index < passes.GetCount() ? passes[index].Get() : nullptr;
}

int Technique::ApplyPass(int32_t index, Renderer& renderer)
{
    Pass* pass = GetPass(index);
    if (!pass)
        return StatusFailed;
    // The renderer gets the pass before Apply runs, so the pass binds its states with itself
    // current.
    renderer.SetCurrentPass(pass);
    renderer.SetPass(pass);
    return pass->Apply();
}

void Technique::RefreshPasses()
{
    for (int32_t i = 0; i < passes.GetCount(); ++i)
        if (passes[i])
            passes[i]->Refresh();
}

int Technique::AddPass(Pass* pass)
{
    if (!pass)
        return StatusMissing;
    return passes.Append(Pointer<Pass>(pass)) == StatusOk ? StatusOk : StatusNoMemory;
}

} // namespace Vorn
