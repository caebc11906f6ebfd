// The lit material effects: which technique a device's limits choose for all six lit
// effects, the program texts at each level and variant, the streams and constants their
// shader passes write (the light in model space, the normal-map layout, the parallax bias),
// tangents made when the mesh has none, the lightmap pass's blending, and a light link of
// another class in a scene record.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Matrix4.h"
#include "engine/core/Stream.h"
#include "engine/render/GeometryShaderPass.h"
#include "engine/render/GlossmapTexture1DLEffect.h"
#include "engine/render/LightmapTexture1DLEffect.h"
#include "engine/render/NormalmapLightmapTexture1DLEffect.h"
#include "engine/render/NormalmapTexture1DLEffect.h"
#include "engine/render/ParallaxTexture1DLEffect.h"
#include "engine/render/Technique.h"
#include "engine/render/Texture1DLEffect.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/Triangles.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/EffectTestParts.h"
#include "tests/support/RecordingRenderer.h"

using namespace Vorn;

namespace {

using Register = std::array<float, 4>;

class LitMaterialEffectTest : public RecordingRendererTest {
protected:
    void SetUp() override
    {
        RecordingRendererTest::SetUp();
        camera = new Camera();
        camera->localTransform.translation = Vector3(0, 0, -10);
        camera->UpdateGeometricState(0.0, true);
        renderer->SetCamera(camera.Get());
        lamp = new Light(LightDirectional, String("lamp"));
        // It shines along its z axis, turned a quarter about x: straight down the world's y.
        lamp->localTransform.rotation = Quaternion::FromAxisAngle(Vector3(1, 0, 0), float(M_PI / 2));
        lamp->ambient = Color(0.1f, 0.2f, 0.3f, 1.0f);
        lamp->diffuse = Color(0.9f, 0.8f, 0.7f, 1.0f);
        lamp->specular = Color(0.5f, 0.5f, 0.5f, 1.0f);
        lamp->UpdateGeometricState(0.0, true);
    }
    void TearDown() override
    {
        renderer->SetCamera(nullptr);
        RecordingRendererTest::TearDown();
    }

    // A square with positions, normals, coordinates in sets 0 to 3 and no tangents, turned
    // a quarter about z (world +y is its model +x) and placed at (2, 0, 0).
    Pointer<Triangles> SquareWith(GeometryNodeEffect* effect)
    {
        Pointer<Triangles> mesh = new Triangles(String("square"));
        Vector3Buffer* positions = new Vector3Buffer(4);
        const Vector3 corners[] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };
        for (int32_t i = 0; i < 4; ++i)
            positions->GetElements()[i] = corners[i];
        IntBuffer* indices = new IntBuffer(6);
        const int32_t order[] = { 0, 1, 2, 0, 2, 3 };
        for (int32_t i = 0; i < 6; ++i)
            indices->GetElements()[i] = order[i];
        mesh->SetVertices(positions);
        mesh->SetIndices(indices);
        for (int32_t set = 0; set < 4; ++set) {
            Vector2Buffer* uvs = new Vector2Buffer(4);
            for (int32_t i = 0; i < 4; ++i)
                uvs->GetElements()[i] = Vector2(corners[i].x, corners[i].y);
            mesh->SetTextureCoordinates(set, uvs);
        }
        mesh->UpdateModelState(true, false);
        mesh->localTransform.rotation = Quaternion::FromAxisAngle(Vector3(0, 0, 1), float(M_PI / 2));
        mesh->localTransform.translation = Vector3(2, 0, 0);
        mesh->UpdateGeometricState(0.0, true);
        mesh->SetEffect(effect);
        return mesh;
    }

    // The unit vector towards the lamp and the eye, in the mesh's model space.
    Register TowardsLamp(const Triangles& mesh) const
    {
        const Vector3 shining = lamp->GetWorldDirection();
        const Vector3 towards =
            mesh.worldTransform.ToMatrix().Inverse().TransformVector(Vector3(-shining.x, -shining.y, -shining.z));
        return { towards.x, towards.y, towards.z, 0.0f };
    }
    Register Eye(const Triangles& mesh) const
    {
        const Vector3 eye = mesh.worldTransform.ToMatrix().Inverse().TransformPoint(Vector3(0, 0, -10));
        return { eye.x, eye.y, eye.z, 1.0f };
    }

