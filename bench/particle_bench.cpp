// Runs a sprite particle system of 10,000 live particles (a pool that stays full: the
// particles live far longer than the run) and sets its per-frame update against a plain
// loop over a flat array doing the same work in the same run: age every particle, move it
// (velocity, then position), interpolate its size and colour, and fill the vertex
// buffers, once as point sprites (a point a particle) and once as camera-facing cards (six
// vertices a particle). Before and after the timing both are checked to fill the same
// buffers. Prints the ratio and the memory a particle takes: its record and its share of
// the buffers.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/particles/SpriteParticleSystem.h"
#include "engine/render/NullRenderer.h"
#include "engine/resources/Module.h"
#include "engine/resources/ModuleManager.h"
#include "engine/scene/Camera.h"

using namespace Vorn;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int32_t Particles = 10000;
constexpr int Frames = 200;
constexpr int Runs = 7;
// Frames stepped side by side and compared before the timing starts.
constexpr int CheckFrames = 100;
constexpr double Step = 1.0 / 60.0;

// The null renderer with the point-sprite capability switched by the benchmark.
class BenchRenderer : public NullRenderer {
public:
    void SetPointSprites(bool on) { pointSprites = on; }
};

// A lambda converted with + to a plain function pointer cannot capture, so the renderer it builds
// is handed back through this function-local static.
BenchRenderer* MakeRenderer()
{
    static BenchRenderer* made = nullptr;
    StaticModule* module = new StaticModule(String("BenchRenderer"));
    const Pointer<Module> hold(module);
    module->AddFunction(String("CreateRenderer"), +[](Renderer** slot) {
        made = new BenchRenderer();
        *slot = made;
        return 0;
    });
    // Either a failed registration or a failed creation returns nullptr, which main reports as no
    // renderer.
    if (ModuleManager::RegisterModule(module) != 0 || CreateRendererFromModule(String("BenchRenderer")) != 0)
        return nullptr;
    return made;
}

double Microseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

template <class Work>
double BestMicrosecondsPerFrame(Work work)
{
    // Keeps the fastest of Runs runs, each averaged over Frames updates, in microseconds per
    // frame.
    double best = 1e30;
    for (int run = 0; run < Runs; ++run) {
        const Clock::time_point start = Clock::now();
        for (int frame = 0; frame < Frames; ++frame)
            work();
        best = std::min(best, Microseconds(Clock::now() - start) / Frames);
    }
    return best;
}

// The same particles as a flat array, in the system's list order, with buffers of their
// own.
struct FlatParticles {
    std::vector<Particle> particles;
    std::vector<Vector3> positions;
    std::vector<Color> colors;
    std::vector<float> sizes;
    Vector3 right, up;
    bool points = true;

    void Update(float dt)
    {
        for (Particle& p : particles) {
            p.age += dt;
            // Written as a negated <= so a NaN age also skips the particle.
            if (!(p.age <= p.life))
                continue; // never happens here: every particle outlives the run
            // A zero life gives f = 0, so the particle keeps its start size and colour instead of
            // dividing by zero.
            const float f = p.life > 0.0f ? p.age / p.life : 0.0f;
            // Velocity is updated first and the new velocity moves the position, the same order
            // the system must follow for the buffers to match.
            p.velocity += p.acceleration * dt;
            p.position += p.velocity * dt;
            p.size = p.startSize + f * (p.endSize - p.startSize);
            p.color.r = (p.endColor.r - p.startColor.r) * f + p.startColor.r;
            p.color.g = (p.endColor.g - p.startColor.g) * f + p.startColor.g;
            p.color.b = (p.endColor.b - p.startColor.b) * f + p.startColor.b;
            p.color.a = (p.endColor.a - p.startColor.a) * f + p.startColor.a;
        }
        if (points) {
            for (size_t i = 0; i < particles.size(); ++i) {
                positions[i] = particles[i].position;
                colors[i] = particles[i].color;
                sizes[i] = particles[i].size;
            }
            return;
        }
        // Half-length diagonals of the camera plane: with right (1, 0, 0) and up (0, 1, 0), d1 is
        // about (0.354, 0.354, 0), so a card's corners sit size / 2 from its centre along each
        // diagonal.
        const Vector3 d1 = (up + right).Normalized() * 0.5f;
        const Vector3 d2 = (up - right).Normalized() * 0.5f;
        Vector3* position = positions.data();
        Color* color = colors.data();
        for (const Particle& p : particles) {
            const Vector3 across = d1 * p.size;
            const Vector3 down = d2 * p.size;
            // Six vertices as two triangles over the four corners, -across, +down, -down and
            // +down, +across, -down; the order must match the system's buffer corner for corner.
            position[0] = p.position - across;
            position[1] = p.position + down;
            position[2] = p.position - down;
            position[3] = p.position + down;
            position[4] = p.position + across;
            position[5] = p.position - down;
            for (int corner = 0; corner < 6; ++corner)
                color[corner] = p.color;
            // The write pointers advance by a whole card, so each particle owns vertices 6i
            // through 6i + 5.
            position += 6;
            color += 6;
        }
    }
};

FlatParticles CopyOf(const SpriteParticleSystem& system, const Camera& camera)
{
    FlatParticles flat;
    // Copies the live list in its linked order, so flat element i lines up with vertex i of the
    // system's buffers.
    for (const Particle* p = system.GetLiveParticles(); p; p = p->next)
        flat.particles.push_back(*p);
    flat.points = system.HasPointSpriteBuffers();
    // One vertex a particle as point sprites and six as cards; sizes are sized per particle in
    // both forms but only written for points.
    const size_t numVertices = flat.particles.size() * (flat.points ? 1 : 6);
    flat.positions.resize(numVertices);
    flat.colors.resize(numVertices);
    flat.sizes.resize(flat.particles.size());
    flat.right = camera.GetWorldRight();
    flat.up = camera.GetWorldUp();
    return flat;
}

