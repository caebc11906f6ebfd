/*
 * Tests the Ogg Vorbis decoder on its own and the mixer's stream creation on damaged input, using
 * fixtures encoded in memory by VornTest::EncodeTone. The first test reads a decoder to its end in
 * stereo blocks, checks its length and level, and compares a replay after Rewind. The second test
 * passes byte buffers to SoundMixer::CreateStream: some must be refused, and the rest may be
 * refused or accepted, but an accepted stream has to play to its end and stop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audiolib/core/OggDecoder.h"
#include "audiolib/core/SoundMixer.h"
#include "audiolib/tests/ToneEncoder.h"

namespace {

using namespace Vorn;

TEST(OggDecoder, DecodesAGeneratedToneToItsExactLengthAndLevel)
{
    // One second of mono 441 Hz at amplitude 0.5 is exactly 44100 frames, and a sine of that
    // amplitude has an RMS of 0.5 / sqrt(2), about 0.354.
    const std::vector<uint8_t> ogg = VornTest::EncodeTone(1, 44100, 1.0, 441.0, 0.5f);
    OggDecoder decoder;
    ASSERT_EQ(decoder.Open(ogg.data(), ogg.size()), SoundErrorNone);
    EXPECT_EQ(decoder.GetChannels(), 1);
    EXPECT_EQ(decoder.GetRate(), 44100);
    std::vector<float> stereo;
    float block[512 * 2];
    // Read asks for up to 512 frames written as two interleaved channels and returns how many
    // frames it wrote. A return of 0 ends the loop, so 44100 frames arrive as 86 full blocks and
    // one block of 68.
    while (int n = decoder.Read(block, 512, 2))
        stereo.insert(stereo.end(), block, block + n * 2);
    ASSERT_EQ(stereo.size(), 44100u * 2);
    EXPECT_NEAR(VornTest::ChannelRms(stereo.data(), 44100, 0), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_EQ(stereo[1000], stereo[1001]); // a mono source fills both sides

    ASSERT_TRUE(decoder.Rewind());
    float first[4];
    ASSERT_EQ(decoder.Read(first, 2, 2), 2);
    // first[2] is the left sample of frame 1, so a match shows that Rewind restarts at frame 0 and
    // decodes the same samples again.
    EXPECT_EQ(first[2], stereo[2]);
}

// Whatever the bytes, creating a stream either fails with "bad data" or gives a stream that
// plays to its end and stops; it never reads outside the block or loops for ever.
TEST(OggDecoder, HostileDataFailsCleanlyOrPlaysToAnEnd)
{
    const std::vector<uint8_t> tone = VornTest::EncodeTone(2, 44100, 0.5, 300.0);
    auto cut = [&tone](size_t from, size_t count) {
        return std::vector<uint8_t>(tone.begin() + long(from), tone.begin() + long(from + count));
    };
    std::vector<uint8_t> flipped = tone;
    // Every 97th byte of the second half is altered, and the first half, where the headers are,
    // stays untouched, so the stream can still be opened.
    for (size_t i = tone.size() / 2; i < tone.size(); i += 97)
        flipped[i] ^= 0x5A;
    std::vector<uint8_t> oggsGarbage = {'O', 'g', 'g', 'S', 0, 2};
    oggsGarbage.resize(300, 0xEE);
    const std::string text = "RIFF....WAVEfmt this is not a Vorbis stream at all";
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool mustFail;
    } cases[] = {
        {"empty", {}, true},
        {"text", std::vector<uint8_t>(text.begin(), text.end()), true},
        {"one byte", {'O'}, true},
        {"first 100 bytes", cut(0, 100), true},
        {"page marker then garbage", oggsGarbage, true},
        {"headers without the first page", cut(58, tone.size() - 58), true},
        {"first half", cut(0, tone.size() / 2), false},
        {"all but the last byte", cut(0, tone.size() - 1), false},
        {"damaged second half", flipped, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundMixer mixer;
        // The handle starts non-zero so that the checks below can see CreateStream set it to 0 on
        // failure.
        SoundHandle handle = 99;
        // A copy of exactly the case's size, so that ASan sees any read past its end.
        std::vector<uint8_t> exact(c.bytes);
        // The empty vector's data() may be null. Pointing at a string literal keeps the pointer
        // non-null, so the empty case tests zero-length data rather than the null-pointer check at
        // the end.
        const uint8_t* data = exact.empty() ? reinterpret_cast<const uint8_t*>("") : exact.data();
        SoundError error = mixer.CreateStream(data, 0, uint32_t(exact.size()), 0, handle);
        // A case not marked mustFail may still be refused, but only with SoundErrorBadData.
        if (c.mustFail || error != SoundErrorNone) {
            EXPECT_EQ(error, SoundErrorBadData);
            EXPECT_EQ(handle, 0u);
            continue;
        }
        ASSERT_EQ(mixer.Play(handle, true), SoundErrorNone);
        std::vector<int16_t> out(44100 * 2);
        // One second of mixing is twice the half-second tone's length, so any accepted stream must
        // have reached its end and stopped by now.
        mixer.Mix(out.data(), 44100);
        uint32_t state = 1;
        EXPECT_EQ(mixer.IsActive(handle, state), SoundErrorNone);
        EXPECT_EQ(state, SoundChannelStopped);
    }
    SoundMixer mixer;
    SoundHandle handle = 1;
    EXPECT_EQ(mixer.CreateStream(nullptr, 0, 100, 0, handle), SoundErrorBadArgument);
    EXPECT_EQ(handle, 0u);
}

} // namespace
