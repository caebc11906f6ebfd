/*
 * Writes a stereo capture in two steps and reads the file back after each one, checking every
 * header field against the samples written so far. It then checks that a closed writer refuses
 * samples and that Open fails for a missing directory or a null path.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "audiolib/core/WavWriter.h"
#include "tests/support/TempDirectory.h"

namespace {

uint32_t Little32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// The capture is read while it is still being written, so every header update must describe
// exactly the samples before it.
TEST(WavWriter, HeaderDescribesTheSamplesAfterEachUpdateAndAtClose)
{
    VornTest::TempDirectory folder;
    Vorn::WavWriter writer;
    ASSERT_TRUE(writer.Open(folder.File("out.wav").c_str()));
    int16_t samples[200];
    for (int i = 0; i < 200; ++i)
        samples[i] = int16_t(i * 300 - 30000);
    ASSERT_TRUE(writer.Append(samples, 100));
    ASSERT_TRUE(writer.UpdateHeader());
    std::string bytes = folder.Read("out.wav");
    ASSERT_EQ(bytes.size(), 44u + 400u);
    EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
    // The RIFF size counts everything after its own field, so a 444-byte file gives 444 - 8 = 436.
    EXPECT_EQ(Little32(bytes, 4), 36u + 400u);
    EXPECT_EQ(bytes.compare(8, 8, "WAVEfmt "), 0);
    EXPECT_EQ(Little32(bytes, 16), 16u);
    EXPECT_EQ(Little32(bytes, 20), 1u | 2u << 16);      // PCM, two channels
    EXPECT_EQ(Little32(bytes, 24), 44100u);
    EXPECT_EQ(Little32(bytes, 28), 44100u * 4);
    EXPECT_EQ(Little32(bytes, 32), 4u | 16u << 16);     // block 4, 16 bits
    EXPECT_EQ(bytes.compare(36, 4, "data"), 0);
    EXPECT_EQ(Little32(bytes, 40), 400u);
    EXPECT_EQ(std::memcmp(bytes.data() + 44, samples, 400), 0); // little-endian on this host

    // Another 50 frames, the first 100 samples again, add 200 bytes and bring the data to 600
    // bytes.
    ASSERT_TRUE(writer.Append(samples, 50));
    ASSERT_TRUE(writer.Close());
    bytes = folder.Read("out.wav");
    ASSERT_EQ(bytes.size(), 44u + 600u);
    EXPECT_EQ(Little32(bytes, 4), 36u + 600u);
    EXPECT_EQ(Little32(bytes, 40), 600u);
    EXPECT_FALSE(writer.Append(samples, 1));
    EXPECT_FALSE(writer.Open(folder.File("missing/out.wav").c_str()));
    EXPECT_FALSE(writer.Open(nullptr));
}

} // namespace
