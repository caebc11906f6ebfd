// The town's building kit: the sun's shade a merged face gets.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Texture1DLEffect.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/GeometryNode.h"
#include "engine/scene/Light.h"
#include "engine/scene/SceneNode.h"
#include "tools/vorn-town/TownKit.h"

using namespace Vorn;

namespace {

// The shade of a face turned towards each direction, worked out by hand from the sun
// (-0.62, 0.45, -0.64), whose length is sqrt(0.3844 + 0.2025 + 0.4096) = 0.998248: the
// shade is 0.58 + 0.42 * (the cosine of the angle to the sun, or 0 when it is turned away).
// The turned box turns by 0.4 about y: cos 0.4 = 0.921061, sin 0.4 = 0.389418.
struct FacingShade {
    Vector3 outward; // of length 1
    float shade;
};
const FacingShade facingShades[] = {
    { Vector3(-1, 0, 0), 0.840857f }, // 0.62 / 0.998248 = 0.621088; 0.58 + 0.260857
    { Vector3(0, 0, -1), 0.849272f }, // 0.64 / 0.998248 = 0.641123; 0.58 + 0.269272
    { Vector3(0, 1, 0), 0.769332f },  // 0.45 / 0.998248 = 0.450790; 0.58 + 0.189332
    { Vector3(1, 0, 0), 0.58f },      // turned away
    { Vector3(0, 0, 1), 0.58f },      // turned away
    // (-sin, 0, -cos): (0.62 * 0.389418 + 0.64 * 0.921061) / 0.998248 = 0.832376; 0.58 + 0.349598
    { Vector3(-0.389418f, 0, -0.921061f), 0.929598f },
    // (-cos, 0, sin): (0.62 * 0.921061 - 0.64 * 0.389418) / 0.998248 = 0.322395; 0.58 + 0.135406
    { Vector3(-0.921061f, 0, 0.389418f), 0.715406f },
    { Vector3(0.389418f, 0, 0.921061f), 0.58f },  // turned away
    { Vector3(0.921061f, 0, -0.389418f), 0.58f }, // turned away
};

// The worked-out shade of a face turned that way, or -1 when the table has no such face.
float WorkedOutShade(const Vector3& outward)
{
    const Vector3 direction = outward * (1.0f / outward.Length());
    for (const FacingShade& row : facingShades)
        if (direction.Dot(row.outward) > 0.9999f)
            return row.shade;
    return -1.0f;
}

// Commits the builder's faces under a fresh node and checks that every face carries the
// shade of the side it lies on, seen from the box's middle: the worked-out shade, to the
// step of 1/32 in which the kit merges shades.
void ExpectOutwardShades(Town::MeshBuilder& builder, const Vector3& middle)
{
    Pointer<SceneNode> parent = new SceneNode(String("Kit"));
    builder.Commit(*parent, "Box");
    ASSERT_GE(parent->GetChildCount(), 3) << "a box lit from one side shows at least three shades";
    for (int32_t i = 0; i < parent->GetChildCount(); ++i) {
        const auto* mesh = static_cast<const GeometryNode*>(parent->GetChild(i));
        const auto* positions = static_cast<const Vector3Buffer*>(mesh->vertices.Get());
        ASSERT_NE(positions, nullptr);
        // Faces of one shade share a mesh, four corners each: the middle of a face lies
        // outwards from the box's middle.
        const float shade = static_cast<const TextureEffect*>(mesh->GetEffect())->color.r;
        ASSERT_EQ(positions->GetCount() % 4, 0);
        for (int32_t v = 0; v < positions->GetCount(); v += 4) {
            Vector3 outward(0, 0, 0);
            for (int32_t corner = 0; corner < 4; ++corner)
                outward = outward + (positions->GetElements()[v + corner] - middle);
            const float expected = WorkedOutShade(outward);
            ASSERT_GE(expected, 0.0f) << "a face turned to no side of the box";
            EXPECT_NEAR(shade, expected, 1.0f / 64) << "mesh " << i << " face " << v / 4;
        }
    }
}

} // namespace

