/*
 * Runs the particle pool and its simulation. Records come from blocks grown on demand and are
 * threaded through their next fields onto a live list (newest first) or a free list.
 * UpdateWorldData ages and moves the live list, returns dead records to the free list, then emits
 * bursts through EmitBurst, which takes records through TakeRecord and GrowPool and starts each
 * from the emitter. UpdateWorldBound wraps the live positions in a sphere. SetMaxParticles clears
 * both lists before resizing the buffers, and Load calls it before it reads the other values.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/core/Controller.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/particles/PointEmitter.h"
#include "engine/scene/SphereBoundingVolume.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(ParticleSystem, GeometryNode, "Vorn.ParticleSystem")

// A block of records: this header, then `count` records in one allocation, so that the
// particles of a system lie together in memory whatever order they die in.
struct ParticleSystem::RecordBlock {
    RecordBlock* next;
    int32_t count;

    // Rounds the header up to a multiple of the particle alignment so the records after it are
    // aligned: with 8-byte pointers and 8-byte alignment, (8 + 4 + 7) / 8 * 8 = 16 bytes.
    static constexpr size_t HeaderSize = (sizeof(RecordBlock*) + sizeof(int32_t) + alignof(Particle) - 1) /
                                         alignof(Particle) * alignof(Particle);
    Particle* Records() { return reinterpret_cast<Particle*>(reinterpret_cast<char*>(this) + HeaderSize); }
};

namespace {

// Blocks grow with the pool, from a few records to this many.
constexpr int32_t SmallestBlock = 16;
constexpr int32_t LargestBlock = 1024;

// Uniform in [-s, s], one draw.
float Spread(float s)
{
    // Written as the low end plus a unit draw times the width: s = 2 gives -2 + u * 4. A negative
    // s reverses the ends but still stays within [-|s|, |s|].
    return -s + UnitRandom() * (s - -s);
}

// The spread vector is drawn blue, green, red, alpha.
Color DrawColor(const Color& base, const Color& spread)
{
    const float b = Spread(spread.b);
    const float g = Spread(spread.g);
    const float r = Spread(spread.r);
    const float a = Spread(spread.a);
    return Color(base.r + r, base.g + g, base.b + b, base.a + a);
}

// At least 0; a value that is not a number becomes 0.
float NotNegative(float value)
{
    return value >= 0.0f ? value : 0.0f;
}

int32_t NotNegative(int32_t value)
{
    return value >= 0 ? value : 0;
}

PointEmitter* AsPointEmitter(Emitter* emitter)
{
    // Null, or any emitter not of the PointEmitter kind, gives null, so callers touch node only on
    // point emitters.
    return emitter && emitter->IsKindOf(PointEmitter::TYPE) ? static_cast<PointEmitter*>(emitter) : nullptr;
}

} // namespace

ParticleSystem::ParticleSystem(const String& nodeName) : GeometryNode(nodeName)
{
    // On failure the system is left with no emitter, and EmitBurst then emits nothing because it
    // checks for a null emitter.
    PointEmitter* start = new (std::nothrow) PointEmitter();
    if (!start)
        LogError("Недостаточно памяти для создания эмиттера системы частиц. ID[%d]", GetID());
    SetEmitter(start);
}

ParticleSystem::~ParticleSystem()
{
    // Records are freed first, then the emitter is unset so that a point emitter held elsewhere no
    // longer points at this system.
    ClearParticles();
    SetEmitter(nullptr);
    // A controller shared with another object may outlive this system; the particle
    // controllers switch emission back on as they go, so none may still point here.
    for (int32_t i = 0; i < GetControllerCount(); ++i) {
        const Pointer<Controller> controller = GetController(i);
        if (controller->GetControlledObject() == this)
            controller->SetControlledObject(nullptr);
    }
}

void ParticleSystem::SetEmitter(Emitter* newEmitter)
{
    // An emitter may outlive this system in another one's hands: it must not point back.
    if (PointEmitter* old = AsPointEmitter(emitter.Get()))
        if (old->node == this)
            old->node = nullptr;
    emitter = newEmitter;
    if (PointEmitter* point = AsPointEmitter(newEmitter))
        point->node = this;
}

// --- pool --------------------------------------------------------------------------------

void ParticleSystem::ClearParticles()
{
    while (RecordBlock* block = blocks) {
        blocks = block->next;
        ::operator delete(block);
    }
    liveParticles = nullptr;
    freeParticles = nullptr;
    liveCount = 0;
    numRecords = 0;
}

void ParticleSystem::SetMaxParticles(int32_t count)
{
    // Above MaxPoolSize the count is clamped with a warning, and below 0 NotNegative makes it 0,
    // so a count of -5 gives a pool that emits nothing.
    if (count > MaxPoolSize) {
        LogWarning("Размер пула частиц [%d] больше допустимого [%d]: взят допустимый. ID[%d] Имя[%s]", count,
                   MaxPoolSize, GetID(), GetName().GetBuffer());
        count = MaxPoolSize;
    }
    maxParticles = NotNegative(count);
    // Every record is freed even when the count is unchanged, so any call drops all live
    // particles.
    ClearParticles();
    ResizeBuffers();
}

// Sizes the new block to the current record count within [SmallestBlock, LargestBlock], never past
// maxParticles. With maxParticles 100 the blocks are 16, 16 and 32, then min(100 - 64, 64) = 36.
// It is reached only from TakeRecord with an empty free list, so every record is live and
// numRecords equals liveCount, which EmitBurst keeps below maxParticles; the count is therefore at
// least 1.
bool ParticleSystem::GrowPool()
{
    // Only called with every record live, so the pool still has room for one more.
    const int32_t count = std::min(maxParticles - numRecords, std::clamp(numRecords, SmallestBlock, LargestBlock));
    void* memory = ::operator new(RecordBlock::HeaderSize + size_t(count) * sizeof(Particle), std::nothrow);
    if (!memory) {
        LogError("Недостаточно памяти для создания частиц. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return false;
    }
    // The header is constructed in place at the start of the allocation and pushed onto the block
    // list, and the records follow it at HeaderSize.
    RecordBlock* block = new (memory) RecordBlock{ blocks, count };
    blocks = block;
    numRecords += count;
    Particle* records = block->Records();
    // Linked so that the block's first record is taken first.
    for (int32_t i = count - 1; i >= 0; --i) {
        // Each record is constructed in place once; EmitBurst later sets every field but next
        // before the particle goes live.
        Particle* record = new (&records[i]) Particle();
        record->next = freeParticles;
        freeParticles = record;
    }
    return true;
}

Particle* ParticleSystem::TakeRecord()
{
    // Grows only when the free list is empty; a failed growth gives null, and the caller ends the
    // burst.
    if (!freeParticles && !GrowPool())
        return nullptr;
    Particle* record = freeParticles;
    freeParticles = record->next;
    return record;
}

// --- update ------------------------------------------------------------------------------

void ParticleSystem::UpdateWorldData(double elapsedSeconds)
{
    // A NaN, zero or negative time gives 0, and a time beyond the float range is capped at
    // MaxFloat before the cast, so dt is a finite float that is not negative.
    const float dt = elapsedSeconds > 0.0 ? static_cast<float>(std::fmin(elapsedSeconds, double(MaxFloat))) : 0.0f;
    GeometryNode::UpdateWorldData(elapsedSeconds);

    // Walks by a pointer to the link, so a dead record is unlinked in place without a
    // previous-node variable; the link moves on only past survivors.
    Particle** link = &liveParticles;
    while (Particle* p = *link) {
        p->age += dt;
        // Written so that a life that is no number ends at once rather than never.
        if (!(p->age <= p->life)) {
            *link = p->next;
            p->next = freeParticles;
            freeParticles = p;
            --liveCount;
            continue;
        }
        // f runs from 0 at birth to 1 at the end of the life. A life of 0 that survives (age 0
        // with dt 0) takes f 0 rather than dividing by zero. Example: life 4, age 1, startSize 2
        // and endSize 6 give f 0.25 and size 3.
        const float f = p->life > 0.0f ? p->age / p->life : 0.0f;
        p->velocity += p->acceleration * dt;
        p->position += p->velocity * dt;
        p->size = p->startSize + f * (p->endSize - p->startSize);
        p->color.r = (p->endColor.r - p->startColor.r) * f + p->startColor.r;
        p->color.g = (p->endColor.g - p->startColor.g) * f + p->startColor.g;
        p->color.b = (p->endColor.b - p->startColor.b) * f + p->startColor.b;
        p->color.a = (p->endColor.a - p->startColor.a) * f + p->startColor.a;
        link = &p->next;
    }

    // Stopping emission leaves the accumulator untouched, so emission resumes from the time
    // gathered before the stop.
    if (emissionStopped)
        return;
    emitAccumulator += dt;
    // The comparison is with the interval drawn by the previous burst, so one update can
    // emit several bursts.
    for (int32_t round = 0; emitAccumulator > emitInterval; ++round) {
        // Once MaxEmissionRounds bursts have run, the remaining time is dropped rather than
        // carried. With an interval of 0, every round passes the test until this limit.
        if (round == MaxEmissionRounds) {
            emitAccumulator = 0.0f;
            break;
        }
        emitAccumulator -= emitInterval;
        // Drawn before the burst it follows: base 1 with spread 0.25 gives an interval in [0.75,
        // 1.25].
        emitInterval = intervalBase + Spread(intervalSpread);
        // 64 bits: a file may hold counts near the 32-bit limit.
        const int64_t extra = burstSpread >= 1 ? std::rand() % (2 * int64_t(burstSpread)) : 0;
        // The target is an absolute count. burstCount 10, burstSpread 3 and extra in [0, 5] give
        // the live count plus 7 to 12. A target at or below the live count emits nothing.
        const int64_t target = int64_t(liveCount) + burstCount + extra - burstSpread;
        if (!EmitBurst(target))
            break; // out of memory: try again next update
    }
}

bool ParticleSystem::EmitBurst(int64_t targetCount)
{
    // Stops at the pool limit even when the target is higher, so a full pool skips the rest of the
    // burst without a message.
    while (liveCount < maxParticles && liveCount < targetCount) {
        Particle* p = TakeRecord();
        if (!p)
            return false;
        Vector3 start;
        Vector3 direction;
        if (!emitter || !emitter->Emit(start, direction)) {
            // Nothing to emit from: the record goes back and the burst ends.
            p->next = freeParticles;
            freeParticles = p;
            return true;
        }
        // Pushed onto the front, which keeps the live list newest first.
        p->next = liveParticles;
        liveParticles = p;
        ++liveCount;
        p->position = start;
        p->velocity = direction * (speedBase + Spread(speedSpread));
        // The acceleration draws are made y, x, z; reordering them changes which value of the
        // random sequence each axis takes.
        const float ay = Spread(accelerationSpread.y);
        const float ax = Spread(accelerationSpread.x);
        const float az = Spread(accelerationSpread.z);
        p->acceleration = accelerationBase + Vector3(ax, ay, az);
        p->age = 0.0f;
        p->startColor = DrawColor(startColorBase, startColorSpread);
        p->color = p->startColor;
        p->endColor = DrawColor(endColorBase, endColorSpread);
        p->startSize = startSizeBase + Spread(startSizeSpread);
        p->size = p->startSize;
        p->endSize = endSizeBase + Spread(endSizeSpread);
        // A spread larger than lifeBase can give a negative life, which fails the age <= life test
        // on the next update, so the particle is freed at once.
        p->life = lifeBase + Spread(lifeSpread);
    }
    return true;
}

float ParticleSystem::ParticleReach(float size) const
{
    // The base reach is the size itself, with the sign dropped so a negative size still widens the
    // bound.
    return std::fabs(size);
}

void ParticleSystem::UpdateWorldBound()
{
    // Falls back to the base bound when there are no live particles, when bound updates are off,
    // or when the world bound is missing or not a sphere.
    if (!liveParticles || !worldBoundUpdate || !worldBound || !worldBound->IsKindOf(SphereBoundingVolume::TYPE)) {
        GeometryNode::UpdateWorldBound();
        return;
    }
    // Starts the box at the newest particle, so min and max need no sentinel values.
    Vector3 low = liveParticles->position;
    Vector3 high = low;
    float largest = 0.0f;
    for (const Particle* p = liveParticles; p; p = p->next) {
        low = Vector3(std::fmin(low.x, p->position.x), std::fmin(low.y, p->position.y), std::fmin(low.z, p->position.z));
        high = Vector3(std::fmax(high.x, p->position.x), std::fmax(high.y, p->position.y),
                       std::fmax(high.z, p->position.z));
        largest = std::fmax(largest, std::fabs(p->size));
    }
    // The sphere is centred on the box and reaches its corner plus the largest reach: particles at
    // (0,0,0) with size 1 and at (2,0,0) with size 3 give centre (1,0,0) and radius 1 + 3 = 4.
    const Vector3 center = (low + high) * 0.5f;
    static_cast<SphereBoundingVolume*>(worldBound.Get())->Set(center, (high - center).Length() + ParticleReach(largest));
}

void ParticleSystem::Draw(Renderer&) {}

ParticleSystem* GetControlledParticleSystem(const Controller& controller)
{
    Object* controlled = controller.GetControlledObject();
    // The type is checked at run time, so a controller on any other kind of object gives null.
    return controlled && controlled->IsKindOf(ParticleSystem::TYPE) ? static_cast<ParticleSystem*>(controlled)
                                                                     : nullptr;
}

void ParticleSystem::ResizeBuffers() {}

// --- search ------------------------------------------------------------------------------

Object* ParticleSystem::GetObjectByName(const String& wanted)
{
    if (Object* found = GeometryNode::GetObjectByName(wanted))
        return found;
    return emitter ? emitter->GetObjectByName(wanted) : nullptr;
}

void ParticleSystem::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    GeometryNode::CollectObjectsByType(type, found);
    if (emitter)
        emitter->CollectObjectsByType(type, found);
}

// --- streaming ---------------------------------------------------------------------------

int ParticleSystem::Save(Stream& stream)
{
    const char* const name = GetName().GetBuffer();
    if (GeometryNode::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    // The write order here must match the read order in Load field by field.
    stream.WriteInt32(maxParticles);
    stream.WriteFloat(intervalBase);
    stream.WriteFloat(intervalSpread);
    stream.WriteInt32(burstCount);
    stream.WriteInt32(burstSpread);
    stream.WriteColor(startColorBase);
    stream.WriteColor(startColorSpread);
    stream.WriteColor(endColorBase);
    stream.WriteColor(endColorSpread);
    stream.WriteFloat(speedBase);
    stream.WriteFloat(speedSpread);
    stream.WriteVector3(accelerationBase);
    stream.WriteVector3(accelerationSpread);
    stream.WriteFloat(lifeBase);
    stream.WriteFloat(lifeSpread);
    stream.WriteFloat(startSizeBase);
    stream.WriteFloat(startSizeSpread);
    stream.WriteFloat(endSizeBase);
    stream.WriteFloat(endSizeSpread);
    // The stream status is checked once, after all the plain writes.
    if (stream.GetStatus() != 0) {
        LogError("Невозможно сохранить данные системы частиц. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    if (stream.WriteObject(emitter.Get()) != 0) {
        LogError("Невозможно сохранить эмиттер системы частиц. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int ParticleSystem::Load(Stream& stream)
{
    if (GeometryNode::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    const char* const name = GetName().GetBuffer();
    int32_t count = 0;
    stream.ReadInt32(count);
    // Runs before the other values are read, so the old particles are cleared and the buffers
    // resized even if a later read fails.
    SetMaxParticles(count);
    stream.ReadFloat(intervalBase);
    stream.ReadFloat(intervalSpread);
    stream.ReadInt32(burstCount);
    stream.ReadInt32(burstSpread);
    stream.ReadColor(startColorBase);
    stream.ReadColor(startColorSpread);
    stream.ReadColor(endColorBase);
    stream.ReadColor(endColorSpread);
    stream.ReadFloat(speedBase);
    stream.ReadFloat(speedSpread);
    stream.ReadVector3(accelerationBase);
    stream.ReadVector3(accelerationSpread);
    stream.ReadFloat(lifeBase);
    stream.ReadFloat(lifeSpread);
    stream.ReadFloat(startSizeBase);
    stream.ReadFloat(startSizeSpread);
    stream.ReadFloat(endSizeBase);
    stream.ReadFloat(endSizeSpread);
    // Spreads, counts, lives and sizes are clamped to at least 0, with NaN becoming 0. speedBase,
    // the colours and the acceleration keep their sign, so a negative speed sends particles
    // against the emitter's direction.
    intervalBase = NotNegative(intervalBase);
    intervalSpread = NotNegative(intervalSpread);
    burstCount = NotNegative(burstCount);
    burstSpread = NotNegative(burstSpread);
    speedSpread = NotNegative(speedSpread);
    lifeBase = NotNegative(lifeBase);
    lifeSpread = NotNegative(lifeSpread);
    startSizeBase = NotNegative(startSizeBase);
    startSizeSpread = NotNegative(startSizeSpread);
    endSizeBase = NotNegative(endSizeBase);
    endSizeSpread = NotNegative(endSizeSpread);
    // Both at 0 make the first update with positive time emit at once, since the accumulator then
    // exceeds the interval.
    emitAccumulator = 0.0f;
    emitInterval = 0.0f;
    if (stream.GetStatus() != 0) {
        LogError("Невозможно загрузить данные системы частиц. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    Emitter* loaded = nullptr;
    if (stream.ReadOwnedObject(loaded) != 0) {
        LogError("Невозможно загрузить эмиттер системы частиц. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    // Replaces the constructor's point emitter and unlinks it from this system; a null reference
    // in the file leaves the system with no emitter.
    SetEmitter(loaded);
    return StatusOk;
}

} // namespace Vorn
