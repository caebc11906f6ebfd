// A geometry node that simulates a pool of short-lived particles in world space: every
// update ages, moves and fades the live ones and, unless emission is stopped, emits new
// ones in bursts at intervals, each taking its start from the system's emitter. This base
// draws nothing; SpriteParticleSystem draws sprites and NodeParticleSystem a template
// node per particle. The live count never exceeds maxParticles, which a load keeps
// within [0, MaxPoolSize], and one update emits at most MaxEmissionRounds bursts, so
// neither a damaged file nor a long frame can make an update allocate or run without
// bound.
#pragma once

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Pointer.h"
#include "engine/core/Vector3.h"
#include "engine/particles/Emitter.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

class Controller;

// One particle's run-time record; not an Object and never stored. Records live in blocks
// that the system allocates as the pool grows and frees only when it is cleared, so a
// dead particle's record goes to the free list and is used again.
struct Particle {
    Vector3 position;     // world space
    Vector3 velocity;     // per second
    Vector3 acceleration; // per second squared
    Color color;          // startColor to endColor over the life
    Color startColor;
    Color endColor;
    float size;           // startSize to endSize over the life
    float startSize;
    float endSize;
    float life;           // seconds it lives
    float age;            // seconds since it was emitted
    Particle* next;       // the next record of its list
};

class ParticleSystem : public GeometryNode {
    VORN_DECLARE_CLASS(ParticleSystem)
public:
    // The largest pool a file may ask for: six vertices a particle stay far inside 32
    // bits, and a full pool of records and card buffers takes some 20 MB.
    static constexpr int32_t MaxPoolSize = 65536;
    // Bursts one update may emit; the accumulated time beyond them is dropped, so that an
    // interval of 0 (or one far below the frame time) fills the pool and no more.
    static constexpr int32_t MaxEmissionRounds = 1024;

    // Frees every record; the emitter and the controllers forget this system.
    ~ParticleSystem() override;

    // Streaming, after GeometryNode's part: maxParticles, the interval, burst, colour,
    // speed, acceleration, life and size values, then the emitter reference. A load
    // clears the particles, sizes the buffers for the pool and starts the emission clock
    // at 0, so the first update with time in it emits.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    // GeometryNode's search, then the emitter.
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    // Controllers, world transform and effect, then the particles: each live one ages by the
    // time (a time that is not a positive number counts as 0); one older than its life
    // goes to the free list, the others move (velocity first, then position by the new
    // velocity) and take size and colour at the fraction age / life. Then, unless
    // emission is stopped, the time is gathered and a burst emitted for every interval
    // it covers, each burst drawing the next interval.
    void UpdateWorldData(double elapsedSeconds) override;
    // The sphere around the live particles, widened by how far the largest one reaches;
    // without live particles, the model bound carried by the world transform.
    void UpdateWorldBound() override;
    // Nothing here.
    void Draw(Renderer& renderer) override;
    int32_t GetPrimitiveType() const override { return PrimitivePoints; }

    // (Re)creates the geometry buffers for maxParticles; nothing here.
    virtual void ResizeBuffers();

    // Pool --------------------------------------------------------------------------------
    // Clamps to [0, MaxPoolSize] (with a warning above it), frees every record and
    // resizes the buffers.
    void SetMaxParticles(int32_t count);
    int32_t GetMaxParticles() const { return maxParticles; }
    int32_t GetLiveCount() const { return liveCount; }
    // Newest first.
    const Particle* GetLiveParticles() const { return liveParticles; }
    // Frees the records of both lists.
    void ClearParticles();

    // Emission ----------------------------------------------------------------------------
    // Takes hold of the emitter; a PointEmitter (or derived) gets this system as its node.
    void SetEmitter(Emitter* newEmitter);
    Emitter* GetEmitter() const { return emitter.Get(); }
    float GetEmitAccumulator() const { return emitAccumulator; }
    float GetEmitInterval() const { return emitInterval; }

    // A value drawn "with spread s" is uniform in [base - s, base + s], one random draw
    // each. A burst emits burstCount plus an integer in [-burstSpread, burstSpread - 1].
    float intervalBase = 1.0f;   // seconds between bursts
    float intervalSpread = 0.0f;
    int32_t burstCount = 10;     // particles a burst
    int32_t burstSpread = 0;
    Color startColorBase = Color(1.0f, 1.0f, 1.0f, 1.0f);
    Color startColorSpread;
    Color endColorBase = Color(1.0f, 1.0f, 1.0f, 0.0f);
    Color endColorSpread;
    float speedBase = 1.0f;      // along the emitter's direction, per second
    float speedSpread = 0.0f;
    Vector3 accelerationBase;
    Vector3 accelerationSpread;
    float lifeBase = 5.0f;       // seconds
    float lifeSpread = 0.0f;
    float startSizeBase = 1.0f;
    float startSizeSpread = 0.0f;
    float endSizeBase = 1.0f;
    float endSizeSpread = 0.0f;
    bool emissionStopped = false; // switched by the particle controllers; not stored

protected:
    explicit ParticleSystem(const String& nodeName = String());

    // How far a particle of this size reaches from its position, for the world bound.
    virtual float ParticleReach(float size) const;

private:
    struct RecordBlock;

    // Emits one burst up to the target count; false when a record could not be made.
    bool EmitBurst(int64_t targetCount);
    // A record from the free list, or from a new block when the list is empty; null when
    // memory runs out.
    Particle* TakeRecord();
    bool GrowPool();

    int32_t maxParticles = 0;
    Particle* liveParticles = nullptr; // newest first
    Particle* freeParticles = nullptr;
    int32_t liveCount = 0;
    float emitAccumulator = 0.0f; // seconds gathered towards the next burst
    float emitInterval = 0.0f;    // seconds to the next burst, drawn after each
    Pointer<Emitter> emitter;     // a PointEmitter on this system from construction
    RecordBlock* blocks = nullptr; // every record allocated, newest block first
    int32_t numRecords = 0;        // records in the blocks, live or free
};

VORN_REGISTER_CLASS(ParticleSystem)

// The controller's object when it is a particle system, else null. An object that is
// being destroyed is no longer one by the time it lets go of its controllers, so a
// controller that goes with it leaves it alone.
ParticleSystem* GetControlledParticleSystem(const Controller& controller);

} // namespace Vorn
