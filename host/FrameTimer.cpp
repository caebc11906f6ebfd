/*
 * Reads the platform clock in milliseconds: Reset and Resume set the reference points, and Delta
 * returns the seconds since the last reading.
 */
#include "host/FrameTimer.h"

#include "engine/core/Platform.h"

namespace Vorn {

FrameTimer::FrameTimer()
{
    Reset();
}

void FrameTimer::Reset()
{
    start = last = GetTimeMs();
    offset = 0.0;
    paused = false;
}

void FrameTimer::Resume()
{
    const double now = GetTimeMs();
    if (paused) {
        start = now - offset + start;
        paused = false;
    } else {
        start = now;
    }
    // Setting `last` here keeps the time before Resume out of the next Delta.
    last = now;
    offset = 0.0;
}

double FrameTimer::Delta()
{
    const double now = GetTimeMs();
    const double seconds = (now - last) * 0.001;
    last = now;
    return seconds;
}

} // namespace Vorn