    void Device(int32_t level, int32_t textures, int32_t lights)
    {
        renderer->SetShaderLevels(level, level);
        renderer->SetMaxTextures(textures);
        renderer->SetMaxLights(lights);
        renderer->vertexConstants.clear();
        renderer->pixelConstants.clear();
        renderer->textures.clear();
        renderer->coordinateStreams.clear();
    }

    Pointer<Camera> camera;
    Pointer<Light> lamp;
};

Register Of(const Color& c) { return { c.r, c.g, c.b, c.a }; }

void ExpectNear(const Register& actual, const Register& expected, const char* label)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[size_t(i)], expected[size_t(i)], 1e-5f) << label << " component " << i;
}

struct LitKind {
    const char* name;
    std::function<TextureEffect*()> make;
    const ShaderProgramTables& tables;
};

const LitKind kinds[] = {
    { "texture", [] { return new Texture1DLEffect(String("lit")); }, Texture1DLEffect::GetProgramTables() },
    { "normal map", [] { return new NormalmapTexture1DLEffect(String("lit")); },
      NormalmapTexture1DLEffect::GetProgramTables() },
    { "lightmap", [] { return new LightmapTexture1DLEffect(String("lit")); },
      LightmapTexture1DLEffect::GetProgramTables() },
    { "normal map and lightmap", [] { return new NormalmapLightmapTexture1DLEffect(String("lit")); },
      NormalmapLightmapTexture1DLEffect::GetProgramTables() },
    { "glossmap", [] { return new GlossmapTexture1DLEffect(String("lit")); },
      GlossmapTexture1DLEffect::GetProgramTables() },
    { "parallax", [] { return new ParallaxTexture1DLEffect(String("lit")); },
      ParallaxTexture1DLEffect::GetProgramTables() },
};
constexpr size_t KindCount = sizeof kinds / sizeof kinds[0];

LightHolder& HolderOf(TextureEffect& effect)
{
    return *dynamic_cast<LightHolder*>(&effect);
}

} // namespace

// Each effect's own shader and fixed-function techniques come first, then its first
// base's: the texture effect's four (texture programs, texture stage, colour programs,
// colour fixed function), after the lightmap effect's two for the lightmapped ones.
TEST_F(LitMaterialEffectTest, DeviceLimitsChooseTheTechniqueOfEveryLitEffect)
{
    const struct {
        const char* name;
        int32_t vertexLevel, pixelLevel, textures, lights;
    } devices[] = {
        { "vs 1.1, ps 1.4, 8 stages, 8 lights", ShaderLevel1, ShaderLevel1, 8, 8 },
        { "vs 2.0, ps 2.0, 2 stages, 1 light", ShaderLevel2, ShaderLevel2, 2, 1 },
        { "vs 3.0, ps 3.0, 3 stages, no light", ShaderLevel3, ShaderLevel3, 3, 0 },
        { "vs 2.0, ps 2.0, 1 stage, 1 light", ShaderLevel2, ShaderLevel2, 1, 1 },
        { "no programs, 2 stages, 1 light", ShaderNone, ShaderNone, 2, 1 },
        { "no programs, 1 stage, 1 light", ShaderNone, ShaderNone, 1, 1 },
        { "no programs, 2 stages, no light", ShaderNone, ShaderNone, 2, 0 },
        { "vs 2.0 without pixel programs, 8 stages, 8 lights", ShaderLevel2, ShaderNone, 8, 8 },
    };
    const struct {
        int32_t techniqueCount;
        int32_t firstPassCount; // of the fixed-function lit technique
        std::array<int32_t, 8> chosen;
    } rows[KindCount] = {
        { 6, 1, { 0, 0, 2, 2, 1, 3, 3, 1 } },
        // Three stages for its programs, no light needed there; two stages are not enough.
        { 6, 1, { 0, 1, 0, 2, 1, 3, 3, 1 } },
        // 2 and 3 the lightmap effect's programs and stages.
        { 8, 2, { 0, 0, 2, 4, 1, 5, 3, 1 } },
        { 8, 2, { 0, 0, 2, 4, 1, 5, 3, 1 } },
        // Its fixed-function technique lights on one stage.
        { 6, 1, { 0, 0, 2, 1, 1, 1, 3, 1 } },
        { 6, 1, { 0, 1, 0, 2, 1, 3, 3, 1 } },
    };
    for (size_t k = 0; k < KindCount; ++k)
        for (size_t d = 0; d < 8; ++d) {
            renderer->SetShaderLevels(devices[d].vertexLevel, devices[d].pixelLevel);
            renderer->SetMaxTextures(devices[d].textures);
            renderer->SetMaxLights(devices[d].lights);
            Pointer<TextureEffect> effect = kinds[k].make();
            ASSERT_EQ(effect->GetTechniqueCount(), rows[k].techniqueCount) << kinds[k].name;
            EXPECT_EQ(ChosenTechnique(*effect), rows[k].chosen[d]) << kinds[k].name << " on " << devices[d].name;
            if (ChosenTechnique(*effect) == 1) {
                EXPECT_EQ(effect->GetCurrentTechnique()->GetPassCount(), rows[k].firstPassCount) << kinds[k].name;
            }
        }
}

