/*
 * Streams the parallax parameters on top of the normal-map effect's data. Save writes the base
 * part, then the scale, then the bias, and Load reads them back in that same order. Either method
 * stops with StatusFailed at the first part that fails, and logs which part it was.
 */
#include "engine/render/ParallaxTextureEffect.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(ParallaxTextureEffect, NormalmapTextureEffect, "Vorn.ParallaxTextureEffect")

ParallaxTextureEffect::ParallaxTextureEffect(const String& effectName) : NormalmapTextureEffect(effectName) {}

int ParallaxTextureEffect::Save(Stream& stream)
{
    if (NormalmapTextureEffect::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    // The stream's status is sticky, so it tells whether either write failed.
    stream.WriteFloat(parallaxScale);
    if (stream.WriteFloat(parallaxBias) != 0) {
        LogError("Невозможно сохранить данные параллакса. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int ParallaxTextureEffect::Load(Stream& stream)
{
    if (NormalmapTextureEffect::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    // Read in the order Save wrote them. Only the second read's status is tested, which relies on
    // the same sticky stream status noted in Save.
    stream.ReadFloat(parallaxScale);
    if (stream.ReadFloat(parallaxBias) != 0) {
        LogError("Невозможно загрузить данные параллакса. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
