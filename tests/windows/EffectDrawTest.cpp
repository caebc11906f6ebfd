// The colour and texture effects on a real Direct3D 9 device: every program of their tables
// assembles; the effects draw their colours (the texture modulated by the colour) through
// the shader techniques and, on a device limited to no programs, through the
// fixed-function ones; the programs' fog and sway are measured from pixels against values
// worked out here from the formulas, not from the engine.
#include <gtest/gtest.h>

#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <cmath>
#include <vector>

#include "engine/animation/CloudsEffect.h"
#include "engine/animation/ReflectiveQuietFlatWaterEffect.h"
#include "engine/core/MathUtil.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/GlossReflectiveCubeTextureEffect.h"
#include "engine/render/GlossmapTexture1DLEffect.h"
#include "engine/render/LightmapTexture1DLEffect.h"
#include "engine/render/LightmapTextureEffect.h"
#include "engine/render/NormalmapLightmapTexture1DLEffect.h"
#include "engine/render/NormalmapTexture1DLEffect.h"
#include "engine/render/ParallaxTexture1DLEffect.h"
#include "engine/render/ReflectiveCubeTextureEffect.h"
#include "engine/render/Texture1DLEffect.h"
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

[[maybe_unused]] ::testing::Environment* const effectEnvironment =
    ::testing::AddGlobalTestEnvironment(new SceneWindowEnvironment("EffectDrawTest", WindowWidth, WindowHeight));

const ShaderProgramTables* const allTables[] = { &ColorEffect::GetProgramTables(),
                                                  &TextureEffect::GetProgramTables() };
// Every table of the geometry effects, the material effects' included (their registers
// differ, so only the assembler walks them all).
const ShaderProgramTables* const assembledTables[] = {
    &ColorEffect::GetProgramTables(),         &TextureEffect::GetProgramTables(),
    &LightmapTextureEffect::GetProgramTables(), &ReflectiveCubeTextureEffect::GetProgramTables(),
    &GlossReflectiveCubeTextureEffect::GetProgramTables(), &Texture1DLEffect::GetProgramTables(),
    &NormalmapTexture1DLEffect::GetProgramTables(), &LightmapTexture1DLEffect::GetProgramTables(),
    &NormalmapLightmapTexture1DLEffect::GetProgramTables(), &GlossmapTexture1DLEffect::GetProgramTables(),
    &ParallaxTexture1DLEffect::GetProgramTables(), &ReflectiveQuietFlatWaterEffect::GetProgramTables(),
    &CloudsEffect::GetProgramTables(),
};

// --- Programs drawn directly, with constants chosen by the test --------------------------------

template <class T>
void Release(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// The assembled tokens, or null with the assembler's message in `errors`.
ID3DXBuffer* Assemble(const char* text, std::string& errors)
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    const HRESULT result = D3DXAssembleShader(text, UINT(strlen(text)), nullptr, nullptr, 0, &code, &messages);
    if (messages)
        errors.assign(static_cast<const char*>(messages->GetBufferPointer()), messages->GetBufferSize());
    Release(messages);
    if (FAILED(result))
        Release(code);
    return code;
}

