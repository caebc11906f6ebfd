/*
 * Generates tileable value noise on the processor and writes it into the controlled image. A
 * hashed random lattice, smaller than the image by LatticeSize, is smoothed over its neighbours
 * with wrap-round, then sampled for each output value with cosine weights; each octave adds into
 * one float buffer at half the amplitude of the one before. Update picks the 2D or 3D generator by
 * the controlled object's kind, passes the result through ApplyCoverFilter and scales each float
 * into the pixel's bytes by the colour factors. The generated flag keeps this to the first update
 * unless regenerate is on; Save and Load stream the settings in one fixed order.
 */
#include "engine/animation/NoiseTextureController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/Texture.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(NoiseTextureController, Controller, "Vorn.NoiseTextureController")

namespace {

constexpr double Pi = 3.14159265358979323846;

// Noise of more pixels than this is refused with a log line: the generator keeps a float
// for each (64 MB here), whatever size of image a file asks for.
constexpr int64_t MaxNoisePixels = int64_t(1) << 24;

// The lattice's random value for a seed, in (0, 1]: the integer hash in 32-bit wrapping
// arithmetic, its low 31 bits mapped onto the unit interval.
float LatticeValue(uint32_t e)
{
    // Unsigned arithmetic wraps modulo 2^32, so the hash is the same wherever it runs. The mask
    // keeps 31 bits, so m runs from 0 to 2^31 − 1 and 1 − m/2^30 lies in (−1, 1]. For example, m =
    // 0 gives (1 + 1) × 0.5 = 1.
    const uint32_t n = e ^ (e << 13);
    const uint32_t m = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return (1.0f - float(m) * (1.0f / 1073741824.0f) + 1.0f) * 0.5f;
}

// Returns a remainder in 0 to n − 1 even for negative i, since % keeps the sign of the dividend:
// Wrap(−1, 8) is −1 + 8 = 7 and Wrap(9, 8) is 1. n must be positive.
int32_t Wrap(int64_t i, int32_t n)
{
    const int64_t r = i % n;
    return int32_t(r < 0 ? r + n : r);
}

// Where each output line falls on the lattice at one frequency: the two lattice lines
// either side and the cosine weight of the second.
struct Samples {
    std::vector<int32_t> first, second;
    std::vector<float> weight;

    // Output index i lands at step × i on the lattice. The fraction past the lower line, eased by
    // (1 − cos πt)/2, is the weight of the upper line. With step 0.5 and a lattice of 4, i = 7
    // lands at 3.5: the weight is 0.5, first is 3 and second is Wrap(4, 4) = 0, so the last cell
    // blends back into the first and the noise tiles.
    void Fill(int32_t count, double step, int32_t lattice)
    {
        first.resize(size_t(count));
        second.resize(size_t(count));
        weight.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            const double at = step * double(i);
            const double whole = std::floor(at);
            weight[size_t(i)] = float((1.0 - std::cos(Pi * (at - whole))) * 0.5);
            first[size_t(i)] = Wrap(int64_t(whole), lattice);
            second[size_t(i)] = Wrap(int64_t(whole) + 1, lattice);
        }
    }
};

} // namespace

NoiseTextureController::NoiseTextureController(const String& controllerName) : Controller(controllerName) {}

int32_t NoiseTextureController::LatticeSize(int32_t size, int32_t octaves)
{
    // Size 64 with 4 octaves gives 4, and with 6 octaves still 4 because the shift is clamped.
    // Size 8 with 4 octaves would give 0, so 8 is returned.
    const int32_t shift = std::clamp(octaves, 0, 4);
    const int32_t lattice = size >> shift;
    return lattice > 0 ? lattice : size;
}

