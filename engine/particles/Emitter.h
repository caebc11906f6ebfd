// Where a new particle starts and which way it flies. A particle system owns one emitter
// and asks it once for every particle it emits; positions and directions come out in
// world space, directions of unit length.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Vector3.h"

namespace Vorn {

class Emitter : public Object {
    VORN_DECLARE_CLASS(Emitter)
public:
    // Writes a start position and a unit direction and answers true; false when this
    // emitter has nothing to emit from (its surface is missing or damaged), in which case
    // neither output is touched and the system emits nothing more in that burst.
    virtual bool Emit(Vector3& position, Vector3& direction) = 0;

protected:
    explicit Emitter(const String& emitterName = String()) : Object(emitterName) {}
};

VORN_REGISTER_CLASS(Emitter)

} // namespace Vorn
