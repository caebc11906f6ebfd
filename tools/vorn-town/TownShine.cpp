// The town's live light and polish: the sun as a light of the scene for what moves (the
// lightmaps serve only what stands still), and the brass plate beside the bank's door,
// which mirrors the street from a cube drawn once as the scene starts.
#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/RenderCubeTextureController.h"
#include "engine/core/Matrix3.h"
#include "engine/render/GlossReflectiveCubeTextureEffect.h"
#include "engine/render/Texture.h"
#include "engine/resources/Buffer.h"
#include "engine/resources/Image.h"
#include "engine/scene/Light.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tools/vorn-town/TownLayout.h"
#include "tools/vorn-town/TownLightmaps.h"
#include "tools/vorn-town/TownSections.h"

namespace Vorn {

namespace Town {

Light* BuildSun(SceneNode& root)
{
    Light* sun = new Light(LightDirectional, String("Sun"));
    // Shining from the sun: the node's +z runs against sunDirection.
    const Vector3 along = -sunDirection.Normalized();
    const Vector3 right = Vector3(0, 1, 0).Cross(along).Normalized();
    const Vector3 up = along.Cross(right);
    sun->localTransform.rotation = Quaternion::FromMatrix3(Matrix3(right, up, along, false));
    sun->localTransform.isIdentity = false;
    sun->localTransform.rotationIsIdentity = false;
    // The bake's warm sun and its sky, balanced as the lightmaps are: a wall turned away
    // from the sun gets the sky alone (about 0.58, as the lightmaps give such a wall), one
    // facing it about 1. The lightmaps cannot brighten, so neither may this light: the
    // bake's sun would take a sunlit wall to 1.2 and is scaled down to fit.
    const Color baked = Lightmaps::TownLight().sunColour;
    sun->diffuse = Color(0.72f * baked.r, 0.72f * baked.g, 0.72f * baked.b, 1);
    sun->ambient = Color(0.56f, 0.57f, 0.6f, 1);
    sun->specular = Color(0.9f, 0.82f, 0.68f, 1);
    SceneAuthoring::AttachChild(root, sun);
    return sun;
}

namespace {

// The bank's front faces the street (east) at x = -BoardwalkOuter. The plate hangs south
// of the door, between the door's frame and the next window, at eye height above the deck.
constexpr float PlateWidth = 0.42f, PlateHeight = 0.5f, PlateThickness = 0.015f;
constexpr float PlateSouth = 16.42f;
constexpr float PlateBottom = Layout::BoardwalkHeight + 1.3f;
constexpr float PlateFront = -Layout::BoardwalkOuter + 0.03f + PlateThickness;

// The plate's front and its four edges as one mesh in the town's space (its group stands
// at the origin, unturned, so that the reflection's model space is the town's), every
// face with the normal of its own side.
Triangles* PlateMesh(GeometryNodeEffect* effect)
{
    const float x0 = PlateFront - PlateThickness, x1 = PlateFront;
    const float y0 = PlateBottom, y1 = PlateBottom + PlateHeight;
    const float z0 = PlateSouth, z1 = PlateSouth + PlateWidth;
    std::vector<Vector3> positions, normals;
    std::vector<Vector2> uv;
    std::vector<int32_t> indices;
    // Corners in the order bottom left, bottom right, top right, top left as seen from
    // outside; v = 0 at the picture's top.
    auto face = [&](const Vector3 (&corners)[4], const Vector3& normal, const Vector2 (&coordinates)[4]) {
        const int32_t base = int32_t(positions.size());
        for (int i = 0; i < 4; ++i) {
            positions.push_back(corners[i]);
            normals.push_back(normal);
            uv.push_back(coordinates[i]);
        }
        // Wound so that the winding's normal is the side's: the back is culled.
        const bool forward = (corners[1] - corners[0]).Cross(corners[3] - corners[0]).Dot(normal) > 0;
        static const int32_t ahead[6] = { 0, 1, 2, 0, 2, 3 }, back[6] = { 0, 2, 1, 0, 3, 2 };
        for (int32_t k : forward ? ahead : back)
            indices.push_back(base + k);
    };
    // Seen from the street (looking west) south is on the left.
    face({ { x1, y0, z0 }, { x1, y0, z1 }, { x1, y1, z1 }, { x1, y1, z0 } }, Vector3(1, 0, 0),
         { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } });
    // The edges take the rim's brass.
    const float rim = 0.03f;
    face({ { x0, y1, z0 }, { x0, y1, z1 }, { x1, y1, z1 }, { x1, y1, z0 } }, Vector3(0, 1, 0),
         { { 0, 0 }, { 1, 0 }, { 1, rim }, { 0, rim } });
    face({ { x0, y0, z1 }, { x0, y0, z0 }, { x1, y0, z0 }, { x1, y0, z1 } }, Vector3(0, -1, 0),
         { { 1, 1 }, { 0, 1 }, { 0, 1 - rim }, { 1, 1 - rim } });
    face({ { x0, y0, z0 }, { x0, y1, z0 }, { x1, y1, z0 }, { x1, y0, z0 } }, Vector3(0, 0, -1),
         { { 0, 1 }, { 0, 0 }, { rim, 0 }, { rim, 1 } });
    face({ { x0, y1, z1 }, { x0, y0, z1 }, { x1, y0, z1 }, { x1, y1, z1 } }, Vector3(0, 0, 1),
         { { 1, 0 }, { 1, 1 }, { 1 - rim, 1 }, { 1 - rim, 0 } });
    Triangles* mesh = Mesh("Bank Plate", positions, uv, indices, effect);
    Vector3Buffer* ownNormals = new Vector3Buffer(int32_t(normals.size()));
    for (size_t i = 0; i < normals.size(); ++i)
        ownNormals->GetElements()[i] = normals[i];
    mesh->normals = ownNormals;
    return mesh;
}

} // namespace

// Built after the water, so that the cube sees all of the town that stands: every group
// under the root but the water (whose mirrors are drawn for the frame's camera, not the
// cube's) and the plate's own.
void BuildBankPlate(SceneNode& root, const Materials& materials)
{
    std::vector<Node*> seen;
    for (int32_t i = 0; i < root.GetChildCount(); ++i)
        if (Node* child = root.GetChild(i); child && child->GetName() != String("Water"))
            seen.push_back(child);
    SceneNode* plate = Group(root, "Bank Plate", At(0, 0, 0));
    // The cube's eye a hand's breadth before the plate's middle.
    SceneNode* eye = Group(*plate, "Bank Plate Eye",
                           At(PlateFront + 0.15f, PlateBottom + PlateHeight / 2, PlateSouth + PlateWidth / 2));

    const int32_t face = 128;
    CubeTexture* street = new CubeTexture(String("Bank Plate Street"),
                                          new VolumeImage(String("Bank Plate Street"), PixelRgba, face, face, 6));
    RenderCubeTextureController* mirror = new RenderCubeTextureController(String("Bank Plate Mirror"));
    mirror->regenerate = false;
    mirror->SetCenterNode(eye);
    for (Node* node : seen)
        mirror->nodes.Add(node);
    street->AttachController(mirror);

    GlossReflectiveCubeTextureEffect* brass = new GlossReflectiveCubeTextureEffect(String("Bank Plate"));
    brass->SetTexture(materials.Get("brass.jpg"));
    brass->SetGlossmap(materials.Get("brass-gloss.jpg"));
    brass->SetGlossmapCoordinateSet(0);
    brass->SetCubeTexture(street);
    // Where it is polished the street's light is all it shows; where it is dull or
    // engraved it shows its own colour in the shade of the bank's front.
    brass->color = Color(1, 1, 1, 1);
    brass->RefreshPasses();
    SceneAuthoring::AttachChild(*plate, PlateMesh(brass));
}

} // namespace Town

} // namespace Vorn
