// Writes 16-bit stereo PCM at 44,100 Hz to a RIFF WAVE file. The header's sizes are rewritten
// by UpdateHeader, so a file that is still being written (or whose writer died) stays a valid
// file up to the last update.
//
// Layout: "RIFF", size - 8, "WAVE"; "fmt " chunk of 16 bytes (format 1 = PCM, 2 channels,
// 44100 Hz, 176400 bytes per second, block 4, 16 bits); "data", size of the samples, samples.
#pragma once

#include <cstdint>
#include <cstdio>

namespace Vorn {

class WavWriter {
public:
    static constexpr uint32_t HeaderSize = 44;

    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const char* path);
    bool IsOpen() const { return file != nullptr; }
    bool Append(const int16_t* samples, uint32_t frames); // frames of two samples
    bool UpdateHeader();
    bool Close(); // updates the header first
    uint32_t GetNumFrames() const { return numFrames; }

private:
    std::FILE* file = nullptr;
    uint32_t numFrames = 0;
    bool failed = false;
};

} // namespace Vorn
