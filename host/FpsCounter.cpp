#include "host/FpsCounter.h"

namespace Vorn {

void FpsCounter::Count(double seconds)
{
    ++frames;
    accumulated += seconds;
    // Example: 61 frames of 1/60 s reach about 1.0167 s, the value becomes 60, and about 0.0167 s
    // carries on.
    if (accumulated > 1.0) {
        value = frames / accumulated;
        accumulated -= 1.0;
        frames = 0;
    }
}

void FpsCounter::Reset()
{
    frames = 0;
    accumulated = 0.0;
    value = 0.0;
    timer.Reset();
}

} // namespace Vorn
