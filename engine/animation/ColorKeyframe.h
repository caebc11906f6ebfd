// A key of a colour (red, green, blue, alpha), played by colour animation.
#pragma once

#include "engine/animation/Keyframe.h"
#include "engine/core/Color.h"

namespace Vorn {

class ColorKeyframe : public Keyframe {
public:
    // The time, then the four channels as 4-byte floats.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    Color color; // always loaded
};

} // namespace Vorn
