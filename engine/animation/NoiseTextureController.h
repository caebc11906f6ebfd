// Fills the texture it controls with tileable fractal value noise on the processor: clouds,
// water ripples, dirt. A coarse random lattice, smoothed and wrapped round at its edges, is
// sampled with cosine blending at `octaves` ever finer frequencies, each at half the weight
// of the one before; an exponential cover filter then leaves the low values at zero and
// lifts the rest towards 255, and `color` scales each byte of a pixel (red, green, blue,
// alpha in turn). A 2D Texture gets one plane of noise, a VolumeTexture (or a composite
// one) a noise that also tiles through its slices. Done once at the first update, or at
// every update with `regenerate`.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/animation/Controller.h"
#include "engine/core/Color.h"

namespace Vorn {

class NoiseTextureController : public Controller {
    VORN_DECLARE_CLASS(NoiseTextureController)
public:
    explicit NoiseTextureController(const String& controllerName = String());

    // Streaming, after Controller's part: regenerate, color, octaves, cover, sharpness.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Generates (once, unless `regenerate`) into a controlled Texture or VolumeTexture and
    // marks it changed; an object of any other kind is left alone. The active flag is not
    // looked at.
    void Update(double elapsedSeconds) override;

    bool IsGenerated() const { return generated; }

    // More octaves than this add nothing an 8-bit channel can show (the weight of the
    // next one is below 1/65536) and would only cost a full pass each: a file asking for
    // more gets this many, with a warning.
    static constexpr int32_t MaxOctaves = 16;

    // The generators, public for the tests and the benchmark. `octaves` is used as given
    // (no clamp); the results lie in (0, 2) for one or more octaves. False when memory
    // runs out (the output is then empty).
    static bool GenerateNoise2D(int32_t width, int32_t height, int32_t octaves, uint32_t seed, std::vector<float>& out);
    static bool GenerateNoise3D(int32_t width, int32_t height, int32_t depth, int32_t octaves, uint32_t seed,
                                std::vector<float>& out);
    // The lattice along a side of `size`: the size shifted right by the octaves (four at
    // most, none below zero), or the size itself where that leaves nothing.
    static int32_t LatticeSize(int32_t size, int32_t octaves);
    // 255 − 255 × sharpness^t with t = max(0, 255·v − (255 − cover)), kept within 0 to 255
    // (and 0 where the power is no number: a negative sharpness).
    static void ApplyCoverFilter(std::vector<float>& values, uint32_t cover, float sharpness);

    bool regenerate = false;
    Color color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    int32_t octaves = 4;
    uint32_t cover = 100;
    float sharpness = 0.95f;

private:
    bool generated = false; // not stored
};

VORN_REGISTER_CLASS(NoiseTextureController)

} // namespace Vorn
