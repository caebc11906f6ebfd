// The painters of the town's pictures, one function a picture, by the file that holds them.
// Each draws from fixed numbers and hashes, so every build draws the same pixels;
// TownPictures.cpp lists which picture file each one makes.
#pragma once

#include "tools/vorn-town/TownBrushes.h"

namespace Vorn {

class Image;

namespace Town {

namespace Painting {

// TownPaintLand.cpp: the ground, the street's dirt, the far mesas and the sky.
Canvas DrawGround();
Canvas DrawRoad();
Canvas DrawMesa();
Canvas DrawSky();

// TownPaintBuildings.cpp: the buildings' walls and roofs, their windows and doors, and the
// church clock's dial.
Canvas DrawPlanks();
Canvas DrawShingles();
Canvas DrawSiding();
Canvas DrawBrick();
Canvas DrawStone();
Canvas DrawAdobe();
Canvas DrawTin();
Canvas DrawWindow();
Canvas DrawDoor();
Canvas DrawDial();

// TownPaintSigns.cpp: the shop signs, the wanted poster and the bank's brass plate, whose
// glossmap says where it is polished.
Canvas DrawSigns();
Canvas DrawPoster();
Canvas DrawBrassPlate();
Canvas DrawBrassGloss();

// TownPaintProps.cpp: barrels, crates, worked iron, the wagon's cover and the soft shade
// under props and buildings.
Canvas DrawBarrel();
Canvas DrawCrate();
Canvas DrawIron();
Canvas DrawCanvasCloth();
Canvas DrawShadow();

// TownPaintLife.cpp: what grows and lives about the town: cacti, dry brush, the tumbleweed
// and the birds.
Canvas DrawCactus();
Canvas DrawShrub();
Canvas DrawTumbleweed();
Canvas DrawBird();
// The townsfolk's swatches, in the order of Folk::Swatch (TownPictures.h).
Canvas DrawFolk();

// TownPaintAir.cpp: the puff that smoke and dust are drawn with and the glow of lamps and
// sparks, both white for the sprites' colours to tint.
Canvas DrawPuff();
Canvas DrawGlow();

// TownPaintFilm.cpp: the old film's two noise pictures.
Image* MakeLineNoise(const char* name);
Image* MakeGrainNoise(const char* name);

} // namespace Painting

} // namespace Town

} // namespace Vorn
