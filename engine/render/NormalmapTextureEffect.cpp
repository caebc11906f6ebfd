/*
 * Adds a normal map and its coordinate set to a texture effect. The map is updated after the
 * texture, searched after it, and streamed after its data as a link followed by the set.
 */
#include "engine/render/NormalmapTextureEffect.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(NormalmapTextureEffect, TextureEffect, "Vorn.NormalmapTextureEffect")

NormalmapTextureEffect::NormalmapTextureEffect(const String& effectName) : TextureEffect(effectName) {}

void NormalmapTextureEffect::SetNormalmapCoordinateSet(int32_t set)
{
    // The value is clamped first, so RefreshPasses and later passes only ever see a set from 0 to
    // 7.
    normalmapCoordinateSet = ClampCoordinateSet(set);
    RefreshPasses();
}

void NormalmapTextureEffect::Update(double elapsedSeconds)
{
    TextureEffect::Update(elapsedSeconds);
    if (normalmap)
        normalmap->Update(elapsedSeconds);
}

Object* NormalmapTextureEffect::GetObjectByName(const String& wanted)
{
    if (Object* found = TextureEffect::GetObjectByName(wanted))
        return found;
    // A null map ends the search with no result.
    return normalmap ? normalmap->GetObjectByName(wanted) : nullptr;
}

void NormalmapTextureEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    TextureEffect::CollectObjectsByType(type, found);
    if (normalmap)
        normalmap->CollectObjectsByType(type, found);
}

int NormalmapTextureEffect::Save(Stream& stream)
{
    // Only a failing base part is logged; map and set failures return StatusFailed silently.
    if (TextureEffect::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    if (SaveMapLink(stream, *this, normalmap.Get(), "текстуру") != 0 ||
        SaveCoordinateSet(stream, *this, normalmapCoordinateSet) != 0)
        return StatusFailed;
    return StatusOk;
}

int NormalmapTextureEffect::Load(Stream& stream)
{
    if (TextureEffect::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    BaseTexture* loaded = nullptr;
    // On failure the current map is kept, since SetNormalmap is not reached.
    if (LoadMapLink(stream, *this, loaded, "текстуру") != 0)
        return StatusFailed;
    SetNormalmap(loaded);
    int32_t set = 0;
    if (LoadCoordinateSet(stream, *this, set) != 0)
        return StatusFailed;
    // A stored set is clamped again on the way in.
    SetNormalmapCoordinateSet(set);
    return StatusOk;
}

} // namespace Vorn
