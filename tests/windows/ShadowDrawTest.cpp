// Shadows drawn by the engine on a real Direct3D 9 device: a box above a white yard, lit
// from a known direction, darkens the yard inside the outline its shadow must have, worked
// out here from the box and the light, and nowhere outside it; a device made to answer that
// it has no depth textures draws the yard without shadows.
#include <gtest/gtest.h>

#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <string>

#include "engine/animation/RenderShadowmapEffectController.h"
#include "engine/animation/ShadowmapEffect.h"
#include "engine/resources/Image.h"
#include "engine/core/Matrix3.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/SceneNode.h"
#include "tests/windows/support/DevicePictures.h"
#include "tests/windows/support/SceneDrawing.h"

using namespace Vorn;

namespace {

constexpr int32_t WindowWidth = 160;
constexpr int32_t WindowHeight = 120;

[[maybe_unused]] ::testing::Environment* const shadowEnvironment =
    ::testing::AddGlobalTestEnvironment(new SceneWindowEnvironment("ShadowDrawTest", WindowWidth, WindowHeight));

class ShadowDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(GetRenderer(), nullptr);
        root = new SceneNode(String("Root"));
        yard = Group(*root, At(Vector3(0, 0, 0)));
        // The yard: a white square 30 m across; the box: red, 2 m on a side, its floor 1 m up.
        Mesh(*yard, At(Vector3(0, 0, 10)), { { -15, 0, -15 }, { -15, 0, 15 }, { 15, 0, 15 }, { 15, 0, -15 } },
             { 0, 1, 2, 0, 2, 3 }, new TestEffect(Color(1, 1, 1, 1)));
        box = Cube(*yard, At(Vector3(0, 2, 10)), new TestEffect(Color(1, 0, 0, 1)), 1.0f);
        camera = new Camera();
        // The camera 6 m up, looking down at the yard beside the box.
        const Vector3 look = Vector3(1, -6, 10).Normalized(), side = Vector3(0, 1, 0).Cross(look).Normalized();
        camera->localTransform = At(Vector3(0, 6, 0), Quaternion::FromMatrix3(Matrix3(side, look.Cross(side), look, false)));
        // The sun shines along (0.6, -0.8, 0).
        sun = new Light(LightDirectional, String("Sun"));
        const Vector3 d(0.6f, -0.8f, 0.0f), r = Vector3(0, 1, 0).Cross(d).Normalized(), u = d.Cross(r);
        sun->localTransform.rotation = Quaternion::FromMatrix3(Matrix3(r, u, d, false));
    }
    void TearDown() override
    {
        renderer.SetCamera(nullptr);
        renderer.SetDepthTexturesAllowed(true);
    }

    ShadowmapEffect* Shadows()
    {
        ShadowmapEffect* shadows = new ShadowmapEffect(String("Shadows"));
        shadows->SetShadowMap(new Texture(String("Map"), new Image(String("Map"), PixelNone, 512, 512)));
        shadows->SetLight(sun.Get());
        shadows->casters.Add(box);
        shadows->AttachController(new RenderShadowmapEffectController());
        yard->AttachEffect(shadows);
        return shadows;
    }

    Picture DrawFrame()
    {
        root->UpdateGeometricState(0.0, true);
        camera->UpdateGeometricState(0.0, true);
        sun->UpdateGeometricState(0.0, true);
        renderer.SetCamera(camera.Get());
        EXPECT_EQ(renderer.Clear(ClearColor | ClearDepth, Color(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0), 0);
        EXPECT_EQ(renderer.BeginFrame(), 0);
        root->OnDraw(renderer);
        renderer.FlushSortedGeometry();
        Picture picture = ReadTarget(Device());
        EXPECT_EQ(renderer.EndFrame(), 0);
        return picture;
    }

    // Where a world point lands on the screen; off the screen (or behind the eye) beyond
    // the picture's size.
    std::pair<UINT, UINT> PixelOf(const Vector3& p) const
    {
        const Vector4 c = Vector4(p.x, p.y, p.z, 1.0f) * camera->GetViewProjectionMatrix();
        const float x = (c.x / c.w + 1.0f) * 0.5f * WindowWidth, y = (1.0f - c.y / c.w) * 0.5f * WindowHeight;
        if (!(c.w > 0.0f) || x < 0.0f || y < 0.0f || x >= float(WindowWidth) || y >= float(WindowHeight))
            return { UINT(WindowWidth), UINT(WindowHeight) };
        return { UINT(x), UINT(y) };
    }

    Renderer& renderer = *GetRenderer();
    Pointer<SceneNode> root;
    SceneNode* yard = nullptr;
    Triangles* box = nullptr;
    Pointer<Camera> camera;
    Pointer<Light> sun;
};

