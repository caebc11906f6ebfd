// Flares on a real Direct3D 9 device: the point sprite the device offers and the two
// triangles drawn where point sprites are not allowed both show their texture upright at
// the pixel the camera puts the flare on; blended sprites add their light over the opaque
// scene drawn before them and leave the depth buffer as they found it. Expected pixels are
// worked out here from the camera and the device's point-size formula.
#include <gtest/gtest.h>

#include <windows.h>

#include <d3d9.h>

#include <cmath>
#include <string>

#include "engine/render/SpriteEffect.h"
#include "engine/resources/Image.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Flare.h"
#include "engine/scene/SceneNode.h"
#include "tests/windows/support/DevicePictures.h"
#include "tests/windows/support/SceneDrawing.h"

using namespace Vorn;

namespace {

constexpr int32_t WindowWidth = 128;
constexpr int32_t WindowHeight = 128;
// The default camera: a vertical field of view of pi/4 on a square window, so a point at
// (x, y, z) in front of it lies 1 / tan(pi/8) = 2.414 clip units from the centre per unit
// of x / z (and y / z).
constexpr float ClipPerSlope = 2.4142136f;

[[maybe_unused]] ::testing::Environment* const spriteEnvironment =
    ::testing::AddGlobalTestEnvironment(new SceneWindowEnvironment("SpriteDrawTest", WindowWidth, WindowHeight));

float ScreenX(const Vector3& p)
{
    return (p.x / p.z * ClipPerSlope + 1.0f) * 0.5f * WindowWidth;
}

float ScreenY(const Vector3& p)
{
    return (1.0f - p.y / p.z * ClipPerSlope) * 0.5f * WindowHeight;
}

// An 8 x 8 texture whose upper half is one colour and lower half another. Image rows run
// from the bottom up.
Texture* HalvesTexture(const Rgb& upper, const Rgb& lower)
{
    Image* image = new Image(String("halves"), PixelRgb, 8, 8);
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t column = 0; column < 8; ++column) {
            const Rgb& c = row >= 4 ? upper : lower;
            uint8_t* pixel = image->GetData() + 3 * (row * 8 + column);
            pixel[0] = uint8_t(c.r);
            pixel[1] = uint8_t(c.g);
            pixel[2] = uint8_t(c.b);
        }
    return new Texture(String("halves"), image);
}

struct Mode {
    const char* name;
    bool pointSprites;
};
const Mode modes[] = { { "point sprite", true }, { "two triangles", false } };

class SpriteDrawTest : public ::testing::Test {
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
        renderer.SetPointSpritesAllowed(true);
    }

    // Flares are made after this: they choose their geometry from the renderer's answer.
    void UseMode(const Mode& mode)
    {
        SetUp();
        renderer.SetPointSpritesAllowed(mode.pointSprites);
        ASSERT_EQ(renderer.HasPointSprites(), mode.pointSprites)
            << "the device's capabilities promise point sprites (largest point size above 1)";
    }

    Flare* AttachFlare(const Vector3& place, float size, const Color& color, BaseTexture* texture, bool blended)
    {
        Flare* flare = new Flare(String("Glow"));
        flare->localTransform = At(place);
        flare->color = color;
        flare->SetSize(size);
        auto* sprite = static_cast<SpriteEffect*>(flare->GetEffect());
        sprite->SetTexture(texture);
        sprite->blended = blended;
        EXPECT_EQ(SceneAuthoring::AttachChild(*root, flare), 0);
        return flare;
    }

    // A square of half size `half` facing the camera, centred at `place`.
    void Square(SceneNode& parent, const Vector3& place, float half, TestEffect* effect)
    {
        Mesh(parent, At(place), { { -half, -half, 0 }, { -half, half, 0 }, { half, half, 0 }, { half, -half, 0 } },
             { 0, 1, 2, 0, 2, 3 }, effect);
    }

    // One frame: the camera is current before the update, since the flares' quads turn to
    // it there. `after`, when given, is drawn once the first flush has drawn the root's
    // opaque and sorted geometry, and flushed in turn.
    Picture DrawFrame(SceneNode* after = nullptr)
    {
        renderer.SetCamera(camera.Get());
        camera->UpdateGeometricState(0.0, true);
        root->UpdateGeometricState(0.0, true);
        if (after)
            after->UpdateGeometricState(0.0, true);
        EXPECT_EQ(renderer.Clear(ClearColor | ClearDepth, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0), 0);
        EXPECT_EQ(renderer.BeginFrame(), 0);
        root->OnDraw(renderer);
        renderer.FlushSortedGeometry();
        if (after) {
            after->OnDraw(renderer);
            renderer.FlushSortedGeometry();
        }
        Picture picture = ReadTarget(Device());
        EXPECT_EQ(renderer.EndFrame(), 0);
        return picture;
    }

    Renderer& renderer = *GetRenderer();
    Pointer<SceneNode> root;
    Pointer<Camera> camera; // at the origin looking along +z
};

} // namespace

