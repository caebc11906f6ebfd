// The town's pictures, drawn by code from fixed numbers and hashes: every build writes the
// same bytes. JPEG for the opaque ones, 32-bit TGA where the alpha carries a cut-out or a
// pattern.
#pragma once

#include "tools/vorn-town/TownKit.h"

namespace Vorn {

namespace Town {

// The boards of the shop-sign atlas "signs.jpg", top to bottom: board i covers v from i/16
// to (i + 1)/16 and the whole width.
constexpr const char* SignBoards[16] = {
    "SALOON",   "HOTEL",      "SHERIFF",      "GENERAL STORE", "BANK",     "BLACKSMITH", "STABLES", "BARBER",
    "UNDERTAKER", "ASSAY OFFICE", "TELEGRAPH", "GUNSMITH",     "FEED & GRAIN", "DOCTOR", "POST OFFICE", "DUSTVALE",
};
constexpr int SignBoardCount = 16;

// The swatches of the townsfolk's picture "folk.tga": swatch i fills the column of u from
// i / FolkSwatchCount to (i + 1) / FolkSwatchCount, lit at the top (v = 0) and in shade at
// the bottom.
namespace Folk {
enum Swatch {
    Skin, Shirt, Coat, Vest, Trousers, Boots, Hat, Hair, Leather, Brass, Chestnut, Mane, Blanket, Dress, Apron, Straw,
};
} // namespace Folk
constexpr int FolkSwatchCount = 16;

// Draws every picture into folder/Textures (created when missing) and adds a texture for
// each to `materials`, named after its file. On failure `failedName` names the picture.
int WritePictures(const char* folder, Materials& materials, const char** failedName);

} // namespace Town

} // namespace Vorn
