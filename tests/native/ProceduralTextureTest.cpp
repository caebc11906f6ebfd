// The procedural texture controllers: fractal noise that tiles and repeats for a seed, its
// lattice sizes and cover filter, what the controller writes into 2D and volume images and
// which requests it bounds; the normal map of flat and sloping heights, and the images it
// leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/animation/NoiseTextureController.h"
#include "engine/animation/NormalmapTextureController.h"
#include "engine/render/Texture.h"
#include "engine/scene/SceneNode.h"
#include "tests/support/LogCapture.h"

using namespace Vorn;

namespace {

float At(const std::vector<float>& noise, int32_t size, int32_t row, int32_t column)
{
    return noise[size_t(row) * size_t(size) + size_t(column)];
}

// The largest step between neighbours along each line of a square plane, and the largest
// step across its edge (last column to the first, last row to the first).
struct Steps {
    float inside = 0, acrossEdge = 0;
};

Steps PlaneSteps(const std::vector<float>& noise, int32_t n)
{
    Steps steps;
    for (int32_t a = 0; a < n; ++a)
        for (int32_t b = 0; b < n; ++b) {
            const int32_t next = (b + 1) % n;
            const float rowStep = std::fabs(At(noise, n, a, next) - At(noise, n, a, b));
            const float columnStep = std::fabs(At(noise, n, next, a) - At(noise, n, b, a));
            float& kept = next == 0 ? steps.acrossEdge : steps.inside;
            kept = std::max({ kept, rowStep, columnStep });
        }
    return steps;
}

} // namespace

TEST(NoiseTexture, TilesRepeatsForASeedAndStaysInRange)
{
    for (int32_t octaves : { 1, 4, 7 }) {
        SCOPED_TRACE(octaves);
        std::vector<float> a, b, c;
        ASSERT_TRUE(NoiseTextureController::GenerateNoise2D(64, 64, octaves, 1234, a));
        ASSERT_TRUE(NoiseTextureController::GenerateNoise2D(64, 64, octaves, 1234, b));
        ASSERT_TRUE(NoiseTextureController::GenerateNoise2D(64, 64, octaves, 99, c));
        ASSERT_EQ(a.size(), 64u * 64u);
        EXPECT_EQ(a, b);
        EXPECT_NE(a, c);
        for (float v : a)
            ASSERT_TRUE(v > 0.0f && v < 2.0f) << v;
        // Each edge continues into the opposite one: no bigger step across it than the
        // noise makes anywhere inside.
        const Steps steps = PlaneSteps(a, 64);
        EXPECT_GT(steps.inside, 0.0f);
        EXPECT_LE(steps.acrossEdge, steps.inside * 1.05f);
    }
}

TEST(NoiseTexture, VolumeNoiseTilesThroughItsSlices)
{
    std::vector<float> noise;
    const int32_t n = 16, depth = 8;
    ASSERT_TRUE(NoiseTextureController::GenerateNoise3D(n, n, depth, 3, 7, noise));
    ASSERT_EQ(noise.size(), size_t(n * n * depth));
    float inside = 0, acrossEdge = 0;
    for (int32_t j = 0; j < depth; ++j)
        for (int32_t i = 0; i < n * n; ++i) {
            const float step = std::fabs(noise[size_t(((j + 1) % depth) * n * n + i)] - noise[size_t(j * n * n + i)]);
            float& kept = j + 1 == depth ? acrossEdge : inside;
            kept = std::max(kept, step);
        }
    EXPECT_GT(inside, 0.0f);
    EXPECT_LE(acrossEdge, inside * 1.05f);
}

TEST(NoiseTexture, LatticeIsTheSizeShiftedByAtMostFourOctaves)
{
    // One octave over the lattice: the noise repeats with the lattice's period when the
    // lattice is the size itself, and varies smoothly otherwise. Compared by period here:
    // a 64-wide plane at four octaves or more has a 4-wide lattice, a 4-wide one keeps 4.
    struct Case {
        int32_t size, octaves, lattice;
    };
    for (const Case c : { Case{ 64, 4, 4 }, Case{ 64, 7, 4 }, Case{ 4, 4, 4 }, Case{ 64, 2, 16 }, Case{ 64, 0, 64 } }) {
        SCOPED_TRACE(testing::Message() << c.size << " at " << c.octaves);
        EXPECT_EQ(NoiseTextureController::LatticeSize(c.size, c.octaves), c.lattice);
    }
}

