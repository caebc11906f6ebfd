// The settings dialog's photo conversion without Win32: the JPEG header check that runs
// before any decoding, the stored photo's sides, its nearest-sample sepia pixels, and the
// preview's partial blend.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/resources/Image.h"
#include "host/PhotoImport.h"

using namespace Vorn;

namespace {

// SOI, an APP0 segment, then a frame header (marker, then precision, height, width, one
// component), then the start of a scan.
std::vector<uint8_t> JpegHeader(uint8_t frameMarker, int width, int height)
{
    return { 0xFF, 0xD8,                                                   // start of image
             0xFF, 0xE0, 0x00, 0x06, 'J', 'F', 'I', 'F',                   // APP0, length 6
             0xFF, frameMarker, 0x00, 0x0B, 8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
             uint8_t(width), 1, 1, 0x11, 0,                                // frame, length 11
             0xFF, 0xDA, 0x00, 0x02 };                                     // start of scan
}

} // namespace

TEST(PhotoImport, JpegHeaderGivesTheSizeOrRefuses)
{
    std::vector<uint8_t> fill = JpegHeader(0xC0, 640, 480);
    fill.insert(fill.begin() + 10, 0xFF); // a fill byte before the frame marker
    std::vector<uint8_t> cut = JpegHeader(0xC0, 640, 480);
    cut.resize(18);
    std::vector<uint8_t> longSegment = JpegHeader(0xC0, 640, 480);
    longSegment[5] = 0xF0; // APP0 claims more bytes than follow
    std::vector<uint8_t> shortLength = JpegHeader(0xC0, 640, 480);
    shortLength[5] = 0x01; // a length that does not even count itself
    std::vector<uint8_t> scanFirst = { 0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xC0, 0x00, 0x0B,
                                       8, 0, 1, 0, 1, 1, 1, 0x11, 0 };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool found;
        int32_t width, height;
    } cases[] = {
        { "baseline", JpegHeader(0xC0, 1600, 1200), true, 1600, 1200 },
        { "progressive", JpegHeader(0xC2, 200, 100), true, 200, 100 },
        { "largest sides", JpegHeader(0xC1, 65535, 65535), true, 65535, 65535 },
        { "fill byte", fill, true, 640, 480 },
        { "Huffman table is no frame", JpegHeader(0xC4, 640, 480), false, 0, 0 },
        { "zero width", JpegHeader(0xC0, 0, 480), false, 0, 0 },
        { "cut inside the frame", cut, false, 0, 0 },
        { "segment past the end", longSegment, false, 0, 0 },
        { "length below 2", shortLength, false, 0, 0 },
        { "scan before any frame", scanFirst, false, 0, 0 },
        { "no start of image", { 'B', 'M', 0, 0, 0, 0 }, false, 0, 0 },
        { "empty", {}, false, 0, 0 },
    };
    for (const auto& test : cases) {
        int32_t width = -1, height = -1;
        EXPECT_EQ(ReadJpegSize(test.bytes.data(), int64_t(test.bytes.size()), width, height), test.found) << test.name;
        EXPECT_EQ(width, test.width) << test.name;
        EXPECT_EQ(height, test.height) << test.name;
    }
}

TEST(PhotoImport, SidesArePowersOfTwoOfAtMost256)
{
    const struct {
        int32_t side, stored;
    } cases[] = { { 0, 0 }, { -5, 0 }, { 1, 1 }, { 3, 2 }, { 100, 64 }, { 200, 128 }, { 255, 128 },
                  { 256, 256 }, { 257, 256 }, { 1600, 256 }, { 0x7FFFFFFF, 256 } };
    for (const auto& test : cases)
        EXPECT_EQ(PhotoSide(test.side), test.stored) << test.side;
}

// Each stored pixel is the source pixel at the scaled position, cut toward zero, in full
// sepia; black and white show the tone's two ends.
TEST(PhotoImport, StoredPhotoTakesTheNearestPixelBelowInFullSepia)
{
    Image source(String("source"), PixelRgb, 6, 3);
    for (int i = 0; i < 6 * 3; ++i) {
        const uint8_t value = i == 7 ? 255 : 0; // white at (1, 1), black elsewhere
        source.GetData()[i * 3] = source.GetData()[i * 3 + 1] = source.GetData()[i * 3 + 2] = value;
    }
    const Pointer<Image> photo = MakeSepiaPhoto(source, "foto");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->GetName(), String("foto"));
    ASSERT_EQ(photo->GetWidth(), 4);
    ASSERT_EQ(photo->GetHeight(), 2);
    // Steps 1.5 and 1.5: (1, 1) comes from (1, 1); (0, 1) from (0, 1); (2, 1) from (3, 1).
    const uint8_t* white = photo->GetData() + (1 * 4 + 1) * 3;
    EXPECT_EQ(white[0], 255);
    EXPECT_EQ(white[1], 255);
    EXPECT_EQ(white[2], 250); // luminance 1.07 less 0.090196
    for (int x : { 0, 2, 3 }) {
        const uint8_t* black = photo->GetData() + (1 * 4 + x) * 3;
        EXPECT_EQ(black[0], 81) << x; // 0.313726 × 255 lies a hair above 80
        EXPECT_EQ(black[1], 44) << x;
        EXPECT_EQ(black[2], 0) << x;
    }

    const struct {
        int32_t width, height, storedWidth, storedHeight;
    } sizes[] = { { 1600, 1200, 256, 256 }, { 200, 100, 128, 64 }, { 1, 1, 1, 1 } };
    for (const auto& size : sizes) {
        Image picture(String("picture"), PixelRgb, size.width, size.height);
        const Pointer<Image> stored = MakeSepiaPhoto(picture, "foto");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->GetWidth(), size.storedWidth);
        EXPECT_EQ(stored->GetHeight(), size.storedHeight);
        EXPECT_EQ(stored->GetFormat(), PixelRgb);
    }
}

TEST(PhotoImport, OnlyRgbPicturesWithPixelsAreTaken)
{
    Image grey(String("grey"), PixelAlpha, 16, 16);
    Image rgba(String("rgba"), PixelRgba, 16, 16);
    Image empty;
    EXPECT_FALSE(MakeSepiaPhoto(grey, "foto"));
    EXPECT_FALSE(MakeSepiaPhoto(rgba, "foto"));
    EXPECT_FALSE(MakeSepiaPhoto(empty, "foto"));
}

TEST(PhotoImport, PreviewBlendKeepsThePictureAtZeroAndIsFullSepiaAtOne)
{
    const struct {
        uint8_t red, green, blue;
        float power;
        int expectedRed, expectedGreen, expectedBlue;
    } cases[] = {
        { 12, 200, 99, 0.0f, 12, 200, 99 },
        { 0, 0, 0, 1.0f, 80, 43, 0 },
        { 255, 255, 255, 1.0f, 255, 255, 249 },
        { 100, 100, 100, 1.0f, 187, 150, 84 },
        { 100, 100, 100, 0.5f, 143, 125, 92 },
    };
    for (const auto& test : cases) {
        uint8_t red = test.red, green = test.green, blue = test.blue;
        BlendSepia(red, green, blue, test.power);
        EXPECT_NEAR(red, test.expectedRed, 1) << int(test.red) << " at " << test.power;
        EXPECT_NEAR(green, test.expectedGreen, 1) << int(test.green) << " at " << test.power;
        EXPECT_NEAR(blue, test.expectedBlue, 1) << int(test.blue) << " at " << test.power;
    }
}
