// The water and cloud effects: what they make for themselves, which technique a device
// chooses, what their passes bind and write (the drifting ripple lookups, the frame
// cross-fade, the scrolled fixed-function layer) and hostile records of their own fields.
// The pixels they draw are measured on a real device by the Windows tests.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/CloudsEffect.h"
#include "engine/animation/NoiseTextureController.h"
#include "engine/animation/ReflectiveQuietFlatWaterEffect.h"
#include "engine/animation/RenderScreenspaceReflectTextureController.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Stream.h"
#include "engine/render/Technique.h"
#include "engine/resources/Image.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Triangles.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/EffectTestParts.h"
#include "tests/support/RecordingRenderer.h"

using namespace Vorn;

namespace {

using Register = std::array<float, 4>;

// Supplies the shared recording renderer whose bound textures, constants and streams the tests
// read back.
class WaterCloudsEffectTest : public RecordingRendererTest {};

// Reads pass 0 of the technique currently chosen, so a technique must have been chosen first.
const RenderStateBlock& BlockOf(Effect& effect)
{
    return *effect.GetCurrentTechnique()->GetPass(0)->GetRenderStateBlock();
}

// Puts a colour in r, g, b, a order so that it compares equal to a shader register.
Register Components(const Color& c)
{
    return { c.r, c.g, c.b, c.a };
}

// A composite texture of `slices` slices of 2 x 2 pixels.
CompositeTexture* CompositeOf(int32_t slices)
{
    // The caller takes the texture into a Pointer; slices is the depth of the volume image.
    return new CompositeTexture(String("frames"), new VolumeImage(String(), PixelRgba, 2, 2, slices));
}

} // namespace

TEST_F(WaterCloudsEffectTest, EachEffectMakesItsOwnTargetAndKeepsItsTypeRecord)
{
    Pointer<ReflectiveQuietFlatWaterEffect> water = new ReflectiveQuietFlatWaterEffect(String("pond"));
    Texture* reflection = dynamic_cast<Texture*>(water->GetReflectionTexture());
    ASSERT_NE(reflection, nullptr);
    // The reflection target is named from its own ID, and the water must find it again by that
    // name at the next check.
    EXPECT_EQ(reflection->GetName(), String(("Texture " + std::to_string(reflection->GetID())).c_str()));
    ASSERT_NE(reflection->GetImage(), nullptr);
    EXPECT_EQ(reflection->GetImage()->GetWidth(), 512);
    EXPECT_EQ(reflection->GetImage()->GetHeight(), 256);
    EXPECT_EQ(reflection->GetImage()->GetFormat(), PixelRgba);
    ASSERT_EQ(reflection->GetControllerCount(), 1);
    EXPECT_TRUE(reflection->GetController(0)->IsKindOf(RenderScreenspaceReflectTextureController::TYPE));
    // To the engine the water is a textured surface, not a normal-map carrier.
    EXPECT_TRUE(water->IsKindOf(TextureEffect::TYPE));
    EXPECT_FALSE(water->IsKindOf(NormalmapTextureEffect::TYPE));
    EXPECT_EQ(water->GetType().GetName(), String("Vorn.ReflectiveQuietFlatWaterEffect"));
    EXPECT_EQ(water->GetObjectByName(reflection->GetName()), reflection);

    Pointer<CloudsEffect> clouds = new CloudsEffect(String("sky"));
    CompositeTexture* composite = clouds->GetCompositeTexture();
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->GetName(), String(("Composite Texture " + std::to_string(composite->GetID())).c_str()));
    VolumeImage* volume = composite->GetImage(true);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetWidth(), 64);
    EXPECT_EQ(volume->GetDepth(), 64);
    ASSERT_EQ(composite->GetControllerCount(), 1);
    // The composite's one controller must be a noise controller with a white colour.
    auto* noise = dynamic_cast<NoiseTextureController*>(composite->GetController(0).Get());
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(Components(noise->color), (Register{ 1, 1, 1, 1 }));
    EXPECT_EQ(clouds->sourceBlend, BlendSourceAlpha);
    EXPECT_EQ(clouds->destinationBlend, BlendOne);
    Array<Object*> found(0, 2);
    // Collecting by type must find the composite texture exactly once.
    clouds->CollectObjectsByType(CompositeTexture::TYPE, found);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found[0], composite);
}

