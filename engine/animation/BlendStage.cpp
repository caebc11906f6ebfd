#include "engine/animation/BlendStage.h"

#include <cmath>

namespace Vorn {

void BlendStage::SetTime(double u)
{
    if (!animation || !std::isfinite(u))
        return;
    const int32_t count = animation->GetKeyframeCount();
    if (count == 0)
        return;
    // The keys found last time are the likely ones again.
    const int32_t first = animation->FindKeyframe(u, static_cast<int32_t>(key0));
    const int32_t second = (first + 1) % count;
    const double firstTime = animation->GetKeyframeTime(first);
    double span = animation->GetKeyframeTime(second) - firstTime;
    if (span < 0.0)
        span += 1.0;
    double position = 0.0;
    if (span != 0.0) {
        double offset = u - firstTime;
        if (offset < 0.0)
            offset += 1.0;
        position = offset / span;
    }
    // Sorted keys with times in [0, 1) always give a fraction in [0, 1]; keys out of
    // order or out of range (or NaN) must not carry a node past its keys or poison it.
    if (!(position >= 0.0))
        position = 0.0;
    else if (position > 1.0)
        position = 1.0;
    key0 = static_cast<uint32_t>(first);
    key1 = static_cast<uint32_t>(second);
    fraction = position;
}

} // namespace Vorn
