// Skinning on a real Direct3D 9 device: a two-bone arm bent at the elbow is drawn by the
// card's skinned vertex program and, with the device limited below vertex-shader level
// 2.0, by the processor (through the level 1 programs and through the fixed function).
// Each way puts the arm's tip where the bones put it, worked out here by hand from the
// camera, and the pictures agree pixel for pixel within one.
#include <gtest/gtest.h>

#include <windows.h>

#include <d3d9.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/animation/SkinController.h"
#include "engine/core/MathUtil.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/Image.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneNode.h"
#include "tests/windows/support/DevicePictures.h"
#include "tests/windows/support/SceneDrawing.h"

using namespace Vorn;

namespace {

constexpr int32_t WindowWidth = 128;
constexpr int32_t WindowHeight = 128;
// The default camera at the origin looking along +z: a vertical field of view of pi/4 on a
// square window, so a point lies 1 / tan(pi/8) = 2.414 clip units from the centre per unit
// of x / z (and y / z).
constexpr float ClipPerSlope = 2.4142136f;

[[maybe_unused]] ::testing::Environment* const skinEnvironment =
    ::testing::AddGlobalTestEnvironment(new SceneWindowEnvironment("SkinDrawTest", WindowWidth, WindowHeight));

struct ScreenPoint {
    double x, y;
};

ScreenPoint OnScreen(const Vector3& p)
{
    return { (p.x / p.z * ClipPerSlope + 1.0) * 0.5 * WindowWidth,
             (1.0 - p.y / p.z * ClipPerSlope) * 0.5 * WindowHeight };
}

bool Lit(const Picture& picture, int x, int y)
{
    if (x < 0 || y < 0 || x >= int(picture.width) || y >= int(picture.height))
        return false;
    return picture.At(UINT(x), UINT(y)).r > 128;
}

// The arm: the shoulder at (-2, -1, 10), the upper arm and the forearm 2 units each along
// +x in the bind pose, half a width of 0.15 (about 2.3 pixels at that depth). Vertices at
// x = 0, 1, 2, 3 and 4 from the shoulder, above and below the bone line; the elbow's pair
// is shared half and half by both bones, the others follow one bone.
const Vector3 Shoulder(-2.0f, -1.0f, 10.0f);
constexpr float BoneLength = 2.0f;
constexpr float HalfWidth = 0.15f;
constexpr int32_t Columns = 5;

Transform Placed(const Vector3& translation, const Quaternion& rotation = Quaternion())
{
    return Transform(translation, rotation, Vector3(1.0f, 1.0f, 1.0f));
}

// A turn by `angle` from +x towards +y (the engine's rotations act on row vectors).
Quaternion TurnAboutZ(float angle)
{
    return Quaternion::FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), -angle);
}

Texture* WhiteTexture()
{
    Image* image = new Image(String("white"), PixelRgb, 8, 8);
    for (int32_t i = 0; i < 3 * 64; ++i)
        image->GetData()[i] = 255;
    return new Texture(String("white"), image);
}

struct Way {
    const char* name;
    int32_t shaderLimit;
    bool onCard;
};
const Way ways[] = { { "card", ShaderLevel3, true },
                     { "processor, level 1 programs", ShaderLevel1, false },
                     { "processor, fixed function", ShaderNone, false } };

class SkinDrawTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(GetRenderer(), nullptr); }
    void TearDown() override
    {
        renderer.SetCamera(nullptr);
        renderer.LimitShaderLevels(ShaderLevel3, ShaderLevel3);
    }

    // A fresh scene for one way: the bones first, so that they are placed before the mesh
    // updates, then the mesh, whose own placement the skinning replaces.
    void Build(const Way& way)
    {
        renderer.LimitShaderLevels(way.shaderLimit, way.shaderLimit);
        root = new SceneNode(String("Root"));
        camera = new Camera();
        shoulder = Group(*root, Placed(Shoulder));
        elbow = Group(*shoulder, Placed(Vector3(BoneLength, 0.0f, 0.0f)));

        mesh = new Triangles(String("Arm"));
        mesh->localTransform = Placed(Vector3(5.0f, 3.0f, 1.0f));
        Vector3Buffer* positions = new Vector3Buffer(2 * Columns);
        Vector3Buffer* bind = new Vector3Buffer(2 * Columns);
        Vector2Buffer* coordinates = new Vector2Buffer(2 * Columns);
        Vector4Buffer* weights = new Vector4Buffer(2 * Columns);
        Vector4Buffer* indices = new Vector4Buffer(2 * Columns);
        for (int32_t column = 0; column < Columns; ++column)
            for (int32_t side = 0; side < 2; ++side) {
                const int32_t v = 2 * column + side;
                const Vector3 point = Shoulder + Vector3(float(column), side ? HalfWidth : -HalfWidth, 0.0f);
                positions->GetElements()[v] = point;
                bind->GetElements()[v] = point;
                coordinates->GetElements()[v] = Vector2(0.5f, 0.5f);
                // Bone 1 second even where it weighs nothing: the zero terms must add nothing.
                const float forearm = column < 2 ? 0.0f : column == 2 ? 0.5f : 1.0f;
                weights->GetElements()[v] = Vector4(1.0f - forearm, forearm, 0.0f, 0.0f);
                indices->GetElements()[v] = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
            }
        IntBuffer* triangles = new IntBuffer(6 * (Columns - 1));
        for (int32_t column = 0; column + 1 < Columns; ++column) {
            const int32_t a = 2 * column, order[] = { a, a + 1, a + 3, a, a + 3, a + 2 };
            for (int32_t i = 0; i < 6; ++i)
                triangles->GetElements()[6 * column + i] = order[i];
        }
        mesh->SetVertices(positions);
        mesh->SetTextureCoordinates(0, coordinates);
        mesh->SetIndices(triangles);
        mesh->UpdateModelState(true, false);

        skin = new SkinController(String("ArmSkin"));
        ASSERT_EQ(skin->AddBone(shoulder, Placed(-Shoulder)), 0);
        ASSERT_EQ(skin->AddBone(elbow, Placed(-(Shoulder + Vector3(BoneLength, 0.0f, 0.0f)))), 0);
        skin->SetBindVertices(bind);
        skin->SetWeights(weights);
        skin->SetBoneIndices(indices);
        ASSERT_EQ(mesh->AttachController(skin.Get()), 0);

        effect = new TextureEffect();
        effect->color = Color(1.0f, 1.0f, 0.0f, 1.0f);
        effect->cullBackFaces = false;
        effect->SetTexture(WhiteTexture());
        mesh->SetEffect(effect.Get());
        effect->SetSkinController(skin.Get());
        ASSERT_EQ(SceneAuthoring::AttachChild(*root, mesh.Get()), 0);

        // A first frame with the arm straight: the effect picks its technique when it first
        // draws, and from the next update on knows whether its programs skin. Until then
        // the processor skins, here the straight arm.
        DrawBent(0.0f);
        DrawBent(0.0f);
        ASSERT_EQ(effect->IsSkinningOnCard(), way.onCard);
        ASSERT_EQ(skin->IsActive(), !way.onCard);
    }

    Picture DrawBent(float elbowAngle)
    {
        elbow->localTransform = Placed(Vector3(BoneLength, 0.0f, 0.0f), TurnAboutZ(elbowAngle));
        root->UpdateGeometricState(0.0, true);
        renderer.SetCamera(camera.Get());
        EXPECT_EQ(renderer.Clear(ClearColor | ClearDepth, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0), 0);
        EXPECT_EQ(renderer.BeginFrame(), 0);
        root->OnDraw(renderer);
        renderer.FlushSortedGeometry();
        Picture picture = ReadTarget(Device());
        EXPECT_EQ(renderer.EndFrame(), 0);
        return picture;
    }

    Vector3 MeshVertex(int32_t index) const
    {
        return static_cast<Vector3Buffer*>(mesh->vertices.Get())->GetElements()[index];
    }

    Renderer& renderer = *GetRenderer();
    Pointer<SceneNode> root;
    Pointer<Camera> camera;
    SceneNode* shoulder = nullptr;
    SceneNode* elbow = nullptr;
    Pointer<Triangles> mesh;
    Pointer<SkinController> skin;
    Pointer<TextureEffect> effect;
};

// How far `picture` strays from `other`: the lit pixels of either with no lit pixel of the
// other within one pixel, and the pixels lit in one picture only.
struct Difference {
    int strays = 0;
    int unequal = 0;
};

