// A scene drawn by the Direct3D 9 renderer on a real device: nodes under nested scene
// nodes, a camera made current, the scene's update and draw passes between BeginFrame and
// EndFrame, and the picture read back from the target. Expected pixels and colours are
// worked out here from the camera's parameters, the window size and the node transforms,
// not from the engine's matrices.
#include <gtest/gtest.h>

#include <windows.h>

#include <d3d9.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/render/d3d9/D3D9Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "tests/support/LogCapture.h"
#include "tests/windows/support/DevicePictures.h"
#include "tests/windows/support/SceneDrawing.h"

using namespace Vorn;

namespace {

constexpr int32_t WindowWidth = 96;
constexpr int32_t WindowHeight = 64;

[[maybe_unused]] ::testing::Environment* const sceneEnvironment =
    ::testing::AddGlobalTestEnvironment(new SceneWindowEnvironment("SceneDrawTest", WindowWidth, WindowHeight));

// --- Pictures --------------------------------------------------------------------------------

Picture ReadTarget()
{
    return Vorn::ReadTarget(Device());
}

// --- Scene building ----------------------------------------------------------------------------

// A quarter turn about +y: it carries row vectors x to (0, 0, 1) and z to (-1, 0, 0).
Quaternion QuarterTurnAboutY()
{
    return Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), HalfPi);
}

// A square of half size `half` in the node's xy plane, wound so that its generated
// normals point along -z.
Triangles* Square(SceneNode& parent, const Transform& local, float half, TestEffect* effect)
{
    return Mesh(parent, local, { { -half, -half, 0 }, { -half, half, 0 }, { half, half, 0 }, { half, -half, 0 } },
                { 0, 1, 2, 0, 2, 3 }, effect);
}

class SceneDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(GetRenderer(), nullptr);
        root = new SceneNode(String("Root"));
        camera = new Camera();
    }
    void TearDown() override { renderer.SetCamera(nullptr); }

    // One frame as the saver's loop runs it: update, clear to black, begin, draw the
    // scene, and end; the picture is read before EndFrame presents it.
    Picture DrawFrame()
    {
        root->UpdateGeometricState(0.0, true);
        renderer.SetCamera(camera.Get());
        EXPECT_EQ(renderer.Clear(ClearColor | ClearDepth, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0), 0);
        EXPECT_EQ(renderer.BeginFrame(), 0);
        root->OnDraw(renderer);
        renderer.FlushSortedGeometry();
        Picture picture = ReadTarget();
        EXPECT_EQ(renderer.EndFrame(), 0);
        EXPECT_EQ(picture.width, UINT(WindowWidth));
        return picture;
    }

    Renderer& renderer = *GetRenderer();
    Pointer<SceneNode> root;
    Pointer<Camera> camera; // fov pi/4, near 0.1, far 10000
};

// The pixel a camera-space point (right, up, depth) projects to with the default camera
// on the test window: ys = 1 / tan(pi/8), xs = ys / aspect.
struct Pixel {
    int x, y;
};

Pixel Project(float right, float up, float depth)
{
    const float ys = 1.0f / std::tan(Pi / 8.0f);
    const float xs = ys * float(WindowHeight) / float(WindowWidth);
    const float x = right / depth * xs;
    const float y = up / depth * ys;
    return Pixel{ int((x + 1.0f) * 0.5f * WindowWidth), int((1.0f - y) * 0.5f * WindowHeight) };
}

} // namespace

// --- Placement and culling -------------------------------------------------------------------

