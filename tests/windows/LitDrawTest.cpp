// The lit material effects on a real Direct3D 9 device. A textured square facing the camera
// is lit by one directional light with a highlight; what the device draws is compared, pixel
// by pixel, with Blinn-Phong worked out here by hand: per pixel through the 2.0 programs,
// per vertex (worked out at the corners and mixed across the triangle) through the 1.x
// programs and through the device's own fixed-function lighting. Without a light only the
// emissive colour shows, whichever way the surface is drawn. A flat normal map lights like
// the plain surface and a tilted one as its normal says; the fixed-function lightmapped
// surface is the lit one times the lightmap.
#include <gtest/gtest.h>

#include <windows.h>

#include <d3d9.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/LightmapTexture1DLEffect.h"
#include "engine/render/NormalmapTexture1DLEffect.h"
#include "engine/render/Texture1DLEffect.h"
#include "engine/resources/Image.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/SceneNode.h"
#include "tests/windows/support/DevicePictures.h"
#include "tests/windows/support/SceneDrawing.h"

using namespace Vorn;

namespace {

constexpr int32_t WindowWidth = 128;
constexpr int32_t WindowHeight = 128;

[[maybe_unused]] ::testing::Environment* const litEnvironment =
    ::testing::AddGlobalTestEnvironment(new SceneWindowEnvironment("LitDrawTest", WindowWidth, WindowHeight));

// --- Arithmetic for the expected pixels, independent of the engine's -------------------------

struct V3 {
    double x, y, z;
};
V3 operator+(const V3& a, const V3& b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
V3 operator-(const V3& a, const V3& b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
V3 operator*(const V3& a, double s) { return { a.x * s, a.y * s, a.z * s }; }
double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(const V3& a, const V3& b) { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }
V3 Normalized(const V3& a) { return a * (1.0 / std::sqrt(Dot(a, a))); }

// A colour's red, green and blue, 0 to 1.
struct Rgbd {
    double r, g, b;
};
Rgbd operator+(const Rgbd& a, const Rgbd& b) { return { a.r + b.r, a.g + b.g, a.b + b.b }; }
Rgbd operator*(const Rgbd& a, const Rgbd& b) { return { a.r * b.r, a.g * b.g, a.b * b.b }; }
Rgbd operator*(const Rgbd& a, double s) { return { a.r * s, a.g * s, a.b * s }; }
Rgbd Of(const Color& c) { return { c.r, c.g, c.b }; }
Rgbd OfBytes(const Rgb& c) { return { c.r / 255.0, c.g / 255.0, c.b / 255.0 }; }
Rgbd Saturated(const Rgbd& c)
{
    return { std::clamp(c.r, 0.0, 1.0), std::clamp(c.g, 0.0, 1.0), std::clamp(c.b, 0.0, 1.0) };
}
Rgb Bytes(const Rgbd& c)
{
    const Rgbd s = Saturated(c);
    return { int(std::lround(s.r * 255)), int(std::lround(s.g * 255)), int(std::lround(s.b * 255)) };
}
int Distance(const Rgb& a, const Rgb& b)
{
    return std::max({ std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b) });
}

// --- The scene ----------------------------------------------------------------------------------

// The camera sits at the origin looking along +z; the square faces it at depth 5, half size
// 2, corners (-2, -2), (-2, 2), (2, 2), (2, -2) drawn as the triangles 0 1 2 and 0 2 3, its
// normal (0, 0, -1). Its model space is the world moved by (0, 0, 5), so everything below
// is worked out in world space.
constexpr double Depth = 5.0;
constexpr double Half = 2.0;
const V3 eye{ 0, 0, 0 };
const V3 surfaceNormal{ 0, 0, -1 };
const V3 corners[4] = { { -Half, -Half, Depth }, { -Half, Half, Depth }, { Half, Half, Depth }, { Half, -Half, Depth } };

const Rgb texel{ 200, 160, 120 };
const Color materialAmbient(0.2f, 0.2f, 0.2f, 1.0f);
const Color materialDiffuse(0.6f, 0.7f, 0.8f, 1.0f);
const Color materialSpecular(0.5f, 0.4f, 0.3f, 1.0f);
const float specularPower = 8.0f;
const Color lightAmbient(0.5f, 0.5f, 0.5f, 1.0f);
const Color lightDiffuse(0.8f, 0.8f, 0.8f, 1.0f);
const Color lightSpecular(0.6f, 0.6f, 0.6f, 1.0f);
// The light shines along +z turned 15 degrees towards +x and 10 towards +y, so the unit
// vector towards it leans to -x and -y: the highlight, where the view reflects it, lies
// left of the middle and below.
const double lean = 15.0 * 3.14159265358979 / 180.0;
const double tip = 10.0 * 3.14159265358979 / 180.0;
const V3 shining{ std::sin(lean) * std::cos(tip), std::sin(tip), std::cos(lean) * std::cos(tip) };
const V3 towardsLight = shining * -1.0;

// Two pixels far apart: one near the highlight (left, low), one away from it (right, high).
const struct {
    UINT x, y;
} samples[] = { { 23, 90 }, { 100, 36 } };

// The point of the square under a pixel's centre, from the camera's projection scales.
V3 PointUnder(UINT px, UINT py, const Camera& camera)
{
    const Matrix4& projection = camera.GetProjectionMatrix();
    const double ndcX = (px + 0.5) / (WindowWidth / 2.0) - 1.0;
    const double ndcY = 1.0 - (py + 0.5) / (WindowHeight / 2.0);
    return { ndcX * Depth / projection.m[0], ndcY * Depth / projection.m[5], Depth };
}

// Blinn-Phong factors at a point of a surface with normal n (unit, or as a normal map
// gives it), lit from the unit direction l and seen along `toEye` (from the point to the
// eye): diffuse d = max(0, n.l); highlight max(0, n.h)^power where d > 0, else 0, with the
// half vector h = normalize(normalize(toEye) + l).
struct Factors {
    double diffuse, highlight;
};
Factors BlinnPhong(const V3& n, const V3& l, const V3& toEye)
{
    const double d = std::max(0.0, Dot(n, l));
    const V3 h = Normalized(Normalized(toEye) + l);
    return { d, d > 0 ? std::pow(std::max(0.0, Dot(n, h)), specularPower) : 0.0 };
}

// The colours of the light's terms: ambient Ma La, diffuse Md Ld, specular Ms Ls.
Rgbd AmbientTerm() { return Of(materialAmbient) * Of(lightAmbient); }
Rgbd DiffuseTerm() { return Of(materialDiffuse) * Of(lightDiffuse); }
Rgbd SpecularTerm() { return Of(materialSpecular) * Of(lightSpecular); }

// Per pixel (the 2.0 programs): T (ambient + diffuse d) + specular x highlight + emissive.
Rgbd PerPixelColour(const V3& p, const Rgbd& emissive)
{
    const Factors f = BlinnPhong(surfaceNormal, towardsLight, eye - p);
    return OfBytes(texel) * (AmbientTerm() + DiffuseTerm() * f.diffuse) + SpecularTerm() * f.highlight + emissive;
}

// Per vertex: two vertex colours, ambient + diffuse d and specular x highlight, worked out
// at the three corners of the triangle that holds p, each clamped to 0..1 as vertex colours
// are, and mixed by p's barycentric weights (the square faces the camera, so mixing on the
// screen and on the surface agree); the texture multiplies the first. The 1.x programs add
// the emissive colour to the second; the fixed-function pipeline to the first.
Rgbd PerVertexColour(const V3& p, const Rgbd& emissive, bool fixedFunction)
{
    const int triangle[2][3] = { { 0, 1, 2 }, { 0, 2, 3 } };
    const int* t = triangle[p.y >= p.x ? 0 : 1];
    const V3& a = corners[t[0]];
    const V3& b = corners[t[1]];
    const V3& c = corners[t[2]];
    // Barycentric weights of p in a b c, in the plane z = Depth.
    const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    const double wb = ((p.x - a.x) * (c.y - a.y) - (c.x - a.x) * (p.y - a.y)) / area;
    const double wc = ((b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y)) / area;
    const double weights[3] = { 1.0 - wb - wc, wb, wc };
    Rgbd first{ 0, 0, 0 }, second{ 0, 0, 0 };
    for (int k = 0; k < 3; ++k) {
        const Factors f = BlinnPhong(surfaceNormal, towardsLight, eye - corners[t[k]]);
        Rgbd vertexFirst = AmbientTerm() + DiffuseTerm() * f.diffuse;
        Rgbd vertexSecond = SpecularTerm() * f.highlight;
        if (fixedFunction)
            vertexFirst = vertexFirst + emissive;
        else
            vertexSecond = vertexSecond + emissive;
        first = first + Saturated(vertexFirst) * weights[k];
        second = second + Saturated(vertexSecond) * weights[k];
    }
    return OfBytes(texel) * first + second;
}

// The normal-mapped surface per pixel: the map's bytes read back as n = 2 (byte / 255 -
// 0.5), not renormalised, in the tangent frame T (the direction u grows, +x here), B = T x
// N, N; the light and eye vectors taken into that frame and normalised; the diffuse and
// specular light faded by min(1, 8 max(0, N.l)) as the surface turns from the light:
// (T diffuse d + specular x highlight) x fade + T ambient + emissive.
Rgbd NormalmappedColour(const V3& p, const Rgb& mapTexel, const Rgbd& emissive)
{
    const V3 tangent{ 1, 0, 0 };
    const V3 bitangent = Cross(tangent, surfaceNormal);
    const auto frame = [&](const V3& v) { return V3{ Dot(tangent, v), Dot(bitangent, v), Dot(surfaceNormal, v) }; };
    const V3 n{ 2 * (mapTexel.r / 255.0 - 0.5), 2 * (mapTexel.g / 255.0 - 0.5), 2 * (mapTexel.b / 255.0 - 0.5) };
    const Factors f = BlinnPhong(n, Normalized(frame(towardsLight)), frame(eye - p));
    const double fade = std::min(1.0, 8 * std::max(0.0, Dot(surfaceNormal, towardsLight)));
    const Rgbd T = OfBytes(texel);
    return (T * DiffuseTerm() * f.diffuse + SpecularTerm() * f.highlight) * fade + T * AmbientTerm() + emissive;
}

// A 4 x 4 texture of one colour.
Texture* PlainTexture(const char* name, const Rgb& colour)
{
    Image* image = new Image(String(name), PixelRgb, 4, 4);
    for (int32_t i = 0; i < 16; ++i) {
        image->GetData()[3 * i] = uint8_t(colour.r);
        image->GetData()[3 * i + 1] = uint8_t(colour.g);
        image->GetData()[3 * i + 2] = uint8_t(colour.b);
    }
    return new Texture(String(name), image);
}

// A row of 8 texels: the left four of one colour, the right four of another.
Texture* HalvesTexture(const char* name, const Rgb& left, const Rgb& right)
{
    Image* image = new Image(String(name), PixelRgb, 8, 1);
    for (int32_t i = 0; i < 8; ++i) {
        const Rgb& texel = i < 4 ? left : right;
        image->GetData()[3 * i] = uint8_t(texel.r);
        image->GetData()[3 * i + 1] = uint8_t(texel.g);
        image->GetData()[3 * i + 2] = uint8_t(texel.b);
    }
    return new Texture(String(name), image);
}

// The material and the texture of the scene, on any of the lit effects.
template <class E>
E* Material(E* effect, const Color& emissive = Color(0.0f, 0.0f, 0.0f, 1.0f))
{
    effect->SetTexture(PlainTexture("surface", texel));
    effect->materialAmbient = materialAmbient;
    effect->materialDiffuse = materialDiffuse;
    effect->materialSpecular = materialSpecular;
    effect->materialEmissive = emissive;
    effect->specularPower = specularPower;
    effect->RefreshPasses();
    return effect;
}

const struct Path {
    const char* name;
    int32_t limit;     // both shader levels
    int32_t technique; // 0 the lit programs, 1 the fixed-function lit pass
} perPixel{ "per pixel (2.0)", ShaderLevel3, 0 }, perVertex{ "per vertex (1.x)", ShaderLevel1, 0 },
    fixedFunction{ "fixed function", ShaderNone, 1 };

class LitDrawTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(GetRenderer(), nullptr); }
    void TearDown() override
    {
        renderer.SetCamera(nullptr);
        renderer.LimitShaderLevels(ShaderLevel3, ShaderLevel3);
    }