Difference Compare(const Picture& picture, const Picture& other)
{
    Difference difference;
    for (int y = 0; y < int(picture.height); ++y)
        for (int x = 0; x < int(picture.width); ++x) {
            if (Lit(picture, x, y) != Lit(other, x, y))
                ++difference.unequal;
            for (const Picture* p : { &picture, &other }) {
                const Picture& q = p == &picture ? other : picture;
                if (!Lit(*p, x, y))
                    continue;
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    for (int dx = -1; dx <= 1 && !found; ++dx)
                        found = Lit(q, x + dx, y + dy);
                difference.strays += found ? 0 : 1;
            }
        }
    return difference;
}

} // namespace

TEST_F(SkinDrawTest, BentArmLandsOnTheSamePixelsOnTheCardAndOnTheProcessor)
{
    const float angles[] = { 0.0f, 0.25f * Pi, HalfPi };
    Picture pictures[std::size(ways)][std::size(angles)];
    for (size_t w = 0; w < std::size(ways); ++w) {
        const Way& way = ways[w];
        SCOPED_TRACE(way.name);
        Build(way);
        if (HasFatalFailure())
            return;
        for (size_t a = 0; a < std::size(angles); ++a) {
            const float angle = angles[a];
            SCOPED_TRACE(testing::Message() << "elbow at " << angle * 180.0f / Pi << " degrees");
            const Picture picture = DrawBent(angle);
            ASSERT_EQ(picture.width, UINT(WindowWidth));
            pictures[w][a] = picture;

            // Where the bones put the arm, by hand: the elbow 2 units along +x from the
            // shoulder, the forearm 2 units from it turned by the angle.
            const Vector3 elbowAt = Shoulder + Vector3(BoneLength, 0.0f, 0.0f);
            const Vector3 along(std::cos(angle), std::sin(angle), 0.0f);
            const ScreenPoint tip = OnScreen(elbowAt + along * BoneLength);
            const ScreenPoint inside = OnScreen(elbowAt + along * (BoneLength - 0.2f));
            const ScreenPoint beyond = OnScreen(elbowAt + along * (BoneLength + 0.3f));
            const ScreenPoint upperArm = OnScreen(Shoulder + Vector3(1.0f, 0.0f, 0.0f));
            EXPECT_TRUE(Lit(picture, int(inside.x), int(inside.y))) << "just inside the tip";
            EXPECT_FALSE(Lit(picture, int(beyond.x), int(beyond.y))) << "past the tip";
            EXPECT_TRUE(Lit(picture, int(upperArm.x), int(upperArm.y))) << "the upper arm";
            EXPECT_TRUE(Near(picture.At(UINT(inside.x), UINT(inside.y)), Yellow, 3)) << "the arm's colour";
            // The lit pixel farthest along the forearm's direction on screen (y grows
            // downwards) lies at the tip's edge.
            double farthest = -1e9;
            for (int y = 0; y < WindowHeight; ++y)
                for (int x = 0; x < WindowWidth; ++x)
                    if (Lit(picture, x, y))
                        farthest =
                            std::max(farthest, (x + 0.5 - tip.x) * along.x - (y + 0.5 - tip.y) * along.y);
            EXPECT_NEAR(farthest, 0.0, 1.5) << "the farthest lit pixel from the tip's edge";
        }
        if (way.onCard) {
            // The card skinned every bent pose: the mesh's own vertices still hold the
            // straight arm the processor made before the effect handed skinning over.
            const Vector3 tipVertex = MeshVertex(2 * Columns - 1);
            EXPECT_NEAR(tipVertex.x, Shoulder.x + 2 * BoneLength, 1e-4f);
            EXPECT_NEAR(tipVertex.y, Shoulder.y + HalfWidth, 1e-4f);
        }
        TearDown();
    }
    for (size_t w = 1; w < std::size(ways); ++w)
        for (size_t a = 0; a < std::size(angles); ++a) {
            const Difference difference = Compare(pictures[0][a], pictures[w][a]);
            EXPECT_EQ(difference.strays, 0) << ways[w].name << " against the card, angle " << a;
            // Edge pixels may round either way, but only a few.
            EXPECT_LE(difference.unequal, 6) << ways[w].name << " against the card, angle " << a;
        }
}
