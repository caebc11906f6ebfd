/*
 * Turns a 3D channel's position and the listener into left and right gains. Compute3DGain finds
 * the offset and the listener's right axis, takes the offset's cosine along that axis as the pan
 * side, and multiplies the distance gain from ComputeDistanceGain by the pan from
 * ComputeEqualPowerPan.
 */
#include "audiolib/core/SoundPlacement.h"

#include <algorithm>
#include <cmath>

namespace Vorn {

namespace {

constexpr float Pi = 3.14159265358979f;
// Offsets shorter than this have no usable direction; such a source is centred.
constexpr float MinDirectionLength = 1.0e-6f;

SoundVector Cross(const SoundVector& a, const SoundVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const SoundVector& a, const SoundVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length(const SoundVector& v)
{
    return std::sqrt(Dot(v, v));
}

bool IsFinite(const SoundVector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

float ComputeDistanceGain(float distance, float minDistance, float maxDistance, float rollOff)
{
    // A negated comparison, so NaN also returns silence.
    if (!(distance >= 0.0f))
        return 0.0f;
    // Holding at max(maxDistance, minDistance) makes a maximum below the minimum act as the
    // minimum. With min 1, rollOff 1 and d 3, gain is 1 / (1 + 2) = 1/3.
    distance = std::min(distance, std::max(maxDistance, minDistance));
    if (distance <= minDistance || rollOff <= 0.0f)
        return 1.0f;
    float gain = minDistance / (minDistance + rollOff * (distance - minDistance));
    return std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 0.0f;
}

StereoGain ComputeEqualPowerPan(float side)
{
    if (!std::isfinite(side))
        side = 0.0f;
    // Maps side -1..1 onto 0..pi/2: side 0 gives pi/4 and about 0.707 on each side, and side 1
    // gives (0, 1).
    float angle = (std::clamp(side, -1.0f, 1.0f) + 1.0f) * (Pi / 4.0f);
    return {std::cos(angle), std::sin(angle)};
}

StereoGain Compute3DGain(const SoundListener& listener, const SoundSource3D& source)
{
    if (source.mode == Sound3DModeOff)
        return {1.0f, 1.0f};
    SoundVector offset = source.position;
    SoundVector right{1.0f, 0.0f, 0.0f};
    // Relative mode takes the position as the offset and +X as right, ignoring the listener.
    if (source.mode != Sound3DModeRelative) {
        offset = {source.position.x - listener.position.x, source.position.y - listener.position.y,
                  source.position.z - listener.position.z};
        right = Cross(listener.top, listener.front);
    }
    if (!IsFinite(offset))
        return {0.0f, 0.0f};
    float length = Length(offset);
    if (!std::isfinite(length))
        return {0.0f, 0.0f};
    float rightLength = Length(right);
    float side = 0.0f;
    // A degenerate orientation (front parallel to top, zero vectors) leaves every source centred.
    if (length > MinDirectionLength && rightLength > MinDirectionLength && std::isfinite(rightLength))
        side = Dot(offset, right) / (length * rightLength);
    float gain = ComputeDistanceGain(length * listener.distanceFactor, source.minDistance,
                                     source.maxDistance, listener.rollOff);
    StereoGain pan = ComputeEqualPowerPan(side);
    return {pan.left * gain, pan.right * gain};
}

} // namespace Vorn
