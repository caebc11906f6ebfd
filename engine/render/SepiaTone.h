// The sepia tone, shared by the film look's pixel programs and the settings dialog's pictures
// (the live preview and the imported photo): a pixel's luminance, with the weights below,
// plus a warm tint, each channel then held to 0..1. The programs carry the numbers in their
// assembler text, so each is written once here as bare numbers, which the programs take as
// text and the C++ code as floats.
#pragma once

// Red, green and blue weights of the luminance. The blue one is the saver's own: the weights
// add up to 1.07, which brightens the tone slightly.
#define VORN_SEPIA_LUMINANCE 0.299000, 0.587000, 0.184000
// The tint is 80, 43 and -23 steps of 1/255, each written a hair (under a thousandth of a
// step) above the step. The photo import rounds up, so it stores black as (81, 44, 0);
// elsewhere the hair shows only in the rare value that falls on a step exactly.
#define VORN_SEPIA_TINT 0.313726, 0.168628, -0.090196

// The numbers of one of the macros above as a string literal, for a program's text.
#define VORN_SEPIA_TEXT(numbers) VORN_SEPIA_TEXT_OF(numbers)
#define VORN_SEPIA_TEXT_OF(...) #__VA_ARGS__

namespace Vorn {

constexpr float SepiaLuminance[3] = { VORN_SEPIA_LUMINANCE };
constexpr float SepiaTint[3] = { VORN_SEPIA_TINT };

} // namespace Vorn
