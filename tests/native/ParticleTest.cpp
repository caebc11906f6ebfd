// The particle layer: the emitters' cones and surfaces, the systems' emission schedule,
// ageing and pool, what a damaged file or a failing allocation does to them, the sprite
// buffers and draws, the template copies, and the two controllers that switch emission.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/animation/AnimationFrame.h"
#include "engine/animation/NodeAnimation.h"
#include "engine/animation/NodeKeyframe.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Stream.h"
#include "engine/particles/GenParticlesAnimation.h"
#include "engine/particles/GenParticlesAnimationController.h"
#include "engine/particles/IntervalParticleSystemController.h"
#include "engine/particles/NodeParticleSystem.h"
#include "engine/particles/SpriteParticleSystem.h"
#include "engine/particles/TrianglesEmitter.h"
#include "engine/render/ColorEffect.h"
#include "engine/resources/ModuleManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneNode.h"
#include "tests/native/NextAllocationFails.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderer.h"

using namespace Vorn;

namespace {

// Damaged values for the fields and saved files below: a float that is endless, and one that is no
// number.
const float endless = std::numeric_limits<float>::infinity();
const float notANumber = std::numeric_limits<float>::quiet_NaN();

// A system that emits `burst` particles a burst, `interval` seconds apart, straight up
// from its origin at speed 0, living long unless told otherwise.
Pointer<NodeParticleSystem> System(int32_t maxParticles, float interval, int32_t burst)
{
    Pointer<NodeParticleSystem> system = new NodeParticleSystem(String("sparks"));
    system->SetMaxParticles(maxParticles);
    system->intervalBase = interval;
    system->burstCount = burst;
    // A long life, so no particle dies during a test unless the test lowers it.
    system->lifeBase = 100.0f;
    system->speedBase = 0.0f;
    // The cast relies on a new NodeParticleSystem carrying a PointEmitter. A cone of 0 sends each
    // particle along the node's up axis.
    static_cast<PointEmitter*>(system->GetEmitter())->maxAngle = 0.0f;
    return system;
}

// Saves the object and loads it back.
template <class T>
Pointer<T> ThroughStream(Object* saved, std::vector<uint8_t>* patch = nullptr)
{
    Stream stream(0, 1024);
    EXPECT_EQ(WriteScene(stream, saved), 0);
    // WrittenBytes copies what the stream holds. A caller's patch replaces the whole copy, so a
    // test can feed altered bytes to ReadScene.
    std::vector<uint8_t> bytes = WrittenBytes(stream);
    if (patch)
        bytes = *patch;
    ByteStream reader(bytes);
    Pointer<Object> loaded;
    // A read error, an empty result or a wrong type all give null, which callers assert against.
    if (ReadScene(reader, loaded) != 0 || !loaded || !loaded->IsKindOf(T::TYPE))
        return nullptr;
    // The new Pointer takes its own reference before loaded lets go of the object, so the object
    // survives the return.
    return Pointer<T>(static_cast<T*>(loaded.Get()));
}

std::vector<uint8_t> Saved(Object* object)
{
    Stream stream(0, 1024);
    EXPECT_EQ(WriteScene(stream, object), 0);
    return WrittenBytes(stream);
}

// Replaces the one place the bytes hold `from` as a 32-bit value.
void ReplaceInt(std::vector<uint8_t>& bytes, int32_t from, int32_t to)
{
    int found = 0;
    // Every 4-byte window is compared, aligned or not, in the machine's byte order.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], &from, 4) == 0) {
            std::memcpy(&bytes[i], &to, 4);
            ++found;
        }
    }
    // Fails the test if the value occurs more than once, for instance as another field, so each
    // test picks a value unlikely to appear elsewhere.
    ASSERT_EQ(found, 1);
}

bool Near(const Vector3& a, const Vector3& b, float tolerance = 1e-5f)
{
    return (a - b).Length() <= tolerance;
}

} // namespace

// --- emitters ----------------------------------------------------------------------------

TEST(PointEmitter, ConeOfZeroFollowsTheNodesUpAxisAndPlace)
{
    Pointer<SceneNode> holder = new SceneNode(String("holder"));
    // The holder is moved, turned about a tilted axis and scaled. UpdateGeometricState then
    // computes the world transform the emitter reads.
    holder->localTransform = Transform(Vector3(3, 4, 5), Quaternion::FromAxisAngle(Vector3(1, 0, 1).Normalized(), 1.1f),
                                       Vector3(2, 2, 2));
    holder->UpdateGeometricState(0.0, true);
    Pointer<PointEmitter> emitter = new PointEmitter();
    emitter->maxAngle = 0.0f;
    emitter->node = holder.Get();
    for (int i = 0; i < 20; ++i) {
        Vector3 position, direction;
        // Emit returns true, with the position at the node's world position and, for a cone of 0,
        // the direction along its world up.
        ASSERT_TRUE(emitter->Emit(position, direction));
        EXPECT_TRUE(Near(position, Vector3(3, 4, 5)));
        EXPECT_TRUE(Near(direction, holder->GetWorldUp())) << direction.x << " " << direction.y << " " << direction.z;
    }
    // With no node, the emitter uses the origin and +Y.
    emitter->node = nullptr;
    Vector3 position(9, 9, 9), direction;
    emitter->Emit(position, direction);
    EXPECT_TRUE(Near(position, Vector3()));
    EXPECT_TRUE(Near(direction, Vector3(0, 1, 0)));
}

