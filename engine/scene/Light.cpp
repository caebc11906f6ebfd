/*
 * Streams a light's parameters after its Node part. Save and Load walk the same fields in the same
 * order, so a field added to one must be added to the other at the same place.
 */
#include "engine/scene/Light.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(Light, Node, "Vorn.Light")

Light::Light(int32_t type, const String& lightName) : Node(lightName), lightType(type) {}

int Light::Save(Stream& stream)
{
    if (Node::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    // This order is the file format: Load reads the same sequence, and inserting or moving a field
    // makes files written before it unreadable.
    stream.WriteInt32(lightType);
    stream.WriteColor(ambient);
    stream.WriteColor(diffuse);
    stream.WriteColor(specular);
    stream.WriteFloat(attenuationConstant);
    stream.WriteFloat(attenuationLinear);
    stream.WriteFloat(attenuationQuadratic);
    stream.WriteBool(attenuate);
    stream.WriteFloat(spotFalloff);
    if (stream.WriteFloat(spotAngle) != 0) {
        LogError("Невозможно сохранить данные источника света. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int Light::Load(Stream& stream)
{
    if (Node::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    // The stored type code replaces the one given at construction as it stands, so a loaded light
    // takes its type from the file.
    stream.ReadInt32(lightType);
    stream.ReadColor(ambient);
    stream.ReadColor(diffuse);
    stream.ReadColor(specular);
    stream.ReadFloat(attenuationConstant);
    stream.ReadFloat(attenuationLinear);
    stream.ReadFloat(attenuationQuadratic);
    stream.ReadBool(attenuate);
    stream.ReadFloat(spotFalloff);
    if (stream.ReadFloat(spotAngle) != 0) {
        LogError("Невозможно загрузить данные источника света. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
