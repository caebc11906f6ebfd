// The town's light, baked into lightmaps at build time: direct sun with the shadows of the
// town's own geometry (a slightly soft sun), sky light with its occlusion (a cosine-weighted
// hemisphere of rays) and one bounce of the sunlit surfaces. Each lit face gets a chart of
// texels on a page of the atlas; the ground around the town gets a page of its own, mapped
// from above. The result depends only on the geometry and the settings, never on how the
// work was spread over the threads, so every build writes the same pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace Vorn {

namespace Town {

// One flat face's texels: an inner rectangle of the page that the face maps onto, and a
// border of padding around it filled from its nearest inner texels, so that filtering and
// smaller mip levels never reach another chart's light.
struct LightChart {
    std::vector<Vector3> corners;   // world space
    std::vector<int32_t> triangles; // three indices into corners each
    Vector3 normal;                 // the lit side, length 1
    bool findSide = true;           // the baker chooses the lit side (the more open one)
    // Page texel coordinates of a world point p: (x + (p - origin)·uAxis, y + (p - origin)·vAxis).
    Vector3 origin, uAxis, vAxis;   // the axes carry texels per metre
    int32_t page = -1, x = 0, y = 0, width = 1, height = 1;
    float lift = 0.0f;              // sample points this far above the face (ground under a road)
};

class LightAtlas {
public:
    // Square pages of `pageSize` texels; `padding` texels around every chart.
    LightAtlas(int32_t pageSize, int32_t padding, float texelsPerMetre);

    // A flat face, its corners in order around it (three or more). The chart is sized by
    // the face's extent at the atlas's density (at least one texel, at most a page) and
    // waits for Place. Returns its index.
    int32_t AddFace(const Vector3* corners, int32_t count);
    // Places the charts added since the last call, tallest first, on rows of the current
    // page and on new pages as they fill: charts added together stay together.
    void Place();
    // A page of its own for the level ground from (x0, z0) to (x1, z1) at height y, lit
    // from above; its sample points lie `lift` above it. Returns its chart.
    int32_t AddGround(float x0, float z0, float x1, float z1, float y, float lift);

    // Where a world point of the chart's face lies on its page, 0 to 1 across.
    Vector2 Coordinates(int32_t chart, const Vector3& point) const;

    int32_t GetPageSize() const { return pageSize; }
    int32_t GetPadding() const { return padding; }
    int32_t GetPageCount() const { return pageCount; }
    int32_t GetChartCount() const { return int32_t(charts.size()); }
    const LightChart& GetChart(int32_t index) const { return charts[size_t(index)]; }
    LightChart& GetChart(int32_t index) { return charts[size_t(index)]; }

private:
    int32_t pageSize, padding;
    float density;
    std::vector<LightChart> charts;
    int32_t placed = 0;
    // The row being filled on the last page.
    int32_t pageCount = 0, rowY = 0, rowHeight = 0, rowX = 0;
};

// The light of the scene, in lightmap units: a face lit by all of it at once would read 1.
struct Sunlight {
    Vector3 sun;            // towards the sun, length 1
    float sunRadius;        // the sun disc's angular radius, radians
    Color sunColour;        // on a face square to the sun
    Color skyZenith, skyMiddle, skyHorizon; // sky radiance overhead, a third of the way up, at the horizon
    Color below;            // radiance from below the horizon where a ray meets nothing
};

struct BakeSettings {
    int32_t sunSamples = 12;
    int32_t skySamples = 48;
    bool bounce = true;
    int32_t threads = 0;    // 0: one per core
    float reach = 250.0f;   // rays meet nothing farther than this
};

struct BakeStats {
    int32_t triangles = 0;
    int64_t texels = 0;     // inner texels lit (padding not counted)
    int64_t rays = 0;
    double seconds = 0.0;
};

// What stands in the light: three corners per triangle and one albedo per triangle.
struct LightScene {
    std::vector<Vector3> corners;
    std::vector<Color> albedo;
};

// Lights every chart of the atlas (choosing the lit side of those that ask) and returns
// the pages as RGB bytes, pageSize × pageSize × 3 each, rows from the top; texels no chart
// covers are mid grey.
std::vector<std::vector<uint8_t>> BakeLight(const LightScene& scene, LightAtlas& atlas, const Sunlight& light,
                                            const BakeSettings& settings, BakeStats* stats);

// The cosine-weighted average of the open sky over a level face: the sky term of open ground.
Color OpenSky(const Sunlight& light);

} // namespace Town

} // namespace Vorn
