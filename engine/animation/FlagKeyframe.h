// A key of an on/off switch, played by the animation that turns particle generation on
// and off.
#pragma once

#include "engine/animation/Keyframe.h"

namespace Vorn {

class FlagKeyframe : public Keyframe {
public:
    // The time, then the flag as one byte (any non-zero byte reads as true).
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    bool flag = true;
};

} // namespace Vorn
