// The film look's effects on a recording renderer: which passes run, where the children
// are drawn (the widescreen band, the capture texture), what the passes hand the programs,
// and the film clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/animation/ClockHourController.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/PostRenderEffect.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tests/support/RecordingRenderer.h"

using namespace Vorn;

namespace {

class PostRenderEffectTest : public RecordingRendererTest {
protected:
    PostRenderEffectTest() : RecordingRendererTest(1024, 768) {}

    void SetUp() override
    {
        RecordingRendererTest::SetUp();
        renderer->SetShaderLevels(ShaderLevel1, ShaderLevel1);
        root = new SceneNode(String("Root"));
        Triangles* house = new Triangles(String("house"));
        Vector3Buffer* corners = new Vector3Buffer(3);
        corners->GetElements()[0] = Vector3(-1, -1, 10);
        corners->GetElements()[1] = Vector3(0, 1, 10);
        corners->GetElements()[2] = Vector3(1, -1, 10);
        IntBuffer* indices = new IntBuffer(3);
        for (int32_t i = 0; i < 3; ++i)
            indices->GetElements()[i] = i;
        house->SetVertices(corners);
        house->SetIndices(indices);
        house->UpdateModelState(true, false);
        house->SetEffect(new ColorEffect());
        ASSERT_EQ(SceneAuthoring::AttachChild(*root, house), 0);
    }

    // One frame on a 1024 × 768 screen; the calls the effect and the house made.
    std::vector<std::string> DrawFrame(PostRenderEffect& effect)
    {
        if (!effect.GetOwner())
            root->AttachEffect(&effect);
        root->UpdateGeometricState(0.0, true);
        renderer->SetViewport(0, 0, 1024, 768);
        EXPECT_EQ(renderer->BeginFrame(), 0);
        renderer->screen.clear();
        root->OnDraw(*renderer);
        return renderer->screen;
    }

    Pointer<SceneNode> root;
};

using Calls = std::vector<std::string>;

} // namespace

TEST_F(PostRenderEffectTest, TechniquesFollowTheProgramsTheDeviceRuns)
{
    const struct {
        int32_t vertexLevel, pixelLevel;
        int32_t sepiaPasses, filmPasses; // 2: the letterbox alone
    } cases[] = {
        { ShaderLevel1, ShaderLevel1, 2, 4 },
        { ShaderLevel3, ShaderLevel2, 2, 4 },
        { ShaderNone, ShaderLevel1, 2, 2 },
        { ShaderLevel1, ShaderNone, 2, 2 },
        { ShaderNone, ShaderNone, 2, 2 },
    };
    for (const auto& c : cases) {
        renderer->SetShaderLevels(c.vertexLevel, c.pixelLevel);
        Pointer<PostRenderEffect> plain = new PostRenderEffect();
        Pointer<SepiaPostRenderEffect> sepia = new SepiaPostRenderEffect();
        Pointer<SepiaFilmPostRenderEffect> film = new SepiaFilmPostRenderEffect();
        EXPECT_EQ(plain->GetPassCount(), 2);
        EXPECT_EQ(sepia->GetPassCount(), c.sepiaPasses);
        EXPECT_EQ(film->GetPassCount(), c.filmPasses);
        const bool programs = c.filmPasses == 4;
        EXPECT_EQ(sepia->GetCurrentTechnique(), sepia->GetTechnique(programs ? 0 : 1));
        EXPECT_EQ(film->GetCurrentTechnique(), film->GetTechnique(programs ? 0 : 1));
        EXPECT_EQ(film->GetTechniqueCount(), 2);
    }
}

TEST_F(PostRenderEffectTest, TheLetterboxDrawsTheChildrenIntoTheBandAndRestoresTheViewport)
{
    Pointer<PostRenderEffect> effect = new PostRenderEffect();
    effect->film = true;
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(DrawFrame(*effect), (Calls{ "viewport 0 96 1024 576", "draw 0", "geometry house",
                                              "viewport 0 0 1024 768", "draw 0" }))
            << "frame " << frame;
        EXPECT_TRUE(renderer->letterboxActive);
    }
    // The camera saw the band: wider than the window by 4 : 3.
    const Matrix4& projection = renderer->GetCamera()->GetProjectionMatrix();
    EXPECT_NEAR(projection(1, 1) / projection(0, 0), 1024.0f / 576.0f, 1e-4f);

    effect->film = false;
    EXPECT_EQ(DrawFrame(*effect), (Calls{ "draw 0", "geometry house", "draw 0" }));
    EXPECT_FALSE(renderer->letterboxActive);
}