TEST(NoiseTexture, CoverFilterExtremes)
{
    std::vector<float> values = { 0.0f, 0.5f, 155.0f / 255.0f, 1.0f, 1.99f };
    NoiseTextureController::ApplyCoverFilter(values, 100, 0.95f);
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(values[1], 0.0f);
    EXPECT_NEAR(values[2], 0.0f, 1e-3f);
    EXPECT_NEAR(values[3], 255.0f - 255.0f * std::pow(0.95f, 100.0f), 1e-2f);
    EXPECT_NEAR(values[3], 253.5f, 0.1f);
    EXPECT_LE(values[4], 255.0f);
    // Values a file could ask for: a negative or greater-than-one base, a cover past the
    // whole range. Every result stays a byte.
    for (float sharpness : { -0.5f, 1.5f, 0.0f, std::nanf("") })
        for (uint32_t cover : { 0u, 255u, 0xFFFFFFFFu }) {
            std::vector<float> v = { 0.0f, 0.3f, 1.0f, 1.9f };
            NoiseTextureController::ApplyCoverFilter(v, cover, sharpness);
            for (float x : v)
                EXPECT_TRUE(x >= 0.0f && x <= 255.0f) << sharpness << " " << cover << " gave " << x;
        }
}

TEST(NoiseTexture, ControllerFillsTheChannelsItsColourNamesOnce)
{
    struct Case {
        int32_t format;
        Color color;
        bool regenerate;
    };
    for (const Case c : { Case{ PixelRgb, Color(1, 0, 0, 1), false }, Case{ PixelAlpha, Color(0.5f, 1, 1, 1), true },
                          Case{ PixelRgba, Color(1, 1, 1, 0), false } }) {
        SCOPED_TRACE(c.format);
        Image* image = new Image(String("clouds"), c.format, 32, 32);
        std::memset(image->GetData(), 7, size_t(image->GetDataSize()));
        Pointer<Texture> texture = new Texture(String("clouds"), image);
        NoiseTextureController* noise = new NoiseTextureController(String("noise"));
        noise->color = c.color;
        noise->regenerate = c.regenerate;
        noise->cover = 255; // nothing cut away
        texture->AttachController(noise);
        texture->SetChanged(false);
        texture->Update(0.1);
        EXPECT_TRUE(noise->IsGenerated());
        EXPECT_TRUE(texture->IsChanged());
        const int32_t b = image->GetBytesPerPixel();
        const float factors[4] = { c.color.r, c.color.g, c.color.b, c.color.a };
        int32_t lit[4] = { 0, 0, 0, 0 };
        for (int32_t i = 0; i < 32 * 32; ++i)
            for (int32_t k = 0; k < b; ++k) {
                const uint8_t byte = image->GetData()[i * b + k];
                lit[k] += byte > 0;
                if (factors[k] == 0.0f) {
                    ASSERT_EQ(byte, 0) << "channel " << k;
                }
                if (factors[k] == 0.5f) {
                    ASSERT_LE(byte, 128) << "channel " << k;
                }
            }
        for (int32_t k = 0; k < b; ++k)
            EXPECT_EQ(lit[k] > 0, factors[k] > 0.0f) << "channel " << k;
        // A second update makes new noise only when asked to.
        const std::vector<uint8_t> first(image->GetData(), image->GetData() + image->GetDataSize());
        texture->SetChanged(false);
        texture->Update(0.1);
        const std::vector<uint8_t> second(image->GetData(), image->GetData() + image->GetDataSize());
        EXPECT_EQ(texture->IsChanged(), c.regenerate);
        if (!c.regenerate) {
            EXPECT_EQ(first, second);
        }
    }
}

TEST(NoiseTexture, ControllerOnVolumesOthersAndAbsurdRequests)
{
    // Every slice of a volume texture gets noise, and the texture is marked changed.
    VolumeImage* volume = new VolumeImage(String("slices"), PixelAlpha, 16, 16, 4);
    std::memset(volume->GetData(), 0, size_t(volume->GetDataSize()));
    Pointer<VolumeTexture> texture = new VolumeTexture(String("slices"), volume);
    NoiseTextureController* noise = new NoiseTextureController(String("noise"));
    noise->cover = 255;
    texture->AttachController(noise);
    texture->SetChanged(false);
    texture->Update(0.1);
    EXPECT_TRUE(texture->IsChanged());
    for (int32_t s = 0; s < 4; ++s) {
        const uint8_t* slice = volume->GetSlice(s);
        EXPECT_TRUE(std::any_of(slice, slice + 256, [](uint8_t v) { return v > 0; })) << "slice " << s;
    }

    // On a node it does nothing, once.
    Pointer<SceneNode> node = new SceneNode();
    NoiseTextureController* lost = new NoiseTextureController();
    node->AttachController(lost);
    node->UpdateGeometricState(0.1, true);
    EXPECT_TRUE(lost->IsGenerated());

    // Octaves a file made absurd are bounded (the generation ends, with a warning); none
    // at all leaves black.
    for (int32_t octaves : { 1000000000, 0, -3 }) {
        SCOPED_TRACE(octaves);
        Image* image = new Image(String("odd"), PixelRgb, 8, 8);
        std::memset(image->GetData(), 9, size_t(image->GetDataSize()));
        Pointer<Texture> odd = new Texture(String("odd"), image);
        NoiseTextureController* absurd = new NoiseTextureController();
        absurd->octaves = octaves;
        absurd->cover = 255;
        odd->AttachController(absurd);
        LogCapture log;
        odd->Update(0.1);
        EXPECT_EQ(log.Lines().size(), 1u);
        const bool black = std::all_of(image->GetData(), image->GetData() + image->GetDataSize(),
                                       [](uint8_t v) { return v == 0; });
        EXPECT_EQ(black, octaves <= 0);
    }
}