TEST(PointEmitter, ConesCoverTheirAnglesOnly)
{
    // Seeded, so the 2000 sampled directions repeat from run to run.
    std::srand(7);
    const struct {
        float minAngle, maxAngle;
        float lowestY, highestY; // of every direction
        // Angles are measured from +Y. Up to HalfPi covers the upper hemisphere, up to Pi the
        // whole sphere, and a minimum and maximum of HalfPi only the horizon circle, where y is 0.
        bool reachesBelow;      // some direction points below the horizon
    } cases[] = {
        { 0.0f, HalfPi, 0.0f, 1.0f, false },
        { 0.0f, Pi, -1.0f, 1.0f, true },
        { HalfPi, HalfPi, 0.0f, 0.0f, false },
    };
    for (const auto& c : cases) {
        PointEmitter emitter;
        emitter.minAngle = c.minAngle;
        emitter.maxAngle = c.maxAngle;
        bool below = false;
        for (int i = 0; i < 2000; ++i) {
            Vector3 position, direction;
            emitter.Emit(position, direction);
            EXPECT_NEAR(direction.Length(), 1.0f, 1e-5f);
            EXPECT_GE(direction.y, c.lowestY - 1e-5f) << c.maxAngle;
            EXPECT_LE(direction.y, c.highestY + 1e-5f) << c.maxAngle;
            // Below -0.5 lies outside the upper hemisphere, so of these cones only the whole
            // sphere reaches it.
            below = below || direction.y < -0.5f;
        }
        EXPECT_EQ(below, c.reachesBelow) << c.maxAngle;
    }
}

TEST(PointEmitter, LoadedAnglesAreOrderedAndNotNegative)
{
    // Loading clamps the angles: negative or no-number values become 0, and a minimum above the
    // maximum is lowered to it. In the first case the maximum of -1 becomes 0, and the minimum of
    // 0.5 then drops to 0.
    const struct {
        float maxAngle, minAngle;
        float loadedMax, loadedMin;
    } cases[] = {
        { -1.0f, 0.5f, 0.0f, 0.0f },
        { 1.0f, 2.0f, 1.0f, 1.0f },
        { notANumber, notANumber, 0.0f, 0.0f },
        { 2.0f, -3.0f, 2.0f, 0.0f },
    };
    for (const auto& c : cases) {
        Pointer<PointEmitter> saved = new PointEmitter();
        saved->maxAngle = c.maxAngle;
        saved->minAngle = c.minAngle;
        const Pointer<PointEmitter> loaded = ThroughStream<PointEmitter>(saved.Get());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->maxAngle, c.loadedMax) << c.maxAngle;
        EXPECT_EQ(loaded->minAngle, c.loadedMin) << c.maxAngle;
    }
}

namespace {

// Four triangles of consecutive corners, triangle t at height t, and 12 indices.
Pointer<Triangles> Ladder(int32_t numVertices = 12, int32_t numIndices = 12)
{
    Pointer<Triangles> mesh = new Triangles(String("ladder"));
    Vector3Buffer* corners = new Vector3Buffer(numVertices);
    for (int32_t i = 0; i < numVertices; ++i) {
        // i / 3 groups the vertices in triples: with 12 vertices the heights run
        // 0,0,0,1,1,1,2,2,2,3,3,3, one level per triangle.
        const float t = float(i / 3);
        const Vector3 corner[3] = { { 0, t, 0 }, { 1, t, 0 }, { 0, t, 1 } };
        corners->GetElements()[i] = corner[i % 3];
    }
    mesh->SetVertices(corners);
    IntBuffer* order = new IntBuffer(numIndices);
    for (int32_t i = 0; i < numIndices; ++i)
        order->GetElements()[i] = 0; // only their count matters
    // A count of 0 leaves the mesh with no index buffer. The unused buffer has no owner, so it is
    // deleted here.
    mesh->SetIndices(numIndices > 0 ? order : nullptr);
    if (numIndices == 0)
        delete order;
    // The mesh is moved 10 along x, so the checks below subtract 10 from emitted positions.
    mesh->localTransform = Transform(Vector3(10, 0, 0), Quaternion(), Vector3(1, 1, 1));
    mesh->UpdateGeometricState(0.0, true);
    return mesh;
}

} // namespace

TEST(TrianglesEmitter, EmitsInsideEachCandidateTriangleOfTheMesh)
{
    std::srand(11);
    Pointer<TrianglesEmitter> emitter = new TrianglesEmitter();
    emitter->maxAngle = 0.0f;
    emitter->SetMesh(Ladder().Get());
    std::set<float> heights;
    for (int i = 0; i < 400; ++i) {
        Vector3 position, direction;
        ASSERT_TRUE(emitter->Emit(position, direction));
        // All four heights must appear, so each triangle has to be chosen within 400 draws.
        heights.insert(position.y);
        const float x = position.x - 10.0f;
        // x ≥ 0, z ≥ 0 and x + z ≤ 1 place the point inside the triangle with corners (0,0), (1,0)
        // and (0,1) in the x–z plane.
        EXPECT_TRUE(x >= 0.0f && position.z >= 0.0f && x + position.z <= 1.0f + 1e-5f) << x << " " << position.z;
        EXPECT_TRUE(Near(direction, Vector3(0, 1, 0)));
    }
    EXPECT_EQ(heights, (std::set<float>{ 0.0f, 1.0f, 2.0f, 3.0f }));

    // Without a mesh: from the origin straight down.
    emitter->SetMesh(nullptr);
    // Without a mesh, Emit still returns true and uses the origin and -Y.
    Vector3 position(1, 1, 1), direction;
    ASSERT_TRUE(emitter->Emit(position, direction));
    EXPECT_TRUE(Near(position, Vector3()));
    EXPECT_TRUE(Near(direction, Vector3(0, -1, 0)));
}

