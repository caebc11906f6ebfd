// The parts the town is built from, each in a file of its own:
//   TownLand.cpp    the ground, the sky and what lies around the town
//   TownLife.cpp    cacti and shrubs, the windmill, the birds and the tumbleweed
//   TownStreet.cpp  the main street's buildings, boardwalks and swinging things
//   TownProps.cpp   what stands about the street: rails, barrels, crates, the wagon, the
//                   well, fences, the water tower, the telegraph line, the town's sign
//   TownFolk.cpp    the townsfolk and the horse at the saloon, skinned figures with
//                   their own keyed cycles
//   TownChurch.cpp  the church closing the street, its clock and weather vane
//   TownSoundSources.cpp  where the sounds play from
//   TownAir.cpp     smoke, sparks and dust in the air; the lanterns, the saloon sign's
//                   flickering lamp and the sky's dusk
//   TownShine.cpp   the sun as a light of the scene, and the bank's brass plate
//   TownTour.cpp    the camera shots of the tour
// TownLayout.h holds the places they share. Once all of it stands, the light is baked into
// lightmaps (TownLightmaps.h: the atlas the lit meshes take their coordinates from and the
// bake; TownBake.h: the baker itself; TownRays.h: its rays).
//
// The pictures they are painted with, listed with their files in TownPictures.cpp:
//   TownPaintLand.cpp       the ground, the street's dirt, the mesas and the sky
//   TownPaintBuildings.cpp  walls and roofs, windows, doors and the clock's dial
//   TownPaintSigns.cpp      the shop signs and the wanted poster
//   TownPaintProps.cpp      barrels, crates, iron, the wagon's cover, the shade under things
//   TownPaintLife.cpp       cacti, dry brush, the tumbleweed and the birds
//   TownPaintFilm.cpp       the old film's scratches and grain
// with the brushes and wood grain of TownBrushes.h, the noise of TownNoise.h and the
// capitals of TownLettering.h, in the colours of TownPalette.h.
#pragma once

#include "tools/vorn-town/TownKit.h"

namespace Vorn {

class Light;
class SceneNode;

namespace Town {

void BuildLand(SceneNode& root, const Materials& materials);
void BuildStreet(SceneNode& root, const Materials& materials);
void BuildLife(SceneNode& root, const Materials& materials);
// Both add their standing faces to the street's builder; the church's moving parts get
// nodes of their own under `street`.
void BuildStreetProps(SceneNode& street, MeshBuilder& mesh);
void BuildChurch(SceneNode& street, MeshBuilder& mesh, const Materials& materials);
void PlaceSounds(SceneNode& root);
// The lanterns and stovepipes go into the street's builder, their glows under `street`;
// the smoke, sparks and dust under a group of their own. BuildAir finds the sky's dome,
// so it comes after BuildLand.
void BuildAirFixtures(SceneNode& street, MeshBuilder& mesh, const Materials& materials);
void BuildAir(SceneNode& root, const Materials& materials);
void BuildFolk(SceneNode& root, const Materials& materials);
// A cloud layer over the valley; then the trough and the pond, which mirror all that
// stands under the root before them.
void BuildClouds(SceneNode& root);
void BuildWater(SceneNode& root, const Materials& materials);
// The sun as a directional light under the root, in the baked light's colours, for the
// meshes that move; made before anything that it lights.
Light* BuildSun(SceneNode& root);
// The brass plate beside the bank's door, mirroring all that stands under the root before
// it but the water, from a cube drawn once.
void BuildBankPlate(SceneNode& root, const Materials& materials);
void BuildTour(SceneNode& root);

} // namespace Town

} // namespace Vorn
