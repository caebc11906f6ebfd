/*
 * Streams a flag key: the base key's time first, then the flag. Each failure is logged and
 * returned as StatusFailed, and Save and Load keep the same order.
 */
#include "engine/animation/FlagKeyframe.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

int FlagKeyframe::Save(Stream& stream)
{
    if (Keyframe::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные кифрейма.");
        return StatusFailed;
    }
    if (stream.WriteBool(flag) != 0) {
        LogError("Невозможно сохранить данные кифрейма.");
        return StatusFailed;
    }
    return StatusOk;
}

int FlagKeyframe::Load(Stream& stream)
{
    if (Keyframe::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные кифрейма.");
        return StatusFailed;
    }
    // A failed flag read stops the load with StatusFailed after the time has already been read
    // into the key.
    if (stream.ReadBool(flag) != 0) {
        LogError("Невозможно загрузить данные кифрейма.");
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