// Water: 0 the water programs, then the texture effect's four (texture programs, texture
// stage, colour programs, colour fixed function). Clouds: 0 programs, 1 fixed function,
// then the colour effect's two.
TEST_F(WaterCloudsEffectTest, DeviceLimitsChooseTheTechnique)
{
    // Each row gives shader levels and texture stages, then the technique index expected for water
    // and for clouds. With no programs the stage count alone decides: 2 stages give water 2 and
    // clouds 1, no stage gives water 4 and clouds 3.
    const struct {
        const char* device;
        int32_t vertexLevel, pixelLevel, textures;
        int32_t water, clouds;
    } rows[] = {
        { "vs 2.0, ps 2.0", ShaderLevel2, ShaderLevel2, 8, 0, 0 },
        { "vs 3.0, ps 3.0", ShaderLevel3, ShaderLevel3, 8, 0, 0 },
        { "vs 2.0, ps 1.4: no reflection", ShaderLevel2, ShaderLevel1, 8, 1, 0 },
        { "vs 1.1, ps 2.0: no vs_1_1 water", ShaderLevel1, ShaderLevel2, 8, 1, 0 },
        { "no programs", ShaderNone, ShaderNone, 2, 2, 1 },
        { "no programs, no stage", ShaderNone, ShaderNone, 0, 4, 3 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.device);
        renderer->SetShaderLevels(row.vertexLevel, row.pixelLevel);
        renderer->SetMaxTextures(row.textures);
        Pointer<ReflectiveQuietFlatWaterEffect> water = new ReflectiveQuietFlatWaterEffect();
        Pointer<CloudsEffect> clouds = new CloudsEffect();
        ASSERT_EQ(water->GetTechniqueCount(), 5);
        ASSERT_EQ(clouds->GetTechniqueCount(), 4);
        EXPECT_EQ(ChosenTechnique(*water), row.water);
        EXPECT_EQ(ChosenTechnique(*clouds), row.clouds);
    }
}

// c8 colour, c9 the eye in model space, c10 (ripple scale, first lookup's offset), c11
// the fog and sway factors, pixel c0 the distortion; the ripple map on stage 0 from its
// own set, the reflection on stage 1, clamped.
TEST_F(WaterCloudsEffectTest, WaterPassDriftsTheRippleLookupsRoundACircle)
{
    renderer->SetShaderLevels(ShaderLevel2, ShaderLevel2);
    renderer->SetMaxTextures(8);
    Pointer<Camera> camera = new Camera();
    // With the camera at (3, 4, 5) and the mesh at (1, 0, 1), the eye in model space is their
    // difference (2, 4, 4), as c9 checks below.
    camera->localTransform.translation = Vector3(3, 4, 5);
    camera->UpdateGeometricState(0.0, true);
    renderer->SetCamera(camera.Get());
    Pointer<ReflectiveQuietFlatWaterEffect> water = new ReflectiveQuietFlatWaterEffect();
    Pointer<Texture> ripples = new Texture(String("ripples"));
    water->SetNormalmap(ripples.Get());
    water->SetNormalmapCoordinateSet(2);
    water->color = Color(0.5f, 0.75f, 1.0f, 0.25f);
    water->waveScale = Vector2(4.0f, 2.0f);
    water->distortion = 0.125f;
    water->fogDensity = 0.01f;
    water->fogExponent = 1.5f;
    const Pointer<Triangles> mesh = SquareWith(water.Get());
    mesh->localTransform.translation = Vector3(1, 0, 1);
    mesh->UpdateGeometricState(0.0, true);
    ASSERT_EQ(ChosenTechnique(*water), 0);
    const RenderStateBlock& block = BlockOf(*water);
    // Only the reflection stage is checked for clamping.
    EXPECT_EQ(block.stages[1].addressU, TextureStage::AddressClamp);
    EXPECT_EQ(block.stages[1].addressV, TextureStage::AddressClamp);

    // With the defaults the circle takes 4 s: a quarter of it per second of wind time.
    const struct {
        double advance;
        float sine, cosine;
    } steps[] = { { 0.0, 0.0f, 0.2f }, { 1.0, 0.2f, 0.0f }, { 1.0, 0.0f, -0.2f }, { 2.0, 0.0f, 0.2f } };
    renderer->SetCurrentGeometry(mesh.Get());
    for (const auto& step : steps) {
        water->Update(step.advance);
        SCOPED_TRACE(water->windTime);
        ASSERT_EQ(water->ApplyPass(0, *renderer), 0);
        // c10 is copied after each pass because the next pass overwrites it.
        const Register wave = renderer->vertexConstants[10];
        EXPECT_EQ(wave[0], 4.0f);
        EXPECT_EQ(wave[1], 2.0f);
        EXPECT_NEAR(wave[2], step.sine, 1e-5f);
        EXPECT_NEAR(wave[3], step.cosine, 1e-5f);
    }
    EXPECT_EQ(renderer->vertexConstants[8], (Register{ 0.5f, 0.75f, 1.0f, 0.25f }));
    const Register eye = renderer->vertexConstants[9];
    EXPECT_NEAR(eye[0], 2.0f, 1e-5f);
    EXPECT_NEAR(eye[1], 4.0f, 1e-5f);
    EXPECT_NEAR(eye[2], 4.0f, 1e-5f);
    EXPECT_EQ(renderer->vertexConstants[11][0], 0.01f);
    EXPECT_EQ(renderer->vertexConstants[11][1], 1.5f);
    EXPECT_EQ(renderer->pixelConstants[0][0], 0.125f);
    EXPECT_EQ(renderer->textures[0], ripples.Get());
    EXPECT_EQ(renderer->textures[1], water->GetReflectionTexture());
    // Stream 1 must carry coordinate set 2, the set the ripple map was given.
    EXPECT_EQ(renderer->coordinateStreams[1], mesh->GetTextureCoordinates(2));
    EXPECT_EQ(renderer->boundPositions, mesh->vertices.Get());

    // No shift: both lookups fall on the same texel, whatever the time.
    water->waveShift = 0.0f;
    water->Update(0.7);
    ASSERT_EQ(water->ApplyPass(0, *renderer), 0);
    EXPECT_EQ(renderer->vertexConstants[10][2], 0.0f);
    EXPECT_EQ(renderer->vertexConstants[10][3], 0.0f);
    // The shared renderer is not left pointing at this test's camera.
    renderer->SetCamera(nullptr);
}