    // A light of the given type at (3, 2, 0), shining along `shining`: its z axis turned
    // about x and y; the signs and order that bring it there are found by trying, as the
    // handedness of turns is the engine's business.
    Light* Lamp(int32_t type = LightDirectional)
    {
        Light* lamp = new Light(type, String("Lamp"));
        lamp->ambient = lightAmbient;
        lamp->diffuse = lightDiffuse;
        lamp->specular = lightSpecular;
        for (const float a : { float(lean), float(-lean) })
            for (const float b : { float(tip), float(-tip) })
                for (const bool yFirst : { true, false }) {
                    const Quaternion aboutY = Quaternion::FromAxisAngle(Vector3(0, 1, 0), a);
                    const Quaternion aboutX = Quaternion::FromAxisAngle(Vector3(1, 0, 0), b);
                    lamp->localTransform = At(Vector3(3.0f, 2.0f, 0.0f), yFirst ? aboutY * aboutX : aboutX * aboutY);
                    lamp->UpdateGeometricState(0.0, true);
                    const Vector3 d = lamp->GetWorldDirection();
                    if (std::fabs(d.x - shining.x) < 1e-4 && std::fabs(d.y - shining.y) < 1e-4 &&
                        std::fabs(d.z - shining.z) < 1e-4)
                        return lamp;
                }
        ADD_FAILURE() << "no turn brings the light onto its direction";
        return lamp;
    }

