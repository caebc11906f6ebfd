// Shadows on a real Direct3D 9 device: a device made to answer that it has no depth
// textures draws a yard with a shadow-map effect through the unshadowed technique, the yard
// as it is.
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

} // namespace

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
