// One of the slots an AnimationController blends: the animation it plays, its weight in
// the blend, and where its local time falls between two keys. Players read key0, key1
// and fraction to interpolate the keys' values; a stage without an animation is skipped.
#pragma once

#include <cstdint>

#include "engine/animation/Animation.h"
#include "engine/core/Pointer.h"

namespace Vorn {

class BlendStage {
public:
    BlendStage() = default;
    virtual ~BlendStage() = default;
    BlendStage(const BlendStage&) = default;
    BlendStage& operator=(const BlendStage&) = default;

    // Finds the keys around local time u (on the animation's cycle) and the fraction
    // between them, in [0, 1]. Nothing changes without an animation, without keys or for
    // a time that is not a finite number.
    virtual void SetTime(double u);

    Pointer<Animation> animation; // null
    float weight = 1.0f;
    uint32_t key0 = 0;     // key at or before the local time
    uint32_t key1 = 0;     // the key after it, wrapping to 0
    double fraction = 0.0; // 0 at key0, 1 at key1
};

} // namespace Vorn
