// Emits from the origin of a node (normally the particle system that owns the emitter)
// into a cone around the node's local +y axis: the angle between a direction and the axis
// lies in [minAngle, maxAngle], drawn uniformly in angle (not over the sphere), and the
// azimuth uniformly all round. The node's world rotation and scale turn the cone.
#pragma once

#include "engine/core/MathUtil.h"
#include "engine/particles/Emitter.h"

namespace Vorn {

class Node;

class PointEmitter : public Emitter {
    VORN_DECLARE_CLASS(PointEmitter)
public:
    explicit PointEmitter(const String& emitterName = String());

    // Streaming, after Object's part: maxAngle, then minAngle. A load keeps
    // 0 <= minAngle <= maxAngle whatever the file holds (a value that is not a number
    // counts as 0).
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // From the node's world position along a cone direction carried by its world
    // transform; without a node, from (0, 0, 0) with the cone about +y. Always emits.
    bool Emit(Vector3& position, Vector3& direction) override;

    // A direction in the cone about +y of the local frame, not normalised; two draws of
    // the random generator, the azimuth first.
    Vector3 DrawConeDirection() const;

    // Raw: the node is the system that owns this emitter (or a node it was told of), and
    // the system clears it when it goes. Not stored.
    Node* node = nullptr;
    float maxAngle = Pi; // radians from +y
    float minAngle = 0.0f;
};

VORN_REGISTER_CLASS(PointEmitter)

} // namespace Vorn