TEST(TrianglesEmitter, DamagedMeshEmitsNothingAndStopsTheBurst)
{
    // Each case breaks one thing Emit needs: an index buffer, at least three indices,
    // three-component vertices, or enough vertices for the first triangle. Emit then returns false
    // and leaves both outputs untouched.
    const struct {
        const char* label;
        int32_t numVertices, numIndices;
        bool flatVertices; // a Vector2Buffer in the vertex slot
    } cases[] = {
        { "no indices", 12, 0, false },
        { "two indices", 12, 2, false },
        { "vertices of two components", 12, 12, true },
        { "fewer vertices than the triangle needs", 2, 3, false },
        { "no vertices", 0, 6, false },
    };
    for (const auto& c : cases) {
        Pointer<Triangles> mesh = Ladder(c.numVertices, c.numIndices);
        if (c.flatVertices)
            mesh->SetVertices(new Vector2Buffer(c.numVertices));
        // The zero-vertex case also removes the vertex buffer altogether.
        if (c.numVertices == 0)
            mesh->SetVertices(nullptr);
        Pointer<TrianglesEmitter> emitter = new TrianglesEmitter();
        emitter->SetMesh(mesh.Get());
        Vector3 position(7, 7, 7), direction(7, 7, 7);
        EXPECT_FALSE(emitter->Emit(position, direction)) << c.label;
        EXPECT_TRUE(Near(position, Vector3(7, 7, 7)) && Near(direction, Vector3(7, 7, 7))) << c.label;

        // Bursts of 10 every 0.1 s over one second would fill much of the pool of 50. The live
        // count of 0 shows that a failed Emit places no particle.
        Pointer<NodeParticleSystem> system = System(50, 0.1f, 10);
        system->SetEmitter(emitter.Get());
        system->UpdateWorldData(1.0);
        EXPECT_EQ(system->GetLiveCount(), 0) << c.label;
    }
}

// --- systems -----------------------------------------------------------------------------

TEST(ParticleSystem, BurstsFollowTheIntervalUpToThePool)
{
    // Emissions at 1.2 > 0 (the first interval), 1.2 > 0.5 and 0.7 > 0.5, leaving 0.2.
    Pointer<NodeParticleSystem> roomy = System(100, 0.5f, 3);
    // Three bursts of 3 give 9. The accumulator keeps the leftover 0.2 for the next update.
    roomy->UpdateWorldData(1.2);
    EXPECT_EQ(roomy->GetLiveCount(), 9);
    EXPECT_NEAR(roomy->GetEmitAccumulator(), 0.2f, 1e-6f);
    // With a spread of 0, the interval drawn for the next burst equals the base.
    EXPECT_EQ(roomy->GetEmitInterval(), 0.5f);

    Pointer<NodeParticleSystem> small = System(7, 0.5f, 3);
    // With a pool of 7, the third burst places only one particle, but the accumulator advances
    // just as for the roomy system.
    small->UpdateWorldData(1.2);
    EXPECT_EQ(small->GetLiveCount(), 7);
    EXPECT_NEAR(small->GetEmitAccumulator(), 0.2f, 1e-6f);
}

TEST(ParticleSystem, BurstSpreadGivesCountsAroundTheBurst)
{
    std::srand(3);
    // A long interval and life: each one-second update brings one burst, and no particle dies
    // during the test.
    Pointer<NodeParticleSystem> system = System(10000, 1.0f, 3);
    system->burstSpread = 2;
    system->lifeBase = 1e6f;
    system->UpdateWorldData(0.5); // the first burst, then one an update
    std::set<int32_t> bursts;
    for (int i = 0; i < 200; ++i) {
        const int32_t before = system->GetLiveCount();
        system->UpdateWorldData(1.0);
        bursts.insert(system->GetLiveCount() - before);
    }
    // Over 200 bursts of base 3 with a spread of 2, the counts seen are exactly 1 to 4, so no
    // burst comes out empty.
    EXPECT_EQ(bursts, (std::set<int32_t>{ 1, 2, 3, 4 }));
}

TEST(ParticleSystem, ParticleMovesFadesAndDiesAfterItsLife)
{
    // An interval of 1000, so only the first emission happens during the test.
    Pointer<NodeParticleSystem> system = System(10, 1000.0f, 1);
    system->lifeBase = 1.0f;
    system->speedBase = 2.0f;
    system->accelerationBase = Vector3(0, -1, 0);
    system->startSizeBase = 2.0f;
    system->endSizeBase = 4.0f;
    system->startColorBase = Color(1, 0, 0, 1);
    system->endColorBase = Color(0, 0, 1, 0);
    system->localTransform = Transform(Vector3(0, 5, 0), Quaternion(), Vector3(1, 1, 1));
    system->UpdateWorldData(0.25); // emits at age 0
    ASSERT_EQ(system->GetLiveCount(), 1);
    const Particle& p = *system->GetLiveParticles();
    EXPECT_TRUE(Near(p.position, Vector3(0, 5, 0)));
    EXPECT_TRUE(Near(p.velocity, Vector3(0, 2, 0)));

    system->UpdateWorldData(0.5);
    // The velocity moves first, then the position by the new velocity.
    EXPECT_TRUE(Near(p.velocity, Vector3(0, 1.5f, 0)));
    // The velocity is 2 - 1 × 0.5 = 1.5, then the position 5 + 1.5 × 0.5 = 5.75. At age 0.5 of a
    // life of 1, the size is halfway from 2 to 4 and each colour channel halfway between its ends.
    EXPECT_TRUE(Near(p.position, Vector3(0, 5.75f, 0)));
    EXPECT_FLOAT_EQ(p.size, 3.0f);
    EXPECT_FLOAT_EQ(p.color.r, 0.5f);
    EXPECT_FLOAT_EQ(p.color.b, 0.5f);
    EXPECT_FLOAT_EQ(p.color.a, 0.5f);

    system->UpdateWorldData(0.5); // age 1: not yet older than its life
    EXPECT_EQ(system->GetLiveCount(), 1);
    EXPECT_FLOAT_EQ(p.size, 4.0f);
    // At age 1.001 the particle is older than its life, so it leaves the live list and the list is
    // empty.
    system->UpdateWorldData(1e-3);
    EXPECT_EQ(system->GetLiveCount(), 0);
    EXPECT_EQ(system->GetLiveParticles(), nullptr);
}

