// The parts the town is built from, each in a file of its own:
//   TownLand.cpp    the ground, the sky and what lies around the town
//   TownStreet.cpp  the main street's buildings and the clock tower
//   TownSoundSources.cpp  where the sounds play from
//   TownTour.cpp    the camera shots of the tour
// TownLayout.h holds the places they share.
#pragma once

#include "tools/vorn-town/TownKit.h"

namespace Vorn {

class SceneNode;

namespace Town {

void BuildLand(SceneNode& root, const Materials& materials);
void BuildStreet(SceneNode& root, const Materials& materials);
void PlaceSounds(SceneNode& root);
void BuildTour(SceneNode& root);

} // namespace Town

} // namespace Vorn
