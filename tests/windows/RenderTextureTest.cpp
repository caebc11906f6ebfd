// Textures drawn by the scene on a real Direct3D 9 device before the frame: a cube
// rendered around a point holds on each face the colour of the box placed on that side,
// and a red post standing on a mirror plane shows in the reflection texture upside down
// where the mirror image of its points falls on the screen, with nothing where the post
// itself stands and nothing of what lies under the water.
#include <gtest/gtest.h>

#include <windows.h>

#include <d3d9.h>

#include <string>

#include "engine/animation/RenderCubeTextureController.h"
#include "engine/animation/RenderScreenspaceReflectTextureController.h"
#include "engine/core/Matrix3.h"
#include "engine/render/Texture.h"
#include "engine/resources/Image.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneNode.h"
#include "tests/windows/support/DevicePictures.h"
#include "tests/windows/support/SceneDrawing.h"

using namespace Vorn;

namespace {

constexpr int32_t WindowWidth = 128;
constexpr int32_t WindowHeight = 128;
constexpr int32_t TargetSize = 64;

[[maybe_unused]] ::testing::Environment* const renderTextureEnvironment =
    ::testing::AddGlobalTestEnvironment(new SceneWindowEnvironment("RenderTextureTest", WindowWidth, WindowHeight));

template <class Interface>
Interface* DeviceObject(const RendererResource& resource)
{
    Interface* object = nullptr;
    resource.FetchDeviceObject(&object, sizeof object);
    return object;
}

Rgb ToRgb(const Color& c)
{
    return Rgb{ int(c.r * 255.0f + 0.5f), int(c.g * 255.0f + 0.5f), int(c.b * 255.0f + 0.5f) };
}

const Color Background(0.0f, 0.0f, 0.0f, 1.0f);

class RenderTextureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(GetRenderer(), nullptr); }
    void TearDown() override { renderer.SetCamera(nullptr); }

    // One frame: the scene and the textures' controllers updated (which registers them),
    // the camera taken, then BeginFrame, which runs them before anything is drawn.
    void Frame(SceneNode& root, Camera& camera, BaseTexture& texture)
    {
        root.UpdateGeometricState(0.0, true);
        camera.UpdateGeometricState(0.0, true);
        renderer.SetCamera(&camera);
        texture.Update(0.0);
        ASSERT_EQ(renderer.Clear(ClearColor | ClearDepth, Background, 1.0f, 0), 0);
        ASSERT_EQ(renderer.BeginFrame(), 0);
        ASSERT_EQ(renderer.EndFrame(), 0);
    }

    Renderer& renderer = *GetRenderer();
};

} // namespace

TEST_F(RenderTextureTest, CubeFacesHoldTheBoxOnTheirSide)
{
    // Six boxes 6 units out along the axes, each its own colour, around (1, 2, 3).
    const Vector3 centre(1.0f, 2.0f, 3.0f);
    const Color colours[6] = { Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1),
                               Color(1, 1, 0, 1), Color(0, 1, 1, 1), Color(1, 0, 1, 1) };
    Pointer<SceneNode> root = new SceneNode(String("Root"));
    for (int32_t face = 0; face < 6; ++face)
        Cube(*root, At(centre + RenderCubeTextureController::Faces[face].direction * 6.0f), new TestEffect(colours[face]),
             1.5f);
    // White markers that show each face's way round, as the card looks a cube up: on the
    // +Z face towards +x (the right half), on the +Y face towards -z (the top half).
    const Color white(1, 1, 1, 1);
    Cube(*root, At(centre + Vector3(2.4f, 0.0f, 4.5f)), new TestEffect(white), 0.5f);
    Cube(*root, At(centre + Vector3(0.0f, 4.5f, -2.4f)), new TestEffect(white), 0.5f);
    Pointer<SceneNode> point = new SceneNode(String("Point"));
    point->localTransform = At(centre);
    point->UpdateGeometricState(0.0, true);
    Pointer<CubeTexture> cube =
        new CubeTexture(String("Around"), new VolumeImage(String("Around"), PixelRgba, TargetSize, TargetSize, 6));
    RenderCubeTextureController* around = new RenderCubeTextureController(String("Around"));
    around->SetCenterNode(point.Get());
    around->nodes.Add(root.Get());
    cube->AttachController(around);
    Pointer<Camera> camera = new Camera();
    Frame(*root, *camera, *cube);
    ASSERT_TRUE(around->IsRendered());

    auto* device = static_cast<IDirect3DCubeTexture9*>(DeviceObject<IDirect3DBaseTexture9>(*cube));
    ASSERT_NE(device, nullptr);
    for (int32_t face = 0; face < 6; ++face) {
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(device->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &surface), D3D_OK);
        const Picture picture = ReadSurface(Device(), surface);
        surface->Release();
        EXPECT_TRUE(Near(picture.At(TargetSize / 2, TargetSize / 2), ToRgb(colours[face]))) << "face " << face;
        // Near the corners the face looks past its box: no other box reaches there.
        EXPECT_TRUE(Near(picture.At(2, 2), Black)) << "face " << face;
        if (face != 4 && face != 2)
            continue;
        // Where the marker's white pixels lie: right of the middle, or above it.
        long sum = 0, count = 0;
        for (UINT y = 0; y < picture.height; ++y)
            for (UINT x = 0; x < picture.width; ++x)
                if (Near(picture.At(x, y), Rgb{ 255, 255, 255 }, 8)) {
                    sum += long(face == 4 ? x : y);
                    ++count;
                }
        ASSERT_GT(count, 0) << "face " << face;
        if (face == 4)
            EXPECT_GT(sum / count, TargetSize / 2) << "the +x marker on the +Z face";
        else
            EXPECT_LT(sum / count, TargetSize / 2) << "the -z marker on the +Y face";
    }
    EXPECT_EQ(renderer.GetCamera(), camera.Get());
}

