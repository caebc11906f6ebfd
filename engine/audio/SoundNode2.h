// A sound source with two sounds: at randomly jittered intervals it plays one of them, chosen
// by a coin toss, and stops the other. It plays only when both sounds loaded; positional ones
// follow the camera like SoundNode. Both files' bytes are owned for as long as their streams.
#pragma once

#include <cstdint>

#include "engine/audio/SoundLibraryApi.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundNode.h"
#include "engine/core/String.h"
#include "engine/scene/Node.h"

namespace Vorn {

class SoundNode2 : public Node {
    VORN_DECLARE_CLASS(SoundNode2)
public:
    explicit SoundNode2(const String& nodeName = String());
    ~SoundNode2() override;

    // Node's part, then soundFileA, soundFileB, minDistance, positional, volume, interval,
    // jitter.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Update: controllers and world transform, then the plays that fall due and the 3D
    // placement of the current channel. The first update after loading plays at once.
    void UpdateWorldData(double elapsedSeconds) override;
    // A sphere of radius minDistance at the node's world position.
    void UpdateWorldBound() override;

    // Passed to the library unchanged for both channels: it clamps to 0-100 itself.
    void SetVolume(int32_t newVolume);
    void SetMinDistance(float distance);
    // Held so that MinInterval <= interval <= MaxInterval and 0 <= jitter <= interval *
    // MaxJitterShare whatever was stored (NaN, negative, jitter not below interval): every
    // interval is then positive and the play loop of the update ends.
    void SetTiming(float meanInterval, float maxJitter);

    int32_t GetVolume() const { return volume; }
    float GetMinDistance() const { return minDistance; }
    float GetInterval() const { return interval; }
    float GetJitter() const { return jitter; }
    SoundHandle GetChannelA() const { return channelA; }
    SoundHandle GetChannelB() const { return channelB; }
    SoundHandle GetCurrentChannel() const { return currentChannel; }

    static constexpr float MinInterval = 0.01f;  // seconds
    static constexpr float MaxInterval = 86400.0f; // seconds
    static constexpr float MaxJitterShare = 0.99f;

    String soundFileA;
    String soundFileB;
    bool positional = false; // placed relative to the camera

private:
    // Loads one of the two sounds; a missing or empty file leaves it without a stream.
    int LoadOne(const String& path, uint8_t*& data, SoundHandle& channel);
    void FreeSounds();

    SoundHandle channelA = 0;
    SoundHandle channelB = 0;
    uint8_t* soundDataA = nullptr; // owned
    uint8_t* soundDataB = nullptr; // owned
    float minDistance = 3.4028235e38f;
    int32_t volume = 100;      // the library's range is 0-100
    float interval = 1.0f;     // seconds, mean time between plays
    float jitter = 0.0f;       // seconds, largest deviation of one interval
    float timer = 0.0f;        // seconds since the last play
    float nextInterval = 0.0f; // length of the current interval
    SoundHandle currentChannel = 0;
};

VORN_REGISTER_CLASS(SoundNode2)

} // namespace Vorn
