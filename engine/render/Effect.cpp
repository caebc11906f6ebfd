/*
 * Keeps an owned array of techniques, each new one put at index 0, and picks the first that
 * validates only when the pass count is asked for; pass refreshing and applying then go to that
 * chosen technique, and return nothing useful before the choice is made.
 */
#include "engine/render/Effect.h"

#include <new>

#include "engine/core/Status.h"
#include "engine/render/Technique.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(Effect, Object, "Vorn.Effect")

Effect::Effect(const String& effectName)
    : Object(effectName), techniques(nullptr), numTechniques(0), currentTechnique(nullptr), enabled(true)
{
}

Effect::~Effect()
{
    // Each technique is deleted before the array that holds the pointers.
    for (int32_t i = 0; i < numTechniques; ++i)
        delete techniques[i];
    delete[] techniques;
}

void Effect::Update(double elapsedSeconds)
{
    UpdateControllers(elapsedSeconds);
}

// The array grows by exactly one per call and is copied whole each time. For example, adding A and
// then B leaves [B, A]. On an allocation failure the technique is still destroyed, so the caller
// gives it up either way.
int Effect::AddTechnique(Technique* technique)
{
    if (!technique)
        return StatusMissing;
    Technique** grown = new (std::nothrow) Technique*[static_cast<size_t>(numTechniques) + 1];
    if (!grown) {
        delete technique;
        return StatusNoMemory;
    }
    grown[0] = technique;
    for (int32_t i = 0; i < numTechniques; ++i)
        grown[i + 1] = techniques[i];
    delete[] techniques;
    techniques = grown;
    ++numTechniques;
    // The technique only learns its effect once it is safely stored.
    technique->SetEffect(this);
    return StatusOk;
}

Technique* Effect::GetTechnique(int32_t index) const
{
    return index >= 0 && index < numTechniques ? techniques[index] : nullptr;
}

// The choice is made once. If no technique validates, currentTechnique stays null and the whole
// search runs again on the next call.
int32_t Effect::GetPassCount()
{
    if (currentTechnique)
        return currentTechnique->GetPassCount();
    for (int32_t i = 0; i < numTechniques; ++i) {
        if (techniques[i]->Validate()) {
            currentTechnique = techniques[i];
            currentTechnique->RefreshPasses();
            return currentTechnique->GetPassCount();
        }
    }
    return 0;
}

void Effect::RefreshPasses()
{
    if (currentTechnique)
        currentTechnique->RefreshPasses();
}

int Effect::ApplyPass(int32_t index, Renderer& renderer)
{
    return currentTechnique ? currentTechnique->ApplyPass(index, renderer) : StatusFailed;
}

} // namespace Vorn