TEST(TownKitTest, BoxSidesTakeTheShadeOfTheirOutwardFaces)
{
    Town::Materials none;
    Town::MeshBuilder box(none);
    box.Box("planks.jpg", Vector3(-1, 0, -1), Vector3(1, 2, 1), 1.0f);
    ExpectOutwardShades(box, Vector3(0, 1, 0));

    Town::MeshBuilder turned(none);
    turned.TurnedBox("planks.jpg", Vector3(3, 0, 4), Vector3(2, 2, 2), 0.4f, 1.0f);
    ExpectOutwardShades(turned, Vector3(3, 1, 4));

    // The sunlit sides are brighter than the sides turned away.
    EXPECT_GT(Town::SunShade(Vector3(-1, 0, 0)), Town::SunShade(Vector3(1, 0, 0)));
    // The shading function itself, at any length of normal.
    for (const FacingShade& row : facingShades)
        EXPECT_NEAR(Town::SunShade(row.outward * 3.0f), row.shade, 1e-5f);
}

// A builder of moving faces lit by the sun: no painted shade splits them (one mesh for the
// box, whatever shades were asked for), the mesh holds the sun, its material is the tint
// on every side, and every corner's normal points out of its face, the box's sides and
// its top as well as a face whose side only its winding tells.
TEST(TownKitTest, SunLitFacesKeepTheirTintAndPointTheirNormalsOutwards)
{
    Town::Materials materials;
    Pointer<Light> sun = new Light(LightDirectional, String("Sun"));
    materials.sun = sun.Get();
    Town::MeshBuilder builder(materials);
    builder.SetSunLit();
    const Color tint(0.8f, 0.7f, 0.6f, 1);
    builder.Box("planks.jpg", Vector3(-1, 0, -1), Vector3(1, 2, 1), 1.0f, tint);
    // Counter-clockwise seen from +z, with a shade given: the winding alone says its side.
    const Vector3 card[4] = { { -1, 3, 2 }, { 1, 3, 2 }, { 1, 4, 2 }, { -1, 4, 2 } };
    const Vector2 uv[4] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
    builder.Face("planks.jpg", card, uv, tint, 0.6f);

    Pointer<SceneNode> parent = new SceneNode(String("Kit"));
    builder.Commit(*parent, "Moving");
    ASSERT_EQ(parent->GetChildCount(), 1);
    const auto* mesh = static_cast<const GeometryNode*>(parent->GetChild(0));
    ASSERT_TRUE(mesh->GetEffect()->IsKindOf(Texture1DLEffect::TYPE));
    const auto& effect = static_cast<const Texture1DLEffect&>(*mesh->GetEffect());
    EXPECT_EQ(effect.GetLight(), sun.Get());
    EXPECT_FALSE(effect.cullBackFaces);
    EXPECT_NEAR(effect.materialDiffuse.g, tint.g, 1.0f / 32);
    EXPECT_NEAR(effect.materialAmbient.b, tint.b, 1.0f / 32);

    const auto* positions = static_cast<const Vector3Buffer*>(mesh->vertices.Get());
    ASSERT_NE(mesh->normals, nullptr);
    ASSERT_EQ(mesh->normals->GetCount(), positions->GetCount());
    ASSERT_EQ(positions->GetCount(), 6 * 4);
    for (int32_t v = 0; v < positions->GetCount(); v += 4) {
        Vector3 middle(0, 0, 0);
        for (int32_t corner = 0; corner < 4; ++corner)
            middle = middle + positions->GetElements()[v + corner] * 0.25f;
        // The card's front is +z; the box's sides point away from its middle (0, 1, 0).
        const Vector3 outward = middle.y > 2.5f ? Vector3(0, 0, 1) : (middle - Vector3(0, 1, 0)).Normalized();
        for (int32_t corner = 0; corner < 4; ++corner)
            EXPECT_GT(mesh->normals->GetElements()[v + corner].Dot(outward), 0.999f) << "face " << v / 4;
    }
}
