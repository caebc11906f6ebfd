// Frames per second for the overlay, measured over windows of a little more than one
// second: the value stays 0 until the first window closes, and then changes once a second
// so that the number can be read.
#pragma once

#include <cstdint>

#include "host/FrameTimer.h"

namespace Vorn {

class FpsCounter {
public:
    // Once per frame: counts the frame with the time its own timer measured since the
    // previous one.
    void Update() { Count(timer.Delta()); }
    // Counts one frame that took `seconds`. When the window holds more than a second, the
    // value becomes frames / seconds and the window starts again with the second taken
    // off, so that the time past it carries into the next one.
    void Count(double seconds);
    // Back to 0 with a fresh timer, so that time spent before the frames (loading the
    // scene) is not counted as one long frame.
    void Reset();

    double GetValue() const { return value; }

private:
    int32_t frames = 0;
    FrameTimer timer;
    double accumulated = 0.0; // seconds of the frames counted
    double value = 0.0;       // frames per second of the last closed window
};

} // namespace Vorn