// Whether the yard's point (x, 0, z) is hidden from the sun by the box: the ray from it
// back towards the light, (x - 0.6 t, 0.8 t, z), crosses the box's height 1 to 3 for t from
// 1.25 to 3.75, where its x must pass the box's -1 to 1: x from -0.25 to 3.25, and z within
// the box's 9 to 11.
bool InShadow(float x, float z)
{
    return x > -0.25f && x < 3.25f && z > 9.0f && z < 11.0f;
}

} // namespace

TEST_F(ShadowDrawTest, BoxDarkensTheYardInsideItsShadowAndNowhereElse)
{
    ASSERT_TRUE(renderer.HasDepthTextures()) << "the device makes no depth textures";
    sun->UpdateGeometricState(0.0, true);
    const Vector3 d = sun->GetWorldDirection();
    ASSERT_NEAR(d.x, 0.6f, 1e-4f);
    ASSERT_NEAR(d.y, -0.8f, 1e-4f);
    Shadows();
    DrawFrame(); // the first frame draws the map; the second shows it
    const Picture picture = DrawFrame();
    SavePng(picture, VORN_SCREENSHOT_DIR "\\shadow-box.png");
    // Points of the yard inside and outside the outline, a little way from its edge, where
    // the camera sees the yard and not the box.
    int inside = 0, outside = 0;
    for (float x = -4.0f; x <= 5.0f; x += 0.5f)
        for (float z = 7.5f; z <= 12.5f; z += 0.5f) {
            const bool shaded = InShadow(x, z);
            if (InShadow(x - 0.3f, z) != shaded || InShadow(x + 0.3f, z) != shaded || InShadow(x, z - 0.3f) != shaded ||
                InShadow(x, z + 0.3f) != shaded)
                continue;
            const auto at = PixelOf(Vector3(x, 0, z));
            if (at.first >= picture.width || at.second >= picture.height)
                continue;
            const Rgb seen = picture.At(at.first, at.second);
            if (seen.r > 200 && seen.g < 60) // the box stands in front
                continue;
            if (shaded) {
                ++inside;
                EXPECT_TRUE(Near(seen, Rgb{ 128, 128, 128 }, 6)) << x << "," << z << ": " << seen.r << "," << seen.g;
            } else {
                ++outside;
                EXPECT_TRUE(Near(seen, Rgb{ 255, 255, 255 }, 3)) << x << "," << z << ": " << seen.r << "," << seen.g;
            }
        }
    EXPECT_GT(inside, 6);
    EXPECT_GT(outside, 30);
}

TEST_F(ShadowDrawTest, WithoutDepthTexturesTheYardIsDrawnUnshadowed)
{
    renderer.SetDepthTexturesAllowed(false);
    ASSERT_FALSE(renderer.HasDepthTextures());
    ShadowmapEffect* shadows = Shadows();
    DrawFrame();
    const Picture picture = DrawFrame();
    EXPECT_EQ(shadows->GetCurrentTechnique(), shadows->GetTechnique(1));
    const auto at = PixelOf(Vector3(2.5f, 0, 10));
    EXPECT_TRUE(Near(picture.At(at.first, at.second), Rgb{ 255, 255, 255 }, 3));
}
