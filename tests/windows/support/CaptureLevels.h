// Reading what the audio library wrote with VORN_AUDIO_CAPTURE set: the WAV file's samples,
// after checking the header the writer keeps up to date, and the level of each side over the
// part where something sounds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audiolib/tests/ToneEncoder.h"

// The captured samples as floats, after checking the header the writer keeps up to date.
inline std::vector<float> ReadCapture(const std::string& path)
{
    std::vector<float> samples;
    FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    if (!file)
        return samples;
    std::vector<uint8_t> bytes;
    uint8_t piece[65536];
    while (size_t n = std::fread(piece, 1, sizeof(piece), file))
        bytes.insert(bytes.end(), piece, piece + n);
    std::fclose(file);
    auto little = [&bytes](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    EXPECT_GE(bytes.size(), 44u);
    if (bytes.size() < 44)
        return samples;
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(little(24), 44100u);
    EXPECT_EQ(little(4), bytes.size() - 8);
    EXPECT_EQ(little(40), bytes.size() - 44);
    for (size_t at = 44; at + 1 < bytes.size(); at += 2)
        samples.push_back(float(int16_t(bytes[at] | bytes[at + 1] << 8)) / 32767.0f);
    return samples;
}

struct Levels {
    double left = 0.0, right = 0.0;
    size_t soundingFrames = 0;
};

// RMS of each side over the part where something sounds, less 50 ms at either end, where the
// start and stop fall between the clock's steps.
inline Levels Measure(const std::vector<float>& samples)
{
    size_t first = samples.size(), last = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0.0f) {
            first = std::min(first, i / 2);
            last = i / 2;
        }
    Levels levels;
    if (first >= last || last - first < 8820)
        return levels;
    first += 2205;
    last -= 2205;
    levels.soundingFrames = last - first;
    levels.left = VornTest::ChannelRms(samples.data() + first * 2, last - first, 0);
    levels.right = VornTest::ChannelRms(samples.data() + first * 2, last - first, 1);
    return levels;
}

