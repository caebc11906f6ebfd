/*
 * Stores a normal map and its coordinate set on top of a lightmap effect. The map is updated and
 * searched after the lightmap effect, and streamed after its data.
 */
#include "engine/render/NormalmapLightmapTextureEffect.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(NormalmapLightmapTextureEffect, LightmapTextureEffect, "Vorn.NormalmapLightmapTextureEffect")

NormalmapLightmapTextureEffect::NormalmapLightmapTextureEffect(const String& effectName) : LightmapTextureEffect(effectName) {}

void NormalmapLightmapTextureEffect::SetNormalmapCoordinateSet(int32_t set)
{
    // The set is stored before RefreshPasses runs, so that call sees the clamped value.
    normalmapCoordinateSet = ClampCoordinateSet(set);
    RefreshPasses();
}

void NormalmapLightmapTextureEffect::Update(double elapsedSeconds)
{
    LightmapTextureEffect::Update(elapsedSeconds);
    if (normalmap)
        normalmap->Update(elapsedSeconds);
}

Object* NormalmapLightmapTextureEffect::GetObjectByName(const String& wanted)
{
    if (Object* found = LightmapTextureEffect::GetObjectByName(wanted))
        return found;
    return normalmap ? normalmap->GetObjectByName(wanted) : nullptr;
}

void NormalmapLightmapTextureEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    LightmapTextureEffect::CollectObjectsByType(type, found);
    if (normalmap)
        normalmap->CollectObjectsByType(type, found);
}

int NormalmapLightmapTextureEffect::Save(Stream& stream)
{
    // A failing base part is logged with the name and ID; later failures return StatusFailed
    // without a log.
    if (LightmapTextureEffect::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    // Because of ||, the coordinate set is not written when the map link fails.
    if (SaveMapLink(stream, *this, normalmap.Get(), "текстуру") != 0 ||
        SaveCoordinateSet(stream, *this, normalmapCoordinateSet) != 0)
        return StatusFailed;
    return StatusOk;
}

int NormalmapLightmapTextureEffect::Load(Stream& stream)
{
    if (LightmapTextureEffect::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    BaseTexture* loaded = nullptr;
    if (LoadMapLink(stream, *this, loaded, "текстуру") != 0)
        return StatusFailed;
    // The map is replaced before the set is read, so a failure there leaves the new map with the
    // old set.
    SetNormalmap(loaded);
    int32_t set = 0;
    if (LoadCoordinateSet(stream, *this, set) != 0)
        return StatusFailed;
    // Going through the setter clamps a stored set outside 0 to 7 and runs RefreshPasses.
    SetNormalmapCoordinateSet(set);
    return StatusOk;
}

} // namespace Vorn