    // The square with coordinates 0 to 1 across it in sets 0 and 1 (u growing with x, v
    // with -y), drawn alone with `effect` on a device limited to `limit`; the picture read
    // back before the frame ends.
    Picture Draw(GeometryNodeEffect* effect, int32_t limit)
    {
        renderer.LimitShaderLevels(limit, limit);
        root = new SceneNode(String("Root"));
        camera = new Camera();
        Triangles* mesh = new Triangles();
        mesh->localTransform = At(Vector3(0.0f, 0.0f, float(Depth)));
        Vector3Buffer* positions = new Vector3Buffer(4);
        Vector3Buffer* normals = new Vector3Buffer(4);
        const Vector2 uv[] = { { 0, 1 }, { 0, 0 }, { 1, 0 }, { 1, 1 } };
        for (int32_t i = 0; i < 4; ++i) {
            positions->GetElements()[i] = Vector3(float(corners[i].x), float(corners[i].y), 0.0f);
            normals->GetElements()[i] = Vector3(0.0f, 0.0f, -1.0f);
        }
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
        mesh->UpdateModelState(false, false);
        mesh->normals = normals;
        mesh->SetEffect(effect);
        EXPECT_EQ(SceneAuthoring::AttachChild(*root, mesh), 0);

        root->UpdateGeometricState(0.0, true);
        renderer.SetCamera(camera.Get());
        EXPECT_EQ(renderer.Clear(ClearColor | ClearDepth, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0), 0);
        EXPECT_EQ(renderer.BeginFrame(), 0);
        root->OnDraw(renderer);
        renderer.FlushSortedGeometry();
        Picture picture = ReadTarget(Device());
        EXPECT_EQ(renderer.EndFrame(), 0);
        EXPECT_EQ(picture.width, UINT(WindowWidth));
        return picture;
    }

