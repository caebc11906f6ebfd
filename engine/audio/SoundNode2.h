// A sound source with two sounds: at randomly jittered intervals it plays one of them, chosen
// by a coin toss, and stops the other. It plays only when both sounds loaded; positional ones
// follow the camera like SoundNode. Both files' bytes are owned for as long as their streams.
#pragma once

#include <cstdint>

#include "engine/audio/SoundSource.h"
#include "engine/core/String.h"

namespace Vorn {

class SoundNode2 : public SoundSource {
    VORN_DECLARE_CLASS(SoundNode2)
public:
    explicit SoundNode2(const String& nodeName = String());

    // Node's part, then soundFileA, soundFileB, minDistance, positional, volume, interval,
    // jitter.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Update: controllers and world transform, then the plays that fall due and the 3D
    // placement of the current channel. The first update after loading plays at once.
    void UpdateWorldData(double elapsedSeconds) override;

    // Held so that MinInterval <= interval <= MaxInterval and 0 <= jitter <= interval *
    // MaxJitterShare whatever was stored (NaN, negative, jitter not below interval): every
    // interval is then positive and the play loop of the update ends.
    void SetTiming(float meanInterval, float maxJitter);

    float GetInterval() const { return interval; }
    float GetJitter() const { return jitter; }
    SoundHandle GetChannelA() const { return sounds[A].channel; }
    SoundHandle GetChannelB() const { return sounds[B].channel; }
    SoundHandle GetCurrentChannel() const { return currentChannel; }

    static constexpr float MinInterval = 0.01f;  // seconds
    static constexpr float MaxInterval = 86400.0f; // seconds
    static constexpr float MaxJitterShare = 0.99f;

    String soundFileA;
    String soundFileB;

private:
    enum { A, B }; // which of the sounds

    // Loads one of the two sounds; a missing or empty file leaves it without a stream.
    int LoadOne(const String& path, Sound& sound);

    float interval = 1.0f;     // seconds, mean time between plays
    float jitter = 0.0f;       // seconds, largest deviation of one interval
    float timer = 0.0f;        // seconds since the last play
    float nextInterval = 0.0f; // length of the current interval
    SoundHandle currentChannel = 0;
};

VORN_REGISTER_CLASS(SoundNode2)

} // namespace Vorn