// The largest difference between the system's and the loop's vertex buffers.
float Difference(const SpriteParticleSystem& system, const FlatParticles& flat)
{
    const auto* positions = static_cast<const Vector3Buffer*>(system.vertices.Get());
    // Missing buffers, or fewer system vertices than the loop's, return 1e30 so the check in
    // RunForm fails.
    if (!positions || !system.colors || positions->GetCount() < int32_t(flat.positions.size()))
        return 1e30f;
    float largest = 0.0f;
    for (size_t i = 0; i < flat.positions.size(); ++i) {
        const Vector3 d = positions->GetElements()[i] - flat.positions[i];
        const Color& a = system.colors->GetElements()[i];
        const Color& b = flat.colors[i];
        const float values[] = { d.x, d.y, d.z, a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a };
        for (float value : values)
            largest = std::max(largest, std::isnan(value) ? 1e30f : std::fabs(value));
    }
    if (flat.points)
        for (size_t i = 0; i < flat.sizes.size(); ++i)
            largest = std::max(largest, std::fabs(system.pointSizes->GetElements()[i] - flat.sizes[i]));
    return largest;
}

int RunForm(BenchRenderer& renderer, Camera& camera, bool points)
{
    renderer.SetPointSprites(points);
    Pointer<SpriteParticleSystem> system = new SpriteParticleSystem(String("Bench"));
    system->SetMaxParticles(Particles);
    system->intervalBase = 0.5f;
    // One burst fills the whole pool on the first update; with life 1e6 s, the 1,501 updates of
    // about 25 s never retire a particle.
    system->burstCount = Particles;
    system->lifeBase = 1e6f;
    system->speedBase = 2.0f;
    system->speedSpread = 1.0f;
    system->accelerationBase = Vector3(0, -0.5f, 0);
    system->accelerationSpread = Vector3(0.1f, 0.1f, 0.1f);
    system->startColorSpread = Color(0.2f, 0.2f, 0.2f, 0.0f);
    system->endSizeBase = 3.0f;
    system->UpdateWorldData(Step);
    if (system->GetLiveCount() != Particles || system->HasPointSpriteBuffers() != points) {
        std::fprintf(stderr, "particle_bench: the pool did not fill\n");
        return 1;
    }
    // Copied after the filling update, so both sides start from the same particles.
    FlatParticles flat = CopyOf(*system, camera);

    float before = 0.0f;
    for (int frame = 0; frame < CheckFrames; ++frame) {
        system->UpdateWorldData(Step);
        flat.Update(float(Step));
        before = std::max(before, Difference(*system, flat));
    }
    const double engine = BestMicrosecondsPerFrame([&] { system->UpdateWorldData(Step); });
    // Both timings run Runs × Frames = 1,400 updates, so the system and the loop end on the same
    // frame and `after` compares like states.
    const double loop = BestMicrosecondsPerFrame([&] { flat.Update(float(Step)); });
    const float after = Difference(*system, flat);

    // Bytes a particle adds to the buffers: per vertex a position, a colour and a Vector2, plus
    // one float size a particle for point sprites.
    const int32_t perParticle = points ? 1 : 6;
    const size_t bufferBytes = size_t(perParticle) * (sizeof(Vector3) + sizeof(Color) + sizeof(Vector2)) +
                               (points ? sizeof(float) : 0);
    std::printf("%-12s %12.1f %12.1f %7.2fx %10zu %10zu %10zu   %.3g / %.3g\n", points ? "points" : "cards", engine,
                loop, engine / loop, sizeof(Particle), bufferBytes, sizeof(Particle) + bufferBytes, double(before),
                double(after));
    // Written as negated <= so a NaN difference also counts as disagreement.
    if (system->GetLiveCount() != Particles || !(before <= 1e-3f) || !(after <= 1e-3f)) {
        std::fprintf(stderr, "particle_bench: the system and the loop disagree\n");
        return 1;
    }
    return 0;
}

} // namespace

int main()
{
    if (Engine::Initialize() != 0) {
        std::fprintf(stderr, "particle_bench: the engine did not start\n");
        return 1;
    }
    int status = 0;
    {
        BenchRenderer* renderer = MakeRenderer();
        if (!renderer) {
            std::fprintf(stderr, "particle_bench: no renderer\n");
            Engine::Shutdown();
            return 1;
        }
        Pointer<Camera> camera = new Camera(String("Eye"));
        camera->localTransform =
            Transform(Vector3(0, 2, -30), Quaternion::FromAxisAngle(Vector3(0, 1, 0), 0.4f), Vector3(1, 1, 1));
        // The camera's world state is updated before use, so the right and up vectors CopyOf reads
        // are current.
        camera->UpdateGeometricState(0.0, true);
        renderer->SetCamera(camera.Get());
        std::printf("particles: %d live in one SpriteParticleSystem (pool %d), update and buffer fill per frame\n",
                    Particles, Particles);
        std::printf("%-12s %12s %12s %8s %10s %10s %10s   %s\n", "form (us/frame)", "engine", "flat loop", "ratio",
                    "record B", "buffers B", "per part. B", "largest difference before / after");
        // Both forms run even if the first fails; OR keeps any failure in the exit status.
        status |= RunForm(*renderer, *camera, true);
        status |= RunForm(*renderer, *camera, false);
        // The camera is detached from the renderer before the renderer is destroyed.
        renderer->SetCamera(nullptr);
        DestroyRenderer();
    }
    Engine::Shutdown();
    return status;
}