// Level 1.x (table index 0) lights per vertex with vs_1_1 and ps.1.1, 2.0 and 3.0 per pixel
// with vs_2_0 and ps_2_0; the programs never skin on the card, so the skinned variant is
// the plain one. The pass takes the variant of the effect's options at each level.
TEST_F(LitMaterialEffectTest, ShaderPassesTakeTheProgramsOfTheirLevelAndVariant)
{
    const ShaderProgramTables& texture = Texture1DLEffect::GetProgramTables();
    for (const LitKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const ShaderProgramTables& t = kind.tables;
        for (int32_t level = 0; level < ShaderProgramPair::LevelCount; ++level) {
            SCOPED_TRACE(level);
            for (const ShaderProgramPair* pair : { &t.sway, &t.skinned, &t.plain }) {
                ASSERT_NE(pair->vertex[level], nullptr);
                ASSERT_NE(pair->pixel[level], nullptr);
                EXPECT_EQ(std::strncmp(pair->vertex[level], level == 0 ? "vs_1_1\n" : "vs_2_0\n", 7), 0);
                EXPECT_EQ(std::strncmp(pair->pixel[level], level == 0 ? "ps.1.1\n" : "ps_2_0\n", 7), 0);
            }
            EXPECT_STREQ(t.skinned.vertex[level], t.plain.vertex[level]);
            EXPECT_STREQ(t.skinned.pixel[level], t.plain.pixel[level]);
            EXPECT_STREQ(t.sway.pixel[level], t.plain.pixel[level]);

            renderer->SetShaderLevels(level, level);
            renderer->SetMaxTextures(8);
            renderer->SetMaxLights(8);
            Pointer<TextureEffect> effect = kind.make();
            GeometryShaderPass* pass = ShaderPassOf(*effect);
            ASSERT_NE(pass, nullptr);
            EXPECT_EQ(pass->GetVertexShader()->GetSource(), t.plain.vertex[level]);
            EXPECT_EQ(pass->GetPixelShader()->GetSource(), t.plain.pixel[level]);
            effect->SetWindEnabled(true);
            EXPECT_EQ(pass->GetVertexShader()->GetSource(), t.sway.vertex[level]);
        }
    }
    const auto& normalmap = NormalmapTexture1DLEffect::GetProgramTables();
    const auto& lightmap = LightmapTexture1DLEffect::GetProgramTables();
    const auto& both = NormalmapLightmapTexture1DLEffect::GetProgramTables();
    const auto& gloss = GlossmapTexture1DLEffect::GetProgramTables();
    const auto& parallax = ParallaxTexture1DLEffect::GetProgramTables();
    // Normal-mapped at 1.x: the plain texture's lighting, without sway there.
    EXPECT_EQ(normalmap.plain.vertex[0], texture.plain.vertex[0]);
    EXPECT_EQ(normalmap.sway.vertex[0], texture.plain.vertex[0]);
    EXPECT_EQ(normalmap.plain.pixel[0], texture.plain.pixel[0]);
    EXPECT_NE(normalmap.sway.vertex[1], normalmap.plain.vertex[1]);
    // Parallax at 1.x: the plain texture's, sway included; from 2.0 the normal map's vertex programs.
    EXPECT_EQ(parallax.sway.vertex[0], texture.sway.vertex[0]);
    EXPECT_EQ(parallax.plain.vertex[0], texture.plain.vertex[0]);
    EXPECT_EQ(parallax.plain.vertex[2], normalmap.plain.vertex[2]);
    EXPECT_EQ(parallax.sway.vertex[2], normalmap.sway.vertex[2]);
    EXPECT_NE(parallax.plain.pixel[2], normalmap.plain.pixel[2]);
    // Lightmapped at 1.x: the lightmap times the lit texel; both sway there.
    EXPECT_STREQ(lightmap.plain.pixel[0], "ps.1.1\ntex t0\ntex t1\nmad t0, t0, v0, v1\nmul r0, t0, t1\n");
    EXPECT_STREQ(both.plain.pixel[0], lightmap.plain.pixel[0]);
    EXPECT_NE(lightmap.plain.vertex[0], both.plain.vertex[0]); // reflected against half-vector highlight
    EXPECT_NE(lightmap.sway.vertex[0], lightmap.plain.vertex[0]);
    EXPECT_NE(both.sway.vertex[0], both.plain.vertex[0]);
    // The glossmap neither sways nor skins; its 1.x pixel text scales the highlight.
    for (int32_t level = 0; level < ShaderProgramPair::LevelCount; ++level)
        EXPECT_EQ(gloss.sway.vertex[level], gloss.plain.vertex[level]) << level;
    EXPECT_STREQ(gloss.plain.pixel[0], "ps.1.1\ntex t0\ntex t1\nmul r0.rgb, v1, t1\n+ mul r1.a, v1.a, t1.a\n"
                                       "mad r0.rgb, t0, v0, r0\n+ mad r0.a, t0.a, v0.a, r1\n");
    EXPECT_EQ(gloss.plain.vertex[0], both.plain.vertex[0]);
    EXPECT_EQ(gloss.plain.vertex[1], lightmap.plain.vertex[1]);
}

