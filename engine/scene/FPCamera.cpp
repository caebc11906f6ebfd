/*
 * Streams an FPCamera after its Camera part: fpValueA and fpValueB as floats, then fpFlag, written
 * and read in the same order so a saved scene loads field for field.
 */
#include "engine/scene/FPCamera.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(FPCamera, Camera, "Vorn.FPCamera")

int FPCamera::Save(Stream& stream)
{
    if (Camera::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    stream.WriteFloat(fpValueA);
    stream.WriteFloat(fpValueB);
    if (stream.WriteBool(fpFlag) != 0) {
        LogError("Невозможно сохранить данные камеры. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int FPCamera::Load(Stream& stream)
{
    // When Camera's part fails, nothing more is read, so the three fields keep the values they had
    // before the load.
    if (Camera::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    stream.ReadFloat(fpValueA);
    stream.ReadFloat(fpValueB);
    if (stream.ReadBool(fpFlag) != 0) {
        LogError("Невозможно загрузить данные камеры. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
