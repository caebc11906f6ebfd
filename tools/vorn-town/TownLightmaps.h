// The town's lightmaps: the atlas that the lit static meshes take their second texture
// coordinates from while the town is built, and the bake that lights its pages once the
// whole town stands. Page textures exist from the first face placed on them; their
// pictures ("lightmap1.jpg", ...) are drawn by Bake.
#pragma once

#include <vector>

#include "engine/core/Pointer.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/Texture.h"
#include "tools/vorn-town/TownBake.h"
#include "tools/vorn-town/TownKit.h"

namespace Vorn {

class ColorEffect;
class SceneNode;
class Texture;

namespace Town {

class Lightmaps {
public:
    Lightmaps();

    LightAtlas& GetAtlas() { return atlas; }
    // The level ground's chart: the ground near the town and the roads on it.
    int32_t GetGroundChart() const { return groundChart; }
    // Whether the ground's chart covers (x, z).
    bool OnGroundMap(float x, float z) const;
    // The texture of a page, made on first use.
    Texture* Page(int32_t page);
    // An effect lit as open level ground beyond the ground's chart: its colour is
    // multiplied by that light once it is known.
    void LightAsOpenGround(ColorEffect* effect) { openGround.push_back(effect); }

    // Lights every chart against the static, opaque meshes under `root` (nothing under a
    // node that moves, nothing blended or cut out), writes the pages into folder/Textures
    // and gives the page textures their pictures. Prints the bake's figures. StatusOk, or
    // StatusFailed with `failedName` naming the page.
    int Bake(SceneNode& root, const char* folder, const Materials& materials, const char** failedName);

    // The light the bake gives the town.
    static Sunlight TownLight();
    static BakeSettings TownSettings();

private:
    LightAtlas atlas;
    int32_t groundChart;
    std::vector<Pointer<Texture>> pages;
    std::vector<Pointer<ColorEffect>> openGround;
};

} // namespace Town

} // namespace Vorn