// From 2.0 the normal-mapped surface binds the normal map on stage 1 from its own set and
// the tangents as stage 2's coordinates, made from the normal map's set when the mesh has
// none; c8 the eye, c9 the light, both in model space, c10 fog, c11 the wind. The pixel
// constants follow the normal-map layout. At 1.x it is the plain texture's per-vertex
// pass, with no map and no wind register.
TEST_F(LitMaterialEffectTest, NormalmappedPassWritesTheTangentFrameInputsAndTheBumpLayout)
{
    for (const bool lit : { true, false }) {
        SCOPED_TRACE(lit ? "lit" : "no light");
        Device(ShaderLevel2, 8, 8);
        Pointer<NormalmapTexture1DLEffect> effect = new NormalmapTexture1DLEffect();
        Pointer<Texture> bumps = new Texture(String("bumps"));
        effect->SetNormalmap(bumps.Get());
        effect->SetNormalmapCoordinateSet(3);
        effect->SetTextureCoordinateSet(1);
        if (lit)
            effect->SetLight(lamp.Get());
        effect->materialAmbient = Color(0.25f, 0.25f, 0.25f, 1.0f);
        effect->materialSpecular = Color(1.0f, 0.5f, 1.0f, 1.0f);
        effect->materialEmissive = Color(0.0f, 0.0f, 0.125f, 1.0f);
        effect->specularPower = 20.0f;
        effect->fogDensity = 0.003f;
        effect->fogExponent = 1.0f;
        const Pointer<Triangles> mesh = SquareWith(effect.Get());
        ASSERT_EQ(mesh->tangents, nullptr);
        ASSERT_EQ(ChosenTechnique(*effect), 0);
        renderer->SetCurrentGeometry(mesh.Get());
        ASSERT_EQ(effect->ApplyPass(0, *renderer), 0);

        ASSERT_NE(mesh->tangents, nullptr);
        // u grows along the model's x on set 3, so the tangent does too.
        EXPECT_NEAR(mesh->tangents->GetElements()[0].x, 1.0f, 1e-5f);
        EXPECT_EQ(renderer->coordinateStreams[0], mesh->GetTextureCoordinates(1));
        EXPECT_EQ(renderer->coordinateStreams[1], mesh->GetTextureCoordinates(3));
        EXPECT_EQ(renderer->coordinateStreams[2], mesh->tangents.Get());
        EXPECT_EQ(renderer->textures[1], bumps.Get());
        EXPECT_EQ(renderer->boundNormals, mesh->normals.Get());
        auto& v = renderer->vertexConstants;
        auto& p = renderer->pixelConstants;
        const Register towards = TowardsLamp(*mesh);
        ASSERT_NEAR(std::fabs(towards[0]), 1.0f, 1e-5f); // the quarter turn put the lamp's y on the model's x
        ExpectNear(v[8], Eye(*mesh), "eye");
        ExpectNear(v[9], lit ? towards : Register{ 0, 0, 1, 1 }, "towards the light");
        ExpectNear(v[10], { 0.003f, 1.0f, effect->windAmplitude, effect->windSpeed }, "fog");
        EXPECT_EQ(v.count(11), 0u);
        const Register none{ 0, 0, 0, 0 };
        ExpectNear(p[0], Of(effect->materialAmbient), "material ambient");
        ExpectNear(p[1], lit ? Of(lamp->ambient) : none, "light ambient");
        ExpectNear(p[3], lit ? Of(lamp->diffuse) : none, "light diffuse");
        ExpectNear(p[4], { 0.5f, 2.0f, 0.0f, 0.0f }, "halves and twos");
        ExpectNear(p[5], lit ? Of(lamp->specular) : none, "light specular");
        ExpectNear(p[6], Of(effect->materialSpecular), "material specular");
        EXPECT_EQ(p[7][0], 20.0f);
        ExpectNear(p[8], Of(effect->materialEmissive), "emissive");
        EXPECT_EQ(p.count(9), 0u);

        // Made once: the second apply binds the same tangents.
        Vector3Buffer* made = mesh->tangents.Get();
        effect->SetWindEnabled(true);
        effect->Update(0.5);
        ASSERT_EQ(effect->ApplyPass(0, *renderer), 0);
        EXPECT_EQ(mesh->tangents.Get(), made);
        ExpectNear(v[11], { effect->windAmplitude, effect->windSpeed, 0.5f, 0.0f }, "wind");

        // Level 1.x: the plain texture's pass; no wind either, as nothing sways there.
        Device(ShaderLevel1, 8, 8);
        Pointer<NormalmapTexture1DLEffect> perVertex = new NormalmapTexture1DLEffect();
        perVertex->SetNormalmap(bumps.Get());
        if (lit)
            perVertex->SetLight(lamp.Get());
        perVertex->SetWindEnabled(true);
        mesh->SetEffect(perVertex.Get());
        ASSERT_EQ(ChosenTechnique(*perVertex), 0);
        ASSERT_EQ(perVertex->ApplyPass(0, *renderer), 0);
        ExpectNear(v[16], lit ? towards : Register{ 0, 0, 1, 1 }, "towards the light per vertex");
        ExpectNear(v[17], Eye(*mesh), "eye per vertex");
        EXPECT_EQ(v.count(19), 0u);
        EXPECT_EQ(renderer->textures.count(1), 0u);
        EXPECT_TRUE(p.empty());
    }
}

