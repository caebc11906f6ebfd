// One playing stream: its decoder, its place in the stream, the linear resampler from the
// stream's rate to the mixer's, and the attributes the engine sets. Channels are owned by the
// mixer and touched only under its lock.
//
// A looping channel continues its decode from the first sample when the last is reached, so
// the loop joins without a gap; a channel that is not looping stops after its last sample.
// A loop shorter than MinLoopFrames plays once and stops: no real sound loops that fast, and
// seeking back to its start every few frames would take the mixer a whole core.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audiolib/core/OggDecoder.h"
#include "audiolib/core/SoundPlacement.h"

namespace Vorn {

class SoundChannel {
public:
    static constexpr int MinFrequency = 100;    // Hz, playback rates are clamped to this range
    static constexpr int MaxFrequency = 200000; // Hz
    static constexpr int MinLoopFrames = 256;   // source frames, under 6 ms at 44.1 kHz

    SoundChannel() = default;
    SoundChannel(const SoundChannel&) = delete;
    SoundChannel& operator=(const SoundChannel&) = delete;

    // flags: SoundFlag3D and SoundFlagLoop. The data must outlive the channel, unmoved.
    SoundError Open(const uint8_t* data, size_t size, uint32_t flags);

    // --- Playback ---
    // restart plays from the first sample; without it a playing channel carries on and a
    // stopped one resumes where it stopped (from the start when it had reached its end).
    void Play(bool restart);
    void Stop() { playing = false; }
    bool IsPlaying() const { return playing; }
    void SetLooping(bool loop) { looping = loop; }
    bool IsLooping() const { return looping; }
    bool Is3D() const { return is3D; }

    // --- Attributes (already checked and clamped by the caller) ---
    void SetFrequency(int hz);
    int GetFrequency() const { return frequency; }
    int GetSourceRate() const { return int(decoder.GetRate()); }
    int volume = SoundVolumeMax; // 0..100
    int pan = 0;                 // -100 (left) .. 100 (right), channels that are not 3D only
    SoundSource3D source3D;

    // Adds frames of output, stereo interleaved, to mix. A changed gain is reached linearly over
    // RampFrames output frames, so volume and position changes do not click; a channel starts
    // at its gain at once.
    static constexpr int RampFrames = 128; // about 3 ms
    void MixInto(float* mix, int frames, StereoGain gain);

private:
    bool Fetch(float* frame);
    void Prime();

    OggDecoder decoder;
    int numChannels = 1; // decoded channels: 1, or 2 for a stereo stream that is not 3D
    bool is3D = false;
    bool looping = false;
    bool playing = false;
    bool finished = false; // reached its end; the next play starts again
    int frequency = 0;     // playback rate, Hz
    double step = 1.0;     // source frames per output frame

    // Decoded frames not yet used.
    static constexpr int BufferFrames = 1024;
    float buffer[BufferFrames * 2] = {};
    int bufferFrames = 0;
    int bufferPosition = 0;
    int64_t framesSinceStart = 0; // decoded since the first sample, to measure a loop's length

    // The resampler's two source frames and the output's place between them.
    float current[2] = {};
    float next[2] = {};
    bool hasCurrent = false;
    bool hasNext = false;
    double phase = 0.0;

    StereoGain appliedGain{0.0f, 0.0f}; // what the last frame was played with
    StereoGain targetGain{0.0f, 0.0f};
    StereoGain gainStep{0.0f, 0.0f};
    int rampLeft = 0;                   // frames until appliedGain reaches targetGain
    bool hasGain = false;
};

} // namespace Vorn
