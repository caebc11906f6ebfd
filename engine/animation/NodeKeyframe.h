// A key of a node's transform: translation, rotation and scale, interpolated by node and
// skeleton animation.
#pragma once

#include "engine/animation/Keyframe.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace Vorn {

class NodeKeyframe : public Keyframe {
public:
    NodeKeyframe() = default;
    NodeKeyframe(double keyTime, const Vector3& keyTranslation, const Quaternion& keyRotation, const Vector3& keyScale);

    // The time, then translation, rotation (x, y, z, w) and scale as 4-byte floats.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    Vector3 translation;                       // (0, 0, 0)
    Quaternion rotation;                       // identity
    Vector3 scale = Vector3(1.0f, 1.0f, 1.0f); // (1, 1, 1)
};

} // namespace Vorn
