// The texts of the clock and frames-per-second overlay and where they go. Positions and
// sizes are in screen space: 0 to 1 across the screen, (0, 0) at the bottom left. Each
// character is one glyph image of GlyphWidth × GlyphHeight; a blank draws nothing and
// advances half a glyph, which is how the 12-hour clock (" am " after the time) ends at
// the same right edge as the 24-hour one.
#pragma once

#include <cstdint>

#include "engine/core/Platform.h"
#include "engine/core/String.h"

namespace Vorn {

namespace OverlayLayout {
constexpr float GlyphWidth = 0.0375f;
constexpr float GlyphHeight = 0.075f;
constexpr float FpsX = 0.009375f; // top-left corner
constexpr float FpsY = 0.9f;
constexpr float ClockY = 0.025f; // bottom-right corner, right edge at ClockRight
constexpr float ClockRight = 0.98125f;
} // namespace OverlayLayout

struct ClockText {
    String text;
    float x = 0.0f; // where the first character starts
};

// "9:05:03" in 24-hour form; in 12-hour form the hour loses 12 after noon (midnight
// reads 0) and " am " or " pm " follows: "9:05:03 am ".
ClockText MakeClockText(const LocalTime& time, bool hour24);
// The counter's value rounded up, as a whole number; 0 before the first measurement.
String MakeFpsText(double framesPerSecond);

} // namespace Vorn
