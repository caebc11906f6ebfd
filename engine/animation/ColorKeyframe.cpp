/*
 * Streams a colour key: the base key's time first, then the colour. Each failure is logged and
 * returned as StatusFailed, and Save and Load keep the same order.
 */
#include "engine/animation/ColorKeyframe.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

int ColorKeyframe::Save(Stream& stream)
{
    if (Keyframe::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные кифрейма.");
        return StatusFailed;
    }
    if (stream.WriteColor(color) != 0) {
        LogError("Невозможно сохранить данные кифрейма.");
        return StatusFailed;
    }
    return StatusOk;
}

int ColorKeyframe::Load(Stream& stream)
{
    if (Keyframe::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные кифрейма.");
        return StatusFailed;
    }
    // A failed colour read stops the load with StatusFailed after the time has already been read
    // into the key.
    if (stream.ReadColor(color) != 0) {
        LogError("Невозможно загрузить данные кифрейма.");
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