// The parallax pass sets the bias to half the scale before anything else, whatever was
// loaded, and the save after the draw writes that bias. From 2.0 the normal map is on
// stage 0 and the texture on stage 1, their coordinate sets on stages 0 and 1, the
// tangents on 2; c0.x the scale, c1.x the bias, the normal-map layout from c2.
TEST_F(LitMaterialEffectTest, ParallaxPassHalvesTheScaleIntoTheBiasAndSavesIt)
{
    Device(ShaderLevel2, 8, 8);
    Pointer<ParallaxTexture1DLEffect> effect = new ParallaxTexture1DLEffect(String("cobbles"));
    Pointer<Texture> stones = new Texture(String("stones"));
    Pointer<Texture> relief = new Texture(String("relief"));
    effect->SetTexture(stones.Get());
    effect->SetNormalmap(relief.Get());
    effect->SetTextureCoordinateSet(2);
    effect->SetNormalmapCoordinateSet(1);
    effect->SetLight(lamp.Get());
    effect->parallaxScale = 0.04f;
    effect->parallaxBias = 0.5f;
    effect->materialEmissive = Color(0.0f, 0.25f, 0.0f, 1.0f);
    const Pointer<Triangles> mesh = SquareWith(effect.Get());
    ASSERT_EQ(ChosenTechnique(*effect), 0);
    renderer->SetCurrentGeometry(mesh.Get());
    ASSERT_EQ(effect->ApplyPass(0, *renderer), 0);

    EXPECT_EQ(effect->parallaxBias, 0.02f);
    EXPECT_EQ(renderer->textures[0], relief.Get());
    EXPECT_EQ(renderer->textures[1], stones.Get());
    EXPECT_EQ(renderer->coordinateStreams[0], mesh->GetTextureCoordinates(2));
    EXPECT_EQ(renderer->coordinateStreams[1], mesh->GetTextureCoordinates(1));
    ASSERT_NE(mesh->tangents, nullptr);
    EXPECT_EQ(renderer->coordinateStreams[2], mesh->tangents.Get());
    auto& p = renderer->pixelConstants;
    EXPECT_EQ(p[0][0], 0.04f);
    EXPECT_EQ(p[1][0], 0.02f);
    ExpectNear(p[6], { 0.5f, 2.0f, 0.0f, 0.0f }, "halves and twos");
    ExpectNear(p[5], Of(lamp->diffuse), "light diffuse");
    ExpectNear(p[10], Of(effect->materialEmissive), "emissive");
    ExpectNear(renderer->vertexConstants[9], TowardsLamp(*mesh), "towards the light");

    Stream out(0, 1024);
    ASSERT_EQ(effect->Save(out), 0);
    ByteStream in(WrittenBytes(out));
    Pointer<ParallaxTexture1DLEffect> loaded = new ParallaxTexture1DLEffect();
    ASSERT_EQ(loaded->Load(in), 0);
    EXPECT_EQ(loaded->parallaxBias, 0.02f);

    // At 1.x too, though no program reads it there.
    Device(ShaderLevel1, 8, 8);
    loaded->parallaxBias = 0.3f;
    loaded->parallaxScale = 0.1f;
    mesh->SetEffect(loaded.Get());
    ASSERT_EQ(ChosenTechnique(*loaded), 0);
    ASSERT_EQ(loaded->ApplyPass(0, *renderer), 0);
    EXPECT_EQ(loaded->parallaxBias, 0.05f);
    EXPECT_TRUE(p.empty());
}