// A frame lasts 1 / frameRate seconds of wind time; the slices are taken round and round.
TEST_F(WaterCloudsEffectTest, CloudsCrossFadeFromOneSliceToTheNext)
{
    renderer->SetShaderLevels(ShaderLevel1, ShaderLevel1);
    renderer->SetMaxTextures(8);
    Pointer<Camera> camera = new Camera();
    renderer->SetCamera(camera.Get());
    Pointer<CloudsEffect> clouds = new CloudsEffect();
    Pointer<CompositeTexture> frames = CompositeOf(4);
    clouds->SetCompositeTexture(frames.Get());
    clouds->scrollSpeed = Vector2(0.01f, -0.02f);
    clouds->textureScale = Vector2(3.0f, 5.0f);
    clouds->color = Color(0.9f, 0.8f, 0.7f, 0.6f);
    clouds->SetTextureCoordinateSet(1);
    const Pointer<Triangles> mesh = SquareWith(clouds.Get());
    // Level-1 programs on both stages still choose the first clouds technique.
    ASSERT_EQ(ChosenTechnique(*clouds), 0);
    renderer->SetCurrentGeometry(mesh.Get());

    const struct {
        float windTime;
        int32_t first, second;
        float fraction;
    } cases[] = { { 25.0f, 2, 3, 0.5f }, { 0.0f, 0, 1, 0.0f }, { 37.5f, 3, 0, 0.75f }, { 41.0f, 0, 1, 0.1f } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windTime);
        clouds->windTime = c.windTime;
        ASSERT_EQ(clouds->ApplyPass(0, *renderer), 0);
        ASSERT_EQ(frames->GetSliceCount(), 4);
        EXPECT_EQ(renderer->textures[0], frames->GetSlice(c.first));
        EXPECT_EQ(renderer->textures[1], frames->GetSlice(c.second));
        EXPECT_NEAR(renderer->vertexConstants[9][0], c.fraction, 1e-5f);
        // c8 carries the scroll, speed times wind time, in x and y, and the texture scale in z and
        // w; c10 holds the colour.
        EXPECT_NEAR(renderer->vertexConstants[8][0], 0.01f * c.windTime, 1e-5f);
        EXPECT_NEAR(renderer->vertexConstants[8][1], -0.02f * c.windTime, 1e-5f);
    }
    EXPECT_EQ(renderer->vertexConstants[8][2], 3.0f);
    EXPECT_EQ(renderer->vertexConstants[8][3], 5.0f);
    EXPECT_EQ(renderer->vertexConstants[10], (Register{ 0.9f, 0.8f, 0.7f, 0.6f }));
    EXPECT_EQ(renderer->coordinateStreams[0], mesh->GetTextureCoordinates(1));

    // Wind time grows at every update, with sway off.
    clouds->windTime = 0.0f;
    clouds->Update(2.5);
    EXPECT_FALSE(clouds->IsWindEnabled());
    EXPECT_EQ(clouds->windTime, 2.5f);

    // No slices at all: nothing is bound, and the pass still draws.
    Pointer<CompositeTexture> empty = new CompositeTexture(String("empty"));
    clouds->SetCompositeTexture(empty.Get());
    // Both stages are pre-loaded with a texture, so the checks prove that the pass clears them
    // rather than leaving them untouched.
    renderer->textures[0] = frames.Get();
    renderer->textures[1] = frames.Get();
    EXPECT_EQ(clouds->ApplyPass(0, *renderer), 0);
    EXPECT_EQ(renderer->textures[0], nullptr);
    EXPECT_EQ(renderer->textures[1], nullptr);
    clouds->SetCompositeTexture(nullptr);
    EXPECT_EQ(clouds->ApplyPass(0, *renderer), 0);

    // Rates a damaged file may hold stay on a frame that exists.
    clouds->SetCompositeTexture(frames.Get());
    // Negative, NaN, infinite and huge rates; 3e38 times 25 overflows to infinity. Each must still
    // bind a slice and keep the fade fraction within [0, 1).
    for (const float rate : { -0.1f, NAN, INFINITY, 3.0e38f }) {
        clouds->frameRate = rate;
        clouds->windTime = 25.0f;
        ASSERT_EQ(clouds->ApplyPass(0, *renderer), 0);
        EXPECT_NE(renderer->textures[0], nullptr) << rate;
        const CloudsEffect::FrameMix mix = clouds->GetFrameMix();
        EXPECT_TRUE(mix.fraction >= 0.0f && mix.fraction < 1.0f) << rate;
    }
    renderer->SetCamera(nullptr);
}

