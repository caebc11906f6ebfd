/*
 * Noise built from hashed values at grid corners, blended with a smooth step and wrapped by taking
 * corner indices modulo a cell count, so a picture tiles. ValueNoise sizes cells in pixels,
 * WrapNoise fits a given number of cells to the picture, and WrapFbm sums weighted octaves of
 * WrapNoise.
 */
#include "tools/vorn-town/TownNoise.h"

#include <cmath>

#include "tools/vorn-uiart/Raster.h"

namespace Vorn {

namespace Town {

namespace Painting {

using UiArt::HashUnit;

float ValueNoise(float x, float y, float cell, int period, uint32_t seed)
{
    const float gx = x / cell, gy = y / cell;
    // Flooring, not truncating, keeps negative coordinates in the cell to their left.
    const int x0 = int(std::floor(gx)), y0 = int(std::floor(gy));
    const float fx = gx - float(x0), fy = gy - float(y0);
    // 3t² − 2t³ has zero slope at both cell edges, so no creases show between cells.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        // The double modulo maps negative indices into range: -1 with period 4 gives 3.
        return HashUnit(uint32_t((i % period + period) % period), uint32_t((j % period + period) % period), seed);
    };
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

float WrapNoise(float x, float y, int width, int height, int cellsX, int cellsY, uint32_t seed)
{
    const float gx = x * float(cellsX) / float(width), gy = y * float(cellsY) / float(height);
    const int x0 = int(std::floor(gx)), y0 = int(std::floor(gy));
    const float fx = gx - float(x0), fy = gy - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        return HashUnit(uint32_t((i % cellsX + cellsX) % cellsX), uint32_t((j % cellsY + cellsY) % cellsY), seed);
    };
    const float bottom = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float top = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return bottom + (top - bottom) * sy;
}

float WrapFbm(float x, float y, int width, int height, int cellsX, int cellsY, int octaves, uint32_t seed)
{
    float sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        // Each octave still wraps over the same picture, and the seed offset keeps octaves
        // unalike.
        sum += amplitude * WrapNoise(x, y, width, height, cellsX << o, cellsY << o, seed + uint32_t(o) * 7919u);
        weight += amplitude;
        amplitude *= 0.5f;
    }
    // Dividing by the summed weights (1 + 0.5 + 0.25 = 1.75 for three octaves) returns the result
    // to one octave's range.
    return sum / weight;
}

} // namespace Painting

} // namespace Town

} // namespace Vorn