// The lightmapped, glossy and normal-mapped lightmapped passes: their second map on its
// stage from its own set at every level, the tangents of the normal-mapped one on stage 3;
// the glossmap's programs never sway, so it writes no wind register.
TEST_F(LitMaterialEffectTest, SecondMapsAndTheirConstantsAtBothLevels)
{
    for (const int32_t level : { ShaderLevel1, ShaderLevel3 }) {
        SCOPED_TRACE(level == ShaderLevel1 ? "per vertex" : "per pixel");
        const bool perVertex = level == ShaderLevel1;
        Pointer<Texture> second = new Texture(String("second"));
        Pointer<Texture> bumps = new Texture(String("bumps"));

        Device(level, 8, 8);
        Pointer<LightmapTexture1DLEffect> lightmapped = new LightmapTexture1DLEffect();
        lightmapped->SetLightmap(second.Get());
        lightmapped->SetLightmapCoordinateSet(2);
        lightmapped->SetLight(lamp.Get());
        lightmapped->materialEmissive = Color(0.5f, 0.0f, 0.0f, 1.0f);
        lightmapped->SetWindEnabled(true);
        Pointer<Triangles> mesh = SquareWith(lightmapped.Get());
        renderer->SetCurrentGeometry(mesh.Get());
        ASSERT_EQ(ChosenTechnique(*lightmapped), 0);
        ASSERT_EQ(lightmapped->ApplyPass(0, *renderer), 0);
        EXPECT_EQ(renderer->textures[1], second.Get());
        EXPECT_EQ(renderer->coordinateStreams[1], mesh->GetTextureCoordinates(2));
        if (perVertex) {
            ExpectNear(renderer->vertexConstants[11], Of(lightmapped->materialEmissive), "emissive");
            ExpectNear(renderer->vertexConstants[16], TowardsLamp(*mesh), "towards the light");
            EXPECT_EQ(renderer->vertexConstants.count(19), 1u);
        } else {
            ExpectNear(renderer->pixelConstants[9], Of(lightmapped->materialEmissive), "emissive");
            ExpectNear(renderer->pixelConstants[2], TowardsLamp(*mesh), "towards the light");
            EXPECT_EQ(renderer->vertexConstants.count(10), 1u);
        }

        Device(level, 8, 8);
        Pointer<GlossmapTexture1DLEffect> glossy = new GlossmapTexture1DLEffect();
        glossy->SetGlossmap(second.Get());
        glossy->SetGlossmapCoordinateSet(3);
        glossy->SetWindEnabled(true);
        mesh = SquareWith(glossy.Get());
        renderer->SetCurrentGeometry(mesh.Get());
        ASSERT_EQ(ChosenTechnique(*glossy), 0);
        ASSERT_EQ(glossy->ApplyPass(0, *renderer), 0);
        EXPECT_EQ(renderer->textures[1], second.Get());
        EXPECT_EQ(renderer->coordinateStreams[1], mesh->GetTextureCoordinates(3));
        EXPECT_EQ(renderer->vertexConstants.count(perVertex ? 18 : 9), 1u);
        EXPECT_EQ(renderer->vertexConstants.count(perVertex ? 19 : 10), 0u);

        Device(level, 8, 8);
        Pointer<NormalmapLightmapTexture1DLEffect> both = new NormalmapLightmapTexture1DLEffect();
        both->SetLightmap(second.Get());
        both->SetLightmapCoordinateSet(1);
        both->SetNormalmap(bumps.Get());
        both->SetNormalmapCoordinateSet(2);
        both->SetLight(lamp.Get());
        mesh = SquareWith(both.Get());
        renderer->SetCurrentGeometry(mesh.Get());
        ASSERT_EQ(ChosenTechnique(*both), 0);
        ASSERT_EQ(both->ApplyPass(0, *renderer), 0);
        EXPECT_EQ(renderer->textures[1], second.Get());
        EXPECT_EQ(renderer->coordinateStreams[1], mesh->GetTextureCoordinates(1));
        ASSERT_NE(mesh->tangents, nullptr);
        EXPECT_EQ(renderer->coordinateStreams[3], mesh->tangents.Get());
        if (perVertex) {
            EXPECT_EQ(renderer->textures.count(2), 0u);
            ExpectNear(renderer->vertexConstants[16], TowardsLamp(*mesh), "towards the light");
        } else {
            EXPECT_EQ(renderer->textures[2], bumps.Get());
            EXPECT_EQ(renderer->coordinateStreams[2], mesh->GetTextureCoordinates(2));
            ExpectNear(renderer->vertexConstants[9], TowardsLamp(*mesh), "towards the light");
            ExpectNear(renderer->pixelConstants[4], { 0.5f, 2.0f, 0.0f, 0.0f }, "halves and twos");
        }
    }
}

