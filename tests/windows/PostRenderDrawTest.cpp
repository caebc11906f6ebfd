// The film look on a real Direct3D 9 device, measured from pixels against values worked out
// by hand: sepia power 0 keeps the picture, power 1 gives the tinted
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

// The quarters in full sepia, worked out by hand in steps of the 8-bit picture: the
// brightness (the channels weighed 0.299, 0.587 and 0.184), times the flicker factor, lifted
// by the tint of 80, 43 and -23 steps, each channel held within 0 to 255.
//   left top (200, 100, 50):     59.8 + 58.7 + 9.2 = 127.7
//   right top (30, 160, 220):    8.97 + 93.92 + 40.48 = 143.37
//   left bottom (128, 128, 128): 1.07 * 128 = 136.96
//   right bottom (240, 240, 40): 71.76 + 140.88 + 7.36 = 220
constexpr Rgb SepiaQuarters[4] = {
    { 208, 171, 105 }, // 207.7, 170.7, 104.7
    { 223, 186, 120 }, // 223.37, 186.37, 120.37
    { 217, 180, 114 }, // 216.96, 179.96, 113.96
    { 255, 255, 197 }, // 300 and 263 held at 255, 197
};
// The same at the flicker of film time 0, a factor of 0.9.
constexpr Rgb FlickeredQuarters[4] = {
    { 195, 158, 92 },  // 127.7 * 0.9 = 114.93: 194.93, 157.93, 91.93
    { 209, 172, 106 }, // 143.37 * 0.9 = 129.03: 209.03, 172.03, 106.03
    { 203, 166, 100 }, // 136.96 * 0.9 = 123.26: 203.26, 166.26, 100.26
    { 255, 241, 175 }, // 220 * 0.9 = 198: 278 held at 255, 241, 175
};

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
        EXPECT_TRUE(Near(toned.At(QuarterSpots[i].x, QuarterSpots[i].y), SepiaQuarters[i], 3)) << i;

    // Halfway: the mean of the two, (30 + 223.37) / 2, (160 + 186.37) / 2, (220 + 120.37) / 2.
    sepia->sepiaPower = 0.5f;
    const Picture half = DrawFrame();
    EXPECT_TRUE(Near(half.At(QuarterSpots[1].x, QuarterSpots[1].y), Rgb{ 127, 173, 170 }, 3));
}

TEST_F(PostRenderDrawTest, TheFlickerMovesTheBrightnessWithinItsRangeFromFrameToFrame)
{
    Pointer<SepiaFilmPostRenderEffect> film = new SepiaFilmPostRenderEffect();
    film->sepiaPower = 1.0f;
    film->jitterTimer = 1000.0f; // the line keeps still and there is no noise texture anyway
    root->AttachEffect(film.Get());
    // Frame n is drawn at film time n / 30 s, where the flicker's sine has come to 60 * n / 30
    // = 2n: the factor is 0.9 + 0.1 * sin 2n, and the grey quarter's brightness of 136.96
    // times it, lifted by the tint (80, 43, -23), gives its pixel.
    const Rgb greys[12] = {
        { 216, 179, 113 }, // sin 2 = 0.9093, factor 0.9909: 135.72
        { 193, 156, 90 },  // sin 4 = -0.7568, factor 0.8243: 112.90
        { 199, 162, 96 },  // sin 6 = -0.2794, factor 0.8721: 119.44
        { 217, 180, 114 }, // sin 8 = 0.9894, factor 0.9989: 136.81
        { 196, 159, 93 },  // sin 10 = -0.5440, factor 0.8456: 115.81
        { 196, 159, 93 },  // sin 12 = -0.5366, factor 0.8463: 115.92
        { 217, 180, 114 }, // sin 14 = 0.9906, factor 0.9991: 136.83
        { 199, 162, 96 },  // sin 16 = -0.2879, factor 0.8712: 119.32
        { 193, 156, 90 },  // sin 18 = -0.7510, factor 0.8249: 112.98
        { 216, 179, 113 }, // sin 20 = 0.9129, factor 0.9913: 135.77
        { 203, 166, 100 }, // sin 22 = -0.0089, factor 0.8991: 123.14
        { 191, 154, 88 },  // sin 24 = -0.9056, factor 0.8094: 110.86
    };
    double lowest = 2.0, highest = 0.0;
    for (int frame = 0; frame < 12; ++frame) {
        const Picture picture = DrawFrame(1.0 / 30.0);
        const Rgb seen = picture.At(QuarterSpots[2].x, QuarterSpots[2].y);
        EXPECT_TRUE(Near(seen, greys[frame], 3)) << "frame " << frame + 1;
        // The factor, recovered from the green through the tint.
        const double factor = (seen.g - 43) / 136.96;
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
    EXPECT_TRUE(Near(picture.At(36, y), FlickeredQuarters[0], 3));
    EXPECT_TRUE(Near(picture.At(52, y), FlickeredQuarters[0], 3));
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
                                 c.sepia ? FlickeredQuarters[i] : Quarters[i], 3))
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