bool NoiseTextureController::GenerateNoise2D(int32_t width, int32_t height, int32_t octaves, uint32_t seed,
                                             std::vector<float>& out)
{
    // Clearing first means an empty size returns true with no values, and a failed call never
    // leaves an earlier result in out.
    out.clear();
    if (width <= 0 || height <= 0)
        return true;
    try {
        out.assign(size_t(width) * size_t(height), 0.0f);
        const int32_t columns = LatticeSize(height, octaves), rows = LatticeSize(width, octaves);
        // The lattice with a border that wraps round, so that the smoothing and the
        // sampling both continue across the edges.
        const int32_t padded = columns + 2;
        // p holds (rows + 2) × (columns + 2) values. The interior, rows 1 to rows and columns 1 to
        // columns, gets the hashed values, and the seed term shifts the whole pattern.
        std::vector<float> p(size_t(rows + 2) * size_t(padded));
        auto at = [&](int32_t i, int32_t j) -> float& { return p[size_t(i) * size_t(padded) + size_t(j)]; };
        for (int32_t i = 1; i <= rows; ++i)
            for (int32_t j = 0; j < columns; ++j)
                at(i, j + 1) = LatticeValue(131u * seed + uint32_t(i) + 57u + 57u * uint32_t(j));
        for (int32_t i = 1; i <= rows; ++i) {
            at(i, 0) = at(i, columns);
            at(i, columns + 1) = at(i, 1);
        }
        // The row copy runs over the full padded width after the column copy, so the four corners
        // receive the diagonally opposite values.
        for (int32_t j = 0; j < padded; ++j) {
            at(0, j) = at(rows, j);
            at(rows + 1, j) = at(1, j);
        }
        // Each s entry is a 3 × 3 weighted average centred on at(y + 1, x + 1): corners 1/16,
        // sides 1/8, centre 1/4. These sum to 4/16 + 4/8 + 1/4 = 1, so a constant lattice stays
        // constant.
        std::vector<float> s(size_t(rows) * size_t(columns));
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < columns; ++x)
                s[size_t(y) * size_t(columns) + size_t(x)] =
                    (at(y, x) + at(y, x + 2) + at(y + 2, x) + at(y + 2, x + 2)) / 16.0f +
                    (at(y, x + 1) + at(y + 1, x) + at(y + 1, x + 2) + at(y + 2, x + 1)) / 8.0f + at(y + 1, x + 1) / 4.0f;
        Samples across, down;
        for (int32_t octave = 0; octave < octaves; ++octave) {
            // Octave o samples at frequency f = 2^o with amplitude 1/f: octave 0 spans the lattice
            // once, octave 3 eight times at weight 1/8. With o octaves the amplitudes total 2 −
            // 2^(1−o), which keeps the sums below 2.
            const double f = std::ldexp(1.0, octave);
            const float amplitude = float(1.0 / f);
            across.Fill(width, f * double(columns) / double(height), columns);
            down.Fill(height, f * double(rows) / double(width), rows);
            for (int32_t k = 0; k < width; ++k) {
                const float ax = across.weight[size_t(k)];
                const float* s0 = nullptr;
                const float* s1 = nullptr;
                const int32_t x0 = across.first[size_t(k)], x1 = across.second[size_t(k)];
                // Output column k owns a run of height floats, so the buffer is laid out as out[k
                // × height + l].
                float* line = out.data() + size_t(k) * size_t(height);
                for (int32_t l = 0; l < height; ++l) {
                    const float ay = down.weight[size_t(l)];
                    s0 = s.data() + size_t(down.first[size_t(l)]) * size_t(columns);
                    s1 = s.data() + size_t(down.second[size_t(l)]) * size_t(columns);
                    // Blends the four surrounding smoothed values: x0 and x1 are weighted by ax
                    // within each lattice row, and the two rows are weighted by ay.
                    line[l] += amplitude * ((1 - ay) * ((1 - ax) * s0[x0] + ax * s0[x1]) +
                                            ay * ((1 - ax) * s1[x0] + ax * s1[x1]));
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // Any allocation failure ends here with the buffer emptied and its memory released, so the
        // caller sees false and no partial noise.
        out.clear();
        out.shrink_to_fit();
        return false;
    }
    return true;
}

bool NoiseTextureController::GenerateNoise3D(int32_t width, int32_t height, int32_t depth, int32_t octaves,
                                             uint32_t seed, std::vector<float>& out)
{
    out.clear();
    if (width <= 0 || height <= 0 || depth <= 0)
        return true;
    try {
        // The buffer is laid out slice by slice, as out[(j × height + k) × width + l].
        out.assign(size_t(width) * size_t(height) * size_t(depth), 0.0f);
        const int32_t lx = LatticeSize(width, octaves), ly = LatticeSize(height, octaves),
                      lz = LatticeSize(depth, octaves);
        const size_t n = size_t(lx) * size_t(ly) * size_t(lz);
        // index wraps each coordinate, so −1 or lx reaches the opposite face. The smoothing below
        // relies on this, where the 2D generator uses a padded border instead.
        auto index = [&](int32_t x, int32_t y, int32_t z) {
            return (size_t(Wrap(z, lz)) * size_t(ly) + size_t(Wrap(y, ly))) * size_t(lx) + size_t(Wrap(x, lx));
        };
        std::vector<float> value(n);
        for (int32_t z = 0; z < lz; ++z)
            for (int32_t y = 0; y < ly; ++y)
                for (int32_t x = 0; x < lx; ++x)
                    value[index(x, y, z)] =
                        LatticeValue(131u * uint32_t(z) + 295u * seed + uint32_t(y + 1) + 188u + 57u * uint32_t(x));
        // Smoothed over the 3 × 3 × 3 neighbourhood, wrapping round: the centre, the faces,
        // the edges and the corners weighted so that they sum to one.
        std::vector<float> s(n);
        for (int32_t z = 0; z < lz; ++z)
            for (int32_t y = 0; y < ly; ++y)
                for (int32_t x = 0; x < lx; ++x) {
                    float sum = 0;
                    for (int32_t dz = -1; dz <= 1; ++dz)
                        for (int32_t dy = -1; dy <= 1; ++dy)
                            for (int32_t dx = -1; dx <= 1; ++dx) {
                                // off counts the nonzero offsets: 0 for the centre, 1 for one of 6
                                // faces, 2 for one of 12 edges and 3 for one of 8 corners. The
                                // weights give 1/6 + 6/12 + 12/72 + 8/48 = 1.
                                const int off = std::abs(dx) + std::abs(dy) + std::abs(dz);
                                const float w = off == 0 ? 1.0f / 6 : off == 1 ? 1.0f / 12 : off == 2 ? 1.0f / 72 : 1.0f / 48;
                                sum += w * value[index(x + dx, y + dy, z + dz)];
                            }
                    s[index(x, y, z)] = sum;
                }
        Samples zs, xs, ys;
        for (int32_t octave = 0; octave < octaves; ++octave) {
            const double f = std::ldexp(1.0, octave);
            const float amplitude = float(1.0 / f);
            // Each axis gets its own sample table, step and lattice. zs is indexed by slice j, xs
            // by row k and ys by the innermost index l.
            zs.Fill(depth, f * double(lz) / double(depth), lz);
            xs.Fill(height, f * double(lx) / double(width), lx);
            ys.Fill(width, f * double(ly) / double(height), ly);
            for (int32_t j = 0; j < depth; ++j) {
                const float az = zs.weight[size_t(j)];
                const size_t z0 = size_t(zs.first[size_t(j)]) * size_t(ly) * size_t(lx),
                             z1 = size_t(zs.second[size_t(j)]) * size_t(ly) * size_t(lx);
                for (int32_t k = 0; k < height; ++k) {
                    const float ax = xs.weight[size_t(k)];
                    const size_t x0 = size_t(xs.first[size_t(k)]), x1 = size_t(xs.second[size_t(k)]);
                    float* line = out.data() + (size_t(j) * size_t(height) + size_t(k)) * size_t(width);
                    for (int32_t l = 0; l < width; ++l) {
                        const float ay = ys.weight[size_t(l)];
                        const size_t y0 = size_t(ys.first[size_t(l)]) * size_t(lx),
                                     y1 = size_t(ys.second[size_t(l)]) * size_t(lx);
                        // Blends the four smoothed values of one lattice slice. The two slices z0
                        // and z1 are then blended by az, so each octave reads eight values for
                        // each output float.
                        auto plane = [&](size_t z) {
                            return (1 - ay) * ((1 - ax) * s[z + y0 + x0] + ax * s[z + y0 + x1]) +
                                   ay * ((1 - ax) * s[z + y1 + x0] + ax * s[z + y1 + x1]);
                        };
                        line[l] += amplitude * ((1 - az) * plane(z0) + az * plane(z1));
                    }
                }
            }
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        out.shrink_to_fit();
        return false;
    }
    return true;
}

void NoiseTextureController::ApplyCoverFilter(std::vector<float>& values, uint32_t cover, float sharpness)
{
    // With cover 100 the threshold is 155. A value of 0.7 gives t = 178.5 − 155 = 23.5 and
    // 0.95^23.5 ≈ 0.30, hence about 255 − 76.4 = 178.6. Any value at or below 155/255 gives t = 0,
    // a power of 1, and so 0.
    const float threshold = 255.0f - float(cover);
    for (float& v : values) {
        const float t = std::max(0.0f, 255.0f * v - threshold);
        const float filtered = 255.0f - 255.0f * std::pow(sharpness, t);
        v = std::isnan(filtered) ? 0.0f : std::clamp(filtered, 0.0f, 255.0f);
    }
}

namespace {

// The truncation of factor × value as a byte, kept within 0 to 255 whatever the colour.
uint8_t Scaled(float factor, float value)
{
    // A factor of 0.5 on 200 gives 100. A factor of 2 on 200 clamps to 255, and a negative factor
    // gives 0.
    const float v = factor * value;
    return std::isnan(v) ? uint8_t(0) : uint8_t(std::clamp(v, 0.0f, 255.0f));
}

} // namespace

void NoiseTextureController::Update(double)
{
    if (!regenerate && generated)
        return;
    // generated is set before any check. Without regenerate, a missing object or image, an
    // oversized image or a failed allocation is therefore not tried again.
    generated = true;
    Object* controlled = GetControlledObject();
    if (!controlled)
        return;
    // When octaves is below 1, used is too, so the generators add nothing and every value stays 0.
    // For cover up to 255 the cover filter keeps that at 0.
    const int32_t used = std::min(octaves, MaxOctaves);
    if (octaves > MaxOctaves)
        LogWarning("Слишком много октав шума (%d), взято %d. Имя[%s] ID[%d]", octaves, MaxOctaves, name.GetBuffer(),
                   GetID());
    else if (octaves < 1)
        LogWarning("Шум без октав (%d): текстура будет чёрной. Имя[%s] ID[%d]", octaves, name.GetBuffer(), GetID());
    // factors[k] scales byte k of each pixel, so a one-byte image uses only the red factor.
    const float factors[4] = { color.r, color.g, color.b, color.a };
    std::vector<float> noise;
    if (controlled->IsKindOf(Texture::TYPE)) {
        Texture& texture = *static_cast<Texture*>(controlled);
        // The texture is marked changed even when there turns out to be no image data to fill.
        texture.SetChanged(true);
        Image* image = texture.GetImage();
        if (!image || !image->GetData())
            return;
        const int32_t w = image->GetWidth(), h = image->GetHeight(), b = image->GetBytesPerPixel();
        // The product is formed in 64 bits before any allocation: 4096 × 4096 = 2^24 passes, while
        // 4097 × 4096 is refused.
        if (int64_t(w) * h > MaxNoisePixels) {
            LogError("Изображение слишком велико для шума: %dx%d. Имя[%s] ID[%d]", w, h, name.GetBuffer(), GetID());
            return;
        }
        // Each generation takes a new seed from std::rand, so with regenerate the pattern changes
        // at every update.
        if (!GenerateNoise2D(w, h, used, uint32_t(std::rand()), noise)) {
            LogError("Недостаточно памяти для генерации шума. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
            return;
        }
        ApplyCoverFilter(noise, cover, sharpness);
        uint8_t* pixels = image->GetData();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                for (int32_t k = 0; k < b; ++k)
                    pixels[(size_t(y) * size_t(w) + size_t(x)) * size_t(b) + size_t(k)] =
                        Scaled(factors[k], noise[size_t(y) * size_t(w) + size_t(x)]);
    } else if (controlled->IsKindOf(VolumeTexture::TYPE)) {
        VolumeImage* image = static_cast<VolumeTexture*>(controlled)->GetImage(true);
        if (!image || !image->GetData())
            return;
        const int32_t w = image->GetWidth(), h = image->GetHeight(), d = image->GetDepth(),
                      b = image->GetBytesPerPixel();
        // Here too the product is formed in 64 bits; for example, 256 × 256 × 256 = 2^24 still
        // passes.
        if (int64_t(w) * h * d > MaxNoisePixels) {
            LogError("Изображение слишком велико для шума: %dx%dx%d. Имя[%s] ID[%d]", w, h, d, name.GetBuffer(),
                     GetID());
            return;
        }
        if (!GenerateNoise3D(w, h, d, used, uint32_t(std::rand()), noise)) {
            LogError("Недостаточно памяти для генерации шума. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
            return;
        }
        ApplyCoverFilter(noise, cover, sharpness);
        uint8_t* pixels = image->GetData();
        const size_t count = size_t(w) * size_t(h) * size_t(d);
        for (size_t i = 0; i < count; ++i)
            for (int32_t k = 0; k < b; ++k)
                pixels[i * size_t(b) + size_t(k)] = Scaled(factors[k], noise[i]);
    }
}

int NoiseTextureController::Save(Stream& stream)
{
    if (Controller::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    // The five writes are checked together through the stream's status afterwards, and Load reads
    // them back in this same order.
    stream.WriteBool(regenerate);
    stream.WriteColor(color);
    stream.WriteInt32(octaves);
    stream.WriteInt32(int32_t(cover));
    stream.WriteFloat(sharpness);
    if (stream.GetStatus() != 0) {
        LogError("Невозможно сохранить данные генерации. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int NoiseTextureController::Load(Stream& stream)
{
    if (Controller::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    int32_t coverRead = int32_t(cover);
    stream.ReadBool(regenerate);
    stream.ReadColor(color);
    stream.ReadInt32(octaves);
    stream.ReadInt32(coverRead);
    stream.ReadFloat(sharpness);
    // cover is written as an int32 and converted back to unsigned after reading, which undoes the
    // int32_t(cover) conversion in Save.
    cover = uint32_t(coverRead);
    if (stream.GetStatus() != 0) {
        LogError("Невозможно загрузить данные генерации. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
