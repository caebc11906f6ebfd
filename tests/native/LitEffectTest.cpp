// The effect lit by one light: technique choice by the device's limits (shader levels,
// texture stages, lights), the constants its shader pass writes at level 1.x (per vertex)
// and from 2.0 (per pixel) with and without a light, the fixed-function pass's light on
// the renderer's stack, and a light link of another class in a scene record.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "engine/core/Matrix4.h"
#include "engine/core/Stream.h"
#include "engine/render/GeometryShaderPass.h"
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

class LitEffectTest : public RecordingRendererTest {};

Register Of(const Color& c) { return { c.r, c.g, c.b, c.a }; }

void ExpectNear(const Register& actual, const Register& expected, const char* label)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[size_t(i)], expected[size_t(i)], 1e-5f) << label << " component " << i;
}

} // namespace

// 0 the lit programs, 1 the fixed-function lit pass, then the texture effect's four.
TEST_F(LitEffectTest, DeviceLimitsChooseTheTechnique)
{
    const struct {
        const char* device;
        int32_t vertexLevel;
        int32_t pixelLevel;
        int32_t textures;
        int32_t lights;
        int32_t chosen;
    } cases[] = {
        { "vs 1.1, ps 1.4, 8 stages, 8 lights", ShaderLevel1, ShaderLevel1, 8, 8, 0 },
        { "vs 2.0, ps 2.0, 2 stages, 1 light", ShaderLevel2, ShaderLevel2, 2, 1, 0 },
        { "programs without lights", ShaderLevel2, ShaderLevel2, 8, 0, 2 },
        { "programs with one stage", ShaderLevel2, ShaderLevel2, 1, 8, 2 },
        { "no programs, 2 stages, 1 light", ShaderNone, ShaderNone, 2, 1, 1 },
        { "no programs, no lights", ShaderNone, ShaderNone, 2, 0, 3 },
        { "no programs, no stage", ShaderNone, ShaderNone, 0, 8, 5 },
    };
    for (const auto& c : cases) {
        renderer->SetShaderLevels(c.vertexLevel, c.pixelLevel);
        renderer->SetMaxTextures(c.textures);
        renderer->SetMaxLights(c.lights);
        Pointer<Texture1DLEffect> effect = new Texture1DLEffect();
        ASSERT_EQ(effect->GetTechniqueCount(), 6);
        EXPECT_EQ(ChosenTechnique(*effect), c.chosen) << c.device;
    }
}

