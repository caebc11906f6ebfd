/*
 * Streams the key's time and reports no referenced objects. Any status from the stream other than
 * StatusOk becomes StatusFailed.
 */
#include "engine/animation/Keyframe.h"

#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

int Keyframe::Save(Stream& stream)
{
    return stream.WriteDouble(time) == StatusOk ? StatusOk : StatusFailed;
}

int Keyframe::Load(Stream& stream)
{
    return stream.ReadDouble(time) == StatusOk ? StatusOk : StatusFailed;
}

// A base key refers to no objects, so lookup returns null and collection adds nothing.
Object* Keyframe::GetObjectByName(const String&)
{
    return nullptr;
}

void Keyframe::CollectObjectsByType(const Rtti&, Array<Object*>&) {}

} // namespace Vorn
