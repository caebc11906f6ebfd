/*
 * Gives NodeKeyframe its constructor and its streaming: the base Keyframe part first, then
 * translation, rotation and scale in that order, with Load reading exactly what Save writes.
 */
#include "engine/animation/NodeKeyframe.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

NodeKeyframe::NodeKeyframe(double keyTime, const Vector3& keyTranslation, const Quaternion& keyRotation,
                           const Vector3& keyScale)
    : translation(keyTranslation), rotation(keyRotation), scale(keyScale)
{
    // time belongs to the base Keyframe, so it is assigned in the body; a derived initialiser list
    // cannot name a base member.
    time = keyTime;
}

int NodeKeyframe::Save(Stream& stream)
{
    if (Keyframe::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные кифрейма.");
        return StatusFailed;
    }
    stream.WriteVector3(translation);
    stream.WriteQuaternion(rotation);
    // Success is taken from the scale write, the last of the three, and Load mirrors this with the
    // scale read.
    if (stream.WriteVector3(scale) != 0) {
        LogError("Невозможно сохранить данные кифрейма.");
        return StatusFailed;
    }
    return StatusOk;
}

int NodeKeyframe::Load(Stream& stream)
{
    if (Keyframe::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные кифрейма.");
        return StatusFailed;
    }
    stream.ReadVector3(translation);
    stream.ReadQuaternion(rotation);
    if (stream.ReadVector3(scale) != 0) {
        LogError("Невозможно загрузить данные кифрейма.");
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