    static void ExpectTechnique(Effect& effect, int32_t index, const std::string& label)
    {
        EXPECT_EQ(effect.GetCurrentTechnique(), effect.GetTechnique(index)) << label;
    }

    Renderer& renderer = *GetRenderer();
    Pointer<SceneNode> root;
    Pointer<Camera> camera; // at the origin looking along +z; fov pi/4
};

} // namespace

// Each path against its own hand computation at two pixels whose view of the light differs:
// per pixel through the 2.0 programs (a point light counting as directional there, along
// its node's direction), per vertex through the 1.x programs and through the device's
// fixed-function lighting with the directional light as it is.
TEST_F(LitDrawTest, LitSquareShowsBlinnPhongOnEveryPath)
{
    const struct {
        Path path;
        int32_t lightType;
        const char* picture;
    } cases[] = {
        { perPixel, LightDirectional, "lit-per-pixel.png" },
        { perPixel, LightPoint, nullptr },
        { perVertex, LightDirectional, "lit-per-vertex.png" },
        { fixedFunction, LightDirectional, "lit-fixed-function.png" },
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.path.name) + (c.lightType == LightPoint ? ", point light" : "");
        SCOPED_TRACE(label);
        Pointer<Light> lamp = Lamp(c.lightType);
        Pointer<Texture1DLEffect> effect = Material(new Texture1DLEffect());
        effect->SetLight(lamp.Get());
        const Picture picture = Draw(effect.Get(), c.path.limit);
        ExpectTechnique(*effect, c.path.technique, label);
        if (c.picture)
            SavePng(picture, (std::string(VORN_SCREENSHOT_DIR "\\") + c.picture).c_str());
        Rgb expected[2];
        for (int i = 0; i < 2; ++i) {
            const V3 p = PointUnder(samples[i].x, samples[i].y, *camera);
            const Rgbd none{ 0, 0, 0 };
            expected[i] = Bytes(c.path.limit == ShaderLevel3 ? PerPixelColour(p, none)
                                                              : PerVertexColour(p, none, c.path.limit == ShaderNone));
            EXPECT_TRUE(Near(picture.At(samples[i].x, samples[i].y), expected[i], 3))
                << "at " << samples[i].x << "," << samples[i].y;
        }
        // The two pixels tell the highlight's place apart.
        EXPECT_GT(Distance(expected[0], expected[1]), 12);
    }
}

