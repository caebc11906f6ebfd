// The film look on a real Direct3D 9 device, measured from pixels against values worked out
// here from the formulas: sepia power 0 keeps the picture, power 1 gives the tinted
// luminance, the flicker moves the brightness within its range from frame to frame, the
// scratch line lands where its program puts it, and the widescreen band leaves black bars
// that a device without programs still gets.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/render/ColorEffect.h"
#include "engine/render/PostRenderEffect.h"
#include "engine/resources/Image.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneNode.h"
#include "tests/windows/support/DevicePictures.h"
#include "tests/windows/support/SceneDrawing.h"

using namespace Vorn;

namespace {

constexpr int32_t WindowWidth = 160;
constexpr int32_t WindowHeight = 120;
constexpr int32_t BarHeight = WindowHeight / 8; // the band is 3/4 of the height, centred

[[maybe_unused]] ::testing::Environment* const postEnvironment =
    ::testing::AddGlobalTestEnvironment(new SceneWindowEnvironment("PostRenderDrawTest", WindowWidth, WindowHeight));

// The four quarters of the picture, left top, right top, left bottom, right bottom.
constexpr Rgb Quarters[4] = { { 200, 100, 50 }, { 30, 160, 220 }, { 128, 128, 128 }, { 240, 240, 40 } };

// Where each quarter is sampled: well inside it, in the band too.
struct Spot {
    UINT x, y;
};
constexpr Spot QuarterSpots[4] = { { 40, 45 }, { 120, 45 }, { 40, 75 }, { 120, 75 } };

int Clamp255(double value)
{
    return std::max(0, std::min(255, int(std::lround(value))));
}

// The tinted luminance of the sepia programs, with the flicker on the luminance.
Rgb Sepia(const Rgb& c, double flicker = 1.0)
{
    const double luminance = (0.299 * c.r + 0.587 * c.g + 0.184 * c.b) / 255.0 * flicker;
    return Rgb{ Clamp255((luminance + 0.313726) * 255), Clamp255((luminance + 0.168627) * 255),
                Clamp255((luminance - 0.090196) * 255) };
}

class PostRenderDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(GetRenderer(), nullptr);
        root = new SceneNode(String("Root"));
        camera = new Camera();
        // Squares far larger than the view, so that the wider band still sees only them.
        const float offsets[4][2] = { { -5, 5 }, { 5, 5 }, { -5, -5 }, { 5, -5 } };
        for (int i = 0; i < 4; ++i) {
            ColorEffect* flat = new ColorEffect();
            flat->color = Color(Quarters[i].r / 255.0f, Quarters[i].g / 255.0f, Quarters[i].b / 255.0f, 1.0f);
            Square(offsets[i][0], offsets[i][1], 10.0f, 5.0f, flat);
        }
    }
    void TearDown() override
    {
        renderer.SetCamera(nullptr);
        renderer.LimitShaderLevels(ShaderLevel3, ShaderLevel3);
    }

    Picture DrawFrame(double elapsed = 0.0)
    {
        root->UpdateGeometricState(elapsed, true);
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

    void Square(float x, float y, float depth, float half, GeometryNodeEffect* effect)
    {
        const Vector3 corners[] = { { -half, -half, 0 }, { -half, half, 0 }, { half, half, 0 }, { half, -half, 0 } };
        Mesh(*root, At(Vector3(x, y, depth)), { corners[0], corners[1], corners[2], corners[3] }, { 0, 1, 2, 0, 2, 3 },
             nullptr)
            ->SetEffect(effect);
    }

    Renderer& renderer = *GetRenderer();
    Pointer<SceneNode> root;
    Pointer<Camera> camera; // at the origin looking along +z
};

// Rows that are black from edge to edge.
bool RowIsBlack(const Picture& picture, UINT y)
{
    for (UINT x = 0; x < picture.width; ++x)
        if (!Near(picture.At(x, y), Black, 1))
            return false;
    return true;
}

// A 4 × 4 texture of one colour and alpha, as the noise pictures carry their pattern.
Texture* NoiseTexture(uint8_t alpha)
{
    Image* image = new Image(String("noise"), PixelRgba, 4, 4);
    for (int32_t i = 0; i < 16; ++i) {
        uint8_t* texel = image->GetData() + 4 * i;
        texel[0] = texel[1] = texel[2] = 255;
        texel[3] = alpha;
    }
    return new Texture(String("noise"), image);
}

} // namespace

TEST_F(PostRenderDrawTest, SepiaPowerZeroKeepsThePictureAndPowerOneGivesTheTintedLuminance)
{
    const Picture plain = DrawFrame();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Near(plain.At(QuarterSpots[i].x, QuarterSpots[i].y), Quarters[i], 2)) << i;

    Pointer<SepiaPostRenderEffect> sepia = new SepiaPostRenderEffect();
    sepia->sepiaPower = 0.0f;
    root->AttachEffect(sepia.Get());
    const Picture kept = DrawFrame();
    ASSERT_EQ(sepia->GetCurrentTechnique(), sepia->GetTechnique(0)); // through the programs
    int differing = 0;
    for (UINT y = 0; y < plain.height; ++y)
        for (UINT x = 0; x < plain.width; ++x)
            differing += !Near(kept.At(x, y), plain.At(x, y), 2);
    EXPECT_EQ(differing, 0);

    sepia->sepiaPower = 1.0f;
    const Picture toned = DrawFrame();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Near(toned.At(QuarterSpots[i].x, QuarterSpots[i].y), Sepia(Quarters[i]), 3)) << i;

    // Halfway: the mean of the two.
    sepia->sepiaPower = 0.5f;
    const Picture half = DrawFrame();
    const Rgb full = Sepia(Quarters[1]);
    EXPECT_TRUE(Near(half.At(QuarterSpots[1].x, QuarterSpots[1].y),
                     Rgb{ (full.r + Quarters[1].r) / 2, (full.g + Quarters[1].g) / 2, (full.b + Quarters[1].b) / 2 }, 3));
}