TEST_F(PostRenderEffectTest, TheSepiaCapturesTheBandAndLaysItBackWithThePower)
{
    Pointer<SepiaPostRenderEffect> effect = new SepiaPostRenderEffect();
    effect->film = true;
    effect->sepiaPower = 0.25f;
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(DrawFrame(*effect),
                  (Calls{ "viewport 0 96 1024 576", "target Screen Texture", "clear", "draw 0", "geometry house",
                          "target none", "viewport 0 96 1024 576", "draw 2", "viewport 0 0 1024 768" }))
            << "frame " << frame;
    }
    ASSERT_NE(effect->GetScreenTexture(), nullptr);
    EXPECT_EQ(effect->GetScreenTexture()->GetImage()->GetWidth(), 1024);
    EXPECT_EQ(effect->GetScreenTexture()->GetImage()->GetHeight(), 576);
    EXPECT_EQ(renderer->textures[0], effect->GetScreenTexture());
    EXPECT_EQ(renderer->vertexConstants[0][0], 0.25f);

    // Without the band the capture is remade at the whole screen's size.
    effect->film = false;
    EXPECT_EQ(DrawFrame(*effect), (Calls{ "target Screen Texture", "clear", "draw 0", "geometry house", "target none",
                                          "draw 2" }));
    EXPECT_EQ(effect->GetScreenTexture()->GetImage()->GetHeight(), 768);
}

TEST_F(PostRenderEffectTest, TheFilmPassesDrawFlickerLineAndGrainWithTheirValues)
{
    Pointer<SepiaFilmPostRenderEffect> effect = new SepiaFilmPostRenderEffect();
    effect->film = true;
    effect->sepiaPower = 0.5f;
    Texture* line = new Texture(String("line"));
    Texture* grain = new Texture(String("grain"));
    effect->SetLineTexture(line);
    effect->SetGrainTexture(grain);
    EXPECT_EQ(DrawFrame(*effect),
              (Calls{ "viewport 0 96 1024 576", "target Screen Texture", "clear", "draw 0", "geometry house",
                      "target none", "viewport 0 96 1024 576", "draw 2", "draw 2", "draw 2",
                      "viewport 0 0 1024 768" }));

    // Each pass's constants, read as the pass is applied, against values worked out by hand
    // (sepia power 0.5; angles reduced by whole turns of 2pi = 6.283185):
    //   film time 0:    every sine is 0; flicker 0.9; the line at its offset 1 (a wobble of
    //                   0); no grain (0.2 s before the jump); grain shift 0 + 0.125 * 1.
    //   film time 2.5:  60 * 2.5 = 150 = 23 turns + 5.486738, sin = -sin(0.796447) = -0.714876,
    //                   flicker 0.9 - 0.0714876 = 0.828512; no wobble (1.2 s before the
    //                   jump): line -1.5; 10 * 2.5 = 25 = 3 turns + 6.150444,
    //                   sin = -sin(0.132741) = -0.132352, grain (0.5 - 0.033088) * 0.5 =
    //                   0.233456; sin(0.025) = 0.0249974, shift 0.0124987 - 0.1875 = -0.175001.
    //   film time 7.25: 60 * 7.25 = 435 = 69 turns + 1.460214, sin = 0.993892, flicker
    //                   0.999389; line 0.5 + 0.01 * 0.6 * 0.993892 = 0.505963;
    //                   10 * 7.25 = 72.5 = 11 turns + 3.384962, sin = -sin(0.243369) =
    //                   -0.240974, grain (0.5 - 0.060243) * 0.5 = 0.219878;
    //                   sin(0.0725) = 0.0724365, shift 0.0362183 + 0.0625 = 0.0987183.
    const struct {
        float filmTime, jitterTimer, jitterOffset;
        float flicker, linePosition, grainStrength, grainShiftX, grainShiftY;
    } moments[] = {
        { 0.0f, 0.2f, 1.0f, 0.9f, 1.0f, 0.0f, 0.125f, 0.125f },
        { 2.5f, 1.2f, -1.5f, 0.828512f, -1.5f, 0.233456f, -0.175001f, -0.1875f },
        { 7.25f, 0.6f, 0.5f, 0.999389f, 0.505963f, 0.219878f, 0.0987183f, 0.0625f },
    };
    for (const auto& m : moments) {
        effect->filmTime = m.filmTime;
        effect->jitterTimer = m.jitterTimer;
        effect->jitterOffset = m.jitterOffset;
        EXPECT_EQ(effect->ApplyPass(1, *renderer), 1);
        EXPECT_EQ(renderer->vertexConstants[0][0], 0.5f);
        EXPECT_NEAR(renderer->vertexConstants[0][1], m.flicker, 2e-6f) << m.filmTime;
        EXPECT_EQ(effect->ApplyPass(2, *renderer), 1);
        EXPECT_EQ(renderer->textures[0], line);
        // The line wobbles only in the last second before it jumps.
        EXPECT_NEAR(renderer->vertexConstants[1][0], m.linePosition, 2e-6f) << m.filmTime;
        EXPECT_EQ(effect->ApplyPass(3, *renderer), 1);
        EXPECT_EQ(renderer->textures[0], grain);
        // No grain in the last 0.3 s.
        EXPECT_NEAR(renderer->vertexConstants[0][0], m.grainStrength, 2e-6f) << m.filmTime;
        EXPECT_NEAR(renderer->vertexConstants[1][0], m.grainShiftX, 2e-6f) << m.filmTime;
        EXPECT_NEAR(renderer->vertexConstants[1][1], m.grainShiftY, 2e-6f) << m.filmTime;
    }

    // A scene without its noise pictures draws neither the line nor the grain.
    effect->SetLineTexture(nullptr);
    effect->SetGrainTexture(nullptr);
    const Calls calls = DrawFrame(*effect);
    EXPECT_EQ(Calls(calls.end() - 4, calls.end()), (Calls{ "draw 2", "draw 0", "draw 0", "viewport 0 0 1024 768" }));
}

