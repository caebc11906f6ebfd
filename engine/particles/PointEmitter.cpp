/*
 * Implements the cone emitter and its streaming. Emit draws a direction about +y with
 * DrawConeDirection, places it at the node's world origin and turns it by the node's world
 * transform. Load reads the two angles and keeps them ordered.
 */
#include "engine/particles/PointEmitter.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/scene/Node.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(PointEmitter, Emitter, "Vorn.PointEmitter")

PointEmitter::PointEmitter(const String& emitterName) : Emitter(emitterName) {}

Vector3 PointEmitter::DrawConeDirection() const
{
    // A polar angle of 0 gives (0, 1, 0) whatever the azimuth. Before any transform the vector has
    // length 1 up to rounding, since sin² + cos² = 1 at both levels.
    const float azimuth = UnitRandom() * TwoPi;
    const float polar = minAngle + UnitRandom() * (maxAngle - minAngle);
    const float ring = std::sin(polar);
    return Vector3(ring * std::sin(azimuth), std::cos(polar), ring * std::cos(azimuth));
}

bool PointEmitter::Emit(Vector3& position, Vector3& direction)
{
    Vector3 d = DrawConeDirection();
    if (node) {
        position = node->worldTransform.translation;
        d = node->worldTransform.ApplyToVector(d);
    } else {
        position = Vector3();
    }
    // Normalised after the transform because the node's world scale changes the length.
    direction = d.Normalized();
    return true;
}

int PointEmitter::Save(Stream& stream)
{
    if (Object::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    stream.WriteFloat(maxAngle);
    stream.WriteFloat(minAngle);
    if (stream.GetStatus() != 0) {
        LogError("Невозможно сохранить данные системы частиц. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

namespace {

// At least the floor; a value that is not a number takes the floor too.
float AtLeast(float value, float floor)
{
    return value >= floor ? value : floor;
}

} // namespace

int PointEmitter::Load(Stream& stream)
{
    if (Object::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    float angle = 0.0f;
    stream.ReadFloat(angle);
    // maxAngle is read first and held at no less than the current minAngle, then minAngle is
    // capped at the new maxAngle. With minAngle 0 beforehand, file values max 1 and min 2 give max
    // 1 and min 1.
    maxAngle = AtLeast(AtLeast(angle, 0.0f), minAngle);
    // Reset so that a failed second read yields 0 rather than the first angle.
    angle = 0.0f;
    stream.ReadFloat(angle);
    minAngle = std::fmin(AtLeast(angle, 0.0f), maxAngle);
    if (stream.GetStatus() != 0) {
        LogError("Невозможно загрузить данные системы частиц. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