TEST_F(SceneDrawTest, ObjectsAppearWhereATurnedCameraSeesThem)
{
    // The camera stands at (5, 1, 0) on a rig, turned a quarter about +y: it looks along
    // world -x, its right is world +z, its up world +y.
    SceneNode* rig = Group(*root, At(Vector3(5, 1, 0)));
    camera->localTransform = At(Vector3(0, 0, 0), QuarterTurnAboutY());
    ASSERT_EQ(SceneAuthoring::AttachChild(*rig, camera.Get()), 0);

    Pointer<TestEffect> red = new TestEffect(Color(1, 0, 0, 1));
    Pointer<TestEffect> green = new TestEffect(Color(0, 1, 0, 1));
    Pointer<TestEffect> blue = new TestEffect(Color(0, 0, 1, 1));
    // Ten units ahead of the camera, one group, with a turned sub-group inside it.
    SceneNode* group = Group(*root, At(Vector3(-5, 1, 0)));
    Cube(*Group(*group, At(Vector3(0, 0, 2))), At(Vector3(0, 0, 0)), red.Get()); // world (-5, 1, 2)
    Cube(*group, At(Vector3(0, 2, -2)), green.Get());                             // world (-5, 3, -2)
    SceneNode* turned = Group(*group, At(Vector3(0, -2, 0), QuarterTurnAboutY()));
    Cube(*turned, At(Vector3(2, 0, 0)), blue.Get()); // local x turns to world +z: (-5, -1, 2)

    const Picture picture = DrawFrame();
    const struct {
        const char* label;
        Pixel pixel;
        Rgb expected;
    } cases[] = {
        { "red: right 2, level", Project(2, 0, 10), Rgb{ 255, 0, 0 } },
        { "green: left 2, up 2", Project(-2, 2, 10), Rgb{ 0, 255, 0 } },
        { "blue: right 2, down 2", Project(2, -2, 10), Rgb{ 0, 0, 255 } },
        { "the middle, between them", Project(0, 0, 10), Black },
        { "left 2, down 2", Project(-2, -2, 10), Black },
        { "a corner", Pixel{ 2, 2 }, Black },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Near(picture.At(c.pixel.x, c.pixel.y), c.expected, 2))
            << c.label << " at (" << c.pixel.x << ", " << c.pixel.y << ")";
    EXPECT_EQ(red->applies, 1);
    EXPECT_EQ(green->applies, 1);
    EXPECT_EQ(blue->applies, 1);
}

TEST_F(SceneDrawTest, OnlyObjectsInsideTheFrustumAreSubmitted)
{
    // Camera at the origin looking along +z; the picture spans about +-0.41 x depth
    // vertically and +-0.62 x depth across.
    ASSERT_EQ(SceneAuthoring::AttachChild(*root, camera.Get()), 0);
    const Color white(1, 1, 1, 1);
    const struct {
        const char* label;
        Vector3 groupAt, meshAt; // the mesh sits in a group of its own
        int applies;
    } cases[] = {
        { "ahead", { 0, 0, 10 }, { 1, 0, 0 }, 1 },
        { "straddling the left edge", { -6, 0, 10 }, { 0, 0, 0 }, 1 },
        { "behind the camera", { 0, 0, -10 }, { 0, 0, 0 }, 0 },
        { "far to the right", { 20, 0, 10 }, { 0, 0, 0 }, 0 },
        { "above", { 0, 8, 5 }, { 0, 0, 5 }, 0 },
        { "beyond the far plane", { 0, 0, 10010 }, { 0, 0, 0 }, 0 },
    };
    std::vector<Pointer<TestEffect>> effects;
    for (const auto& c : cases) {
        effects.push_back(new TestEffect(white));
        Cube(*Group(*root, At(c.groupAt)), At(c.meshAt), effects.back().Get());
    }
    DrawFrame();
    for (size_t i = 0; i < effects.size(); ++i)
        EXPECT_EQ(effects[i]->applies, cases[i].applies) << cases[i].label;
}

// --- Fixed-function lights -------------------------------------------------------------------