// Level 1.x lights per vertex: the material from c8, the light's colours from c13, the unit
// vector towards the light and the eye in the mesh's model space in c16 and c17, fog in
// c18, the wind in c19 only while it blows. From 2.0: the eye in c8, fog in c9, wind in c10
// and the colours and light vector as pixel constants. Without a light its colours are 0
// and the vector (0, 0, 1, 1).
TEST_F(LitEffectTest, ShaderPassWritesTheLightInModelSpaceAndTheColours)
{
    for (const int32_t level : { ShaderLevel1, ShaderLevel2 })
        for (const bool lit : { true, false }) {
            SCOPED_TRACE(std::string(level == ShaderLevel1 ? "per vertex" : "per pixel") + (lit ? ", lit" : ", no light"));
            renderer->SetShaderLevels(level, level);
            renderer->SetMaxTextures(8);
            renderer->SetMaxLights(8);
            renderer->vertexConstants.clear();
            renderer->pixelConstants.clear();
            Pointer<Camera> camera = new Camera();
            camera->localTransform.translation = Vector3(0, 0, -10);
            camera->UpdateGeometricState(0.0, true);
            renderer->SetCamera(camera.Get());
            Pointer<Light> lamp = new Light(LightDirectional, String("lamp"));
            // Its z axis, along which it shines, turned a quarter about x, off the world axes' z.
            lamp->localTransform.rotation = Quaternion::FromAxisAngle(Vector3(1, 0, 0), float(M_PI / 2));
            lamp->ambient = Color(0.1f, 0.2f, 0.3f, 1.0f);
            lamp->diffuse = Color(0.9f, 0.8f, 0.7f, 1.0f);
            lamp->specular = Color(0.5f, 0.5f, 0.5f, 1.0f);
            lamp->UpdateGeometricState(0.0, true);
            Pointer<Texture1DLEffect> effect = new Texture1DLEffect();
            if (lit)
                effect->SetLight(lamp.Get());
            effect->materialAmbient = Color(0.25f, 0.25f, 0.25f, 1.0f);
            effect->materialDiffuse = Color(0.75f, 0.5f, 0.25f, 1.0f);
            effect->materialSpecular = Color(1.0f, 1.0f, 1.0f, 1.0f);
            effect->materialEmissive = Color(0.0f, 0.0f, 0.125f, 1.0f);
            effect->specularPower = 20.0f;
            effect->fogDensity = 0.003f;
            effect->fogExponent = 1.0f;
            const Pointer<Triangles> mesh = SquareWith(effect.Get(), 1);
            // Turned a quarter about z: world +y is model +x to it; placed at (2, 0, 0).
            mesh->localTransform.rotation = Quaternion::FromAxisAngle(Vector3(0, 0, 1), float(M_PI / 2));
            mesh->localTransform.translation = Vector3(2, 0, 0);
            mesh->UpdateGeometricState(0.0, true);
            ASSERT_EQ(ChosenTechnique(*effect), 0);
            renderer->SetCurrentGeometry(mesh.Get());
            ASSERT_EQ(effect->ApplyPass(0, *renderer), 0);

            const Matrix4 toModel = mesh->worldTransform.ToMatrix().Inverse();
            const Vector3 shining = lamp->GetWorldDirection();
            ASSERT_NEAR(std::fabs(shining.y), 1.0f, 1e-5f);
            const Vector3 towards = toModel.TransformVector(Vector3(-shining.x, -shining.y, -shining.z));
            // The mesh's quarter turn about z puts the world's y axis on its x axis.
            ASSERT_NEAR(std::fabs(towards.x), 1.0f, 1e-5f);
            const Register l = lit ? Register{ towards.x, towards.y, towards.z, 0.0f } : Register{ 0, 0, 1, 1 };
            const Vector3 eye = toModel.TransformPoint(Vector3(0, 0, -10));
            const Register none{ 0, 0, 0, 0 };
            auto& v = renderer->vertexConstants;
            auto& p = renderer->pixelConstants;
            if (level == ShaderLevel1) {
                ExpectNear(v[8], Of(effect->materialAmbient), "material ambient");
                ExpectNear(v[9], Of(effect->materialDiffuse), "material diffuse");
                ExpectNear(v[10], Of(effect->materialSpecular), "material specular");
                ExpectNear(v[11], Of(effect->materialEmissive), "material emissive");
                EXPECT_EQ(v[12][0], 20.0f);
                ExpectNear(v[13], lit ? Of(lamp->ambient) : none, "light ambient");
                ExpectNear(v[14], lit ? Of(lamp->diffuse) : none, "light diffuse");
                ExpectNear(v[15], lit ? Of(lamp->specular) : none, "light specular");
                ExpectNear(v[16], l, "towards the light");
                ExpectNear(v[17], { eye.x, eye.y, eye.z, 1.0f }, "eye");
                ExpectNear(v[18], { 0.003f, 1.0f, effect->windAmplitude, effect->windSpeed }, "fog");
                EXPECT_EQ(v.count(19), 0u);
                EXPECT_TRUE(p.empty());
                effect->SetWindEnabled(true);
                effect->Update(0.5);
                ASSERT_EQ(effect->ApplyPass(0, *renderer), 0);
                ExpectNear(v[19], { effect->windAmplitude, effect->windSpeed, 0.5f, 0.0f }, "wind");
            } else {
                ExpectNear(v[8], { eye.x, eye.y, eye.z, 1.0f }, "eye");
                ExpectNear(v[9], { 0.003f, 1.0f, effect->windAmplitude, effect->windSpeed }, "fog");
                EXPECT_EQ(v.count(10), 0u);
                ExpectNear(p[0], lit ? Of(lamp->specular) : none, "light specular");
                ExpectNear(p[1], Of(effect->materialSpecular), "material specular");
                ExpectNear(p[2], l, "towards the light");
                EXPECT_EQ(p[4][0], 20.0f);
                ExpectNear(p[5], Of(effect->materialAmbient), "material ambient");
                ExpectNear(p[6], lit ? Of(lamp->ambient) : none, "light ambient");
                ExpectNear(p[7], Of(effect->materialDiffuse), "material diffuse");
                ExpectNear(p[8], lit ? Of(lamp->diffuse) : none, "light diffuse");
                ExpectNear(p[9], Of(effect->materialEmissive), "material emissive");
            }
            renderer->SetCamera(nullptr);
        }
}