// The same lit square through programs and through the fixed-function pipeline, across a
// grid of pixels: with a highlight, the per-vertex programs and the device's own lighting
// (both per vertex) agree; without one, the per-pixel programs agree with it too.
TEST_F(LitDrawTest, ProgramsAndFixedFunctionDrawTheSameScene)
{
    const struct {
        Path programs;
        bool highlight;
    } cases[] = { { perVertex, true }, { perPixel, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programs.name);
        Picture pictures[2];
        const Path paths[2] = { c.programs, fixedFunction };
        for (int i = 0; i < 2; ++i) {
            Pointer<Light> lamp = Lamp();
            Pointer<Texture1DLEffect> effect = Material(new Texture1DLEffect());
            if (!c.highlight) {
                effect->materialSpecular = Color(0.0f, 0.0f, 0.0f, 1.0f);
                effect->RefreshPasses();
            }
            effect->SetLight(lamp.Get());
            pictures[i] = Draw(effect.Get(), paths[i].limit);
            ExpectTechnique(*effect, paths[i].technique, paths[i].name);
        }
        for (UINT y = 12; y < UINT(WindowHeight) - 8; y += 16)
            for (UINT x = 12; x < UINT(WindowWidth) - 8; x += 16)
                EXPECT_TRUE(Near(pictures[0].At(x, y), pictures[1].At(x, y), 3)) << "at " << x << "," << y;
    }
}

// No light: the surface shows its emissive colour and nothing else (not the texture, not
// the material's other colours), through every program variant and without programs.
TEST_F(LitDrawTest, WithoutALightOnlyTheEmissiveColourShows)
{
    const Color emissive(0.25f, 0.5f, 0.125f, 1.0f);
    const Rgb expected = Bytes(Of(emissive));
    enum Kind { Plain, Swaying, Normalmapped };
    const struct {
        const char* name;
        Kind kind;
    } effects[] = { { "Texture1DLEffect", Plain }, { "Texture1DLEffect with wind", Swaying },
                    { "NormalmapTexture1DLEffect", Normalmapped } };
    for (const auto& e : effects)
        for (const Path& path : { perPixel, perVertex, fixedFunction }) {
            const std::string label = std::string(e.name) + ", " + path.name;
            SCOPED_TRACE(label);
            Pointer<GeometryNodeEffect> effect;
            if (e.kind == Normalmapped) {
                NormalmapTexture1DLEffect* bumped = Material(new NormalmapTexture1DLEffect(), emissive);
                bumped->SetNormalmap(PlainTexture("bumps", Rgb{ 128, 128, 255 }));
                effect = bumped;
            } else {
                Texture1DLEffect* plain = Material(new Texture1DLEffect(), emissive);
                if (e.kind == Swaying) {
                    plain->windAmplitude = 0.01f;
                    plain->SetWindEnabled(true);
                }
                effect = plain;
            }
            const Picture picture = Draw(effect.Get(), path.limit);
            ExpectTechnique(*effect, path.technique, label);
            for (const auto& sample : samples)
                EXPECT_TRUE(Near(picture.At(sample.x, sample.y), expected, 3)) << "at " << sample.x << "," << sample.y;
        }
}

