// The material effects on a real Direct3D 9 device: a lightmapped square shows texture x
// colour x the lightmap's texel under it, and a reflective square shows colour x the face
// of the cube that the reflected view direction points at, each through the programs and,
// on a device limited to no programs, through the fixed-function stages; the expected
// pixels are worked out here from the colours and the reflection formula.
#include <gtest/gtest.h>

#include <windows.h>

#include <d3d9.h>

#include <cmath>
#include <string>

#include "engine/render/GlossReflectiveCubeTextureEffect.h"
#include "engine/render/LightmapTextureEffect.h"
#include "engine/render/ReflectiveCubeTextureEffect.h"
#include "engine/resources/Image.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneNode.h"
#include "tests/windows/support/DevicePictures.h"
#include "tests/windows/support/SceneDrawing.h"

using namespace Vorn;

namespace {

constexpr int32_t WindowWidth = 128;
constexpr int32_t WindowHeight = 128;

[[maybe_unused]] ::testing::Environment* const materialEnvironment =
    ::testing::AddGlobalTestEnvironment(new SceneWindowEnvironment("MaterialDrawTest", WindowWidth, WindowHeight));

// A texture of the given texels, a row of them.
Texture* RowTexture(const char* name, std::initializer_list<Rgb> texels)
{
    Image* image = new Image(String(name), PixelRgb, int32_t(texels.size()), 1);
    int32_t i = 0;
    for (const Rgb& texel : texels) {
        image->GetData()[3 * i] = uint8_t(texel.r);
        image->GetData()[3 * i + 1] = uint8_t(texel.g);
        image->GetData()[3 * i + 2] = uint8_t(texel.b);
        ++i;
    }
    return new Texture(String(name), image);
}

// Faces in the device's order: +x, -x, +y, -y, +z, -z.
const Rgb faceColors[6] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 0 }, { 0, 255, 255 }, { 255, 0, 255 } };

CubeTexture* FacesTexture()
{
    VolumeImage* faces = new VolumeImage(String("faces"), PixelRgb, 4, 4, 6);
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t i = 0; i < 16; ++i) {
            uint8_t* texel = faces->GetSlice(face) + 3 * i;
            texel[0] = uint8_t(faceColors[face].r);
            texel[1] = uint8_t(faceColors[face].g);
            texel[2] = uint8_t(faceColors[face].b);
        }
    return new CubeTexture(String("faces"), faces);
}

// The face a direction points at: its largest component's axis and sign.
int32_t FaceOf(double x, double y, double z)
{
    const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ax >= ay && ax >= az)
        return x > 0 ? 0 : 1;
    if (ay >= az)
        return y > 0 ? 2 : 3;
    return z > 0 ? 4 : 5;
}

int Channel(int value, float colour) { return int(std::lround(value * colour)); }

class MaterialDrawTest : public ::testing::Test {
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

    Picture DrawFrame()
    {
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

    // A square of half size `half` facing the camera at (x, y, depth), coordinates running
    // 0 to 1 across it in sets 0 and 1, and every normal `normal`.
    Triangles* Square(float x, float y, float depth, float half, GeometryNodeEffect* effect,
                      const Vector3& normal = Vector3(0, 0, -1))
    {
        Triangles* mesh = new Triangles();
        mesh->localTransform = At(Vector3(x, y, depth));
        Vector3Buffer* positions = new Vector3Buffer(4);
        Vector3Buffer* normals = new Vector3Buffer(4);
        const Vector3 corners[] = { { -half, -half, 0 }, { -half, half, 0 }, { half, half, 0 }, { half, -half, 0 } };
        const Vector2 uv[] = { { 0, 1 }, { 0, 0 }, { 1, 0 }, { 1, 1 } };
        for (int32_t set = 0; set < 2; ++set) {
            Vector2Buffer* coordinates = new Vector2Buffer(4);
            for (int32_t i = 0; i < 4; ++i)
                coordinates->GetElements()[i] = uv[i];
            mesh->SetTextureCoordinates(set, coordinates);
        }
        for (int32_t i = 0; i < 4; ++i) {
            positions->GetElements()[i] = corners[i];
            normals->GetElements()[i] = normal;
        }
        IntBuffer* indices = new IntBuffer(6);
        const int32_t order[] = { 0, 1, 2, 0, 2, 3 };
        for (int32_t i = 0; i < 6; ++i)
            indices->GetElements()[i] = order[i];
        mesh->SetVertices(positions);
        mesh->SetIndices(indices);
        mesh->UpdateModelState(false, false);
        mesh->normals = normals;
        mesh->SetEffect(effect);
        EXPECT_EQ(SceneAuthoring::AttachChild(*root, mesh), 0);
        return mesh;
    }

    Renderer& renderer = *GetRenderer();
    Pointer<SceneNode> root;
    Pointer<Camera> camera; // at the origin looking along +z; fov pi/4, near 0.1, far 10000
};

const struct {
    const char* path;
    int32_t limit;
    int32_t technique; // 0 the effect's programs, 1 its fixed-function stages
} paths[] = { { "programs", ShaderLevel3, 0 }, { "fixed function", ShaderNone, 1 } };

} // namespace

