#include "engine/animation/Keyframe.h"

#include "engine/core/Stream.h"

namespace Vorn {

int Keyframe::Save(Stream& stream)
{
    return stream.WriteDouble(time) == 0 ? 0 : 1;
}

int Keyframe::Load(Stream& stream)
{
    return stream.ReadDouble(time) == 0 ? 0 : 1;
}

Object* Keyframe::GetObjectByName(const String&)
{
    return nullptr;
}

void Keyframe::CollectObjectsByType(const Rtti&, Array<Object*>&) {}

} // namespace Vorn