TEST(D3D9LightDescription, TypesColoursAttenuationAndConesAsTheDeviceTakesThem)
{
    Pointer<Light> factoryLight = new Light();
    factoryLight->localTransform = At(Vector3(3, 4, 5), QuarterTurnAboutY());
    factoryLight->UpdateGeometricState(0.0, true);
    D3DLIGHT9 d = D3D9Renderer::DescribeLight(*factoryLight);
    EXPECT_EQ(d.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(d.Direction.x, 0.0f);
    EXPECT_EQ(d.Direction.y, 0.0f);
    EXPECT_EQ(d.Direction.z, 1.0f);
    EXPECT_EQ(d.Diffuse.r, 0.0f);
    EXPECT_EQ(d.Diffuse.a, 1.0f);
    EXPECT_EQ(d.Range, std::sqrt(FLT_MAX));
    EXPECT_EQ(d.Falloff, 1.0f);
    EXPECT_EQ(d.Theta, 0.0f);
    EXPECT_EQ(d.Phi, 0.0f);
    EXPECT_EQ(d.Attenuation0, 1.0f);

    Pointer<Light> directional = new Light(LightDirectional);
    directional->localTransform = At(Vector3(3, 4, 5), QuarterTurnAboutY());
    directional->UpdateGeometricState(0.0, true);
    d = D3D9Renderer::DescribeLight(*directional);
    EXPECT_EQ(d.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_NEAR(d.Direction.x, -1.0f, 1e-6f); // its local z, turned
    EXPECT_NEAR(d.Direction.z, 0.0f, 1e-6f);

    Pointer<Light> spot = new Light(LightSpot);
    spot->localTransform = At(Vector3(3, 4, 5));
    spot->diffuse = Color(0.25f, 0.5f, 0.75f, 1.0f);
    spot->specular = Color(0.1f, 0.2f, 0.3f, 1.0f);
    spot->ambient = Color(0.4f, 0.5f, 0.6f, 1.0f);
    spot->spotAngle = 0.5f;
    spot->spotFalloff = 2.0f;
    spot->attenuationConstant = 2.0f;
    spot->attenuationLinear = 3.0f;
    spot->attenuationQuadratic = 4.0f;
    spot->UpdateGeometricState(0.0, true);
    d = D3D9Renderer::DescribeLight(*spot);
    EXPECT_EQ(d.Type, D3DLIGHT_SPOT);
    EXPECT_EQ(d.Position.x, 3.0f);
    EXPECT_EQ(d.Position.z, 5.0f);
    EXPECT_EQ(d.Direction.z, 1.0f);
    EXPECT_FLOAT_EQ(d.Theta, 1.0f);
    EXPECT_FLOAT_EQ(d.Phi, 1.05f);
    EXPECT_EQ(d.Falloff, 2.0f);
    EXPECT_EQ(d.Diffuse.b, 0.75f);
    EXPECT_EQ(d.Specular.g, 0.2f);
    EXPECT_EQ(d.Ambient.r, 0.4f);
    // Not attenuating: the stored values are ignored.
    EXPECT_EQ(d.Attenuation0, 1.0f);
    EXPECT_EQ(d.Attenuation1, 0.0f);
    EXPECT_EQ(d.Attenuation2, 0.0f);
    spot->attenuate = true;
    d = D3D9Renderer::DescribeLight(*spot);
    EXPECT_EQ(d.Attenuation0, 2.0f);
    EXPECT_EQ(d.Attenuation1, 3.0f);
    EXPECT_EQ(d.Attenuation2, 4.0f);

    // A cone wider than the device allows is held at a half turn.
    spot->spotAngle = 2.0f;
    d = D3D9Renderer::DescribeLight(*spot);
    EXPECT_FLOAT_EQ(d.Theta, Pi);
    EXPECT_FLOAT_EQ(d.Phi, Pi);

    Pointer<Light> point = new Light(LightPoint);
    point->localTransform = At(Vector3(-1, 2, -3));
    point->UpdateGeometricState(0.0, true);
    d = D3D9Renderer::DescribeLight(*point);
    EXPECT_EQ(d.Type, D3DLIGHT_POINT);
    EXPECT_EQ(d.Position.y, 2.0f);
    EXPECT_EQ(d.Theta, 0.0f);
}

// A white square of half size 2 faces the camera 5 units ahead; one light of each type
// shines on it. The device lights per vertex, and every light here sits on the square's
// axis, so the four corners get one colour and the whole square shows it:
// diffuse x max(0, N.L) x attenuation, with the corners sqrt(2 x 2^2 + dz^2) from a light
// dz in front of the square.
TEST_F(SceneDrawTest, EachLightTypeLightsAMeshWithItsExpectedColour)
{
    const Quaternion halfTurn = Quaternion::FromAxisAngle(Vector3(0, 1, 0), Pi); // local z to world -z
    const float cornerDistance = std::sqrt(8.0f + 16.0f);                         // light at z = 1
    const float facing = 4.0f / cornerDistance;                                    // N.L at the corners
    const float attenuation = 1.0f / (0.5f + 0.1f * cornerDistance + 0.01f * cornerDistance * cornerDistance);
    const struct {
        const char* label;
        int32_t type;
        Transform at;
        Color diffuse;
        bool attenuate;
        float spotAngle;
        Rgb expected;
    } cases[] = {
        { "directional, head-on", LightDirectional, At(Vector3(0, 0, 0)), Color(1, 0, 0, 1), false, 0.0f,
          Rgb{ 255, 0, 0 } },
        { "directional, from behind the square", LightDirectional, At(Vector3(0, 0, 0), halfTurn), Color(1, 0, 0, 1),
          false, 0.0f, Black },
        { "world-directional, turned away but still along +z", LightWorldDirectional, At(Vector3(0, 0, 0), halfTurn),
          Color(0, 0, 1, 1), false, 0.0f, Rgb{ 0, 0, 255 } },
        { "point, not attenuating", LightPoint, At(Vector3(0, 0, 1)), Color(0, 1, 0, 1), false, 0.0f,
          Rgb{ 0, int(255 * facing + 0.5f), 0 } },
        { "point, attenuating", LightPoint, At(Vector3(0, 0, 1)), Color(0, 1, 0, 1), true, 0.0f,
          Rgb{ 0, int(255 * facing * attenuation + 0.5f), 0 } },
        // The corners are 0.62 rad off the axis: inside an inner cone of half angle 0.7...
        { "spot, corners inside the cone", LightSpot, At(Vector3(0, 0, 1)), Color(1, 1, 0, 1), true, 0.7f,
          Rgb{ int(255 * facing * attenuation + 0.5f), int(255 * facing * attenuation + 0.5f), 0 } },
        // ...and outside an outer cone of half angle 1.05 x 0.3.
        { "spot, corners outside the cone", LightSpot, At(Vector3(0, 0, 1)), Color(1, 1, 0, 1), true, 0.3f, Black },
        { "spot, aimed away", LightSpot, At(Vector3(0, 0, 1), halfTurn), Color(1, 1, 0, 1), true, 0.7f, Black },
    };
    LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        root = new SceneNode(String("Root"));
        camera->localTransform = Transform();
        ASSERT_EQ(SceneAuthoring::AttachChild(*root, camera.Get()), 0);
        Light* light = new Light(c.type);
        light->localTransform = c.at;
        light->diffuse = c.diffuse;
        light->attenuate = c.attenuate;
        light->attenuationConstant = 0.5f;
        light->attenuationLinear = 0.1f;
        light->attenuationQuadratic = 0.01f;
        light->spotAngle = c.spotAngle;
        ASSERT_EQ(SceneAuthoring::AttachChild(*root, light), 0);
        Pointer<TestEffect> lit = new TestEffect(Color(1, 1, 1, 1), light);
        Square(*Group(*root, At(Vector3(0, 0, 5))), Transform(), 2.0f, lit.Get());

        const Picture picture = DrawFrame();
        const Pixel middle = Project(0, 0, 5);
        EXPECT_TRUE(Near(picture.At(middle.x, middle.y), c.expected, 3)) << "the middle";
        const Pixel nearCorner = Project(1.5f, -1.5f, 5);
        EXPECT_TRUE(Near(picture.At(nearCorner.x, nearCorner.y), c.expected, 3)) << "near a corner";
        EXPECT_TRUE(Near(picture.At(1, 1), Black, 0)) << "outside the square";
        EXPECT_EQ(lit->applies, 1);

        // The draw loop switched the light off again, and lighting with it.
        EXPECT_EQ(renderer.GetEnabledLights().GetCount(), 0);
        BOOL enabled = TRUE;
        EXPECT_EQ(Device().GetLightEnable(0, &enabled), D3D_OK);
        EXPECT_FALSE(enabled);
        DWORD lighting = TRUE;
        Device().GetRenderState(D3DRS_LIGHTING, &lighting);
        EXPECT_EQ(lighting, DWORD(FALSE));
        // The camera leaves this root when it is replaced.
        ASSERT_EQ(SceneAuthoring::DetachChild(*root, camera.Get()), 0);
    }
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("Direct3D"), std::string::npos) << line;
}

