// Calm water and cloud layers drawn by the engine on a real Direct3D 9 device: the water
// shows the scene mirrored by its own reflection controller where the mirror image falls
// on the screen, is clear where the eye looks straight down on it and a mirror towards the
// horizon, and on a device without pixel shader 2.0 falls back to its plain texture; the
// clouds cross-fade two slices of their composite texture by the wind time, and without
// programs show the first slice.
#include <gtest/gtest.h>

#include <windows.h>

#include <d3d9.h>

#include "engine/animation/CloudsEffect.h"
#include "engine/animation/ReflectiveQuietFlatWaterEffect.h"
#include "engine/animation/RenderScreenspaceReflectTextureController.h"
#include "engine/core/MathUtil.h"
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

[[maybe_unused]] ::testing::Environment* const waterEnvironment =
    ::testing::AddGlobalTestEnvironment(new SceneWindowEnvironment("WaterCloudsDrawTest", WindowWidth, WindowHeight));

// A texture of one colour.
Texture* PlainTexture(uint8_t r, uint8_t g, uint8_t b)
{
    Image* image = new Image(String("plain"), PixelRgb, 8, 8);
    for (int32_t i = 0; i < 64; ++i) {
        image->GetData()[3 * i] = r;
        image->GetData()[3 * i + 1] = g;
        image->GetData()[3 * i + 2] = b;
    }
    return new Texture(String("plain"), image);
}

// A square of half size `half` in the xz plane around `centre`, facing up, with coordinates
// 0 to 1 across it in sets 0 and 1.
Triangles* FlatSquare(SceneNode& parent, const Vector3& centre, float half, GeometryNodeEffect* effect)
{
    Triangles* mesh = new Triangles();
    mesh->localTransform = At(centre);
    Vector3Buffer* positions = new Vector3Buffer(4);
    const Vector3 corners[] = { { -half, 0, -half }, { -half, 0, half }, { half, 0, half }, { half, 0, -half } };
    const Vector2 uv[] = { { 0, 1 }, { 0, 0 }, { 1, 0 }, { 1, 1 } };
    for (int32_t i = 0; i < 4; ++i)
        positions->GetElements()[i] = corners[i];
    for (int32_t set = 0; set < 2; ++set) {
        Vector2Buffer* coordinates = new Vector2Buffer(4);
        for (int32_t i = 0; i < 4; ++i)
            coordinates->GetElements()[i] = uv[i];
        mesh->SetTextureCoordinates(set, coordinates);
    }
    IntBuffer* indices = new IntBuffer(6);
    const int32_t order[] = { 0, 1, 2, 0, 2, 3 };
    for (int32_t i = 0; i < 6; ++i)
        indices->GetElements()[i] = order[i];
    mesh->SetVertices(positions);
    mesh->SetIndices(indices);
    mesh->UpdateModelState(true, false);
    // Seen from above and from below alike.
    effect->cullBackFaces = false;
    effect->RefreshPasses();
    mesh->SetEffect(effect);
    EXPECT_EQ(SceneAuthoring::AttachChild(parent, mesh), 0);
    return mesh;
}

class WaterCloudsDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(GetRenderer(), nullptr);
        root = new SceneNode(String("Root"));
        camera = new Camera();
    }
    void TearDown() override
    {
        renderer.SetCamera(nullptr);
        renderer.LimitShaderLevels(ShaderLevel3, ShaderLevel3);
    }

    // One frame as the saver draws it: the scene updated (which registers the reflection
    // controllers), BeginFrame (which runs them), the scene, the sorted geometry.
    Picture DrawFrame()
    {
        root->UpdateGeometricState(0.0, true);
        camera->UpdateGeometricState(0.0, true);
        renderer.SetCamera(camera.Get());
        EXPECT_EQ(renderer.Clear(ClearColor | ClearDepth, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0), 0);
        EXPECT_EQ(renderer.BeginFrame(), 0);
        root->OnDraw(renderer);
        renderer.FlushSortedGeometry();
        Picture picture = ReadTarget(Device());
        EXPECT_EQ(renderer.EndFrame(), 0);
        return picture;
    }

    // The camera at `position`, looking straight down the y axis.
    void LookDownFrom(const Vector3& position)
    {
        for (const float angle : { HalfPi, -HalfPi }) {
            camera->localTransform = At(position, Quaternion::FromAxisAngle(Vector3(1, 0, 0), angle));
            camera->UpdateGeometricState(0.0, true);
            if (camera->GetWorldDirection().y < -0.99f)
                return;
        }
        ADD_FAILURE() << "no turn about x looks down";
    }

    // Where a world point lands on the screen.
    std::pair<UINT, UINT> PixelOf(const Vector3& p) const
    {
        const Vector4 c = Vector4(p.x, p.y, p.z, 1.0f) * camera->GetViewProjectionMatrix();
        return { UINT((c.x / c.w + 1.0f) * 0.5f * WindowWidth), UINT((1.0f - c.y / c.w) * 0.5f * WindowHeight) };
    }

    Renderer& renderer = *GetRenderer();
    Pointer<SceneNode> root;
    Pointer<Camera> camera; // looks along +z
};

} // namespace