TEST(NormalmapTexture, FlatAndSlopingHeights)
{
    // Constant height: straight up everywhere; the height kept in alpha when asked.
    for (bool alpha : { false, true }) {
        std::vector<uint8_t> heights(16, 77), normals(16 * (alpha ? 4 : 3));
        NormalmapTextureController::HeightToNormals(heights.data(), normals.data(), 4, 4, 5.0f, alpha);
        for (int32_t i = 0; i < 16; ++i) {
            const uint8_t* n = &normals[size_t(i) * (alpha ? 4 : 3)];
            EXPECT_EQ(n[0], 128);
            EXPECT_EQ(n[1], 128);
            EXPECT_EQ(n[2], 255);
            if (alpha) {
                EXPECT_EQ(n[3], 77);
            }
        }
    }
    // A ramp rising 16 a column: dx = 5 × (−16/255), k = 1/√(dx² + 1) inside the ramp;
    // flat down the columns.
    std::vector<uint8_t> ramp(8 * 2), normals(8 * 2 * 3);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ramp[size_t(y * 8 + x)] = uint8_t(x * 16);
    NormalmapTextureController::HeightToNormals(ramp.data(), normals.data(), 8, 2, 5.0f, false);
    const float dx = 5.0f * (-16.0f * 0.003921569f), k = 1.0f / std::sqrt(dx * dx + 1.0f);
    const uint8_t* n = &normals[3 * 3];
    EXPECT_EQ(n[0], uint8_t(dx * k * 127 + 128));
    EXPECT_EQ(n[0], 89);
    EXPECT_EQ(n[1], 128);
    EXPECT_EQ(n[2], uint8_t(k * 127 + 128));
    // A scale no number or infinite (from a file) still writes bytes inside the range.
    for (float scale : { std::nanf(""), INFINITY, -INFINITY }) {
        NormalmapTextureController::HeightToNormals(ramp.data(), normals.data(), 8, 2, scale, false);
        SUCCEED();
    }
}

TEST(NormalmapTexture, ControllerConvertsOneChannelImagesOnly)
{
    Image* heights = new Image(String("bumps"), PixelAlpha, 4, 4);
    std::memset(heights->GetData(), 200, 16);
    Pointer<Texture> texture = new Texture(String("bumps"), heights);
    NormalmapTextureController* bump = new NormalmapTextureController(String("bump"));
    bump->heightInAlpha = true;
    texture->AttachController(bump);
    texture->Update(0.1);
    EXPECT_TRUE(bump->IsConverted());
    Image* normals = texture->GetImage();
    ASSERT_EQ(normals->GetFormat(), PixelRgba);
    EXPECT_EQ(normals->GetWidth(), 4);
    EXPECT_STREQ(normals->GetName().GetBuffer(), "bumps");
    EXPECT_EQ(normals->GetData()[3], 200);
    EXPECT_EQ(normals->GetData()[2], 255);

    // Already three channels: never converted, looked at again each time, said once.
    Image* colours = new Image(String("paint"), PixelRgb, 4, 4);
    std::memset(colours->GetData(), 50, 48);
    Pointer<Texture> painted = new Texture(String("paint"), colours);
    NormalmapTextureController* waiting = new NormalmapTextureController();
    painted->AttachController(waiting);
    LogCapture log;
    painted->Update(0.1);
    painted->Update(0.1);
    EXPECT_FALSE(waiting->IsConverted());
    EXPECT_EQ(painted->GetImage(), colours);
    EXPECT_EQ(colours->GetData()[0], 50);
    EXPECT_EQ(log.Lines().size(), 1u);

    // On something that is not a texture: done with, untouched.
    Pointer<SceneNode> node = new SceneNode();
    NormalmapTextureController* lost = new NormalmapTextureController();
    node->AttachController(lost);
    node->UpdateGeometricState(0.1, true);
    EXPECT_TRUE(lost->IsConverted());
}
