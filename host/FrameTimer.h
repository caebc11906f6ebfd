// Frame time from the system tick count (millisecond resolution): Delta gives the seconds
// since the previous call, and can be 0 for very fast frames.
#pragma once

namespace Vorn {

class FrameTimer {
public:
    FrameTimer();

    // Starts counting afresh: start = last = now, not paused.
    void Reset();
    // Continues after a pause, keeping the time counted before it.
    void Resume();
    // Seconds since the previous Delta (or Reset / Resume).
    double Delta();

private:
    double start;  // milliseconds
    double offset; // milliseconds counted before a pause
    double last;   // milliseconds at the previous reading
    bool paused;
};

} // namespace Vorn
