/*
 * Drives one stream from decoder to mix. Open configures it and Prime loads the first two source
 * frames. Fetch hands out frames from a decoded buffer and refills it, rewinding for a loop.
 * MixInto interpolates between current and next while stepping phase by step and ramping the gain.
 * Play restarts through Rewind and Prime, and a channel is marked finished once the resampler runs
 * past its last frame.
 */
#include "audiolib/core/SoundChannel.h"

#include <algorithm>

namespace Vorn {

SoundError SoundChannel::Open(const uint8_t* data, size_t size, uint32_t flags)
{
    SoundError error = decoder.Open(data, size);
    if (error != SoundErrorNone)
        return error;
    is3D = (flags & SoundFlag3D) != 0;
    looping = (flags & SoundFlagLoop) != 0;
    // A 3D channel is decoded to mono so that placement pans one signal; only a stereo source
    // outside 3D keeps two channels.
    numChannels = (!is3D && decoder.GetChannels() == 2) ? 2 : 1;
    SetFrequency(int(decoder.GetRate()));
    Prime();
    // A stream that decodes to nothing at all is as good as damaged.
    if (!hasCurrent)
        return SoundErrorBadData;
    return SoundErrorNone;
}

void SoundChannel::SetFrequency(int hz)
{
    frequency = std::clamp(hz, MinFrequency, MaxFrequency);
    // Source frames advanced per output frame: a 22,050 Hz stream on the 44,100 Hz mix gives 0.5,
    // so each source frame spans two output frames.
    step = double(frequency) / double(SoundDefaultFrequency);
}

void SoundChannel::Play(bool restart)
{
    if (playing && !restart)
        return;
    if (restart || finished) {
        decoder.Rewind();
        bufferFrames = bufferPosition = 0;
        framesSinceStart = 0;
        Prime();
    }
    playing = hasCurrent;
    // Cleared so the next MixInto takes its gain at once instead of ramping from the old one.
    hasGain = false;
}

void SoundChannel::Prime()
{
    finished = false;
    phase = 0.0;
    hasCurrent = Fetch(current);
    hasNext = hasCurrent && Fetch(next);
    if (!hasNext)
        next[0] = next[1] = 0.0f;
}

bool SoundChannel::Fetch(float* frame)
{
    if (bufferPosition == bufferFrames) {
        bufferPosition = 0;
        bufferFrames = decoder.Read(buffer, BufferFrames, numChannels);
        // A loop rewinds only after it has decoded at least MinLoopFrames since its start; a
        // shorter stream ends here.
        if (bufferFrames == 0 && looping && framesSinceStart >= MinLoopFrames && decoder.Rewind()) {
            framesSinceStart = 0;
            bufferFrames = decoder.Read(buffer, BufferFrames, numChannels);
        }
        if (bufferFrames == 0)
            return false;
        framesSinceStart += bufferFrames;
    }
    const float* source = buffer + bufferPosition * numChannels;
    frame[0] = source[0];
    // The last decoded channel: the right side of a stereo buffer, or the mono sample again, so a
    // mono frame holds one value on both sides.
    frame[1] = source[numChannels - 1];
    ++bufferPosition;
    return true;
}

void SoundChannel::MixInto(float* mix, int frames, StereoGain gain)
{
    if (!playing || frames <= 0)
        return;
    if (!hasGain) {
        appliedGain = targetGain = gain;
        rampLeft = 0;
        hasGain = true;
    } else if (gain.left != targetGain.left || gain.right != targetGain.right) {
        targetGain = gain;
        rampLeft = RampFrames;
        gainStep = {(gain.left - appliedGain.left) / float(RampFrames),
                    (gain.right - appliedGain.right) / float(RampFrames)};
    }
    float left = appliedGain.left;
    float right = appliedGain.right;
    for (int i = 0; i < frames; ++i) {
        if (!hasCurrent)
            break;
        if (rampLeft > 0) {
            left += gainStep.left;
            right += gainStep.right;
            // Landing on targetGain exactly keeps rounding in gainStep from leaving the gain
            // slightly off.
            if (--rampLeft == 0) {
                left = targetGain.left;
                right = targetGain.right;
            }
        }
        const float t = float(phase);
        mix[2 * i] += (current[0] + (next[0] - current[0]) * t) * left;
        mix[2 * i + 1] += (current[1] + (next[1] - current[1]) * t) * right;
        phase += step;
        // A loop rather than a test, because a step above 1 passes several source frames in one
        // output frame; with no next frame the channel ends.
        while (phase >= 1.0) {
            phase -= 1.0;
            if (!hasNext) {
                hasCurrent = false;
                break;
            }
            current[0] = next[0];
            current[1] = next[1];
            hasNext = Fetch(next);
            if (!hasNext)
                next[0] = next[1] = 0.0f;
        }
    }
    appliedGain = {left, right};
    if (!hasCurrent) {
        playing = false;
        finished = true;
    }
}

} // namespace Vorn
