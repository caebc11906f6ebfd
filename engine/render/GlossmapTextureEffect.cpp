/*
 * Extends a textured effect with a glossmap and the coordinate set it reads. The glossmap advances
 * after the texture in Update and is searched after it. Save writes the parent's data, the
 * glossmap link, then the set, and Load reads them in that order. Load passes the set through the
 * clamping setter.
 */
#include "engine/render/GlossmapTextureEffect.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(GlossmapTextureEffect, TextureEffect, "Vorn.GlossmapTextureEffect")

GlossmapTextureEffect::GlossmapTextureEffect(const String& effectName) : TextureEffect(effectName) {}

void GlossmapTextureEffect::SetGlossmapCoordinateSet(int32_t set)
{
    glossmapCoordinateSet = ClampCoordinateSet(set);
    // After clamping, the passes are refreshed so they copy the effect's settings again.
    RefreshPasses();
}

void GlossmapTextureEffect::Update(double elapsedSeconds)
{
    TextureEffect::Update(elapsedSeconds);
    if (glossmap)
        glossmap->Update(elapsedSeconds);
}

Object* GlossmapTextureEffect::GetObjectByName(const String& wanted)
{
    if (Object* found = TextureEffect::GetObjectByName(wanted))
        return found;
    return glossmap ? glossmap->GetObjectByName(wanted) : nullptr;
}

void GlossmapTextureEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    TextureEffect::CollectObjectsByType(type, found);
    if (glossmap)
        glossmap->CollectObjectsByType(type, found);
}

int GlossmapTextureEffect::Save(Stream& stream)
{
    // A parent failure is logged and stops before any glossmap data is written.
    if (TextureEffect::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    if (SaveMapLink(stream, *this, glossmap.Get(), "текстуру") != 0 ||
        SaveCoordinateSet(stream, *this, glossmapCoordinateSet) != 0)
        return StatusFailed;
    return StatusOk;
}

int GlossmapTextureEffect::Load(Stream& stream)
{
    if (TextureEffect::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    BaseTexture* loaded = nullptr;
    // A failed link stops here, before SetGlossmap, so the current glossmap is kept.
    if (LoadMapLink(stream, *this, loaded, "текстуру") != 0)
        return StatusFailed;
    SetGlossmap(loaded);
    int32_t set = 0;
    if (LoadCoordinateSet(stream, *this, set) != 0)
        return StatusFailed;
    // The set is clamped here.
    SetGlossmapCoordinateSet(set);
    return StatusOk;
}

} // namespace Vorn