// Draws a triangle list of model-space positions with a vertex program of the tables and
// the colour pixel program, constants c0 onwards as given, on black; fog blends towards
// blue when `fog` is set.
Picture DrawWithProgram(const char* vertexText, const std::vector<Vector3>& triangles,
                        const std::vector<Vector4>& constants, bool fog)
{
    IDirect3DDevice9& device = Device();
    std::string errors;
    ID3DXBuffer* vertexCode = Assemble(vertexText, errors);
    ID3DXBuffer* pixelCode = Assemble(ColorEffect::GetProgramTables().plain.pixel[0], errors);
    EXPECT_NE(vertexCode, nullptr) << errors;
    EXPECT_NE(pixelCode, nullptr) << errors;
    Picture picture;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    const D3DVERTEXELEMENT9 elements[] = { { 0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0 },
                                           D3DDECL_END() };
    if (vertexCode && pixelCode &&
        SUCCEEDED(device.CreateVertexShader(static_cast<const DWORD*>(vertexCode->GetBufferPointer()), &vertexShader)) &&
        SUCCEEDED(device.CreatePixelShader(static_cast<const DWORD*>(pixelCode->GetBufferPointer()), &pixelShader)) &&
        SUCCEEDED(device.CreateVertexDeclaration(elements, &declaration))) {
        device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
        device.BeginScene();
        device.SetRenderState(D3DRS_ZENABLE, FALSE);
        device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device.SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        device.SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        device.SetRenderState(D3DRS_FOGENABLE, fog ? TRUE : FALSE);
        device.SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(0, 0, 255));
        device.SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        device.SetVertexDeclaration(declaration);
        device.SetVertexShader(vertexShader);
        device.SetPixelShader(pixelShader);
        device.SetVertexShaderConstantF(0, &constants[0].x, UINT(constants.size()));
        device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(triangles.size() / 3), triangles.data(), sizeof(Vector3));
        device.EndScene();
        picture = ReadTarget(device);
        device.SetVertexShader(nullptr);
        device.SetPixelShader(nullptr);
        device.SetRenderState(D3DRS_ZENABLE, TRUE);
    }
    // The renderer draws the next pictures: it must not take the device for what it set.
    static_cast<D3D9Renderer*>(GetRenderer())->ForgetDeviceState();
    Release(declaration);
    Release(pixelShader);
    Release(vertexShader);
    Release(pixelCode);
    Release(vertexCode);
    return picture;
}

// Two triangles covering the square of half size `half` around (x, y, z) in the xz plane.
std::vector<Vector3> SquareInXZ(float x, float y, float z, float half)
{
    const Vector3 a(x - half, y, z - half), b(x + half, y, z - half), c(x + half, y, z + half), d(x - half, y, z + half);
    return { a, b, c, a, c, d };
}

// c0-c3 as the programs read them (each register a column of the row-vector matrix),
// here one that shows model x across the screen and model z up it, `scale` clip units per
// model unit, and ignores model y; c4-c7 zero (view depth 0: no fog).
std::vector<Vector4> TopViewConstants(float scale)
{
    return { Vector4(scale, 0, 0, 0), Vector4(0, 0, scale, 0), Vector4(0, 0, 0, 0.5f), Vector4(0, 0, 0, 1),
             Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0) };
}

struct Centroid {
    double x = 0, y = 0;
    int count = 0;
};

Centroid LitCentroid(const Picture& picture)
{
    Centroid c;
    for (UINT y = 0; y < picture.height; ++y)
        for (UINT x = 0; x < picture.width; ++x)
            if (picture.At(x, y).r > 128) {
                c.x += x + 0.5;
                c.y += y + 0.5;
                ++c.count;
            }
    if (c.count) {
        c.x /= c.count;
        c.y /= c.count;
    }
    return c;
}

// --- Scenes drawn through the engine -----------------------------------------------------------

class EffectDrawTest : public ::testing::Test {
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

    // A square of half size `half` facing the camera at (x, y, depth), with texture
    // coordinates in `coordinateSet` running 0 to 1 across it.
    Triangles* Square(float x, float y, float depth, float half, GeometryNodeEffect* effect, int32_t coordinateSet = 0)
    {
        Triangles* mesh = new Triangles();
        mesh->localTransform = At(Vector3(x, y, depth));
        Vector3Buffer* positions = new Vector3Buffer(4);
        Vector2Buffer* coordinates = new Vector2Buffer(4);
        const Vector3 corners[] = { { -half, -half, 0 }, { -half, half, 0 }, { half, half, 0 }, { half, -half, 0 } };
        const Vector2 uv[] = { { 0, 1 }, { 0, 0 }, { 1, 0 }, { 1, 1 } };
        for (int32_t i = 0; i < 4; ++i) {
            positions->GetElements()[i] = corners[i];
            coordinates->GetElements()[i] = uv[i];
        }
        IntBuffer* indices = new IntBuffer(6);
        const int32_t order[] = { 0, 1, 2, 0, 2, 3 };
        for (int32_t i = 0; i < 6; ++i)
            indices->GetElements()[i] = order[i];
        mesh->SetVertices(positions);
        mesh->SetTextureCoordinates(coordinateSet, coordinates);
        mesh->SetIndices(indices);
        mesh->UpdateModelState(true, false);
        mesh->SetEffect(effect);
        EXPECT_EQ(SceneAuthoring::AttachChild(*root, mesh), 0);
        return mesh;
    }