// A square across the middle of the picture whose lightmap has two texels, the left and
// the right half of its coordinates: a quarter of the way across, the lightmap's
// coordinate is the centre of the left texel, three quarters across the right one's.
TEST_F(MaterialDrawTest, LightmappedSquareShowsTextureTimesColourTimesTheLightmapTexel)
{
    const Rgb surface{ 200, 160, 240 };
    const Rgb left{ 255, 128, 64 }, right{ 32, 192, 255 };
    const Color tint(1.0f, 0.75f, 0.5f, 1.0f);
    for (const auto& path : paths) {
        SetUp();
        renderer.LimitShaderLevels(path.limit, path.limit);
        Pointer<LightmapTextureEffect> effect = new LightmapTextureEffect();
        effect->color = tint;
        effect->SetTexture(RowTexture("surface", { surface }));
        effect->SetLightmap(RowTexture("lightmap", { left, right }));
        effect->SetLightmapCoordinateSet(1);
        // Half size 2 at depth 5: 2.414 x 2 / 5 clip units, about 62 pixels each way.
        Square(0.0f, 0.0f, 5.0f, 2.0f, effect.Get());
        const Picture picture = DrawFrame();
        ASSERT_EQ(picture.width, UINT(WindowWidth)) << path.path;
        ASSERT_EQ(effect->GetCurrentTechnique(), effect->GetTechnique(path.technique)) << path.path;
        const double halfWidth = 2.0 / 5.0 * 2.414 * 0.5 * WindowWidth;
        const struct {
            double across;
            Rgb texel;
        } samples[] = { { 0.25, left }, { 0.75, right } };
        for (const auto& sample : samples) {
            const UINT x = UINT(0.5 * WindowWidth + (2 * sample.across - 1) * halfWidth);
            const Rgb expected{ int(std::lround(surface.r * tint.r * sample.texel.r / 255.0)),
                                int(std::lround(surface.g * tint.g * sample.texel.g / 255.0)),
                                int(std::lround(surface.b * tint.b * sample.texel.b / 255.0)) };
            EXPECT_TRUE(Near(picture.At(x, 64), expected, 4)) << path.path << " at " << sample.across;
        }
        TearDown();
    }
}

// The view along +z meets a square whose normals lean from the camera towards -x by 30
// degrees: the reflected direction I - 2 (I.N) N points mostly along -x, and a normal
// facing the camera sends it straight back, to the -z face.
TEST_F(MaterialDrawTest, ReflectionShowsTheCubeFaceTheReflectedViewPointsAt)
{
    const Color tint(1.0f, 0.5f, 1.0f, 1.0f);
    const double lean = 30.0 * 3.14159265358979 / 180.0;
    const Vector3 normals[] = { Vector3(0, 0, -1), Vector3(float(-std::sin(lean)), 0, float(-std::cos(lean))) };
    for (const auto& path : paths)
        for (const Vector3& normal : normals) {
            SetUp();
            renderer.LimitShaderLevels(path.limit, path.limit);
            Pointer<ReflectiveCubeTextureEffect> effect = new ReflectiveCubeTextureEffect();
            effect->color = tint;
            effect->SetTexture(RowTexture("white", { Rgb{ 255, 255, 255 } }));
            effect->SetCubeTexture(FacesTexture());
            Square(0.0f, 0.0f, 5.0f, 2.0f, effect.Get(), normal);
            const Picture picture = DrawFrame();
            ASSERT_EQ(picture.width, UINT(WindowWidth)) << path.path;
            ASSERT_EQ(effect->GetCurrentTechnique(), effect->GetTechnique(path.technique)) << path.path;
            // At the centre the view direction is (0, 0, 1).
            const double dot = normal.z;
            const int32_t face = FaceOf(-2 * dot * normal.x, -2 * dot * normal.y, 1 - 2 * dot * normal.z);
            const Rgb& seen = faceColors[face];
            const Rgb expected{ Channel(seen.r, tint.r), Channel(seen.g, tint.g), Channel(seen.b, tint.b) };
            EXPECT_TRUE(Near(picture.At(64, 64), expected, 4))
                << path.path << " normal x " << normal.x << " face " << face;
            TearDown();
        }
}

// A glossmap whose left texel is black and right texel white: the left of the square
// shows texture x colour alone, the right texture x colour x the reflected face.
TEST_F(MaterialDrawTest, GlossmapWeightsTheReflection)
{
    SetUp();
    const Rgb surface{ 200, 200, 100 };
    Pointer<GlossReflectiveCubeTextureEffect> effect = new GlossReflectiveCubeTextureEffect();
    effect->SetTexture(RowTexture("surface", { surface }));
    effect->SetCubeTexture(FacesTexture());
    effect->SetGlossmap(RowTexture("gloss", { Rgb{ 0, 0, 0 }, Rgb{ 255, 255, 255 } }));
    effect->SetGlossmapCoordinateSet(1);
    Square(0.0f, 0.0f, 5.0f, 2.0f, effect.Get());
    const Picture picture = DrawFrame();
    ASSERT_EQ(picture.width, UINT(WindowWidth));
    ASSERT_EQ(effect->GetCurrentTechnique(), effect->GetTechnique(0));
    const double halfWidth = 2.0 / 5.0 * 2.414 * 0.5 * WindowWidth;
    const Rgb& back = faceColors[5]; // a normal facing the camera reflects the view to -z
    EXPECT_TRUE(Near(picture.At(UINT(64 - halfWidth / 2), 64), surface, 4));
    EXPECT_TRUE(Near(picture.At(UINT(64 + halfWidth / 2), 64),
                     Rgb{ surface.r * back.r / 255, surface.g * back.g / 255, surface.b * back.b / 255 }, 4));
    TearDown();
}
