/*
 * Streams and searches the one held light: searches are handed to the light itself, and a stream
 * failure is logged with the light's name and ID.
 */
#include "engine/render/LightHolder.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

int LightHolder::Save(Stream& stream)
{
    if (stream.WriteObject(light.Get()) == 0)
        return StatusOk;
    LogError("Невозможно сохранить источник света. Имя[%s] ID[%d]", light ? light->GetName().GetBuffer() : "",
             light ? light->GetID() : -1);
    return StatusFailed;
}

int LightHolder::Load(Stream& stream)
{
    Light* loaded = nullptr;
    // On a failed read the function returns before SetLight, so the current light stays.
    if (stream.ReadOwnedObject(loaded) != 0) {
        LogError("Невозможно загрузить источник света.");
        return StatusFailed;
    }
    SetLight(loaded);
    return StatusOk;
}

Object* LightHolder::GetObjectByName(const String& wanted)
{
    return light ? light->GetObjectByName(wanted) : nullptr;
}

void LightHolder::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    if (light)
        light->CollectObjectsByType(type, found);
}

} // namespace Vorn
