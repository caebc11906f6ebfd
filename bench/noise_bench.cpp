// Times the noise controller's generators (a 256 × 256 plane and a 128 × 128 × 8 volume,
// four octaves) against a flat loop doing the same lattice interpolation written out
// plainly, with the cosine weights worked out for every element as the arithmetic reads,
// in the same run. Checks that both give the same values before timing them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/animation/NoiseTextureController.h"
#include "engine/core/Engine.h"

using namespace Vorn;
using Clock = std::chrono::steady_clock;

namespace {

// Each timing takes the median of this many runs, and each run already averages over its repeats;
// with 7 runs that is the fourth-fastest.
constexpr int Runs = 7;
constexpr double Pi = 3.14159265358979323846;

template <class Work>
double Milliseconds(Work work, int repeats)
{
    // Each entry is one run's total time divided by the repeat count, so each entry is a per-call
    // time in milliseconds.
    std::vector<double> runs;
    for (int run = 0; run < Runs; ++run) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < repeats; ++i)
            work();
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / repeats);
    }
    // After sorting, index size / 2 (3 of 7) is the median, so one slow outlier run does not move
    // the result.
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// Integer bit mixing of e, turned into a float; the mask keeps m in 0..0x7FFFFFFF, so the value
// returned lies in (0, 1].
float Hash(uint32_t e)
{
    const uint32_t n = e ^ (e << 13);
    const uint32_t m = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return (1.0f - float(m) * (1.0f / 1073741824.0f) + 1.0f) * 0.5f;
}

// Remainder that is never negative, for n > 0: Mod(-1, 8) is 7 where -1 % 8 would be -1; this is
// what wraps lattice indices at the low edge.
int32_t Mod(int64_t i, int32_t n)
{
    const int64_t r = i % n;
    return int32_t(r < 0 ? r + n : r);
}

// The plane, element by element: a wrapped, smoothed lattice, then every octave with its
// two cosines per element.
void FlatPlane(int32_t n, int32_t octaves, uint32_t seed, std::vector<float>& out)
{
    // Both generators must use the engine's own lattice size, or the element-by-element comparison
    // in main could not match.
    const int32_t lattice = NoiseTextureController::LatticeSize(n, octaves);
    // Indices are wrapped before hashing, so value(-1, x) reads the same point as value(lattice -
    // 1, x) and the lattice tiles.
    auto value = [&](int32_t i, int32_t j) {
        return Hash(131u * seed + uint32_t(Mod(i, lattice) + 1) + 57u + 57u * uint32_t(Mod(j, lattice)));
    };
    std::vector<float> s(size_t(lattice) * size_t(lattice));
    // Each smoothed point weights its 4 diagonal neighbours by 1/16, its 4 edge neighbours by 1/8
    // and itself by 1/4; 4/16 + 4/8 + 1/4 = 1, so the smoothing keeps the overall level.
    for (int32_t y = 0; y < lattice; ++y)
        for (int32_t x = 0; x < lattice; ++x)
            s[size_t(y * lattice + x)] =
                (value(y - 1, x - 1) + value(y - 1, x + 1) + value(y + 1, x - 1) + value(y + 1, x + 1)) / 16.0f +
                (value(y - 1, x) + value(y, x - 1) + value(y, x + 1) + value(y + 1, x)) / 8.0f + value(y, x) / 4.0f;
    out.assign(size_t(n) * size_t(n), 0.0f);
    for (int32_t p = 0; p < octaves; ++p) {
        const double f = std::ldexp(1.0, p);
        for (int32_t k = 0; k < n; ++k)
            for (int32_t l = 0; l < n; ++l) {
                // Element index scaled into lattice units: with p = 0, k = n / 2 gives x = lattice
                // / 2, and each higher octave doubles x, so it walks the lattice more than once.
                const double x = f * k * double(lattice) / n, y = f * l * double(lattice) / n;
                const double xw = std::floor(x), yw = std::floor(y);
                // Cosine ease of the fractional part: fraction 0 gives weight 0, 0.5 gives 0.5, 1
                // gives 1, with zero slope at both lattice points.
                const float ax = float((1 - std::cos(Pi * (x - xw))) / 2), ay = float((1 - std::cos(Pi * (y - yw))) / 2);
                // The upper neighbour wraps, so the last cell blends back toward lattice point 0
                // and the plane joins up at its edges.
                const int32_t x0 = Mod(int64_t(xw), lattice), x1 = Mod(int64_t(xw) + 1, lattice);
                const int32_t y0 = Mod(int64_t(yw), lattice), y1 = Mod(int64_t(yw) + 1, lattice);
                auto at = [&](int32_t r, int32_t c) { return s[size_t(r * lattice + c)]; };
                out[size_t(k * n + l)] += float(1.0 / f) * ((1 - ay) * ((1 - ax) * at(y0, x0) + ax * at(y0, x1)) +
                                                            ay * ((1 - ax) * at(y1, x0) + ax * at(y1, x1)));
            }
    }
}

