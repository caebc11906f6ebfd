// The pictures of the user-interface archive "CustomData.rar2": the names the host loads,
// with the sizes and formats they are drawn at.
#pragma once

#include <cstdint>

#include "engine/resources/Image.h"

namespace VornTest {

// One picture the host is expected to load from the archive: its file name, the width and height
// in pixels it is drawn at, and its pixel format as one of the engine's format constants.
struct ExpectedPicture {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t format;
};

using Vorn::PixelRgb;
using Vorn::PixelRgba;

// Being inline, the table has one definition shared by every file that includes the header. The
// bitmaps and the JPEG are listed as RGB and every TGA as RGBA; the four 4loader corners are 96
// pixels square and every digit glyph is 32 by 64.
inline const ExpectedPicture expectedPictures[] = {
    { "preview.bmp", 152, 112, PixelRgb },       { "settings.bmp", 200, 150, PixelRgb },
    { "logo.bmp", 256, 96, PixelRgb },           { "loader.jpg", 1024, 768, PixelRgb },
    { "4loader_ld.tga", 96, 96, PixelRgba },     { "4loader_rd.tga", 96, 96, PixelRgba },
    { "4loader_lu.tga", 96, 96, PixelRgba },     { "4loader_ru.tga", 96, 96, PixelRgba },
    { "digit_0.tga", 32, 64, PixelRgba },        { "digit_1.tga", 32, 64, PixelRgba },
    { "digit_2.tga", 32, 64, PixelRgba },        { "digit_3.tga", 32, 64, PixelRgba },
    { "digit_4.tga", 32, 64, PixelRgba },        { "digit_5.tga", 32, 64, PixelRgba },
    { "digit_6.tga", 32, 64, PixelRgba },        { "digit_7.tga", 32, 64, PixelRgba },
    { "digit_8.tga", 32, 64, PixelRgba },        { "digit_9.tga", 32, 64, PixelRgba },
    { "digit_dot.tga", 32, 64, PixelRgba },      { "digit_ddot.tga", 32, 64, PixelRgba },
    { "digit_a.tga", 32, 64, PixelRgba },        { "digit_p.tga", 32, 64, PixelRgba },
    { "digit_m.tga", 32, 64, PixelRgba },
};

} // namespace VornTest
