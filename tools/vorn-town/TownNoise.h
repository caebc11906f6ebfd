// Value noise for the town's pictures: hashed values on a grid, blended smoothly, wrapping
// so that the pictures tile without seams. Fixed seeds give every build the same bytes.
#pragma once

#include <cstdint>

namespace Vorn {

namespace Town {

namespace Painting {

// Smooth noise in [0, 1): hashed values on a grid of `cell` pixels, blended bilinearly with
// a smooth step, wrapping at `period` cells so that tiled textures have no seams.
float ValueNoise(float x, float y, float cell, int period, uint32_t seed);

// Value noise that wraps after cellsX × cellsY cells laid over a width × height picture, so
// a picture tiles whatever its proportions.
float WrapNoise(float x, float y, int width, int height, int cellsX, int cellsY, uint32_t seed);

// Octaves of WrapNoise, each with twice the cells of the one before.
float WrapFbm(float x, float y, int width, int height, int cellsX, int cellsY, int octaves, uint32_t seed);

} // namespace Painting

} // namespace Town

} // namespace Vorn