TEST(ParticleSystem, StoppedEmissionKeepsTheParticlesMovingAndDying)
{
    Pointer<NodeParticleSystem> system = System(100, 0.1f, 2);
    system->lifeBase = 1.0f;
    system->speedBase = 1.0f;
    // The first burst comes at once: 2 particles at speed 1 straight up.
    system->UpdateWorldData(0.05);
    ASSERT_EQ(system->GetLiveCount(), 2);
    system->emissionStopped = true;
    system->UpdateWorldData(0.5);
    EXPECT_EQ(system->GetLiveCount(), 2);
    // After 0.5 s at speed 1 the newest particle is at y = 0.5.
    EXPECT_NEAR(system->GetLiveParticles()->position.y, 0.5f, 1e-6f);
    // Age 1.1 is past the life of 1, so both particles die.
    system->UpdateWorldData(0.6);
    EXPECT_EQ(system->GetLiveCount(), 0);
    // Time gathered while stopped does not burst out afterwards.
    system->emissionStopped = false;
    system->UpdateWorldData(0.01);
    EXPECT_EQ(system->GetLiveCount(), 0);
}

TEST(ParticleSystem, DamagedTimingsEndEveryUpdate)
{
    // Each update is bounded: an interval of 0 emits MaxEmissionRounds bursts and drops the
    // rest of the time; intervals that are no number or endless stop after the first.
    const struct {
        const char* label;
        float interval, spread;
        int32_t burst, maxParticles;
        // Interval 0 with bursts of 10 reaches the pool of 5000 within MaxEmissionRounds. A burst
        // of INT_MAX is cut to the free room in the pool.
        int32_t live; // after one update of 0.1 s
    } cases[] = {
        { "interval 0", 0.0f, 0.0f, 1, 5000, ParticleSystem::MaxEmissionRounds },
        { "interval 0, large bursts", 0.0f, 0.0f, 10, 5000, 5000 },
        { "endless interval", endless, 0.0f, 4, 100, 4 },
        { "endless spread", 1.0f, endless, 4, 100, 4 },
        { "interval no number", notANumber, 0.0f, 4, 100, 4 },
        { "largest burst", 0.05f, 0.0f, INT_MAX, 100, 100 },
    };
    for (const auto& c : cases) {
        Pointer<NodeParticleSystem> system = System(c.maxParticles, c.interval, c.burst);
        system->intervalSpread = c.spread;
        system->UpdateWorldData(0.1);
        EXPECT_EQ(system->GetLiveCount(), c.live) << c.label;
        system->UpdateWorldData(0.1);
        // The second update keeps the count within the pool whatever the timing.
        EXPECT_LE(system->GetLiveCount(), c.maxParticles) << c.label;
    }
    // The same values through a file: each clamped value that is no number becomes 0.
    Pointer<NodeParticleSystem> saved = System(64, notANumber, 1);
    saved->intervalSpread = notANumber;
    saved->lifeBase = notANumber;
    saved->lifeSpread = -1.0f;
    // A negative burst count loads as 0.
    saved->burstCount = -5;
    const Pointer<NodeParticleSystem> loaded = ThroughStream<NodeParticleSystem>(saved.Get());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->intervalBase, 0.0f);
    EXPECT_EQ(loaded->intervalSpread, 0.0f);
    EXPECT_EQ(loaded->lifeBase, 0.0f);
    EXPECT_EQ(loaded->lifeSpread, 0.0f);
    EXPECT_EQ(loaded->burstCount, 0);
    // With the burst restored to 1, the loaded interval of 0 fills the pool of 64 in one update.
    loaded->burstCount = 1;
    loaded->UpdateWorldData(0.1);
    EXPECT_EQ(loaded->GetLiveCount(), 64);
}

TEST(ParticleSystem, PoolLimitFromAFileIsBounded)
{
    // A stored pool above MaxPoolSize is cut to MaxPoolSize with a warning. A negative pool
    // becomes 0 without one.
    const struct {
        int32_t stored;
        int32_t loaded;
        bool warned;
    } cases[] = {
        { INT_MAX, ParticleSystem::MaxPoolSize, true },
        { ParticleSystem::MaxPoolSize + 1, ParticleSystem::MaxPoolSize, true },
        { -40, 0, false },
        { 0, 0, false },
    };
    for (const auto& c : cases) {
        Pointer<SpriteParticleSystem> saved = new SpriteParticleSystem(String("smoke"));
        // 54321 is picked so ReplaceInt finds exactly one 32-bit match in the saved bytes.
        saved->SetMaxParticles(54321);
        std::vector<uint8_t> bytes = Saved(saved.Get());
        ReplaceInt(bytes, 54321, c.stored);
        LogCapture log;
        const Pointer<SpriteParticleSystem> loaded = ThroughStream<SpriteParticleSystem>(saved.Get(), &bytes);
        ASSERT_TRUE(loaded) << c.stored;
        EXPECT_EQ(loaded->GetMaxParticles(), c.loaded) << c.stored;
        const std::string warning = "WARNING. Размер пула частиц [" + std::to_string(c.stored) +
                                    "] больше допустимого [65536]: взят допустимый. ID[" +
                                    std::to_string(loaded->GetID()) + "] Имя[smoke]";
        // When warned is false, this checks that no such warning was logged.
        EXPECT_EQ(log.Contains(warning), c.warned) << c.stored;
        // Without a renderer the buffers hold cards: six vertices a particle, or none.
        if (c.loaded == 0) {
            EXPECT_EQ(loaded->vertices, nullptr);
            EXPECT_EQ(loaded->colors, nullptr);
            EXPECT_EQ(loaded->GetTextureCoordinates(0), nullptr);
        } else {
            ASSERT_NE(loaded->vertices, nullptr);
            EXPECT_EQ(loaded->vertices->GetCount(), 6 * c.loaded);
        }
        loaded->UpdateWorldData(1.0);
        EXPECT_LE(loaded->GetLiveCount(), c.loaded);
    }
}

