// The town's colours, sRGB as 0xRRGGBB before the film look, named once here for every
// painter of the pictures. The first group is the art brief's palette; the rest are the
// colours the pictures add to it, by what they paint. A picture turns one into a raster
// colour with Hex (TownBrushes.h).
#pragma once

#include <cstdint>

namespace Vorn {

namespace Town {

namespace Palette {

// ---- The brief's palette ----------------------------------------------------------------
constexpr uint32_t SkyZenith = 0x5E86B8;
constexpr uint32_t SkyMiddle = 0xA9C3D9;
constexpr uint32_t SkyHaze = 0xE8D6B0; // the warm haze at the horizon
constexpr uint32_t SunlitGround = 0xC9A877;
constexpr uint32_t Dust = 0xB8925E;
constexpr uint32_t WheelRuts = 0x8E6E46;
constexpr uint32_t ShadedGround = 0x7C6A55;
constexpr uint32_t WeatheredWood = 0x8A6A4A;
constexpr uint32_t DarkWood = 0x6E5238;
constexpr uint32_t BleachedWood = 0x9C8F7E; // grey-bleached boards
constexpr uint32_t OxBlood = 0x7A3B2E;      // the faded paints of the fronts: ox-blood,
constexpr uint32_t Mustard = 0xB8953F;      // mustard,
constexpr uint32_t Sage = 0x7F8C6A;         // sage
constexpr uint32_t Chalk = 0xD9CFBC;        // and chalk
constexpr uint32_t Brick = 0xA0553C;
constexpr uint32_t Adobe = 0xC49A72;
constexpr uint32_t Shingle = 0x5A4636;
constexpr uint32_t RustedTin = 0x8A5A3A;
constexpr uint32_t BareTin = 0x8E8E88;
constexpr uint32_t Cactus = 0x5F7A4E;
constexpr uint32_t DryShrub = 0x7E8A5C;
constexpr uint32_t DryGrass = 0x9A8A5E;
constexpr uint32_t Mesa = 0xB07A5A;
constexpr uint32_t MesaInFog = 0xD8C2A0;
constexpr uint32_t Fog = 0xD9C7A3;

// ---- Ground, road and stone ------------------------------------------------------------
constexpr uint32_t DarkDust = 0x9C8068;    // darker patches of ground, dusty stains
constexpr uint32_t TroddenDust = 0xA88A62; // the horses' path between the ruts
constexpr uint32_t RedPebble = 0xA07860;   // pebbles and the reddish rubble stones
constexpr uint32_t StoneGrey = 0x9A8C78;   // what every rubble stone is mixed towards

// ---- The mesas' strata and the sky ------------------------------------------------------
constexpr uint32_t MesaDeep = 0x8A5440;
constexpr uint32_t MesaSand = 0xC4926A;
constexpr uint32_t MesaRust = 0x9A6448;
constexpr uint32_t MesaPale = 0xD0A47C;
constexpr uint32_t MesaRed = 0xA86E50;
constexpr uint32_t MesaWarm = 0xC08662;
constexpr uint32_t MesaCap = 0x7A4A38; // the hard rock on top
constexpr uint32_t SkyLowHaze = 0xD8D2BE;
constexpr uint32_t CloudLit = 0xF6ECDA; // the sunlit tops of the cloud layer
constexpr uint32_t Cirrus = 0xEEE8DC;

// ---- Walls, roofs and their wood --------------------------------------------------------
constexpr uint32_t PlankPale = 0xA8825C;
constexpr uint32_t PlankDeep = 0x684830;
constexpr uint32_t ShingleWood = 0x6E5240;
constexpr uint32_t ChalkFaded = 0xC8BCA4;
constexpr uint32_t Mortar = 0xB8A88C;
constexpr uint32_t BrickPale = 0xB86A48;
constexpr uint32_t StuccoPale = 0xD9BF98;
constexpr uint32_t MudBrick = 0xA0724E;
constexpr uint32_t NailHead = 0x4A3A30;
constexpr uint32_t NailGlint = 0x9A9890;

// ---- Glass and iron --------------------------------------------------------------------
constexpr uint32_t GlassDark = 0x1E2226;
constexpr uint32_t GlassLight = 0x3A4048;
constexpr uint32_t GlassGlint = 0x9AAAB8; // the reflection streak
constexpr uint32_t LatchIron = 0x2E2A28;
constexpr uint32_t LatchEdge = 0x5A5450;
constexpr uint32_t Keyhole = 0x0C0A08;
constexpr uint32_t HandleIron = 0x4A4440;
constexpr uint32_t HoopIron = 0x3A3634; // barrel hoops and nail heads
constexpr uint32_t WorkedIron = 0x3C3A38;
constexpr uint32_t Rust = 0x6E4030;

// ---- Signs, the poster and the clock's dial ---------------------------------------------
constexpr uint32_t SignBrown = 0x4A3626;
constexpr uint32_t SignGreen = 0x3E4A36;
constexpr uint32_t SignUmber = 0x5C4432;
constexpr uint32_t SignCream = 0xE6DCC4;
constexpr uint32_t SignWhite = 0xEDE4D0;
constexpr uint32_t SignBone = 0xE0D6C0;
constexpr uint32_t SignGold = 0xD0A848;
constexpr uint32_t SignGoldLight = 0xD8B450;
constexpr uint32_t Umber = 0x3A2A1E;    // dark letters and borders
constexpr uint32_t Charcoal = 0x2E2824; // the undertaker's board, dark letters
constexpr uint32_t Ink = 0x2E2218;      // the poster's print, burnt letters
constexpr uint32_t Paper = 0xE6D5A8;
constexpr uint32_t PaperPale = 0xE2D0A0;
constexpr uint32_t PortraitGround = 0xD8C496;
constexpr uint32_t NailHole = 0x2A2420;
constexpr uint32_t DialFace = 0xECE2C8;
constexpr uint32_t DialInk = 0x281E18;
constexpr uint32_t Brass = 0xF6DA92;       // the bank's polished plate
constexpr uint32_t BrassDull = 0x9C7A3C;   // its tarnish along the rim and round the screws
constexpr uint32_t BrassWax = 0x241A12;    // the black wax filling its engraving

// ---- Cloth and life --------------------------------------------------------------------
constexpr uint32_t ClothPale = 0xE4DAC6;
constexpr uint32_t ClothDusty = 0xC8B898;
constexpr uint32_t CactusGroove = 0x3E5234;
constexpr uint32_t PaleStraw = 0xB8A070; // the near strands of the tumbleweed
constexpr uint32_t ShrubUnder = 0x8A7A56; // kept under the shrub's transparent pixels
constexpr uint32_t BirdDark = 0x1E1A18;

} // namespace Palette

} // namespace Town

} // namespace Vorn
