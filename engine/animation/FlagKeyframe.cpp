#include "engine/animation/FlagKeyframe.h"

#include "engine/core/Log.h"
#include "engine/core/Stream.h"

namespace Vorn {

int FlagKeyframe::Save(Stream& stream)
{
    if (Keyframe::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные кифрейма.");
        return 1;
    }
    if (stream.WriteBool(flag) != 0) {
        LogError("Невозможно сохранить данные кифрейма.");
        return 1;
    }
    return 0;
}

int FlagKeyframe::Load(Stream& stream)
{
    if (Keyframe::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные кифрейма.");
        return 1;
    }
    if (stream.ReadBool(flag) != 0) {
        LogError("Невозможно загрузить данные кифрейма.");
        return 1;
    }
    return 0;
}

} // namespace Vorn
