// One key of an animation: its time on the animation's cycle, [0, 1). Keyframes are
// small records owned by their Animation, not Objects; each animation class decides the
// record type of all its keys, so the file stores no type tag for them.
#pragma once

#include "engine/core/Array.h"

namespace Vorn {

class Object;
class Rtti;
class Stream;
class String;

class Keyframe {
public:
    Keyframe() = default;
    virtual ~Keyframe() = default;
    Keyframe(const Keyframe&) = delete;
    Keyframe& operator=(const Keyframe&) = delete;

    // The time as an 8-byte float; derived records follow with their own fields.
    // StatusOk or StatusFailed; the time itself reports no line of its own.
    virtual int Save(Stream& stream);
    virtual int Load(Stream& stream);
    // Objects the key refers to (a texture); none here.
    virtual Object* GetObjectByName(const String& wanted);
    virtual void CollectObjectsByType(const Rtti& type, Array<Object*>& found);

    // Position on the cycle, 0 <= time < 1 in well-formed data; set before the key is
    // appended to its animation, which keeps a copy for its search.
    double time = 0.0;
};

} // namespace Vorn
