// The town's building kit: the sun's shade a merged face gets.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/TextureEffect.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/GeometryNode.h"
#include "engine/scene/SceneNode.h"
#include "tools/vorn-town/TownKit.h"

using namespace Vorn;

namespace {

// Commits the builder's faces under a fresh node and checks that every face carries the
// shade of the side it lies on, seen from the box's middle.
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
            EXPECT_NEAR(shade, Town::SunShade(outward), 1.0f / 32) << "mesh " << i << " face " << v / 4;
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
}
