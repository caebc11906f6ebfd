// The land: the dusty ground and the sky over it.
#include <cmath>
#include <string>

#include "engine/core/MathUtil.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/TextureEffect.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tools/vorn-town/TownSections.h"

namespace Vorn {

namespace Town {

void BuildLand(SceneNode& root, const Materials& materials)
{
    // The sky: a wide band around the town, its picture's horizon at the ground line.
    const float skyRadius = 420, skyHeight = 520;
    SceneNode* sky = Group(root, "Sky", At(0, 0, 30));
    for (int side = 0; side < 8; ++side) {
        const float a0 = float(side) * TwoPi / 8, a1 = float(side + 1) * TwoPi / 8;
        const Vector3 band[4] = { { skyRadius * std::sin(a0), -20, skyRadius * std::cos(a0) },
                                  { skyRadius * std::sin(a1), -20, skyRadius * std::cos(a1) },
                                  { skyRadius * std::sin(a1), skyHeight, skyRadius * std::cos(a1) },
                                  { skyRadius * std::sin(a0), skyHeight, skyRadius * std::cos(a0) } };
        TextureEffect* paint = Textured("Sky", materials.Get("sky.jpg"), Color(1, 1, 1, 1));
        SceneAuthoring::AttachChild(*sky, Quad("Sky Band", band, 1, 1, paint));
    }

    // Dusty ground, fading into the sky's colour far away.
    const Vector3 ground[4] = { { -400, 0, -370 }, { 400, 0, -370 }, { 400, 0, 430 }, { -400, 0, 430 } };
    TextureEffect* dirt = Textured("Ground", materials.Get("ground.jpg"), Color(1, 1, 1, 1));
    dirt->fogColor = Color(0.85f, 0.66f, 0.5f, 1);
    dirt->fogDensity = 0.0045f;
    dirt->SetFogEnabled(true);
    SceneAuthoring::AttachChild(root, Quad("Ground", ground, 100, 100, dirt));
}

} // namespace Town

} // namespace Vorn