// Two lights on the stack go to device slots 0 and 1; popping one switches off only the
// slot above the new top, and lighting stays on until the last one is gone.
TEST_F(SceneDrawTest, NestedLightsTakeTheSlotsOfTheirStackPlaces)
{
    ASSERT_EQ(renderer.BeginScene(), 0);
    Pointer<Light> first = new Light(LightDirectional);
    Pointer<Light> second = new Light(LightPoint);
    second->localTransform = At(Vector3(1, 2, 3));
    second->UpdateGeometricState(0.0, true);
    Array<Light*>& lights = renderer.GetEnabledLights();
    lights.Append(first.Get());
    renderer.EnableLight(first.Get());
    lights.Append(second.Get());
    renderer.EnableLight(second.Get());

    D3DLIGHT9 slot{};
    ASSERT_EQ(Device().GetLight(1, &slot), D3D_OK);
    EXPECT_EQ(slot.Type, D3DLIGHT_POINT);
    EXPECT_EQ(slot.Position.z, 3.0f);
    BOOL enabled = FALSE;
    Device().GetLightEnable(0, &enabled);
    EXPECT_TRUE(enabled);

    // Null switches the top slot off without popping anything.
    renderer.EnableLight(nullptr);
    Device().GetLightEnable(1, &enabled);
    EXPECT_FALSE(enabled);
    renderer.EnableLight(second.Get());

    DWORD lighting = FALSE;
    lights.RemoveAt(1);
    renderer.DisableLight();
    Device().GetLightEnable(1, &enabled);
    EXPECT_FALSE(enabled);
    Device().GetLightEnable(0, &enabled);
    EXPECT_TRUE(enabled);
    Device().GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, DWORD(TRUE));

    lights.RemoveAt(0);
    renderer.DisableLight();
    Device().GetLightEnable(0, &enabled);
    EXPECT_FALSE(enabled);
    Device().GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, DWORD(FALSE));
    renderer.Present();
}
