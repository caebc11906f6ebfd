/*
 * Writes 16-bit stereo PCM at SoundDefaultFrequency to a WAV file. Open writes a header for zero
 * frames, and Append adds little-endian samples after it. UpdateHeader rewrites the sizes at the
 * start, returns to the end and flushes. Any write failure sets failed, after which Append and
 * UpdateHeader return false.
 */
#include "audiolib/core/WavWriter.h"

#include <cstring>

#include "engine/audio/SoundLibraryApi.h"

namespace Vorn {

namespace {

// The data chunk may not outgrow what its 32-bit size can say.
constexpr uint32_t MaxFrames = (0xFFFFFFFFu - WavWriter::HeaderSize) / 4;

void PutLittle(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

} // namespace

WavWriter::~WavWriter()
{
    Close();
}

bool WavWriter::Open(const char* path)
{
    Close();
    if (!path || !*path)
        return false;
    file = std::fopen(path, "wb");
    numFrames = 0;
    failed = false;
    return file && UpdateHeader();
}

bool WavWriter::Append(const int16_t* samples, uint32_t frames)
{
    if (!file || failed)
        return false;
    // Frames beyond MaxFrames are dropped, and the call still returns true for the part written.
    frames = frames > MaxFrames - numFrames ? MaxFrames - numFrames : frames;
    uint8_t bytes[4096];
    uint32_t done = 0;
    while (done < frames) {
        // Up to 1024 frames per piece, since the 4096-byte buffer holds 4 bytes a frame.
        uint32_t piece = frames - done < sizeof(bytes) / 4 ? frames - done : uint32_t(sizeof(bytes) / 4);
        for (uint32_t i = 0; i < piece * 2; ++i)
            PutLittle(bytes + 2 * i, uint16_t(samples[size_t(done) * 2 + i]), 2);
        if (std::fwrite(bytes, 4, piece, file) != piece) {
            failed = true;
            return false;
        }
        done += piece;
    }
    numFrames += frames;
    return true;
}

bool WavWriter::UpdateHeader()
{
    if (!file || failed)
        return false;
    const uint32_t dataBytes = numFrames * 4;
    uint8_t header[HeaderSize];
    std::memcpy(header, "RIFF", 4);
    PutLittle(header + 4, HeaderSize - 8 + dataBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLittle(header + 16, 16, 4);
    PutLittle(header + 20, 1, 2); // PCM
    PutLittle(header + 22, 2, 2); // channels
    PutLittle(header + 24, SoundDefaultFrequency, 4);
    PutLittle(header + 28, SoundDefaultFrequency * 4, 4);
    PutLittle(header + 32, 4, 2);  // bytes per frame
    PutLittle(header + 34, 16, 2); // bits per sample
    std::memcpy(header + 36, "data", 4);
    PutLittle(header + 40, dataBytes, 4);
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, HeaderSize, file) != HeaderSize ||
        std::fseek(file, 0, SEEK_END) != 0 || std::fflush(file) != 0) {
        failed = true;
        return false;
    }
    return true;
}

bool WavWriter::Close()
{
    if (!file)
        return true;
    // The header is rewritten before closing so the sizes match the frames appended; fclose runs
    // even when that fails.
    bool ok = UpdateHeader();
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    return ok;
}

} // namespace Vorn