// A white flare of size 3 at depth 10, its texture red above and green below. The point
// sprite is 128 x 3 / distance = about 38 pixels across; the square's diagonal is the size,
// so its side is 3 / sqrt(2) units, about 33 pixels. Either way the upper half of the
// flare is red and the lower half green, and the flare ends where expected.
TEST_F(SpriteDrawTest, AFlareShowsItsTextureUprightAtItsScreenPixel)
{
    const Vector3 place(0.8f, 0.4f, 10.0f);
    const int cx = int(ScreenX(place)), cy = int(ScreenY(place));
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        UseMode(mode);
        Flare* flare = AttachFlare(place, 3.0f, Color(1, 1, 1, 1), HalvesTexture(Red, Green), false);
        const Picture picture = DrawFrame();
        ASSERT_EQ(picture.width, UINT(WindowWidth));
        EXPECT_EQ(flare->GetPrimitiveType(), mode.pointSprites ? int32_t(PrimitivePoints) : int32_t(PrimitiveTriangles));
        EXPECT_EQ(flare->vertices->GetCount(), mode.pointSprites ? 1 : Flare::QuadVertexCount);
        for (const int dx : { -8, 0, 8 }) {
            EXPECT_TRUE(Near(picture.At(UINT(cx + dx), UINT(cy - 8)), Red, 8)) << "above, dx " << dx;
            EXPECT_TRUE(Near(picture.At(UINT(cx + dx), UINT(cy + 8)), Green, 8)) << "below, dx " << dx;
        }
        for (const int d : { -26, 26 }) {
            EXPECT_TRUE(Near(picture.At(UINT(cx + d), UINT(cy)), Black, 3)) << "beside, " << d;
            EXPECT_TRUE(Near(picture.At(UINT(cx), UINT(cy + d)), Black, 3)) << "above or below, " << d;
        }
        TearDown();
    }
}

// In one frame: a blended flare (half-transparent blue, added) at depth 5 in front of a red
// square at depth 10, both drawn through the scene; then a green square at depth 8 on the
// left half of the screen, drawn after the first flush. The flare, drawn after the red
// square whatever the scene's order, adds its blue to it; having written no depth, it does
// not hide the green square behind it, which covers its left part.
TEST_F(SpriteDrawTest, BlendedSpritesAddTheirLightAfterTheOpaqueSceneAndWriteNoDepth)
{
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        UseMode(mode);
        AttachFlare(Vector3(0, 0, 5), 1.0f, Color(0, 0, 1, 0.5f), HalvesTexture(Rgb{ 255, 255, 255 }, Rgb{ 255, 255, 255 }),
                    true);
        Pointer<TestEffect> red = new TestEffect(Color(1, 0, 0, 1));
        Square(*root, Vector3(0, 0, 10), 2.0f, red.Get());
        Pointer<SceneNode> later = new SceneNode(String("Later"));
        Pointer<TestEffect> green = new TestEffect(Color(0, 1, 0, 1));
        // x from -2 to 0 at depth 8: pixels 25 to 64.
        Square(*later, Vector3(-1, 0, 8), 1.0f, green.Get());

        const Picture picture = DrawFrame(later.Get());
        ASSERT_EQ(picture.width, UINT(WindowWidth));
        // The flare spans about 52 to 76 across the middle row.
        EXPECT_TRUE(Near(picture.At(70, 64), Rgb{ 255, 0, 128 }, 4)) << "the flare's light over the red square";
        EXPECT_TRUE(Near(picture.At(58, 64), Green, 3)) << "the green square behind the flare";
        EXPECT_TRUE(Near(picture.At(40, 64), Green, 3)) << "the green square";
        EXPECT_TRUE(Near(picture.At(90, 64), Red, 3)) << "the red square alone";
        EXPECT_TRUE(Near(picture.At(70, 110), Black, 3)) << "below everything";
        TearDown();
    }
}