// Without programs the lightmapped members draw twice: the lit pass pushes the light, then
// the lightmap alone on stage 0 multiplies the frame buffer where the lit pass drew. Its
// blending stays whatever the effect's own blend settings say when the passes refresh.
TEST_F(LitMaterialEffectTest, LightmapPassMultipliesTheFrameBufferWhereTheLitPassDrew)
{
    const std::function<LightmapTextureEffect*()> makers[] = {
        [] { return new LightmapTexture1DLEffect(); },
        [] { return new NormalmapLightmapTexture1DLEffect(); },
    };
    for (const auto& make : makers) {
        Device(ShaderNone, 2, 1);
        Pointer<LightmapTextureEffect> effect = make();
        Pointer<Texture> planks = new Texture(String("planks"));
        Pointer<Texture> light = new Texture(String("light"));
        effect->SetTexture(planks.Get());
        effect->SetLightmap(light.Get());
        effect->SetLightmapCoordinateSet(2);
        HolderOf(*effect).SetLight(lamp.Get());
        effect->blended = false;
        effect->sourceBlend = BlendSourceAlpha;
        const Pointer<Triangles> mesh = SquareWith(effect.Get());
        ASSERT_EQ(ChosenTechnique(*effect), 1);
        Technique* technique = effect->GetCurrentTechnique();
        ASSERT_EQ(technique->GetPassCount(), 2);
        effect->RefreshPasses();
        const RenderStateBlock* lit = technique->GetPass(0)->GetRenderStateBlock();
        const RenderStateBlock* lightmap = technique->GetPass(1)->GetRenderStateBlock();
        EXPECT_FALSE(lit->alphaBlend);
        EXPECT_TRUE(lightmap->alphaBlend);
        EXPECT_EQ(lightmap->sourceBlend, 6);
        EXPECT_EQ(lightmap->destinationBlend, 0);
        EXPECT_EQ(lightmap->depthFunction, 3);

        renderer->SetCurrentGeometry(mesh.Get());
        ASSERT_EQ(effect->ApplyPass(0, *renderer), 0);
        EXPECT_EQ(renderer->textures[0], planks.Get());
        ASSERT_EQ(renderer->GetEnabledLights().GetCount(), 1);
        EXPECT_EQ(renderer->GetEnabledLights()[0], lamp.Get());
        renderer->GetEnabledLights().RemoveAt(0);
        ASSERT_EQ(effect->ApplyPass(1, *renderer), 0);
        EXPECT_EQ(renderer->textures[0], light.Get());
        EXPECT_EQ(renderer->coordinateStreams[0], mesh->GetTextureCoordinates(2));
        EXPECT_EQ(renderer->boundPositions, mesh->vertices.Get());
        EXPECT_EQ(renderer->GetEnabledLights().GetCount(), 0);
    }
}