    Renderer& renderer = *GetRenderer();
    Pointer<SceneNode> root;
    Pointer<Camera> camera; // at the origin looking along +z; fov pi/4, near 0.1, far 10000
};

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

} // namespace

TEST(EffectPrograms, EveryProgramOfTheTablesAssemblesIntoADeviceShader)
{
    IDirect3DDevice9& device = Device();
    int assembled = 0;
    for (const ShaderProgramTables* tables : assembledTables)
        for (const ShaderProgramPair* pair : { &tables->sway, &tables->skinned, &tables->plain })
            for (int32_t level = 0; level < ShaderProgramPair::LevelCount; ++level) {
                for (const bool vertex : { true, false }) {
                    const char* text = vertex ? pair->vertex[level] : pair->pixel[level];
                    // The water has no programs below 2.0.
                    if (!text)
                        continue;
                    std::string errors;
                    ID3DXBuffer* code = Assemble(text, errors);
                    ASSERT_NE(code, nullptr) << text << errors;
                    const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
                    HRESULT created;
                    if (vertex) {
                        IDirect3DVertexShader9* shader = nullptr;
                        created = device.CreateVertexShader(tokens, &shader);
                        Release(shader);
                    } else {
                        IDirect3DPixelShader9* shader = nullptr;
                        created = device.CreatePixelShader(tokens, &shader);
                        Release(shader);
                    }
                    EXPECT_EQ(created, D3D_OK) << text;
                    code->Release();
                    ++assembled;
                }
            }
    EXPECT_EQ(assembled, int(sizeof assembledTables / sizeof assembledTables[0]) * 3 * 3 * 2 - 3 * 2);
}

// Fog factor 1 / e^((density * depth)^exponent), blending red towards the blue fog colour.
TEST(EffectPrograms, FogFollowsTheViewDepthAndNothingAtOrBehindTheEyeIsFogged)
{
    const struct {
        float depth;
        float density;
        float exponent;
    } cases[] = { { 500, 0.001f, 2 }, { 500, 0.001f, 1 }, { 1500, 0.001f, 2 }, { 0, 0.001f, 2 }, { -10, 0.001f, 2 } };
    const std::vector<Vector3> screen = { { -1, -1, 0.5f }, { -1, 1, 0.5f }, { 1, 1, 0.5f },
                                          { -1, -1, 0.5f }, { 1, 1, 0.5f }, { 1, -1, 0.5f } };
    for (const ShaderProgramTables* tables : allTables)
        for (const auto& c : cases) {
            const double product = c.density * c.depth;
            const double factor = product > 0 ? std::exp(-std::pow(product, double(c.exponent))) : 1.0;
            // Identity placement; the view-depth register c6 answers the case's depth for w = 1.
            const std::vector<Vector4> constants = {
                Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1),
                Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0), Vector4(0, 0, 0, c.depth), Vector4(0, 0, 0, 1),
                Vector4(1, 0, 0, 1), Vector4(c.density, c.exponent, 0, 0),
            };
            const Picture picture = DrawWithProgram(tables->plain.vertex[0], screen, constants, true);
            ASSERT_EQ(picture.width, UINT(WindowWidth));
            const Rgb expected{ int(std::lround(255 * factor)), 0, int(std::lround(255 * (1 - factor))) };
            EXPECT_TRUE(Near(picture.At(64, 64), expected, 4)) << "depth " << c.depth << " exponent " << c.exponent;
        }
}