TEST(ParticleSystem, AllocationFailureStopsEmittingForThatUpdate)
{
    Pointer<NodeParticleSystem> system = System(100, 0.05f, 5);
    LogCapture log;
    // Only the next non-throwing allocation fails. Within this update the system gets no particles
    // and logs an error naming itself.
    FailNextAllocation();
    system->UpdateWorldData(0.1);
    EXPECT_EQ(system->GetLiveCount(), 0);
    EXPECT_TRUE(log.Contains("ERROR. Недостаточно памяти для создания частиц. ID[" +
                             std::to_string(system->GetID()) + "] Имя[sparks]"));
    // The next bursts come with the next update.
    system->UpdateWorldData(0.1);
    EXPECT_GT(system->GetLiveCount(), 0);
}

// --- drawing -----------------------------------------------------------------------------

namespace {

// A recording renderer whose point-sprite capability a test switches, and which checks
// that each non-indexed draw stays inside the streams its pass bound.
class SpriteRenderer : public RecordingRenderer {
public:
    // The renderer offers a single texture stage.
    SpriteRenderer() { maxSimultaneousTextures = 1; }
    void SetPointSprites(bool on) { pointSprites = on; }
    // Records the bound colour stream, so Draw can check it alongside the positions.
    void SetColorStream(ColorBuffer* buffer) override { boundColors = buffer; }
    void Draw(int32_t primitiveCount) override
    {
        RecordingRenderer::Draw(primitiveCount);
        const GeometryNode* node = GetCurrentGeometry();
        const int32_t perPrimitive = node && node->GetPrimitiveType() == PrimitiveTriangles ? 3 : 1;
        // int64_t keeps primitiveCount × 3 from overflowing for large counts.
        const int64_t needed = int64_t(primitiveCount) * perPrimitive;
        // A draw is recorded as overreaching when either stream is missing or holds fewer elements
        // than the primitives need: three a triangle, one a point.
        if (!boundPositions || !boundColors || boundPositions->GetCount() < needed || boundColors->GetCount() < needed)
            overreachingDraws.push_back(node ? node->GetName().GetBuffer() : "?");
    }
    ColorBuffer* boundColors = nullptr;
};

class ParticleDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const String moduleName("SpriteRenderer");
        // The registry refuses a second registration of the same name, so the module is registered
        // in the first SetUp and later ones reuse it.
        if (!ModuleManager::FindModule(moduleName)) {
            StaticModule* module = new StaticModule(moduleName);
            const Pointer<Module> hold(module);
            // The + turns the captureless lambda into a plain function pointer.
            module->AddFunction(String("CreateRenderer"), +[](Renderer** slot) {
                *slot = new SpriteRenderer();
                return 0;
            });
            ASSERT_EQ(ModuleManager::RegisterModule(module), 0);
        }
        ASSERT_EQ(CreateRendererFromModule(moduleName), 0);
        // The static_cast relies on the renderer coming from the module's CreateRenderer, which
        // makes a SpriteRenderer.
        renderer = static_cast<SpriteRenderer*>(GetRenderer());
        camera = new Camera(String("eye"));
        // The camera is moved back and turned off-axis, so the card corners depend on the view.
        camera->localTransform = Transform(Vector3(0, 0, -20),
                                           Quaternion::FromAxisAngle(Vector3(0.3f, 1, 0.2f).Normalized(), 0.8f),
                                           Vector3(1, 1, 1));
        camera->UpdateGeometricState(0.0, true);
        renderer->SetCamera(camera.Get());
    }
    void TearDown() override
    {
        // Clears the camera and geometry the renderer refers to before it is destroyed.
        renderer->SetCamera(nullptr);
        renderer->SetCurrentGeometry(nullptr);
        DestroyRenderer();
    }

    // A sprite system of `count` particles in the air, spread out a little.
    Pointer<SpriteParticleSystem> Sprites(int32_t maxParticles, int32_t count)
    {
        Pointer<SpriteParticleSystem> system = new SpriteParticleSystem(String("glow"));
        system->SetMaxParticles(maxParticles);
        system->burstCount = count;
        // A long interval, so the single update below emits one burst of count particles; sizes
        // stay at 2.
        system->intervalBase = 100.0f;
        system->startSizeBase = system->endSizeBase = 2.0f;
        system->UpdateWorldData(0.1);
        return system;
    }

    int DrawsOf(const std::string& event) const
    {
        // Counts recorded events that equal the given text, such as "draw 5".
        return int(std::count(renderer->screen.begin(), renderer->screen.end(), event));
    }

    SpriteRenderer* renderer = nullptr;
    Pointer<Camera> camera;
};

} // namespace

TEST_F(ParticleDrawTest, PointSpritesHoldOnePointAParticle)
{
    renderer->SetPointSprites(true);
    Pointer<SpriteParticleSystem> system = Sprites(8, 5);
    ASSERT_TRUE(system->HasPointSpriteBuffers());
    EXPECT_EQ(system->GetPrimitiveType(), PrimitivePoints);
    ASSERT_TRUE(system->vertices && system->colors && system->pointSizes && system->GetTextureCoordinates(0));
    // Point buffers are sized to the pool of 8, one element per particle, while the primitive
    // count of 5 follows the live particles.
    EXPECT_EQ(system->vertices->GetCount(), 8);
    EXPECT_EQ(system->pointSizes->GetCount(), 8);
    EXPECT_EQ(system->GetTextureCoordinates(0)->GetCount(), 8);
    EXPECT_EQ(system->GetPrimitiveCount(), 5);
    // Newest first, as the live list holds them.
    const Particle* p = system->GetLiveParticles();
    // Element 0 holds the newest particle, the head of the live list.
    EXPECT_TRUE(Near(static_cast<Vector3Buffer*>(system->vertices.Get())->GetElements()[0], p->position));
    EXPECT_EQ(system->pointSizes->GetElements()[0], 2.0f);
    // The vertex buffer is marked changed after filling.
    EXPECT_TRUE(system->vertices->IsChanged());

    system->Draw(*renderer);
    EXPECT_EQ(DrawsOf("draw 5"), 1);
    EXPECT_TRUE(renderer->overreachingDraws.empty());
}

