#include "host/OverlayText.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Vorn {

namespace {

// Minutes and seconds always take two digits.
void FormatTwoDigits(char (&out)[16], int32_t value)
{
    std::snprintf(out, sizeof out, value < 10 ? "0%d" : "%d", static_cast<int>(value));
}

} // namespace

ClockText MakeClockText(const LocalTime& time, bool hour24)
{
    char hours[16];
    const char* suffix = "";
    if (hour24) {
        std::snprintf(hours, sizeof hours, "%d", static_cast<int>(time.hour));
    } else {
        std::snprintf(hours, sizeof hours, "%d", static_cast<int>(time.hour <= 12 ? time.hour : time.hour - 12));
        suffix = time.hour < 12 ? " am " : " pm ";
    }
    char minutes[16];
    char seconds[16];
    FormatTwoDigits(minutes, time.minute);
    FormatTwoDigits(seconds, time.second);
    char text[64];
    std::snprintf(text, sizeof text, "%s:%s:%s%s", hours, minutes, seconds, suffix);

    ClockText clock;
    clock.text = String(text);
    // The suffix's two blanks count as whole characters here but take half a glyph each
    // when drawn, hence the half glyph given back in the 12-hour form.
    const float halfGlyph = OverlayLayout::GlyphWidth / 2.0f;
    const float length = static_cast<float>(std::strlen(text));
    clock.x = 1.0f - length * OverlayLayout::GlyphWidth + (hour24 ? -halfGlyph : halfGlyph);
    return clock;
}

String MakeFpsText(double framesPerSecond)
{
    const double rounded = std::ceil(framesPerSecond);
    // A value no frame rate reaches is shown at the limit rather than converted out of range.
    const int shown = !(rounded >= 0.0) ? 0 : rounded >= double(INT_MAX) ? INT_MAX : static_cast<int>(rounded);
    char text[16];
    std::snprintf(text, sizeof text, "%d", shown);
    return String(text);
}

} // namespace Vorn