// Sway: x + a sin(0.5077 x + s t - 0.421 z) y and z + a cos(1.31415 s t + 0.3 y - 0.6 z) y,
// seen from above, so the square's centre moves on screen by the displacement.
TEST(EffectPrograms, SwayMovesVerticesByTheWindFormulaAndNotAtGroundLevel)
{
    const float scale = 0.5f, amplitude = 0.6f, speed = 1.3f;
    const float x0 = 0.3f, z0 = -0.2f, half = 0.12f;
    for (const ShaderProgramTables* tables : allTables)
        for (const float y : { 0.0f, 1.0f })
            for (const float time : { 0.7f, 2.9f }) {
                std::vector<Vector4> constants = TopViewConstants(scale);
                constants.push_back(Vector4(1, 0, 0, 1));                 // c8 red
                constants.push_back(Vector4(0, 0, amplitude, speed));     // c9
                constants.push_back(Vector4(amplitude, speed, time, 0)); // c10
                const std::vector<Vector3> square = SquareInXZ(x0, y, z0, half);
                const Picture picture = DrawWithProgram(tables->sway.vertex[0], square, constants, false);
                ASSERT_EQ(picture.width, UINT(WindowWidth));
                // Where the formula puts the corners, averaged, in pixels.
                double sx = 0, sz = 0;
                for (int i : { 0, 1, 2, 5 }) {
                    const Vector3& p = square[size_t(i)];
                    sx += p.x + amplitude * std::sin(0.5077 * p.x + speed * time - 0.421 * p.z) * p.y;
                    sz += p.z + amplitude * std::cos(1.31415 * speed * time + 0.3 * p.y - 0.6 * p.z) * p.y;
                }
                const double px = (sx / 4 * scale + 1) * 0.5 * WindowWidth;
                const double py = (1 - sz / 4 * scale) * 0.5 * WindowHeight;
                const Centroid seen = LitCentroid(picture);
                ASSERT_GT(seen.count, 20) << "y " << y << " t " << time;
                EXPECT_NEAR(seen.x, px, 1.0) << "y " << y << " t " << time;
                EXPECT_NEAR(seen.y, py, 1.0) << "y " << y << " t " << time;
                if (y == 0.0f) {
                    EXPECT_NEAR(seen.x, (x0 * scale + 1) * 0.5 * WindowWidth, 1.0) << "t " << time;
                    EXPECT_NEAR(seen.y, (1 - z0 * scale) * 0.5 * WindowHeight, 1.0) << "t " << time;
                }
            }
}

// The same scene through the programs and, with the device limited to none, through the
// fixed-function techniques: a colour square on the left, on the right a textured square
// whose coordinates live in set 3, modulated by a colour, and fog at a view depth of 500.
TEST_F(EffectDrawTest, ColoursTextureAndFogMatchThroughProgramsAndFixedFunction)
{
    const struct {
        const char* path;
        int32_t limit;
        int32_t colorTechnique;   // 0 programs, 1 fixed function
        int32_t textureTechnique; // 0 programs, 1 the fixed texture stage
    } cases[] = {
        { "programs", ShaderLevel3, 0, 0 },
        { "fixed function", ShaderNone, 1, 1 },
    };
    // Both raise density x depth to the exponent 2: 1 / e^((0.001 x 500)^2) = 1 / e^0.25.
    const double factor = std::exp(-0.25);
    for (const auto& c : cases) {
        SetUp();
        renderer.LimitShaderLevels(c.limit, c.limit);
        Pointer<ColorEffect> flat = new ColorEffect();
        flat->color = Color(0.2f, 0.6f, 1.0f, 1.0f);
        Square(-1.5f, 0.0f, 10.0f, 1.0f, flat.Get());
        Pointer<TextureEffect> textured = new TextureEffect();
        textured->color = Color(0.5f, 1.0f, 0.5f, 1.0f);
        textured->SetTexture(PlainTexture(200, 100, 50));
        textured->SetTextureCoordinateSet(3);
        Square(1.5f, 0.0f, 10.0f, 1.0f, textured.Get(), 3);
        // Fog at depth 500: the case's factor of red, the rest the fog's blue.
        Pointer<ColorEffect> fogged = new ColorEffect();
        fogged->color = Color(1.0f, 0.0f, 0.0f, 1.0f);
        fogged->fogColor = Color(0.0f, 0.0f, 1.0f, 1.0f);
        fogged->fogDensity = 0.001f;
        fogged->fogExponent = 2.0f;
        fogged->SetFogEnabled(true);
        Square(0.0f, -120.0f, 500.0f, 50.0f, fogged.Get());

        const Picture picture = DrawFrame();
        ASSERT_EQ(picture.width, UINT(WindowWidth)) << c.path;
        ASSERT_EQ(flat->GetCurrentTechnique(), flat->GetTechnique(c.colorTechnique)) << c.path;
        ASSERT_EQ(textured->GetCurrentTechnique(), textured->GetTechnique(c.textureTechnique)) << c.path;
        // The default camera: 1 / tan(pi/8) = 2.414 clip units per unit of x / depth.
        const int leftX = int((-1.5f / 10.0f * 2.414f + 1) * 0.5f * WindowWidth);
        const int rightX = int((1.5f / 10.0f * 2.414f + 1) * 0.5f * WindowWidth);
        EXPECT_TRUE(Near(picture.At(UINT(leftX), 64), Rgb{ 51, 153, 255 }, 3)) << c.path;
        EXPECT_TRUE(Near(picture.At(UINT(rightX), 64), Rgb{ 100, 100, 25 }, 3)) << c.path;
        const int fogY = int((1 + 120.0f / 500.0f * 2.414f) * 0.5f * WindowHeight);
        EXPECT_TRUE(Near(picture.At(64, UINT(fogY)), Rgb{ int(std::lround(255 * factor)), 0,
                                                          int(std::lround(255 * (1 - factor))) },
                         4))
            << c.path;
        TearDown();
    }
}