// At 2.0 the normal-mapped surface: a flat map (128, 128, 255) lights it as the plain
// surface is lit; maps leaning 30 degrees along the tangent and along the bitangent light
// it as their normals say, away from the flat result.
TEST_F(LitDrawTest, NormalMapBendsTheLightAsItsNormalSays)
{
    const struct {
        const char* name;
        Rgb map;
    } maps[] = { { "flat", { 128, 128, 255 } },
                 { "leaning along the tangent", { 191, 128, 238 } },
                 { "leaning along the bitangent", { 128, 191, 238 } } };
    const Rgbd none{ 0, 0, 0 };
    for (const auto& m : maps) {
        SCOPED_TRACE(m.name);
        Pointer<Light> lamp = Lamp();
        Pointer<NormalmapTexture1DLEffect> effect = Material(new NormalmapTexture1DLEffect());
        effect->SetNormalmap(PlainTexture("bumps", m.map));
        effect->SetLight(lamp.Get());
        const Picture picture = Draw(effect.Get(), perPixel.limit);
        ExpectTechnique(*effect, perPixel.technique, m.name);
        for (const auto& sample : samples) {
            const V3 p = PointUnder(sample.x, sample.y, *camera);
            const Rgb expected = Bytes(NormalmappedColour(p, m.map, none));
            const Rgb plain = Bytes(PerPixelColour(p, none));
            EXPECT_TRUE(Near(picture.At(sample.x, sample.y), expected, 3)) << "at " << sample.x << "," << sample.y;
            if (m.map.r == 128 && m.map.g == 128)
                EXPECT_TRUE(Near(expected, plain, 2)) << "a flat map is the plain surface";
            else
                EXPECT_GT(Distance(expected, plain), 8) << "a leaning map changes the light";
        }
    }
}

// Without programs the lightmapped surface draws twice: lit as the plain one, then the
// lightmap (its own coordinate set; left half one texel, right half the other) multiplied
// into what the first pass drew.
TEST_F(LitDrawTest, FixedFunctionLightmapMultipliesTheLitSurface)
{
    const Rgb left{ 255, 128, 64 }, right{ 96, 224, 255 };
    Pointer<Light> lamp = Lamp();
    Pointer<LightmapTexture1DLEffect> effect = Material(new LightmapTexture1DLEffect());
    effect->SetLightmap(HalvesTexture("lightmap", left, right));
    effect->SetLightmapCoordinateSet(1);
    effect->SetLight(lamp.Get());
    const Picture picture = Draw(effect.Get(), fixedFunction.limit);
    ExpectTechnique(*effect, fixedFunction.technique, fixedFunction.name);
    EXPECT_EQ(effect->GetPassCount(), 2);
    for (const auto& sample : samples) {
        const V3 p = PointUnder(sample.x, sample.y, *camera);
        // Filtering mixes nothing from the other half between the texel centres 1/16 and
        // 7/16, 9/16 and 15/16.
        const double u = (p.x + Half) / (2 * Half);
        ASSERT_TRUE((u > 0.0625 && u < 0.4375) || (u > 0.5625 && u < 0.9375)) << "u " << u;
        const Rgb& lightmapTexel = u < 0.5 ? left : right;
        const Rgbd lit = Saturated(PerVertexColour(p, { 0, 0, 0 }, true));
        const Rgb expected = Bytes(lit * OfBytes(lightmapTexel));
        EXPECT_TRUE(Near(picture.At(sample.x, sample.y), expected, 3)) << "at " << sample.x << "," << sample.y;
    }
}
