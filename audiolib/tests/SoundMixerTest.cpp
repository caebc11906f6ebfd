/*
 * Tests SoundMixer by mixing float output from in-memory Ogg fixtures and measuring it. It covers
 * seamless looping; play, stop and restart positions; the shortest loop allowed; resampling;
 * clamping of channel attributes; distance and direction gains; stream volume; and bad handles and
 * pointers. Each test builds its own mixer, starts streams through CreatePlaying and reads
 * interleaved stereo with MixSeconds, so output times follow from how many seconds have been mixed
 * since a stream began. LoopTone is encoded once and shared by all tests.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "audiolib/core/SoundMixer.h"
#include "audiolib/tests/ToneEncoder.h"

namespace {

using namespace Vorn;

constexpr int Rate = SoundDefaultFrequency;

// One second of a 441 Hz sine: a whole number of periods, so looping it makes a seamless
// signal whose every frame equals the frame one second earlier.
const std::vector<uint8_t>& LoopTone()
{
    // The tone is encoded on first use and kept for the whole test run, so every test plays the
    // same bytes.
    static const std::vector<uint8_t> ogg = VornTest::EncodeTone(1, Rate, 1.0, 441.0, 0.5f);
    return ogg;
}

std::vector<float> MixSeconds(SoundMixer& mixer, double seconds)
{
    // The output is interleaved stereo, two floats per frame: at a rate of 44100, 0.25 seconds is
    // 11025 frames and 22050 floats. The frame count is truncated, so sections mixed one after
    // another add up exactly only when each seconds * Rate is a whole number.
    std::vector<float> out(size_t(seconds * Rate) * 2);
    mixer.MixFloat(out.data(), int(out.size() / 2));
    return out;
}

SoundHandle CreatePlaying(SoundMixer& mixer, const std::vector<uint8_t>& ogg, uint32_t flags)
{
    SoundHandle handle = 0;
    // EXPECT is used here rather than ASSERT because gtest's ASSERT cannot be used in a function
    // that returns a value. On failure the test carries on with whatever handle CreateStream left.
    EXPECT_EQ(mixer.CreateStream(ogg.data(), 0, uint32_t(ogg.size()), flags, handle), SoundErrorNone);
    EXPECT_EQ(mixer.Play(handle, false), SoundErrorNone);
    return handle;
}

TEST(SoundMixer, LoopJoinsWithoutGapOrClick)
{
    SoundMixer mixer;
    CreatePlaying(mixer, LoopTone(), SoundFlagLoop);
    const std::vector<float> out = MixSeconds(mixer, 2.5);
    // Decoding again from the first sample gives the very same samples, one second on.
    float worstRepeat = 0.0f;
    // Starting at frame Rate, each float is compared with the one exactly Rate * 2 floats, one
    // second, earlier, across both the first and the second seam.
    for (size_t i = size_t(Rate) * 2; i < out.size(); ++i)
        worstRepeat = std::max(worstRepeat, std::fabs(out[i] - out[i - size_t(Rate) * 2]));
    EXPECT_LT(worstRepeat, 1e-6f);
    // Across the seam the signal moves no faster than a 441 Hz sine of amplitude 0.5 can
    // (0.0314 per frame), with a margin for the coding error.
    float worstStep = 0.0f;
    // Frames Rate - 200 to Rate + 199 straddle the first seam at frame Rate, and only the left
    // channel is sampled.
    for (size_t frame = Rate - 200; frame < size_t(Rate) + 200; ++frame)
        worstStep = std::max(worstStep, std::fabs(out[2 * frame] - out[2 * frame - 2]));
    // The bound 0.0314 is 0.5 * 2 * pi * 441 / 44100, the sine's largest change in one frame, so a
    // jump at the seam would exceed 0.045.
    EXPECT_LT(worstStep, 0.045f);
    EXPECT_GT(worstStep, 0.02f); // and it is not silent there
    uint32_t state = 0;
    // This test takes the first stream created in a fresh mixer to have handle 1. A looping stream
    // is still playing after 2.5 seconds.
    EXPECT_EQ(mixer.IsActive(1, state), SoundErrorNone);
    EXPECT_EQ(state, SoundChannelPlaying);
}

TEST(SoundMixer, PlayResumesOrRestartsAndAStreamStopsAtItsEnd)
{
    SoundMixer reference;
    CreatePlaying(reference, LoopTone(), 0);
    // Half a second played straight through is the reference that the stop, resume and restart
    // steps are compared with, float for float.
    const std::vector<float> straight = MixSeconds(reference, 0.5);

    SoundMixer mixer;
    SoundHandle handle = CreatePlaying(mixer, LoopTone(), 0);
    std::vector<float> first = MixSeconds(mixer, 0.25);
    // Play without restart on a stream that is already playing leaves its position alone, so the
    // two quarters join into the straight half second exactly.
    ASSERT_EQ(mixer.Play(handle, false), SoundErrorNone); // playing: carries on
    std::vector<float> second = MixSeconds(mixer, 0.25);
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(first, straight);

    ASSERT_EQ(mixer.Play(handle, true), SoundErrorNone);
    // Restart goes back to frame 0: the next quarter second matches the reference's first Rate / 2
    // floats, which are Rate / 4 frames.
    EXPECT_EQ(MixSeconds(mixer, 0.25), std::vector<float>(straight.begin(), straight.begin() + Rate / 2));

    ASSERT_EQ(mixer.Stop(handle), SoundErrorNone);
    // After Stop the mixer writes exact zeros, and the stream's position stays at 0.25 seconds.
    EXPECT_EQ(MixSeconds(mixer, 0.1), std::vector<float>(Rate / 10 * 2, 0.0f));
    ASSERT_EQ(mixer.Play(handle, false), SoundErrorNone); // resumes where it stopped
    // Resuming continues from 0.25 seconds, so the output matches the reference's second quarter.
    EXPECT_EQ(MixSeconds(mixer, 0.25), std::vector<float>(straight.begin() + Rate / 2, straight.end()));

    // The stream is at 0.5 seconds; 0.6 more seconds runs 0.1 seconds past its one-second end, and
    // without the loop flag it stops.
    MixSeconds(mixer, 0.6); // past the end of the one-second stream
    uint32_t state = 1;
    ASSERT_EQ(mixer.IsActive(handle, state), SoundErrorNone);
    EXPECT_EQ(state, SoundChannelStopped);
    ASSERT_EQ(mixer.Play(handle, false), SoundErrorNone); // after the end: from the start
    EXPECT_EQ(MixSeconds(mixer, 0.25), std::vector<float>(straight.begin(), straight.begin() + Rate / 2));
}

TEST(SoundMixer, ALoopTooShortToBeASoundPlaysOnce)
{
    // Both signals alternate between 0.5 and -0.5 every frame. They differ only in length, one
    // frame either side of SoundChannel::MinLoopFrames.
    const std::vector<uint8_t> blip = Vorn::EncodeOggVorbis(1, Rate, SoundChannel::MinLoopFrames - 1,
                                                          [](int, long frame) { return frame % 2 ? 0.5f : -0.5f; });
    const std::vector<uint8_t> shortest = Vorn::EncodeOggVorbis(1, Rate, SoundChannel::MinLoopFrames,
                                                              [](int, long frame) { return frame % 2 ? 0.5f : -0.5f; });
    SoundMixer mixer;
    // Both streams get the loop flag. The stream one frame too short plays once and stops, while
    // the other is still looping after 0.1 seconds.
    SoundHandle once = CreatePlaying(mixer, blip, SoundFlagLoop);
    SoundHandle looping = CreatePlaying(mixer, shortest, SoundFlagLoop);
    MixSeconds(mixer, 0.1);
    uint32_t state = 1;
    ASSERT_EQ(mixer.IsActive(once, state), SoundErrorNone);
    EXPECT_EQ(state, SoundChannelStopped);
    ASSERT_EQ(mixer.IsActive(looping, state), SoundErrorNone);
    EXPECT_EQ(state, SoundChannelPlaying);
}

TEST(SoundMixer, AStreamAtHalfTheRateIsResampledToItsLength)
{
    // One second at 22050 Hz is 22050 frames. Played at the output rate, it must last one second
    // of output, not half a second.
    const std::vector<uint8_t> ogg = VornTest::EncodeTone(1, 22050, 1.0, 441.0, 0.5f);
    SoundMixer mixer;
    SoundHandle handle = CreatePlaying(mixer, ogg, 0);
    uint32_t frequency = 0;
    ASSERT_EQ(mixer.GetAttributes(handle, &frequency, nullptr, nullptr), SoundErrorNone);
    EXPECT_EQ(frequency, 22050u);
    const std::vector<float> out = MixSeconds(mixer, 1.2);
    int crossings = 0;
    size_t lastSound = 0;
    for (size_t frame = 1; frame < out.size() / 2; ++frame) {
        // This counts sign changes in the left channel. A sine crosses zero twice per period, so
        // 441 periods give 882, and the test allows a difference of 4.
        crossings += (out[2 * frame - 2] < 0.0f) != (out[2 * frame] < 0.0f);
        if (out[2 * frame] != 0.0f)
            lastSound = frame;
    }
    EXPECT_NEAR(crossings, 882, 4);                // 441 periods in its one second
    // The last non-zero frame must lie within 1% of one second, after which the stream has ended.
    EXPECT_NEAR(double(lastSound), Rate, Rate / 100); // and silent after it
}

TEST(SoundMixer, AttributesOutsideTheirRangeAreClampedOrKept)
{
    SoundMixer mixer;
    SoundHandle handle = CreatePlaying(mixer, LoopTone(), 0);
    // Each row sets all three attributes. For frequency or volume -1 keeps the current value, and
    // for pan -101 keeps it; other out-of-range values are clamped: volume to 0..100, pan to
    // -100..100 and frequency to 100..200000, with 0 giving the stream's own rate. Rows run in
    // order on one channel, so a kept value is the previous row's: the -5 row keeps the pan of
    // -100 set by the row before it.
    struct Case {
        int frequency, volume, pan;
        uint32_t expectFrequency, expectVolume;
        int expectPan;
    } cases[] = {
        {-1, 50, -101, 44100, 50, 0},
        {-1, -1, 30, 44100, 50, 30},          // -1 keeps the volume, -101 the pan
        {-1, 150, 500, 44100, 100, 100},
        {-1, 197010, -500, 44100, 100, -100}, // stored volumes from the shipped scene
        {-1, -5, -101, 44100, 0, -100},
        {-1, INT_MIN, -101, 44100, 0, -100},
        {22050, INT_MAX, 0, 22050, 100, 0},
        {1, -1, -101, 100, 100, 0},
        {INT_MAX, -1, -101, 200000, 100, 0},
        {0, -1, -101, 44100, 100, 0}, // 0: the stream's own rate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " " << c.volume << " " << c.pan);
        ASSERT_EQ(mixer.SetAttributes(handle, c.frequency, c.volume, c.pan), SoundErrorNone);
        uint32_t frequency = 0, volume = 0;
        int pan = 0;
        ASSERT_EQ(mixer.GetAttributes(handle, &frequency, &volume, &pan), SoundErrorNone);
        EXPECT_EQ(frequency, c.expectFrequency);
        EXPECT_EQ(volume, c.expectVolume);
        EXPECT_EQ(pan, c.expectPan);
    }
}

// Expected levels come from the rules in SoundPlacement.h: distance gain
// min / (min + rollOff * (d - min)) beyond the minimum distance, and equal-power panning
// by the direction's component along the listener's right, cross(top, front).
TEST(SoundMixer, PositionalLevelsFollowDistanceAndDirection)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float centre = std::sqrt(0.5f);
    // Worked numbers: at distance 4 with a minimum of 2, roll-off 1 gives 2 / (2 + 1 * 2) = 0.5
    // and roll-off 7 gives 2 / (2 + 7 * 2) = 0.125. At distance 10, roll-off 7 gives 2 / (2 + 7 *
    // 8) = 2 / 58. A source straight ahead or behind is centred at sqrt(0.5) per side, and a
    // source fully to one side puts all of its level there.
    struct Case {
        const char* name;
        SoundVector position;
        float minDistance, rollOff, distanceFactor;
        SoundVector front;
        float left, right;
    } cases[] = {
        {"left", {-2, 0, 0}, 2, 1, 1, {0, 0, 1}, 1, 0},
        {"right", {2, 0, 0}, 2, 1, 1, {0, 0, 1}, 0, 1},
        {"ahead at twice the minimum, roll-off 1", {0, 0, 4}, 2, 1, 1, {0, 0, 1}, 0.5f * centre, 0.5f * centre},
        {"ahead at twice the minimum, roll-off 7", {0, 0, 4}, 2, 7, 1, {0, 0, 1}, 0.125f * centre, 0.125f * centre},
        {"behind at twice the minimum", {0, 0, -4}, 2, 1, 1, {0, 0, 1}, 0.5f * centre, 0.5f * centre},
        {"at the origin", {0, 0, 0}, 2, 7, 1, {0, 0, 1}, centre, centre},
        {"inside the minimum", {0, 1, 1}, 2, 7, 1, {0, 0, 1}, centre, centre},
        {"distance factor doubles distances", {0, 0, 2}, 2, 1, 2, {0, 0, 1}, 0.5f * centre, 0.5f * centre},
        {"listener facing +X hears -Z on its right", {0, 0, -2}, 2, 1, 1, {1, 0, 0}, 0, 1},
        {"left and far, roll-off 7", {-10, 0, 0}, 2, 7, 1, {0, 0, 1}, 2.0f / 58.0f, 0},
        {"largest-float minimum: never attenuated", {0, 0, 1e6f}, 3.4028235e38f, 7, 1, {0, 0, 1}, centre, centre},
        {"not a number: silent", {nan, 0, 0}, 2, 1, 1, {0, 0, 1}, 0, 0},
        {"absurdly far: silent", {0, 0, 1e30f}, 2, 7, 1, {0, 0, 1}, 0, 0},
    };
    // A mono stream that is not 3D plays at full gain on both sides: the reference level.
    SoundMixer plain;
    CreatePlaying(plain, LoopTone(), SoundFlagLoop);
    const std::vector<float> reference = MixSeconds(plain, 0.5);
    // The plain stream's left-channel RMS is about 0.5 / sqrt(2) = 0.354. Each case's levels are
    // ratios to it, so the codec's own level error cancels out.
    const double fullLevel = VornTest::ChannelRms(reference.data(), reference.size() / 2, 0);
    ASSERT_GT(fullLevel, 0.3);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundMixer mixer;
        SoundHandle handle = 0;
        ASSERT_EQ(mixer.CreateStream(LoopTone().data(), 0, uint32_t(LoopTone().size()),
                                     SoundFlag3D | SoundFlagLoop, handle), SoundErrorNone);
        // Up is +Y in every case. With front +Z the right is cross(top, front) = (1, 0, 0); with
        // front +X it is (0, 0, -1), which is why -Z is heard on the right.
        const SoundVector top{0, 1, 0};
        mixer.SetListener(nullptr, &c.front, &top);
        // The Doppler factor is 1 in every case. At distance factor 2, the position (0, 0, 2) is
        // heard like distance 4, a gain of 0.5.
        mixer.SetFactors(c.distanceFactor, c.rollOff, 1.0f);
        ASSERT_EQ(mixer.Set3DAttributes(handle, Sound3DModeNormal, c.minDistance, SoundKeepDistance), SoundErrorNone);
        ASSERT_EQ(mixer.Set3DPosition(handle, &c.position), SoundErrorNone);
        // Each case restarts the stream, so every measurement begins at frame 0 of the loop with
        // the new placement.
        ASSERT_EQ(mixer.Play(handle, true), SoundErrorNone);
        const std::vector<float> out = MixSeconds(mixer, 0.5);
        EXPECT_NEAR(VornTest::ChannelRms(out.data(), out.size() / 2, 0) / fullLevel, c.left, 0.01);
        EXPECT_NEAR(VornTest::ChannelRms(out.data(), out.size() / 2, 1) / fullLevel, c.right, 0.01);
    }
}

TEST(SoundMixer, StreamVolumeScalesEveryChannelAndZeroSilences)
{
    SoundMixer mixer;
    SoundHandle handle = CreatePlaying(mixer, LoopTone(), SoundFlagLoop);
    const std::vector<float> full = MixSeconds(mixer, 0.2);
    // SetStreamVolume returns the volume it stored, so a request of 150 comes back as 100.
    EXPECT_EQ(mixer.SetStreamVolume(150), 100u);
    EXPECT_EQ(mixer.SetStreamVolume(0), 0u);
    std::vector<float> silenced = MixSeconds(mixer, 0.2);
    // The first SoundChannel::RampFrames frames fade to silence rather than cutting off, and
    // everything after them must be exact zeros.
    silenced.erase(silenced.begin(), silenced.begin() + SoundChannel::RampFrames * 2); // fading out
    EXPECT_EQ(silenced, std::vector<float>(silenced.size(), 0.0f));
    mixer.SetStreamVolume(50);
    mixer.SetAttributes(handle, -1, 50, -101);
    // full covered seconds 0 to 0.2 and silenced covered 0.2 to 0.4. Mixing 0.6 seconds more
    // brings the one-second loop back to 0, so quarter covers the same frames as full.
    MixSeconds(mixer, 0.6); // back to the same place in the loop
    const std::vector<float> quarter = MixSeconds(mixer, 0.2);
    for (size_t i = 0; i < full.size(); i += 11)
        EXPECT_NEAR(quarter[i], full[i] * 0.25f, 1e-6f);
}

TEST(SoundMixer, StereoPlacedIn3DIsMixedDownAndPlainStereoKeepsItsSides)
{
    const double pi = 3.14159265358979323846;
    // Half a second of stereo, with a 441 Hz sine only on channel 0 and silence on channel 1.
    const std::vector<uint8_t> leftOnly = Vorn::EncodeOggVorbis(2, Rate, Rate / 2, [pi](int channel, long frame) {
        return channel == 0 ? 0.5f * float(std::sin(2.0 * pi * 441.0 * double(frame) / Rate)) : 0.0f;
    });
    SoundMixer plain;
    CreatePlaying(plain, leftOnly, 0);
    std::vector<float> out = MixSeconds(plain, 0.4);
    EXPECT_GT(VornTest::ChannelRms(out.data(), out.size() / 2, 0), 0.3);
    // Without the 3D flag the channels pass through unchanged: the left keeps about 0.354 RMS and
    // the right stays silent.
    EXPECT_LT(VornTest::ChannelRms(out.data(), out.size() / 2, 1), 0.01);

    SoundMixer placed;
    CreatePlaying(placed, leftOnly, SoundFlag3D);
    out = MixSeconds(placed, 0.4);
    const double left = VornTest::ChannelRms(out.data(), out.size() / 2, 0);
    // With the 3D flag the two channels are mixed down to their mean, which halves the left's
    // 0.354 RMS. The result is then centred at sqrt(0.5): 0.354 * 0.5 * 0.707, about 0.125 on each
    // side.
    EXPECT_NEAR(left, 0.5 / std::sqrt(2.0) * 0.5 * std::sqrt(0.5), 0.01); // half of it, centred
    EXPECT_NEAR(VornTest::ChannelRms(out.data(), out.size() / 2, 1), left, 1e-6);
}

TEST(SoundMixer, UnknownHandlesAndNullPointersFailCleanly)
{
    SoundMixer mixer;
    SoundHandle handle = CreatePlaying(mixer, LoopTone(), SoundFlag3D);
    ASSERT_EQ(mixer.FreeStream(handle), SoundErrorNone);
    // The loop covers 0, the freed handle and 0xFFFFFFFF; every per-handle call must refuse each
    // of them with SoundErrorBadHandle.
    for (SoundHandle bad : {SoundHandle(0), handle, SoundHandle(0xFFFFFFFF)}) {
        uint32_t state = 7;
        EXPECT_EQ(mixer.Play(bad, true), SoundErrorBadHandle);
        EXPECT_EQ(mixer.Stop(bad), SoundErrorBadHandle);
        EXPECT_EQ(mixer.IsActive(bad, state), SoundErrorBadHandle);
        // IsActive writes SoundChannelStopped even when it refuses the handle.
        EXPECT_EQ(state, SoundChannelStopped);
        EXPECT_EQ(mixer.SetFlags(bad, SoundFlagLoop), SoundErrorBadHandle);
        EXPECT_EQ(mixer.SetAttributes(bad, -1, 50, -101), SoundErrorBadHandle);
        EXPECT_EQ(mixer.GetAttributes(bad, nullptr, nullptr, nullptr), SoundErrorBadHandle);
        EXPECT_EQ(mixer.Set3DAttributes(bad, 0, 1, -1), SoundErrorBadHandle);
        EXPECT_EQ(mixer.Set3DPosition(bad, nullptr), SoundErrorBadHandle);
        EXPECT_EQ(mixer.FreeStream(bad), SoundErrorBadHandle);
    }
    handle = CreatePlaying(mixer, LoopTone(), SoundFlag3D);
    // GetAttributes skips null out-pointers, and Set3DPosition accepts a null position.
    EXPECT_EQ(mixer.GetAttributes(handle, nullptr, nullptr, nullptr), SoundErrorNone);
    EXPECT_EQ(mixer.Set3DPosition(handle, nullptr), SoundErrorNone);
    // Mode 9 is refused as a bad argument, while mode -1 with a NaN minimum and an infinite
    // maximum is accepted; only the return codes are checked.
    EXPECT_EQ(mixer.Set3DAttributes(handle, 9, 1, 1), SoundErrorBadArgument);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(mixer.Set3DAttributes(handle, -1, nan, std::numeric_limits<float>::infinity()), SoundErrorNone);
    mixer.SetListener(nullptr, nullptr, nullptr);
    const SoundVector zero{0, 0, 0};
    mixer.SetListener(&zero, &zero, &zero); // no direction at all: centred, not a crash
    mixer.SetFactors(nan, -1, nan);
    // Invalid factors do not replace the distance factor, which still reads 1.0 afterwards.
    EXPECT_EQ(mixer.GetListener().distanceFactor, 1.0f);
    // Mixing with this degenerate listener and these factors must still complete.
    MixSeconds(mixer, 0.1);
}

} // namespace
