// One entry of a controller's track: the stretch [start, end] of the track (in phase
// units, both ends included) during which one animation plays, how many cycles of it
// the stretch holds (rate), a phase offset, and what happens past the end of a cycle.
#pragma once

#include <cstdint>

#include "engine/animation/Animation.h"
#include "engine/core/Pointer.h"

namespace Vorn {

class Stream;

class AnimationFrame {
public:
    // What the local time does outside one cycle; a file value other than these plays
    // back and forth.
    enum Mode : int32_t {
        Once = 0,     // plays one cycle, then rests at its start
        Loop = 1,     // repeats the cycle
        PingPong = 2, // plays the cycle forwards, then backwards
    };

    AnimationFrame() = default;
    AnimationFrame(Animation* frameAnimation, int32_t frameMode, double frameStart, double frameEnd,
                   double frameRate = 1.0, double frameOffset = 0.0);
    virtual ~AnimationFrame() = default;
    AnimationFrame(const AnimationFrame&) = default;
    AnimationFrame& operator=(const AnimationFrame&) = default;

    // The animation reference, then mode, start, end, rate and offset. StatusOk or
    // StatusFailed.
    virtual int Save(Stream& stream);
    virtual int Load(Stream& stream);

    // Whether the phase lies in [start, end]; never for a NaN bound.
    bool Covers(double phase) const { return start <= phase && phase <= end; }
    // The animation's local time at that phase, before the mode's wrapping:
    // ((phase - start) * rate + offset) / (end - start); 0 for a stretch of no length
    // or a result that is not a finite number.
    double LocalTime(double phase) const;

    Pointer<Animation> animation; // null
    int32_t mode = Loop;
    double start = 0.0;
    double end = 0.0;
    double rate = 1.0;   // animation cycles per stretch
    double offset = 0.0; // added in phase units before the division
};

} // namespace Vorn