TEST_F(ParticleDrawTest, CardsFaceTheCameraWithSixVerticesAParticle)
{
    renderer->SetPointSprites(false);
    Pointer<SpriteParticleSystem> system = Sprites(4, 3);
    ASSERT_FALSE(system->HasPointSpriteBuffers());
    EXPECT_EQ(system->GetPrimitiveType(), PrimitiveTriangles);
    // Cards carry no point sizes. A pool of 4 at 6 vertices a particle gives 24, and 3 live
    // particles give 6 triangles.
    EXPECT_EQ(system->pointSizes, nullptr);
    ASSERT_NE(system->vertices, nullptr);
    EXPECT_EQ(system->vertices->GetCount(), 24);
    EXPECT_EQ(system->GetPrimitiveCount(), 6);
    const auto* uv = static_cast<Vector2Buffer*>(system->GetTextureCoordinates(0));
    // The same six texture coordinates repeat for every particle slot, the unused ones included.
    const Vector2 expected[6] = { { 0, 1 }, { 0, 0 }, { 1, 1 }, { 0, 0 }, { 1, 0 }, { 1, 1 } };
    for (int32_t i = 0; i < 24; ++i) {
        EXPECT_EQ(uv->GetElements()[i].x, expected[i % 6].x) << i;
        EXPECT_EQ(uv->GetElements()[i].y, expected[i % 6].y) << i;
    }
    // Every corner lies in the plane through the particle square to the view, half the
    // size away from it; the two triangles share the upper-left and lower-right corners.
    const Vector3* corners = static_cast<Vector3Buffer*>(system->vertices.Get())->GetElements();
    const Vector3 centre = system->GetLiveParticles()->position;
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_NEAR((corners[i] - centre).Dot(camera->GetWorldDirection()), 0.0f, 1e-5f) << i;
        EXPECT_NEAR((corners[i] - centre).Length(), 1.0f, 1e-5f) << i;
    }
    EXPECT_TRUE(Near(corners[1], corners[3]) && Near(corners[2], corners[5]));
    // Corners 0 and 4 lie opposite each other, so their midpoint is the particle's centre.
    EXPECT_TRUE(Near(corners[0] + corners[4], centre * 2.0f));
    EXPECT_GT((corners[4] - corners[0]).Dot(camera->GetWorldRight()), 0.0f); // left to right
    EXPECT_GT((corners[1] - corners[0]).Dot(camera->GetWorldUp()), 0.0f);    // lower to upper

    system->Draw(*renderer);
    EXPECT_EQ(DrawsOf("draw 6"), 1);
    EXPECT_TRUE(renderer->overreachingDraws.empty());

    // Without a camera nothing is filled or drawn.
    renderer->SetCamera(nullptr);
    // Without a camera there is no view for the cards to face, and the update leaves no
    // primitives.
    system->UpdateWorldData(0.1);
    EXPECT_EQ(system->GetPrimitiveCount(), 0);
}

TEST_F(ParticleDrawTest, DrawsStayInsideTheBuffersWhateverChanges)
{
    // The renderer gains point sprites: the next update makes point buffers.
    renderer->SetPointSprites(false);
    Pointer<SpriteParticleSystem> system = Sprites(6, 6);
    renderer->SetPointSprites(true);
    // After the renderer gains point sprites, the next update replaces the cards with point
    // buffers.
    system->UpdateWorldData(0.1);
    EXPECT_TRUE(system->HasPointSpriteBuffers());
    EXPECT_EQ(system->GetPrimitiveCount(), 6);

    // Shorter buffers than the count filled: the draw asks for what they hold.
    system->SetColors(new ColorBuffer(2));
    renderer->screen.clear();
    system->DrawSorted(*renderer);
    EXPECT_EQ(DrawsOf("draw 2"), 1);
    // Without vertices, both draw paths avoid touching streams that are not there.
    system->SetVertices(nullptr);
    system->Draw(*renderer);
    system->DrawSorted(*renderer);
    EXPECT_TRUE(renderer->overreachingDraws.empty());

    // A pool of 0 has no buffers and draws nothing.
    Pointer<SpriteParticleSystem> empty = Sprites(0, 5);
    // With a pool of 0 nothing is emitted, no buffers exist and the renderer records nothing.
    EXPECT_EQ(empty->GetLiveCount(), 0);
    EXPECT_EQ(empty->vertices, nullptr);
    renderer->screen.clear();
    empty->Draw(*renderer);
    EXPECT_TRUE(renderer->screen.empty());
}

TEST_F(ParticleDrawTest, BlendedSpritesWaitInTheSortedList)
{
    renderer->SetPointSprites(true);
    Pointer<SpriteParticleSystem> system = Sprites(8, 3);
    // A blended effect makes Draw queue the system in the renderer's sorted list; drawing happens
    // at FlushSortedGeometry.
    system->GetEffect()->blended = true;
    system->Draw(*renderer);
    EXPECT_EQ(renderer->GetSortedGeometryCount(), 1);
    EXPECT_EQ(DrawsOf("draw 3"), 0);
    renderer->FlushSortedGeometry();
    EXPECT_EQ(DrawsOf("draw 3"), 1);
}

