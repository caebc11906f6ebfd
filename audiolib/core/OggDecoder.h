// Decodes an Ogg Vorbis stream from a block of memory the caller keeps alive and unmoved,
// a few thousand frames at a time, so that a long piece costs no more memory than a short one.
// Output is float, interleaved, in the channel count the caller asks for (1 or 2). Damaged
// or hostile data ends the stream early; it never reads outside the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/audio/SoundLibraryApi.h"

namespace Vorn {

class OggDecoder {
public:
    // Streams outside these limits are refused as damaged rather than played oddly.
    static constexpr int MaxChannels = 8;
    static constexpr long MinRate = 1000;   // Hz
    static constexpr long MaxRate = 192000; // Hz

    OggDecoder();
    ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    // SoundErrorNone, or SoundErrorBadData for anything that is not a playable Vorbis stream.
    SoundError Open(const uint8_t* data, size_t size);
    int GetChannels() const { return numChannels; }
    long GetRate() const { return rate; }

    // Up to maxFrames frames into out (maxFrames * outChannels floats). outChannels 1 averages
    // the source channels; 2 copies a stereo source, doubles a mono one and averages any other.
    // Returns 0 at the end of the stream or after an unrecoverable error.
    int Read(float* out, int maxFrames, int outChannels);
    // Back to the first sample, exactly, so that a loop joins without a gap.
    bool Rewind();

private:
    // The decoder library's state and the read cursor over the block it reads through.
    struct State;
    std::unique_ptr<State> state;
    bool opened = false;
    int numChannels = 0;
    long rate = 0;
};

} // namespace Vorn