// The first frame only, its coordinates (s, t) taken to (s sx + u, t sy + v) whether the
// device pads them with (1, 0) or with (0, 1); blended clouds write no depth.
TEST_F(WaterCloudsEffectTest, FixedFunctionCloudsScrollTheFirstFrameAndBlendedOnesKeepOutOfDepth)
{
    renderer->SetShaderLevels(ShaderNone, ShaderNone);
    renderer->SetMaxTextures(1);
    Pointer<Camera> camera = new Camera();
    renderer->SetCamera(camera.Get());
    Pointer<CloudsEffect> clouds = new CloudsEffect();
    Pointer<CompositeTexture> frames = CompositeOf(3);
    clouds->SetCompositeTexture(frames.Get());
    clouds->scrollSpeed = Vector2(0.5f, 0.25f);
    clouds->textureScale = Vector2(2.0f, 4.0f);
    clouds->windTime = 2.0f;
    clouds->color = Color(1.0f, 0.5f, 0.5f, 0.5f);
    const Pointer<Triangles> mesh = SquareWith(clouds.Get());
    // With no programs and one stage, the clouds fall back to the fixed-function technique.
    ASSERT_EQ(ChosenTechnique(*clouds), 1);
    renderer->SetCurrentGeometry(mesh.Get());
    ASSERT_EQ(clouds->ApplyPass(0, *renderer), 0);
    EXPECT_EQ(renderer->textures[0], frames->GetSlice(0));
    ASSERT_NE(mesh->colors, nullptr);
    // The pass writes the effect colour into the mesh's vertex colours; element 2 is sampled.
    EXPECT_EQ(Components(mesh->colors->GetElements()[2]), (Register{ 1.0f, 0.5f, 0.5f, 0.5f }));
    const Matrix4& m = renderer->textureMatrices[0];
    // Coordinates are treated as a row vector times the matrix. The translation (0.5 * 2, 0.25 *
    // 2) = (1, 0.5) must sit in both row 2 and row 3 for either padding to give s = 1.5 and t =
    // 3.5.
    for (const Vector4& padded : { Vector4(0.25f, 0.75f, 1, 0), Vector4(0.25f, 0.75f, 0, 1) }) {
        const float s = padded.x * m(0, 0) + padded.y * m(1, 0) + padded.z * m(2, 0) + padded.w * m(3, 0);
        const float t = padded.x * m(0, 1) + padded.y * m(1, 1) + padded.z * m(2, 1) + padded.w * m(3, 1);
        EXPECT_FLOAT_EQ(s, 0.25f * 2.0f + 1.0f);
        EXPECT_FLOAT_EQ(t, 0.75f * 4.0f + 0.5f);
    }

    // Going back to false after true shows that RefreshPasses restores depth writing as well as
    // turning it off.
    for (const bool blended : { false, true, false }) {
        clouds->blended = blended;
        clouds->RefreshPasses();
        EXPECT_EQ(BlockOf(*clouds).depthWrite, !blended) << blended;
        EXPECT_EQ(BlockOf(*clouds).alphaBlend, blended);
    }
    renderer->SetCamera(nullptr);
}

