// The overlay's texts and positions: the clock in both forms with its right edge fixed,
// the frame counter's rounding and its one-second windows.
#include <gtest/gtest.h>

#include <string>

#include "host/FpsCounter.h"
#include "host/OverlayText.h"

using namespace Vorn;

namespace {

LocalTime At(int32_t hour, int32_t minute, int32_t second)
{
    LocalTime time;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return time;
}

// Where the last glyph ends: whole glyphs for characters, half glyphs for blanks.
float RightEdge(const ClockText& clock)
{
    float x = clock.x;
    for (int32_t i = 0; i < clock.text.GetLength(); ++i)
        x += clock.text.GetBuffer()[i] == ' ' ? OverlayLayout::GlyphWidth / 2 : OverlayLayout::GlyphWidth;
    return x;
}

} // namespace

TEST(OverlayText, ClockTextInBothFormsEndsHalfAGlyphFromTheRightEdge)
{
    const struct {
        int32_t hour, minute, second;
        bool hour24;
        const char* text;
        float x; // 0: not checked beyond the right edge
    } cases[] = {
        { 9, 5, 3, true, "9:05:03", 0.71875f },
        { 9, 5, 3, false, "9:05:03 am ", 0.60625f },
        { 0, 30, 0, false, "0:30:00 am ", 0.60625f },
        { 0, 30, 0, true, "0:30:00", 0.71875f },
        { 12, 0, 0, false, "12:00:00 pm ", 0.56875f },
        { 12, 0, 0, true, "12:00:00", 0.68125f },
        { 13, 7, 9, false, "1:07:09 pm ", 0.60625f },
        { 13, 7, 9, true, "13:07:09", 0.68125f },
        { 11, 59, 59, false, "11:59:59 am ", 0.56875f },
        { 23, 10, 10, false, "11:10:10 pm ", 0.56875f },
    };
    for (const auto& test : cases) {
        const ClockText clock = MakeClockText(At(test.hour, test.minute, test.second), test.hour24);
        SCOPED_TRACE(test.text);
        EXPECT_EQ(std::string(clock.text.GetBuffer()), test.text);
        EXPECT_NEAR(clock.x, test.x, 1e-6f);
        EXPECT_NEAR(RightEdge(clock), OverlayLayout::ClockRight, 1e-6f);
    }
}

TEST(OverlayText, FpsTextRoundsUp)
{
    const struct {
        double value;
        const char* text;
    } cases[] = { { 0.0, "0" }, { 0.2, "1" }, { 59.0, "59" }, { 59.01, "60" }, { 1e12, "2147483647" } };
    for (const auto& test : cases)
        EXPECT_EQ(std::string(MakeFpsText(test.value).GetBuffer()), test.text) << test.value;
}

TEST(FpsCounter, ShowsZeroUntilMoreThanASecondIsCountedThenFramesPerSecond)
{
    // Frames of 1/64 s add up without rounding.
    const double frame = 1.0 / 64;
    FpsCounter counter;
    for (int i = 0; i < 64; ++i)
        counter.Count(frame); // exactly one second: the window is not over yet
    EXPECT_EQ(counter.GetValue(), 0.0);
    counter.Count(frame);
    EXPECT_DOUBLE_EQ(counter.GetValue(), 65 / (65 * frame));

    // The frame past the second carries over into the next window.
    for (int i = 0; i < 63; ++i)
        counter.Count(frame);
    EXPECT_DOUBLE_EQ(counter.GetValue(), 64.0) << "the value holds until the window closes";
    counter.Count(frame);
    EXPECT_DOUBLE_EQ(counter.GetValue(), 64 / (65 * frame));

    // A long first frame (the scene loading) is not counted after a reset.
    counter.Count(10.0);
    counter.Reset();
    EXPECT_EQ(counter.GetValue(), 0.0);
    counter.Count(0.5);
    EXPECT_EQ(counter.GetValue(), 0.0);
}
