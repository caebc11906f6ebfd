// Makes Ogg Vorbis fixtures for the audio tests: sine tones (or any generated signal, through
// Vorn::EncodeOggVorbis) encoded in memory, so that the tests keep no sound files. Shared by the native and Windows tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "audiolib/encoder/OggEncoder.h"

namespace VornTest {

// A sine of the given frequency and amplitude on every channel.
inline std::vector<uint8_t> EncodeTone(int numChannels, long rate, double seconds, double hz,
                                       float amplitude = 0.5f)
{
    const double pi = 3.14159265358979323846;
    return Vorn::EncodeOggVorbis(numChannels, rate, long(seconds * double(rate)), [=](int, long frame) {
        return amplitude * float(std::sin(2.0 * pi * hz * double(frame) / double(rate)));
    });
}

// Root mean square of one channel of interleaved stereo samples, full scale 1.0.
inline double ChannelRms(const float* samples, size_t numFrames, int channel)
{
    double sum = 0.0;
    for (size_t i = 0; i < numFrames; ++i)
        sum += double(samples[2 * i + size_t(channel)]) * double(samples[2 * i + size_t(channel)]);
    return numFrames ? std::sqrt(sum / double(numFrames)) : 0.0;
}

} // namespace VornTest