TEST_F(PostRenderDrawTest, TheFlickerMovesTheBrightnessWithinItsRangeFromFrameToFrame)
{
    Pointer<SepiaFilmPostRenderEffect> film = new SepiaFilmPostRenderEffect();
    film->sepiaPower = 1.0f;
    film->jitterTimer = 1000.0f; // the line keeps still and there is no noise texture anyway
    root->AttachEffect(film.Get());
    // The grey quarter's luminance, recovered from its green through the tint.
    const double grey = (0.299 + 0.587 + 0.184) * 128.0 / 255.0;
    double lowest = 2.0, highest = 0.0;
    for (int frame = 0; frame < 12; ++frame) {
        const Picture picture = DrawFrame(1.0 / 30.0);
        const double expected = 0.9 + 0.1 * std::sin(60.0 * film->filmTime);
        const Rgb seen = picture.At(QuarterSpots[2].x, QuarterSpots[2].y);
        EXPECT_TRUE(Near(seen, Sepia(Quarters[2], expected), 3)) << "frame " << frame;
        const double factor = (seen.g / 255.0 - 0.168627) / grey;
        lowest = std::min(lowest, factor);
        highest = std::max(highest, factor);
    }
    EXPECT_GE(lowest, 0.8 - 0.01);
    EXPECT_LE(highest, 1.0 + 0.01);
    EXPECT_GT(highest - lowest, 0.08); // visibly flickering, not a constant dimming
}

TEST_F(PostRenderDrawTest, TheScratchLineIsAStripWhereItsProgramPutsIt)
{
    Pointer<SepiaFilmPostRenderEffect> film = new SepiaFilmPostRenderEffect();
    film->sepiaPower = 1.0f;
    film->SetLineTexture(NoiseTexture(255));
    film->SetGrainTexture(NoiseTexture(0));
    film->jitterTimer = 1000.0f; // no wobble
    film->jitterOffset = -0.5f;  // left edge at clip x -0.5: columns 40 to 47
    root->AttachEffect(film.Get());
    const Picture picture = DrawFrame();
    const UINT y = QuarterSpots[0].y;
    for (UINT x = 41; x <= 46; ++x)
        EXPECT_TRUE(Near(picture.At(x, y), Rgb{ 255, 255, 255 }, 2)) << x;
    // Either side, the film's sepia at the flicker of film time 0.
    EXPECT_TRUE(Near(picture.At(36, y), Sepia(Quarters[0], 0.9), 3));
    EXPECT_TRUE(Near(picture.At(52, y), Sepia(Quarters[0], 0.9), 3));
}

TEST_F(PostRenderDrawTest, WidescreenLeavesBlackBarsWithOrWithoutPrograms)
{
    const struct {
        const char* path;
        int32_t limit;
        bool sepia; // the programs' sepia, else the colours as they are
    } cases[] = {
        { "programs", ShaderLevel3, true },
        { "no programs", ShaderNone, false },
    };
    for (const auto& c : cases) {
        SetUp();
        renderer.LimitShaderLevels(c.limit, c.limit);
        Pointer<SepiaFilmPostRenderEffect> film = new SepiaFilmPostRenderEffect();
        film->film = true;
        film->sepiaPower = 1.0f;
        film->jitterTimer = 1000.0f;
        root->AttachEffect(film.Get());
        // The first frame records the passes' states, the second replays them.
        for (int frame = 0; frame < 2; ++frame) {
            const Picture banded = DrawFrame();
            EXPECT_EQ(film->GetCurrentTechnique(), film->GetTechnique(c.sepia ? 0 : 1)) << c.path;
            for (UINT y : { 0u, UINT(BarHeight - 1), UINT(WindowHeight - BarHeight), UINT(WindowHeight - 1) })
                EXPECT_TRUE(RowIsBlack(banded, y)) << c.path << " frame " << frame << " row " << y;
            for (UINT y : { UINT(BarHeight), UINT(WindowHeight - BarHeight - 1) })
                EXPECT_FALSE(RowIsBlack(banded, y)) << c.path << " frame " << frame << " row " << y;
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(Near(banded.At(QuarterSpots[i].x, QuarterSpots[i].y),
                                 c.sepia ? Sepia(Quarters[i], 0.9) : Quarters[i], 3))
                    << c.path << " frame " << frame << " quarter " << i;
        }

        film->film = false;
        const Picture full = DrawFrame();
        EXPECT_FALSE(RowIsBlack(full, 0)) << c.path;
        EXPECT_FALSE(RowIsBlack(full, WindowHeight - 1)) << c.path;
        EXPECT_FALSE(renderer.letterboxActive);
        TearDown();
    }
}
