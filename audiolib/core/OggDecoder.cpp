/*
 * Decodes an Ogg Vorbis stream held in memory by giving vorbisfile read, seek and tell callbacks
 * that move a MemoryCursor over the caller's block. No close callback is given, so the library
 * never frees the block. Open drops any earlier stream, checks the size, opens through the
 * callbacks and refuses channel counts and rates outside the class limits. Read takes planar float
 * frames from ov_read_float and interleaves or averages them into the requested channel count,
 * giving up after a run of holes or at a link with a different channel count. Rewind seeks back to
 * PCM sample 0; Read and Rewind do nothing until Open succeeds.
 */
#include "audiolib/core/OggDecoder.h"

#include <algorithm>
#include <cstring>

#include <vorbis/vorbisfile.h>

namespace Vorn {

namespace {

struct MemoryCursor {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0; // never beyond size
};

// Copies whole items only, as fread does: with size 4 and 10 bytes left, 2 items (8 bytes) are
// copied and the cursor stops 2 bytes short of the end.
size_t ReadFromMemory(void* buffer, size_t size, size_t count, void* source)
{
    MemoryCursor& cursor = *static_cast<MemoryCursor*>(source);
    if (size == 0)
        return 0;
    size_t wanted = count;
    size_t available = (cursor.size - cursor.position) / size;
    size_t taken = std::min(wanted, available);
    std::memcpy(buffer, cursor.data + cursor.position, taken * size);
    cursor.position += taken * size;
    return taken;
}

// A target is accepted only within 0..size, so position never passes the end and the subtraction
// in ReadFromMemory cannot wrap.
int SeekInMemory(void* source, ogg_int64_t offset, int whence)
{
    MemoryCursor& cursor = *static_cast<MemoryCursor*>(source);
    ogg_int64_t base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = ogg_int64_t(cursor.position); break;
    case SEEK_END: base = ogg_int64_t(cursor.size); break;
    default: return -1;
    }
    // Compared before adding, so that a hostile offset cannot overflow.
    if (offset < -base || offset > ogg_int64_t(cursor.size) - base)
        return -1;
    cursor.position = size_t(base + offset);
    return 0;
}

long TellInMemory(void* source)
{
    return long(static_cast<MemoryCursor*>(source)->position);
}

// A damaged page makes vorbisfile report a hole and carry on; this many in a row mean the
// rest of the stream is not worth reading.
constexpr int MaxHolesInARow = 64;

} // namespace

struct OggDecoder::State {
    OggVorbis_File file;
    MemoryCursor cursor;
};

OggDecoder::OggDecoder() : state(new State())
{
}

OggDecoder::~OggDecoder()
{
    if (opened)
        ov_clear(&state->file);
}

SoundError OggDecoder::Open(const uint8_t* data, size_t size)
{
    if (opened) {
        ov_clear(&state->file);
        opened = false;
    }
    // tell answers in a long, which is 32 bits on Windows.
    if (!data || size == 0 || size > 0x7FFFFFFF)
        return SoundErrorBadData;
    state->cursor = MemoryCursor{data, size, 0};
    ov_callbacks callbacks{ReadFromMemory, SeekInMemory, nullptr, TellInMemory};
    if (ov_open_callbacks(&state->cursor, &state->file, nullptr, 0, callbacks) != 0)
        return SoundErrorBadData; // ov_open_callbacks has already released what it made
    opened = true;
    const vorbis_info* info = ov_info(&state->file, -1);
    if (!info || info->channels < 1 || info->channels > MaxChannels || info->rate < MinRate ||
        info->rate > MaxRate) {
        ov_clear(&state->file);
        opened = false;
        return SoundErrorBadData;
    }
    numChannels = info->channels;
    rate = info->rate;
    return SoundErrorNone;
}

int OggDecoder::Read(float* out, int maxFrames, int outChannels)
{
    if (!opened || maxFrames <= 0)
        return 0;
    // Holes are counted within one call: 63 in a row are skipped, and the 64th ends the stream, as
    // any other non-positive result does.
    int holes = 0;
    while (true) {
        float** pcm = nullptr;
        int section = 0;
        long frames = ov_read_float(&state->file, &pcm, maxFrames, &section);
        if (frames == OV_HOLE && ++holes < MaxHolesInARow)
            continue;
        if (frames <= 0)
            return 0;
        // A chained stream may change its layout at a link; a link unlike the first ends it.
        const vorbis_info* info = ov_info(&state->file, section);
        if (!info || info->channels != numChannels || frames > maxFrames)
            return 0;
        int n = int(frames);
        // pcm holds one array per source channel; each branch writes n frames interleaved,
        // outChannels floats per frame.
        if (outChannels == 2 && numChannels == 2) {
            for (int i = 0; i < n; ++i) {
                out[2 * i] = pcm[0][i];
                out[2 * i + 1] = pcm[1][i];
            }
        } else if (outChannels == 2 && numChannels == 1) {
            for (int i = 0; i < n; ++i)
                out[2 * i] = out[2 * i + 1] = pcm[0][i];
        } else {
            // Every output channel gets the mean of all source channels, so a 6-channel source
            // read as stereo puts the same average on both sides.
            const float scale = 1.0f / float(numChannels);
            for (int i = 0; i < n; ++i) {
                float sum = 0.0f;
                for (int c = 0; c < numChannels; ++c)
                    sum += pcm[c][i];
                for (int c = 0; c < outChannels; ++c)
                    out[outChannels * i + c] = sum * scale;
            }
        }
        return n;
    }
}

bool OggDecoder::Rewind()
{
    // Seeks by PCM sample rather than by byte, so the next Read starts at the first sample; false
    // when not opened or when the seek fails.
    return opened && ov_pcm_seek(&state->file, 0) == 0;
}

} // namespace Vorn
