// The pictures of the saver's user-interface archive, drawn by code at build time: the
// loading screen and its four corner ornaments, the preview, the settings sample, the
// About logo and the fifteen clock glyphs. Each is drawn into an Image and saved through
// the engine's own image codecs, which pick the file format from the name. Drawing is
// deterministic: a given build writes the same bytes every time.
#pragma once

#include <cstdint>

namespace Vorn {

class Image;

namespace UiArt {

struct PictureInfo {
    const char* fileName; // as the saver looks it up in "CustomData.rar2"
    int32_t width;
    int32_t height;
    int32_t format; // PixelRgb or PixelRgba
};

// The pictures in file-name order.
int GetPictureCount();
const PictureInfo& GetPicture(int index);
// The index of the named picture, or -1.
int FindPicture(const char* fileName);

// A new image of the picture, named after its file; null for an index outside the list or
// when memory runs out.
Image* DrawPicture(int index);

// Draws every picture and saves it into the folder through the image codecs (which the
// engine must have registered), then gives each file the same fixed modification time so
// that an archive packed from the folder does not change from build to build. The JPEG
// codec writes a temporary file in the current directory, which must be writable.
// Status 0; 1 when a picture cannot be saved (its name goes to failedName when given);
// 2 when memory runs out; 3 for a null folder.
int WritePictures(const char* folder, const char** failedName = nullptr);

// The modification time given to every written file: 2024-01-01 00:00:00 UTC.
constexpr int64_t FileTime = 1704067200;

} // namespace UiArt

} // namespace Vorn