TEST_F(PostRenderEffectTest, TheFilmClockJumpsTheLineWithinItsRangesAndTheFlickerStaysInRange)
{
    Pointer<SepiaFilmPostRenderEffect> effect = new SepiaFilmPostRenderEffect();
    std::srand(7);
    effect->jitterTimer = 0.05f;
    effect->jitterOffset = 5.0f; // out of range: only a jump brings it back
    effect->Update(0.1);
    EXPECT_FLOAT_EQ(effect->filmTime, 0.1f);
    EXPECT_GE(effect->jitterTimer, 0.0f);
    EXPECT_LE(effect->jitterTimer, 1.5f);
    EXPECT_GE(effect->jitterOffset, -2.0f);
    EXPECT_LE(effect->jitterOffset, 2.0f);

    // Over a minute of frames: every jump in range, the wait never below -dt, several jumps.
    int jumps = 0;
    float flickerLow = 1.0f, flickerHigh = 0.0f;
    for (int frame = 0; frame < 3600; ++frame) {
        const float before = effect->jitterTimer;
        effect->Update(1.0 / 60.0);
        if (effect->jitterTimer > before)
            ++jumps;
        ASSERT_GE(effect->jitterTimer, 0.0f);
        ASSERT_LE(effect->jitterTimer, 1.5f);
        ASSERT_GE(effect->jitterOffset, -2.0f);
        ASSERT_LE(effect->jitterOffset, 2.0f);
        flickerLow = std::min(flickerLow, effect->FlickerFactor());
        flickerHigh = std::max(flickerHigh, effect->FlickerFactor());
    }
    EXPECT_GT(jumps, 40); // a mean wait of 0.75 s
    EXPECT_GE(flickerLow, 0.8f);
    EXPECT_LE(flickerHigh, 1.0f);
    EXPECT_LT(flickerLow, 0.81f);
    EXPECT_GT(flickerHigh, 0.99f);
}

TEST_F(PostRenderEffectTest, SearchesReachTheNoiseTexturesAfterTheEffectAndItsControllers)
{
    Pointer<SepiaFilmPostRenderEffect> effect = new SepiaFilmPostRenderEffect(String("Film"));
    Texture* line = new Texture(String("line"));
    Texture* grain = new Texture(String("grain"));
    effect->SetLineTexture(line);
    effect->SetGrainTexture(grain);
    Pointer<ClockHourController> clock = new ClockHourController(String("grain")); // before the texture
    effect->AttachController(clock.Get());

    EXPECT_EQ(effect->GetObjectByName(String("Film")), effect.Get());
    EXPECT_EQ(effect->GetObjectByName(String("line")), line);
    EXPECT_EQ(effect->GetObjectByName(String("grain")), clock.Get());
    EXPECT_EQ(effect->GetObjectByName(String("none")), nullptr);

    Array<Object*> textures(0, 4);
    effect->CollectObjectsByType(Texture::TYPE, textures);
    ASSERT_EQ(textures.GetCount(), 2);
    EXPECT_EQ(textures[0], line);
    EXPECT_EQ(textures[1], grain);
    Array<Object*> everything(0, 4);
    effect->CollectObjectsByType(Object::TYPE, everything);
    ASSERT_GE(everything.GetCount(), 4);
    EXPECT_EQ(everything[0], effect.Get());
    EXPECT_EQ(everything[1], clock.Get());
}
