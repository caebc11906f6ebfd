#include "tools/vorn-town/TownPictures.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

#include "engine/core/Status.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "tools/vorn-town/TownPainters.h"

namespace Vorn {

namespace Town {

namespace {

struct Picture {
    const char* file; // also the image's file name, looked up in the archive at load
    UiArt::Canvas (*draw)();
    int32_t format;
    // For cut-outs: the colour kept under the fully transparent pixels, so that filtering
    // and smaller mip levels do not darken the edges towards black.
    uint32_t under;
};

// The cut-out's colour under alpha 0 set to `under` (the raster keeps black there).
Image* WithColourUnder(Image* image, uint32_t under)
{
    if (!image || under == 0 || image->GetFormat() != PixelRgba)
        return image;
    uint8_t* bytes = image->GetData();
    for (int32_t i = 0; i < image->GetWidth() * image->GetHeight(); ++i, bytes += 4)
        if (bytes[3] == 0)
            bytes[0] = uint8_t(under >> 16), bytes[1] = uint8_t(under >> 8), bytes[2] = uint8_t(under);
    return image;
}

// Every picture of the town. The street's shop signs share one atlas, "signs.jpg": sixteen
// boards of 512 × 64 pixels one above the other, in the order of SignBoards (TownPictures.h).
const Picture pictures[] = {
    { "ground.jpg", Painting::DrawGround, PixelRgb, 0 },
    { "planks.jpg", Painting::DrawPlanks, PixelRgb, 0 },
    { "shingles.jpg", Painting::DrawShingles, PixelRgb, 0 },
    { "sky.jpg", Painting::DrawSky, PixelRgb, 0 },
    { "Wanted_USER.jpg", Painting::DrawPoster, PixelRgb, 0 },
    { "dial.tga", Painting::DrawDial, PixelRgba, 0 },
    { "siding.jpg", Painting::DrawSiding, PixelRgb, 0 },
    { "brick.jpg", Painting::DrawBrick, PixelRgb, 0 },
    { "stone.jpg", Painting::DrawStone, PixelRgb, 0 },
    { "adobe.jpg", Painting::DrawAdobe, PixelRgb, 0 },
    { "tin.jpg", Painting::DrawTin, PixelRgb, 0 },
    { "road.jpg", Painting::DrawRoad, PixelRgb, 0 },
    { "mesa.jpg", Painting::DrawMesa, PixelRgb, 0 },
    { "signs.jpg", Painting::DrawSigns, PixelRgb, 0 },
    { "window.jpg", Painting::DrawWindow, PixelRgb, 0 },
    { "door.jpg", Painting::DrawDoor, PixelRgb, 0 },
    { "barrel.jpg", Painting::DrawBarrel, PixelRgb, 0 },
    { "crate.jpg", Painting::DrawCrate, PixelRgb, 0 },
    { "iron.jpg", Painting::DrawIron, PixelRgb, 0 },
    { "canvas.jpg", Painting::DrawCanvasCloth, PixelRgb, 0 },
    { "cactus.jpg", Painting::DrawCactus, PixelRgb, 0 },
    { "shrub.tga", Painting::DrawShrub, PixelRgba, Palette::ShrubUnder },
    { "tumbleweed.tga", Painting::DrawTumbleweed, PixelRgba, Palette::WeatheredWood },
    { "bird.tga", Painting::DrawBird, PixelRgba, Palette::BirdDark },
    { "folk.tga", Painting::DrawFolk, PixelRgba, 0 },
    { "shadow.tga", Painting::DrawShadow, PixelRgba, 0 },
    { "puff.tga", Painting::DrawPuff, PixelRgba, 0xFFFFFF },
    { "glow.tga", Painting::DrawGlow, PixelRgba, 0xFFFFFF },
    { "brass.jpg", Painting::DrawBrassPlate, PixelRgb, 0 },
    { "brass-gloss.jpg", Painting::DrawBrassGloss, PixelRgb, 0 },
};

// Pictures made as bytes, written after the drawn ones.
const struct {
    const char* file;
    Image* (*make)(const char* name);
} bytePictures[] = { { "Vorn_linenoisemap.tga", Painting::MakeLineNoise }, { "Vorn_grainnoisemap.tga", Painting::MakeGrainNoise } };

} // namespace

int WritePictures(const char* folder, Materials& materials, const char** failedName)
{
    const std::string textures = std::string(folder) + "/Textures";
    if (mkdir(textures.c_str(), 0755) != 0 && errno != EEXIST)
        return StatusFailed;
    VirtualDirectory directory{ String(textures.c_str()) };
    auto write = [&](const char* name, Image* made) {
        if (failedName)
            *failedName = name;
        Pointer<Image> drawn = made;
        if (!drawn)
            return StatusNoMemory;
        VirtualFile* file = new VirtualFile(String(name));
        directory.AttachFile(file);
        if (drawn->SaveToFile(file) != 0)
            return StatusFailed;
        if (!Stamp(file->GetPath().GetBuffer()))
            return StatusFailed;
        // Read back, so that the image is stored in the scene by its file's name.
        Image* stored = new Image(file, String(name));
        if (!stored->GetData()) {
            delete stored;
            return StatusFailed;
        }
        materials.textures.push_back(new Texture(String(name), stored));
        return StatusOk;
    };
    for (const Picture& picture : pictures)
        if (const int status = write(picture.file, WithColourUnder(picture.draw().ToImage(picture.file, picture.format), picture.under)); status != StatusOk)
            return status;
    for (const auto& picture : bytePictures)
        if (const int status = write(picture.file, picture.make(picture.file)); status != StatusOk)
            return status;
    if (failedName)
        *failedName = nullptr;
    return StatusOk;
}

} // namespace Town

} // namespace Vorn