// Two hands of a clock share one effect, as a scene file may give them: a triangle on the
// left and a square on the right, the square taking the effect last. Each is drawn at its
// own place with its own shape, through the programs and the fixed function, in place and
// through the sorted list.
TEST_F(EffectDrawTest, SharedEffectDrawsEachNodeWithItsOwnMeshAtItsOwnPlace)
{
    const struct {
        const char* path;
        int32_t limit;
        bool blended;
    } cases[] = { { "programs", ShaderLevel3, false },
                  { "fixed function", ShaderNone, false },
                  { "programs, sorted", ShaderLevel3, true },
                  { "fixed function, sorted", ShaderNone, true } };
    for (const auto& c : cases) {
        SetUp();
        renderer.LimitShaderLevels(c.limit, c.limit);
        Pointer<ColorEffect> shared = new ColorEffect();
        shared->color = Color(1.0f, 1.0f, 0.0f, 1.0f);
        shared->blended = c.blended;
        shared->cullBackFaces = false;
        // The left square's lower-left half: corners 0, 1 and 3 of the square.
        Triangles* hour = Square(-1.5f, 0.0f, 10.0f, 1.0f, shared.Get());
        const int32_t lowerLeft[] = { 0, 1, 3 };
        IntBuffer* half = new IntBuffer(3);
        for (int32_t i = 0; i < 3; ++i)
            half->GetElements()[i] = lowerLeft[i];
        hour->SetIndices(half);
        Square(1.5f, 0.0f, 10.0f, 1.0f, shared.Get());

        const Picture picture = DrawFrame();
        ASSERT_EQ(picture.width, UINT(WindowWidth)) << c.path;
        // The default camera: 1 / tan(pi/8) = 2.414 clip units per unit of x / depth, so a
        // unit is about 15.5 pixels at depth 10.
        const int leftX = int((-1.5f / 10.0f * 2.414f + 1) * 0.5f * WindowWidth);
        const int rightX = int((1.5f / 10.0f * 2.414f + 1) * 0.5f * WindowWidth);
        const Rgb yellow{ 255, 255, 0 }, black{ 0, 0, 0 };
        EXPECT_TRUE(Near(picture.At(UINT(rightX), 64), yellow, 3)) << c.path << ": the square";
        EXPECT_TRUE(Near(picture.At(UINT(leftX - 7), 64 + 7), yellow, 3)) << c.path << ": the triangle's lower left";
        EXPECT_TRUE(Near(picture.At(UINT(leftX + 7), 64 - 7), black, 3)) << c.path << ": beside the triangle";
        EXPECT_TRUE(Near(picture.At(64, 64), black, 3)) << c.path << ": between them";
        TearDown();
    }
}