namespace {

// A template that notes where, how large and in which colour it is drawn.
class TemplateProbe : public Triangles {
public:
    // A single triangle with a ColorEffect. Instead of drawing, DrawSorted records the world
    // placement, scale and colour set for each copy.
    TemplateProbe() : Triangles(String("probe"))
    {
        SetVertices(new Vector3Buffer(3));
        IntBuffer* order = new IntBuffer(3);
        for (int32_t i = 0; i < 3; ++i)
            order->GetElements()[i] = i;
        SetIndices(order);
        SetEffect(new ColorEffect());
        worldBoundUpdate = false; // never culled: its world bound stays where the test put it
    }
    void DrawSorted(Renderer&) override
    {
        places.push_back(worldTransform.translation);
        sizes.push_back(worldTransform.scale.x);
        tints.push_back(static_cast<ColorEffect*>(GetEffect())->color);
    }
    std::vector<Vector3> places;
    std::vector<float> sizes;
    std::vector<Color> tints;
};

} // namespace

TEST_F(ParticleDrawTest, NodeSystemDrawsItsTemplateOncePerParticleAndPutsItBack)
{
    renderer->SetCamera(nullptr); // nothing culled
    Pointer<TemplateProbe> probe = new TemplateProbe();
    // The probe's own placement, which the checks below expect to be restored after the copies are
    // drawn.
    probe->worldTransform = Transform(Vector3(1, 2, 3), Quaternion::FromAxisAngle(Vector3(0, 1, 0), 0.5f),
                                      Vector3(1, 1, 1));
    static_cast<ColorEffect*>(probe->GetEffect())->color = Color(0.1f, 0.2f, 0.3f, 0.4f);
    Pointer<NodeParticleSystem> system = System(10, 100.0f, 4);
    system->speedBase = 1.0f;
    // A cone of Pi spreads the particles, so each copy gets a different place.
    static_cast<PointEmitter*>(system->GetEmitter())->maxAngle = Pi;
    system->startSizeBase = 3.0f;
    system->startColorBase = Color(1, 0.5f, 0.25f, 1);
    system->SetTemplate(probe.Get());
    system->UpdateWorldData(0.1);
    // The first update emits 4 particles at the origin, and the second moves them apart at speed
    // 1.
    system->UpdateWorldData(0.5);
    ASSERT_EQ(system->GetLiveCount(), 4);

    system->Draw(*renderer);
    ASSERT_EQ(probe->places.size(), 4u);
    size_t i = 0;
    // Copies are drawn in live-list order, each with its particle's position, size and colour.
    for (const Particle* p = system->GetLiveParticles(); p; p = p->next, ++i) {
        EXPECT_TRUE(Near(probe->places[i], p->position)) << i;
        EXPECT_EQ(probe->sizes[i], p->size) << i;
        EXPECT_EQ(probe->tints[i].g, p->color.g) << i;
    }
    // After the copies, the probe has its own transform and colour again.
    EXPECT_TRUE(Near(probe->worldTransform.translation, Vector3(1, 2, 3)));
    EXPECT_EQ(probe->worldTransform.scale.x, 1.0f);
    EXPECT_EQ(static_cast<ColorEffect*>(probe->GetEffect())->color.g, 0.2f);

    // A blended template: the system waits in the sorted list and draws its copies there.
    probe->places.clear();
    // A blended template makes the system queue itself, so the copies appear only when the sorted
    // list is flushed.
    probe->GetEffect()->blended = true;
    system->Draw(*renderer);
    EXPECT_TRUE(probe->places.empty());
    EXPECT_EQ(renderer->GetSortedGeometryCount(), 1);
    renderer->FlushSortedGeometry();
    EXPECT_EQ(probe->places.size(), 4u);

    // A template that is itself a node particle system draws nothing of its own while it
    // stands in for particles, so nested templates cannot multiply.
    probe->places.clear();
    probe->GetEffect()->blended = false;
    // The outer system's template is the system whose own template is the probe. Drawing the outer
    // system records nothing in the probe.
    Pointer<NodeParticleSystem> outer = System(10, 100.0f, 3);
    outer->SetTemplate(system.Get());
    outer->UpdateWorldData(0.1);
    outer->Draw(*renderer);
    EXPECT_TRUE(probe->places.empty());
}

// --- controllers -------------------------------------------------------------------------

TEST(IntervalParticleSystemController, EmitsAtTheStartOfEachPeriod)
{
    // Stopped after each update of 0.25 s; at an equal place the flag stays as it was.
    const struct {
        float period, onTime;
        bool startStopped;
        // Ten steps of 0.25 s. In the first case, step 1 sits exactly at onTime 0.5 and keeps the
        // flag off, steps 2–6 are past it, step 7 wraps to 0 and turns emission on, and step 9
        // sits exactly at 0.5 again.
        std::vector<bool> stopped;
    } cases[] = {
        { 2.0f, 0.5f, true, { false, false, true, true, true, true, true, false, false, false } },
        { 2.0f, 2.0f, true, { false, false, false, false, false, false, false, false, false, false } },
        { 2.0f, 3.0f, true, { false, false, false, false, false, false, false, false, false, false } },
        { 1.0f, 0.0f, false, { true, true, true, true, true, true, true, true, true, true } },
        // Where the place is exactly onTime (here every update) the flag stays.
        { 0.25f, 0.0f, false, { false, false, false, false, false, false, false, false, false, false } },
        // A period of 0 places nothing: the flag stays.
        { 0.0f, 0.5f, true, { true, true, true, true, true, true, true, true, true, true } },
    };
    for (const auto& c : cases) {
        Pointer<NodeParticleSystem> system = System(10, 1.0f, 1);
        system->emissionStopped = c.startStopped;
        // AttachController takes the controller's reference, so no Pointer is kept here.
        IntervalParticleSystemController* controller = new IntervalParticleSystemController();
        controller->period = c.period;
        controller->onTime = c.onTime;
        system->AttachController(controller);
        for (size_t step = 0; step < c.stopped.size(); ++step) {
            controller->Update(0.25);
            EXPECT_EQ(system->emissionStopped, c.stopped[step])
                << "period " << c.period << " on " << c.onTime << " step " << step;
        }
    }
}