namespace {

// The qualified Parent::Save writes only the parent class's part of the record; rest then appends
// the fields under test however the row chooses.
template <class Parent>
std::vector<uint8_t> RecordWith(Parent& parentPart, const std::function<void(Stream&)>& rest)
{
    Stream out(0, 512);
    EXPECT_EQ(parentPart.Parent::Save(out), 0);
    rest(out);
    return WrittenBytes(out);
}

} // namespace

// Each row writes the class's own fields in its own way and says what the load makes of
// them: the status and the line logged.
TEST_F(WaterCloudsEffectTest, HostileRecordsFailWithTheirLineOrClamp)
{
    const struct {
        const char* record;
        bool clouds;
        std::function<void(Stream&)> write;
        int status;
        const char* logged;
    } rows[] = {
        { "water: a camera for the reflection", false,
          [](Stream& s) {
              Pointer<Camera> camera = new Camera();
              s.WriteObject(camera.Get());
          },
          1, "ERROR. Невозможно загрузить карту отражения. ID[%d] Имя[%s]" },
        { "water: the record ends after the reflection", false,
          [](Stream& s) {
              s.WriteObject(nullptr);
              s.WriteFloat(1.0f);
          },
          1, "ERROR. Невозможно загрузить данные эффекта. Имя[%s] ID[%d]" },
        { "clouds: a plain texture for the composite one", true,
          [](Stream& s) {
              Pointer<Texture> flat = new Texture(String("flat"));
              s.WriteObject(flat.Get());
          },
          1, "ERROR. Невозможно загрузить текстуру. ID[%d] Имя[%s]" },
        { "clouds: the record ends before the set", true,
          [](Stream& s) {
              s.WriteObject(nullptr);
              s.WriteVector2(Vector2(1, 1));
              s.WriteVector2(Vector2(1, 1));
              s.WriteFloat(0.1f);
          },
          1, "ERROR. Невозможно загрузить данные эффекта. ID[%d] Имя[%s]" },
        { "clouds: no texture, set 40", true,
          [](Stream& s) {
              s.WriteObject(nullptr);
              s.WriteVector2(Vector2(1, 1));
              s.WriteVector2(Vector2(1, 1));
              s.WriteFloat(0.1f);
              s.WriteInt32(40);
          },
          0, nullptr },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.record);
        Pointer<GeometryNodeEffect> saved;
        std::vector<uint8_t> bytes;
        Pointer<GeometryNodeEffect> loaded;
        if (row.clouds) {
            Pointer<CloudsEffect> clouds = new CloudsEffect(String("sky"));
            // Each effect's record starts with its parent class's part, ColorEffect for the clouds
            // and NormalmapTextureEffect for the water.
            bytes = RecordWith<ColorEffect>(*clouds, row.write);
            loaded = new CloudsEffect(String("sky"));
        } else {
            Pointer<ReflectiveQuietFlatWaterEffect> water = new ReflectiveQuietFlatWaterEffect(String("sky"));
            bytes = RecordWith<NormalmapTextureEffect>(*water, row.write);
            loaded = new ReflectiveQuietFlatWaterEffect(String("sky"));
        }
        ByteStream in(bytes);
        LogCapture log;
        // The log is captured only while Load runs.
        EXPECT_EQ(loaded->Load(in), row.status);
        if (row.logged) {
            char line[200];
            const std::string format = row.logged;
            // The two formats put the name and the ID in opposite orders, so the arguments are
            // passed to match, for example "sky" then the ID for the name-first format.
            if (format.find("Имя[%s] ID[%d]") != std::string::npos)
                std::snprintf(line, sizeof line, row.logged, "sky", int(loaded->GetID()));
            else
                std::snprintf(line, sizeof line, row.logged, int(loaded->GetID()), "sky");
            EXPECT_TRUE(log.Contains(line)) << line;
        } else {
            // Only the last row reaches here, and it is a clouds row; set 40 must come back as 7,
            // with no composite texture.
            auto& clouds = static_cast<CloudsEffect&>(*loaded);
            EXPECT_EQ(clouds.GetTextureCoordinateSet(), 7);
            EXPECT_EQ(clouds.GetCompositeTexture(), nullptr);
        }
    }
}