// A record whose light link names a camera: every lit effect fails its load with the
// holder's line and then its own, and keeps the light it had. A record cut short in the
// first base's part fails with the parent's line and leaves the light alone too.
TEST_F(LitMaterialEffectTest, LightLinkOfAnotherClassFailsEveryLitEffectsLoad)
{
    for (const LitKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Pointer<TextureEffect> saved = kind.make();
        Stream whole(0, 1024);
        ASSERT_EQ(saved->Save(whole), 0);
        // The same record with a camera where the light's link goes: the first base's part
        // is the whole record less its last four bytes, the null link.
        std::vector<uint8_t> bytes = WrittenBytes(whole);
        ASSERT_GT(bytes.size(), 4u);
        bytes.resize(bytes.size() - 4);
        Stream tail(0, 512);
        Pointer<Camera> stranger = new Camera();
        tail.WriteObject(stranger.Get());
        std::vector<uint8_t> hostile = bytes;
        const std::vector<uint8_t> link = WrittenBytes(tail);
        hostile.insert(hostile.end(), link.begin(), link.end());
        ByteStream in(hostile);

        Pointer<TextureEffect> loaded = kind.make();
        Pointer<Light> kept = new Light();
        HolderOf(*loaded).SetLight(kept.Get());
        {
            LogCapture log;
            EXPECT_EQ(loaded->Load(in), 1);
            const int first = log.IndexOf("ERROR. Невозможно загрузить источник света.");
            const int second = log.IndexOf("ERROR. Невозможно загрузить источник света. ID[" +
                                           std::to_string(loaded->GetID()) + "] Имя[lit]");
            EXPECT_GE(first, 0);
            EXPECT_GT(second, first);
        }
        EXPECT_EQ(HolderOf(*loaded).GetLight(), kept.Get());

        ByteStream cut(std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
        LogCapture log;
        EXPECT_EQ(loaded->Load(cut), 1);
        EXPECT_GE(log.IndexOf("ERROR. Невозможно загрузить родительские данные. ID[" + std::to_string(loaded->GetID()) + "]"), 0);
        EXPECT_EQ(HolderOf(*loaded).GetLight(), kept.Get());
    }
}