TEST_F(RenderTextureTest, PostOnTheWaterIsMirroredWhereItsImageFalls)
{
    // The water at h = 0.5; the eye at (0, 1.5, 0) looking along +z; a red post of half
    // width 0.4 standing on the water from y = 0.5 to 3.5 at z = 10, and a green block
    // under the water in front of it, which the reflection must not show.
    const float h = 0.5f;
    Pointer<SceneNode> root = new SceneNode(String("Root"));
    Cube(*root, At(Vector3(0.0f, 2.0f, 10.0f)), new TestEffect(Color(1, 0, 0, 1)), 1.0f);
    root->GetChild(0)->localTransform.scale = Vector3(0.4f, 1.5f, 0.4f);
    Cube(*root, At(Vector3(0.0f, -1.0f, 8.0f)), new TestEffect(Color(0, 1, 0, 1)), 1.0f);
    Pointer<SceneNode> water = new SceneNode(String("Water"));
    water->localTransform = At(Vector3(0.0f, h, 0.0f));
    water->UpdateGeometricState(0.0, true);
    Pointer<Texture> reflection =
        new Texture(String("Reflection"), new Image(String("Reflection"), PixelRgba, WindowWidth, WindowHeight));
    RenderScreenspaceReflectTextureController* mirror = new RenderScreenspaceReflectTextureController(String("Mirror"));
    mirror->SetPlaneNode(water.Get());
    mirror->nodes.Add(root.Get());
    reflection->AttachController(mirror);
    Pointer<Camera> camera = new Camera();
    camera->localTransform = At(Vector3(0.0f, 1.5f, 0.0f));
    Frame(*root, *camera, *reflection);

    auto* device = static_cast<IDirect3DTexture9*>(DeviceObject<IDirect3DBaseTexture9>(*reflection));
    ASSERT_NE(device, nullptr);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device->GetSurfaceLevel(0, &surface), D3D_OK);
    const Picture picture = ReadSurface(Device(), surface);
    surface->Release();
    ASSERT_EQ(picture.width, UINT(WindowWidth));

    // Where a point lands on the screen through the eye's own view.
    const Matrix4 viewProjection = camera->GetViewProjectionMatrix();
    auto pixel = [&](const Vector3& p) {
        const Vector4 c = Vector4(p.x, p.y, p.z, 1.0f) * viewProjection;
        return std::pair<UINT, UINT>(UINT((c.x / c.w + 1.0f) * 0.5f * WindowWidth),
                                     UINT((1.0f - c.y / c.w) * 0.5f * WindowHeight));
    };
    // The post's mirror image: (x, 2h - y, z) for its points, so its middle at y = -1.
    const auto image = pixel(Vector3(0.0f, 2.0f * h - 2.0f, 10.0f - 0.4f));
    EXPECT_TRUE(Near(picture.At(image.first, image.second), Rgb{ 255, 0, 0 }))
        << "at " << image.first << "," << image.second;
    // Where the post itself stands above the water the reflection shows nothing.
    const auto itself = pixel(Vector3(0.0f, 3.0f, 10.0f - 0.4f));
    EXPECT_TRUE(Near(picture.At(itself.first, itself.second), Black));
    // The block under the water is clipped away by the mirror's near plane: nothing of
    // green anywhere.
    int green = 0;
    for (UINT y = 0; y < picture.height; ++y)
        for (UINT x = 0; x < picture.width; ++x)
            green += picture.At(x, y).g > 128 && picture.At(x, y).r < 64;
    EXPECT_EQ(green, 0);
    EXPECT_FALSE(renderer.mirroredView);
}