// The eye at (0, 1.5, 0) looks along +z over water at y = 0; a red post stands on the water
// at z = 10. With no ripple drift the water shows the post's mirror image, undistorted,
// exactly where that image falls on the screen, and the black sky elsewhere.
TEST_F(WaterCloudsDrawTest, WaterShowsThePostMirroredWhereItsImageFalls)
{
    Pointer<SceneNode> above = new SceneNode(String("Above"));
    Cube(*above, At(Vector3(0.0f, 2.0f, 10.0f)), new TestEffect(Color(1, 0, 0, 1)), 1.0f);
    above->GetChild(0)->localTransform.scale = Vector3(0.4f, 2.0f, 0.4f);
    ASSERT_EQ(SceneAuthoring::AttachChild(*root, above.Get()), 0);
    ReflectiveQuietFlatWaterEffect* water = new ReflectiveQuietFlatWaterEffect(String("Pond"));
    water->SetNormalmap(PlainTexture(128, 128, 255));
    water->waveShift = 0.0f;
    Triangles* pond = FlatSquare(*root, Vector3(0.0f, 0.0f, 20.0f), 20.0f, water);
    auto* mirror = static_cast<RenderScreenspaceReflectTextureController*>(
        water->GetReflectionTexture()->GetController(0).Get());
    mirror->SetPlaneNode(pond);
    mirror->nodes.Add(above.Get());
    camera->localTransform = At(Vector3(0.0f, 1.5f, 0.0f));

    const Picture picture = DrawFrame();
    SavePng(picture, VORN_SCREENSHOT_DIR "\\water-post.png");
    const auto image = PixelOf(Vector3(0.0f, -2.0f, 10.0f - 0.4f));
    EXPECT_TRUE(Near(picture.At(image.first, image.second), Rgb{ 255, 0, 0 }, 12))
        << "at " << image.first << "," << image.second;
    const auto post = PixelOf(Vector3(0.0f, 2.0f, 10.0f - 0.4f));
    EXPECT_TRUE(Near(picture.At(post.first, post.second), Rgb{ 255, 0, 0 }));
    // Water beside the image mirrors the empty sky.
    const auto beside = PixelOf(Vector3(-4.0f, 0.0f, 10.0f));
    EXPECT_TRUE(Near(picture.At(beside.first, beside.second), Black, 12));
}

// Blended water over a green bed, mirroring a red sky: seen straight down its y axis it is
// clear (alpha 0, whatever its colour's alpha), seen at a grazing angle far off it is red.
TEST_F(WaterCloudsDrawTest, BlendedWaterIsClearStraightDownAndAMirrorTowardsTheHorizon)
{
    FlatSquare(*root, Vector3(0.0f, -1.0f, 0.0f), 200.0f, new TestEffect(Color(0, 1, 0, 1)));
    ReflectiveQuietFlatWaterEffect* water = new ReflectiveQuietFlatWaterEffect(String("Pond"));
    water->SetNormalmap(PlainTexture(128, 128, 255));
    water->SetReflectionTexture(PlainTexture(255, 0, 0));
    water->waveShift = 0.0f;
    water->blended = true;
    water->color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    water->RefreshPasses();
    FlatSquare(*root, Vector3(0.0f, 0.0f, 0.0f), 200.0f, water);

    LookDownFrom(Vector3(0.0f, 5.0f, 0.0f));
    Picture picture = DrawFrame();
    const Rgb middle = picture.At(WindowWidth / 2, WindowHeight / 2);
    EXPECT_TRUE(Near(middle, Rgb{ 0, 255, 0 }, 6)) << middle.r << "," << middle.g << "," << middle.b;

    camera->localTransform = At(Vector3(0.0f, 0.5f, 0.0f));
    picture = DrawFrame();
    SavePng(picture, VORN_SCREENSHOT_DIR "\\water-grazing.png");
    const auto farAway = PixelOf(Vector3(0.0f, 0.0f, 25.0f));
    const Rgb distant = picture.At(farAway.first, farAway.second);
    EXPECT_GT(distant.r, 240) << distant.r << "," << distant.g;
    EXPECT_LT(distant.g, 16);
}

