// The 3D rules: how a positional channel's place relative to the listener becomes a left and
// a right gain. Tests compute their expected levels from these same rules:
//
//  - Coordinates are left-handed, as the renderer's: the listener's right is
//    normalize(cross(top, front)); with the default front (0,0,1) and top (0,1,0) it is +X.
//  - A channel's offset is its position minus the listener's position (the engine keeps the
//    listener at the origin and passes source minus camera position).
//  - Distance d = |offset| * distance factor. Beyond the maximum distance d is held there.
//    Gain is 1 while d <= minDistance, else minDistance / (minDistance + rollOff * (d - minDistance)).
//  - Panning is equal-power by s = the offset direction's component along the listener's
//    right (-1 left .. +1 right; 0 for a source ahead, behind, above or at the origin):
//    left = cos((s + 1) * pi / 4), right = sin((s + 1) * pi / 4), so a centred source gets
//    sqrt(1/2) on each side and a source hard right gets (0, 1).
//  - An offset that is not finite silences the channel rather than guessing where it is.
// Sound cones (inside and outside angles) and Doppler are stored but not modelled.
#pragma once

#include "engine/audio/SoundLibraryApi.h"

namespace Vorn {

struct SoundListener {
    SoundVector position{0.0f, 0.0f, 0.0f};
    SoundVector front{0.0f, 0.0f, 1.0f};
    SoundVector top{0.0f, 1.0f, 0.0f};
    float distanceFactor = 1.0f; // world units to the distances channels are given in
    float rollOff = 1.0f;        // 0 = no attenuation with distance
    float doppler = 1.0f;        // stored only
};

struct SoundSource3D {
    int mode = Sound3DModeNormal;
    SoundVector position{0.0f, 0.0f, 0.0f};
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
};

// 3D modes besides normal: offsets given in the listener's own frame (x right, y up, z front),
// and placement switched off (the channel plays centred at full gain).
enum : int {
    Sound3DModeRelative = 1,
    Sound3DModeOff = 2,
};

struct StereoGain {
    float left;
    float right;
};

float ComputeDistanceGain(float distance, float minDistance, float maxDistance, float rollOff);
StereoGain ComputeEqualPowerPan(float side); // side in -1..1, clamped
StereoGain Compute3DGain(const SoundListener& listener, const SoundSource3D& source);

} // namespace Vorn
