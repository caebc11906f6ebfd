// The library's device-independent half: the streams by handle, the listener, the global stream
// volume and the mix of all playing channels into 16-bit stereo at 44,100 Hz. The output
// thread calls Mix while the engine's thread changes channels, so every public operation takes
// the one lock around the channel state.
//
// Gain of a channel = volume / 100 x global stream volume / 100 x its 3D gain (SoundPlacement.h).
// A channel that is not 3D plays a stereo stream left to left and right to right and a mono one
// on both sides at full gain; its pan lowers the opposite side linearly (pan 100: left silent).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "audiolib/core/SoundChannel.h"
#include "audiolib/core/SoundPlacement.h"

namespace Vorn {

class SoundMixer {
public:
    static constexpr int MaxStreams = 1024;
    static constexpr int MaxBlockFrames = 4096; // a larger Mix is done in pieces this size

    SoundMixer();
    ~SoundMixer();
    SoundMixer(const SoundMixer&) = delete;
    SoundMixer& operator=(const SoundMixer&) = delete;

    // --- Streams ---
    SoundError CreateStream(const void* data, uint32_t offset, uint32_t length, uint32_t flags,
                            SoundHandle& handle);
    SoundError FreeStream(SoundHandle handle);
    void FreeAllStreams();
    // Frees every stream and puts the listener and its factors back to their defaults; the
    // global stream volume, a setting rather than device state, stays.
    void Reset();
    int GetNumStreams();

    // --- Channels ---
    SoundError Play(SoundHandle handle, bool restart);
    SoundError Stop(SoundHandle handle);
    SoundError IsActive(SoundHandle handle, uint32_t& state);
    SoundError SetFlags(SoundHandle handle, uint32_t flags); // the loop flag only
    // -1 (frequency, volume) and -101 (pan) keep a value; others are clamped into range.
    SoundError SetAttributes(SoundHandle handle, int frequency, int volume, int pan);
    SoundError GetAttributes(SoundHandle handle, uint32_t* frequency, uint32_t* volume, int* pan);
    // Negative or not-a-number distances keep theirs; the angles and outside volume are ignored.
    SoundError Set3DAttributes(SoundHandle handle, int mode, float minDistance, float maxDistance);
    SoundError Get3DAttributes(SoundHandle handle, int* mode, float* minDistance, float* maxDistance);
    SoundError Set3DPosition(SoundHandle handle, const SoundVector* position);
    SoundError Get3DPosition(SoundHandle handle, SoundVector* position);

    // --- Listener and global settings ---
    // Null vectors keep theirs.
    void SetListener(const SoundVector* position, const SoundVector* front, const SoundVector* top);
    SoundListener GetListener();
    // distance <= 0, rollOff < 0, doppler < 0 or not-a-number keep theirs.
    void SetFactors(float distance, float rollOff, float doppler);
    // Values above 100 are taken as 100; returns the volume now in force.
    uint32_t SetStreamVolume(uint32_t volume);
    uint32_t GetStreamVolume();

    // --- Output ---
    // Mixes frames of interleaved 16-bit stereo, clipping, advancing every playing channel.
    void Mix(int16_t* out, int frames);
    // The same before conversion: frames of stereo float, full scale 1.0.
    void MixFloat(float* out, int frames);

private:
    SoundChannel* Find(SoundHandle handle); // under the lock
    StereoGain ComputeGain(const SoundChannel& channel) const;
    void MixBlock(float* out, int frames);

    std::mutex lock;
    std::map<SoundHandle, std::unique_ptr<SoundChannel>> channels;
    SoundHandle lastHandle = 0;
    SoundListener listener;
    uint32_t streamVolume = SoundVolumeMax;
    std::vector<float> block;
};

} // namespace Vorn
