/*
 * Maps a track phase onto one animation's local time and streams a frame's six fields. The fields
 * go in the order reference, mode, start, end, rate, offset. That order matches the controller's
 * minimum frame size of one reference, a 4-byte mode and four doubles.
 */
#include "engine/animation/AnimationFrame.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

AnimationFrame::AnimationFrame(Animation* frameAnimation, int32_t frameMode, double frameStart, double frameEnd,
                               double frameRate, double frameOffset)
    : animation(frameAnimation), mode(frameMode), start(frameStart), end(frameEnd), rate(frameRate),
      offset(frameOffset)
{
}

double AnimationFrame::LocalTime(double phase) const
{
    const double length = end - start;
    if (length == 0.0)
        return 0.0;
    // Example: start 0.2, end 0.6, rate 2, offset 0 at phase 0.4 gives (0.2 * 2) / 0.4 = 1.0, one
    // full cycle.
    const double u = ((phase - start) * rate + offset) / length;
    // A huge rate or a NaN field yields an infinite or NaN result, which reads as 0.
    return std::isfinite(u) ? u : 0.0;
}

int AnimationFrame::Save(Stream& stream)
{
    if (stream.WriteObject(animation.Get()) != 0) {
        LogError("Невозможно сохранить анимацию фрейма анимации.");
        return StatusFailed;
    }
    stream.WriteInt32(mode);
    stream.WriteDouble(start);
    stream.WriteDouble(end);
    stream.WriteDouble(rate);
    if (stream.WriteDouble(offset) != 0) {
        LogError("Невозможно сохранить данные стадии блендинга анимации.");
        return StatusFailed;
    }
    return StatusOk;
}

int AnimationFrame::Load(Stream& stream)
{
    Animation* loaded = nullptr;
    if (stream.ReadOwnedObject(loaded) != 0) {
        LogError("Невозможно загрузить анимацию фрейма анимации.");
        return StatusFailed;
    }
    // The frame takes the new animation only after its reference has been read; on failure the old
    // one stays.
    animation = loaded;
    stream.ReadInt32(mode);
    stream.ReadDouble(start);
    stream.ReadDouble(end);
    stream.ReadDouble(rate);
    if (stream.ReadDouble(offset) != 0) {
        LogError("Невозможно загрузить данные стадии блендинга анимации.");
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