// The volume the same way: its own wrapped lattice smoothed over the 27 neighbours, then
// every element blends eight lattice points with three cosines.
void FlatVolume(int32_t n, int32_t depth, int32_t octaves, uint32_t seed, std::vector<float>& out)
{
    // The x and y axes share one lattice size and depth has its own, so every y index below wraps
    // by lx, not by a separate size.
    const int32_t lx = NoiseTextureController::LatticeSize(n, octaves), lz = NoiseTextureController::LatticeSize(depth, octaves);
    auto value = [&](int32_t x, int32_t y, int32_t z) {
        return Hash(131u * uint32_t(Mod(z, lz)) + 295u * seed + uint32_t(Mod(y, lx) + 1) + 188u + 57u * uint32_t(Mod(x, lx)));
    };
    std::vector<float> s(size_t(lx) * size_t(lx) * size_t(lz));
    for (int32_t z = 0; z < lz; ++z)
        for (int32_t y = 0; y < lx; ++y)
            for (int32_t x = 0; x < lx; ++x) {
                float sum = 0;
                for (int32_t dz = -1; dz <= 1; ++dz)
                    for (int32_t dy = -1; dy <= 1; ++dy)
                        for (int32_t dx = -1; dx <= 1; ++dx) {
                            const int off = std::abs(dx) + std::abs(dy) + std::abs(dz);
                            // Weights by offset distance: centre 1/6, 6 faces at 1/12, 12 edges at
                            // 1/72, 8 corners at 1/48; 1/6 + 1/2 + 1/6 + 1/6 = 1.
                            sum += (off == 0 ? 1.0f / 6 : off == 1 ? 1.0f / 12 : off == 2 ? 1.0f / 72 : 1.0f / 48) *
                                   value(x + dx, y + dy, z + dz);
                        }
                // Layout is z-major, then y, then x; at() below must use the same order.
                s[size_t((z * lx + y) * lx + x)] = sum;
            }
    out.assign(size_t(n) * size_t(n) * size_t(depth), 0.0f);
    for (int32_t p = 0; p < octaves; ++p) {
        const double f = std::ldexp(1.0, p);
        for (int32_t j = 0; j < depth; ++j)
            for (int32_t k = 0; k < n; ++k)
                for (int32_t l = 0; l < n; ++l) {
                    const double z = f * j * double(lz) / depth, x = f * k * double(lx) / n, y = f * l * double(lx) / n;
                    const double zw = std::floor(z), xw = std::floor(x), yw = std::floor(y);
                    const float az = float((1 - std::cos(Pi * (z - zw))) / 2), ax = float((1 - std::cos(Pi * (x - xw))) / 2),
                                ay = float((1 - std::cos(Pi * (y - yw))) / 2);
                    const int32_t z0 = Mod(int64_t(zw), lz), z1 = Mod(int64_t(zw) + 1, lz);
                    const int32_t x0 = Mod(int64_t(xw), lx), x1 = Mod(int64_t(xw) + 1, lx);
                    const int32_t y0 = Mod(int64_t(yw), lx), y1 = Mod(int64_t(yw) + 1, lx);
                    auto at = [&](int32_t zz, int32_t yy, int32_t xx) { return s[size_t((zz * lx + yy) * lx + xx)]; };
                    auto plane = [&](int32_t zz) {
                        return (1 - ay) * ((1 - ax) * at(zz, y0, x0) + ax * at(zz, y0, x1)) +
                               ay * ((1 - ax) * at(zz, y1, x0) + ax * at(zz, y1, x1));
                    };
                    // Blends two bilinear planes by the depth weight: a trilinear sample per
                    // octave, scaled by 1/f like the plane.
                    out[size_t((j * n + k) * n + l)] += float(1.0 / f) * ((1 - az) * plane(z0) + az * plane(z1));
                }
    }
}

float MostApart(const std::vector<float>& a, const std::vector<float>& b)
{
    // A size mismatch starts at 1e9, so the check in main fails even when the shared prefix
    // agrees.
    float worst = a.size() == b.size() ? 0.0f : 1e9f;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

} // namespace

int main()
{
    // On a failed start the program exits at once, without Shutdown.
    if (Engine::Initialize() != 0)
        return 1;
    const int32_t octaves = 4, plane = 256, volume = 128, depth = 8;
    const uint32_t seed = 4242;

    std::vector<float> ours, flat;
    NoiseTextureController::GenerateNoise2D(plane, plane, octaves, seed, ours);
    FlatPlane(plane, octaves, seed, flat);
    // Any element off by more than 1e-5 stops the run before anything is timed, so the timings
    // below only compare generators that agree.
    if (MostApart(ours, flat) > 1e-5f) {
        std::printf("noise_bench: the plane generators disagree by %g\n", double(MostApart(ours, flat)));
        return 1;
    }
    // The timed calls write into the same vectors as the check, so their storage is already
    // allocated; the plane repeats 10 times a run, the volume 3.
    const double planeOurs = Milliseconds([&] { NoiseTextureController::GenerateNoise2D(plane, plane, octaves, seed, ours); }, 10);
    const double planeFlat = Milliseconds([&] { FlatPlane(plane, octaves, seed, flat); }, 10);

    NoiseTextureController::GenerateNoise3D(volume, volume, depth, octaves, seed, ours);
    FlatVolume(volume, depth, octaves, seed, flat);
    if (MostApart(ours, flat) > 1e-5f) {
        std::printf("noise_bench: the volume generators disagree by %g\n", double(MostApart(ours, flat)));
        return 1;
    }
    const double volumeOurs =
        Milliseconds([&] { NoiseTextureController::GenerateNoise3D(volume, volume, depth, octaves, seed, ours); }, 3);
    const double volumeFlat = Milliseconds([&] { FlatVolume(volume, depth, octaves, seed, flat); }, 3);

    std::printf("noise_bench: %d octaves (median of %d runs)\n", octaves, Runs);
    std::printf("  %dx%d plane      generator %8.2f ms   flat loop %8.2f ms   %.2fx\n", plane, plane, planeOurs,
                planeFlat, planeOurs / planeFlat);
    std::printf("  %dx%dx%d volume  generator %8.2f ms   flat loop %8.2f ms   %.2fx\n", volume, volume, depth,
                volumeOurs, volumeFlat, volumeOurs / volumeFlat);
    Engine::Shutdown();
    return 0;
}