// Pixel shader 1.x only: the texture effect's techniques draw the water, with its own
// texture and colour, and no reflection.
TEST_F(WaterCloudsDrawTest, WaterWithoutPixelShader2DrawsItsPlainTexture)
{
    renderer.LimitShaderLevels(ShaderLevel3, ShaderLevel1);
    ReflectiveQuietFlatWaterEffect* water = new ReflectiveQuietFlatWaterEffect(String("Pond"));
    water->SetTexture(PlainTexture(0, 0, 255));
    water->SetReflectionTexture(PlainTexture(255, 0, 0));
    water->color = Color(1.0f, 0.5f, 0.5f, 1.0f);
    FlatSquare(*root, Vector3(0.0f, 0.0f, 0.0f), 200.0f, water);
    LookDownFrom(Vector3(0.0f, 5.0f, 0.0f));
    const Picture picture = DrawFrame();
    EXPECT_TRUE(Near(picture.At(WindowWidth / 2, WindowHeight / 2), Rgb{ 0, 0, 128 }, 3));
}

// Four slices, red, green, red, blue; at frame rate 0.1 and wind time 25 s the clouds are
// slices 2 and 3 half and half, times their colour. Without programs: the first slice.
TEST_F(WaterCloudsDrawTest, CloudsMixTwoSlicesByTheWindTime)
{
    const struct {
        const char* path;
        int32_t limit;
        Rgb expected;
    } paths[] = { { "programs", ShaderLevel3, Rgb{ 128, 0, 128 } }, { "fixed function", ShaderNone, Rgb{ 255, 0, 0 } } };
    const uint8_t slices[4][3] = { { 255, 0, 0 }, { 0, 255, 0 }, { 255, 0, 0 }, { 0, 0, 255 } };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.path);
        renderer.LimitShaderLevels(path.limit, path.limit);
        root = new SceneNode(String("Root"));
        VolumeImage* volume = new VolumeImage(String("frames"), PixelRgba, 4, 4, 4);
        for (int32_t s = 0; s < 4; ++s)
            for (int32_t i = 0; i < 16; ++i) {
                uint8_t* texel = volume->GetSlice(s) + 4 * i;
                texel[0] = slices[s][0];
                texel[1] = slices[s][1];
                texel[2] = slices[s][2];
                texel[3] = 255;
            }
        CloudsEffect* clouds = new CloudsEffect(String("Sky"));
        clouds->SetCompositeTexture(new CompositeTexture(String("frames"), volume));
        clouds->windTime = 25.0f;
        clouds->scrollSpeed = Vector2(0.013f, 0.007f);
        FlatSquare(*root, Vector3(0.0f, 0.0f, 0.0f), 200.0f, clouds);
        LookDownFrom(Vector3(0.0f, 5.0f, 0.0f));
        const Picture picture = DrawFrame();
        const Rgb middle = picture.At(WindowWidth / 2, WindowHeight / 2);
        EXPECT_TRUE(Near(middle, path.expected, 4)) << middle.r << "," << middle.g << "," << middle.b;
    }
}

// Without programs the clouds scroll their coordinates with the stage's texture matrix; a
// textured surface drawn after them takes its own coordinates as they are.
TEST_F(WaterCloudsDrawTest, SurfaceDrawnAfterFixedFunctionCloudsIsNotScrolled)
{
    renderer.LimitShaderLevels(ShaderNone, ShaderNone);
    CloudsEffect* clouds = new CloudsEffect(String("Sky"));
    clouds->SetCompositeTexture(new CompositeTexture(String("frames"), new VolumeImage(String("frames"), PixelRgba, 4, 4, 2)));
    clouds->windTime = 10.0f;
    clouds->scrollSpeed = Vector2(0.05f, 0.0f); // half a picture across
    FlatSquare(*root, Vector3(-2.0f, 0.0f, 0.0f), 1.0f, clouds);
    // Green on its left half (u below 0.5), blue on its right.
    Image* halves = new Image(String("halves"), PixelRgb, 8, 8);
    for (int32_t i = 0; i < 64; ++i) {
        const bool left = i % 8 < 4;
        halves->GetData()[3 * i] = 0;
        halves->GetData()[3 * i + 1] = left ? 255 : 0;
        halves->GetData()[3 * i + 2] = left ? 0 : 255;
    }
    TextureEffect* painted = new TextureEffect(String("Painted"));
    painted->SetTexture(new Texture(String("halves"), halves));
    FlatSquare(*root, Vector3(2.0f, 0.0f, 0.0f), 1.5f, painted);
    LookDownFrom(Vector3(0.0f, 8.0f, 0.0f));
    const Picture picture = DrawFrame();
    // A quarter of the way across the painted square from its low-x side.
    const auto low = PixelOf(Vector3(2.0f - 0.75f, 0.0f, 0.0f));
    const auto high = PixelOf(Vector3(2.0f + 0.75f, 0.0f, 0.0f));
    const Rgb a = picture.At(low.first, low.second), b = picture.At(high.first, high.second);
    // u runs from 0 at its low-x edge to 1 at the other: green there, blue here. Moved by
    // the clouds' half a picture, the two would change places.
    EXPECT_TRUE(Near(a, Rgb{ 0, 255, 0 })) << a.r << "," << a.g << "," << a.b;
    EXPECT_TRUE(Near(b, Rgb{ 0, 0, 255 })) << b.r << "," << b.g << "," << b.b;
}