TEST(IntervalParticleSystemController, PatternKeepsGoingAfterAMonth)
{
    Pointer<NodeParticleSystem> system = System(10, 1.0f, 1);
    IntervalParticleSystemController* controller = new IntervalParticleSystemController();
    controller->period = 2.0f;
    controller->onTime = 0.5f;
    system->AttachController(controller);
    // Thirty days is a whole number of 2-second periods, so the place lands at the period's start
    // and emission is on. The 60 frames after it reach about 1 s into the period.
    controller->Update(30.0 * 24 * 3600);
    EXPECT_FALSE(system->emissionStopped);
    for (int frame = 0; frame < 60; ++frame)
        controller->Update(1.0 / 60);
    EXPECT_TRUE(system->emissionStopped); // a second into the period
    EXPECT_NEAR(controller->GetElapsed(), 1.0f, 1e-3f);
}

TEST(IntervalParticleSystemController, InactiveControllerKeepsItsClockAndTheFlag)
{
    Pointer<NodeParticleSystem> system = System(10, 1.0f, 1);
    IntervalParticleSystemController* controller = new IntervalParticleSystemController();
    system->AttachController(controller);
    controller->SetActive(false);
    // While inactive, the controller neither counts time nor touches the flag.
    controller->Update(0.75);
    EXPECT_EQ(controller->GetElapsed(), 0.0f);
    EXPECT_FALSE(system->emissionStopped);
    controller->SetActive(true);
    controller->Update(0.75);
    EXPECT_TRUE(system->emissionStopped);
}

namespace {

GenParticlesAnimation* Flags(std::initializer_list<std::pair<double, bool>> keys)
{
    // A flag track whose keys switch emission; the caller passes it to the controller.
    GenParticlesAnimation* animation = new GenParticlesAnimation();
    for (const auto& key : keys) {
        FlagKeyframe* flag = new FlagKeyframe();
        flag->time = key.first;
        flag->flag = key.second;
        animation->AddKeyframe(flag);
    }
    return animation;
}

} // namespace

TEST(GenParticlesAnimationController, FlagTrackSwitchesEmission)
{
    Pointer<NodeParticleSystem> system = System(10, 1.0f, 1);
    GenParticlesAnimationController* controller = new GenParticlesAnimationController();
    system->AttachController(controller);
    // Without frames emission is on.
    system->emissionStopped = true;
    // With no frames, the controller turns emission on.
    controller->Update(0.1);
    EXPECT_FALSE(system->emissionStopped);

    // On for the first half of a 2-second track, off for the second.
    GenParticlesAnimation* flags = Flags({ { 0.0, true }, { 0.5, false } });
    controller->AddAnimation(flags);
    controller->AddFrame(AnimationFrame(flags, AnimationFrame::Loop, 0.0, 1.0));
    // The frame loops over the whole track, and the track lasts 2 s, so the key at 0.5 falls at 1
    // s.
    controller->SetTrackPeriod(2.0);
    const struct {
        double step;
        bool stopped;
    } steps[] = { { 0.5, false }, { 0.75, true }, { 0.5, true }, { 0.5, false } };
    for (const auto& s : steps) {
        controller->Update(s.step);
        EXPECT_EQ(system->emissionStopped, s.stopped) << controller->GetPhase();
    }

    // Node keys handed to this player by a file are passed over: emission is on.
    Pointer<NodeParticleSystem> second = System(10, 1.0f, 1);
    Pointer<GenParticlesAnimationController> other = new GenParticlesAnimationController();
    // A NodeAnimation carries no flags. The controller keeps it as a stage but leaves emission on.
    NodeAnimation* moves = new NodeAnimation();
    moves->AddKeyframe(new NodeKeyframe());
    other->AddAnimation(moves);
    other->AddFrame(AnimationFrame(moves, AnimationFrame::Loop, 0.0, 1.0));
    other->SetTrackPeriod(1.0);
    second->AttachController(other.Get());
    second->emissionStopped = true;
    other->Update(0.1);
    ASSERT_GT(other->GetStageCount(), 0);
    EXPECT_EQ(other->GetStage(0).animation.Get(), moves);
    EXPECT_FALSE(second->emissionStopped);
}

TEST(ParticleControllers, DestroyingEitherControllerResumesEmission)
{
    const std::vector<std::function<Controller*()>> makers = {
        [] {
            IntervalParticleSystemController* c = new IntervalParticleSystemController();
            c->period = 1.0f;
            c->onTime = 0.1f;
            return c;
        },
        [] {
            GenParticlesAnimationController* c = new GenParticlesAnimationController();
            GenParticlesAnimation* off = Flags({ { 0.0, false } });
            c->AddAnimation(off);
            c->AddFrame(AnimationFrame(off, AnimationFrame::Loop, 0.0, 1.0));
            c->SetTrackPeriod(1.0);
            return c;
        },
    };
    for (size_t i = 0; i < makers.size(); ++i) {
        Pointer<NodeParticleSystem> system = System(10, 1.0f, 1);
        system->AttachController(makers[i]());
        // Half a second in, each controller has stopped emission: the interval one is past its
        // onTime of 0.1, and the flag track holds a single false.
        system->UpdateWorldData(0.5);
        ASSERT_TRUE(system->emissionStopped) << i;
        // Detaching drops the list's reference to the controller, and the test name ties emission
        // resuming to the controller's destruction.
        system->DetachAllControllers();
        EXPECT_FALSE(system->emissionStopped) << i;
        // A controller that outlives its system (shared with another object) goes safely.
        const Pointer<Controller> kept = makers[i]();
        system->AttachController(kept.Get());
        // Dropping the system's last Pointer destroys it, and the kept controller then reports no
        // controlled object.
        system = nullptr;
        EXPECT_EQ(kept->GetControlledObject(), nullptr) << i;
    }
}