// The fixed-function pass pushes the light, a null one too, and the draw loop pops it and
// switches it off after the draw.
TEST_F(LitEffectTest, FixedFunctionPassEnablesTheLightForItsDrawOnly)
{
    for (const bool lit : { true, false }) {
        renderer->SetShaderLevels(ShaderNone, ShaderNone);
        renderer->SetMaxTextures(2);
        renderer->SetMaxLights(8);
        renderer->events.clear();
        Pointer<Camera> camera = new Camera();
        renderer->SetCamera(camera.Get());
        Pointer<Light> lamp = new Light(LightPoint, String("lamp"));
        Pointer<Texture1DLEffect> effect = new Texture1DLEffect();
        if (lit)
            effect->SetLight(lamp.Get());
        const Pointer<Triangles> mesh = SquareWith(effect.Get(), 1);
        ASSERT_EQ(ChosenTechnique(*effect), 1);
        renderer->SetCurrentGeometry(mesh.Get());
        ASSERT_EQ(effect->ApplyPass(0, *renderer), 0);
        ASSERT_EQ(renderer->GetEnabledLights().GetCount(), 1);
        EXPECT_EQ(renderer->GetEnabledLights()[0], lit ? lamp.Get() : nullptr);
        EXPECT_EQ(renderer->boundNormals, mesh->normals.Get());
        renderer->GetEnabledLights().RemoveAt(0);
        renderer->events.clear();
        mesh->Draw(*renderer);
        EXPECT_EQ(renderer->GetEnabledLights().GetCount(), 0);
        EXPECT_EQ(renderer->events, (std::vector<std::string>{ "pass ", "draw square", "light off" }));
        renderer->SetCamera(nullptr);
    }
}

// A record whose light link names a camera: the load fails with the holder's line and the
// effect's, and the light the effect had stays.
TEST_F(LitEffectTest, LightLinkOfAnotherClassFailsTheLoadAndKeepsTheLight)
{
    Pointer<Texture1DLEffect> saved = new Texture1DLEffect(String("sign"));
    Stream out(0, 512);
    ASSERT_EQ(saved->TextureEffect::Save(out), 0);
    Pointer<Camera> camera = new Camera();
    out.WriteObject(camera.Get());
    ByteStream in(WrittenBytes(out));
    Pointer<Texture1DLEffect> loaded = new Texture1DLEffect(String("sign"));
    Pointer<Light> kept = new Light();
    loaded->SetLight(kept.Get());
    LogCapture log;
    EXPECT_EQ(loaded->Load(in), 1);
    EXPECT_EQ(loaded->GetLight(), kept.Get());
    const int first = log.IndexOf("ERROR. Невозможно загрузить источник света.");
    const int second =
        log.IndexOf("ERROR. Невозможно загрузить источник света. ID[" + std::to_string(loaded->GetID()) + "] Имя[sign]");
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first);
}
