/*
 * Keeps an animation's keyframes, owned by it and deleted with it, beside a parallel array of
 * their times that the lookups search without touching the keyframes. AppendKeyframe keeps the two
 * arrays the same length and tracks whether the times stay strictly ascending, which the hinted
 * lookup relies on. Load rebuilds the keys through CreateKeyframe and AppendKeyframe in the order
 * Save wrote them, and name lookup and type collection visit the animation before its keyframes.
 */
#include "engine/animation/Animation.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(Animation, Object, "Vorn.Animation")

Animation::Animation(const String& animationName) : Object(animationName), keyframes(1, 1), times(1, 1) {}

Animation::~Animation()
{
    for (int32_t i = 0; i < keyframes.GetCount(); ++i)
        delete keyframes[i];
}

int Animation::AppendKeyframe(Keyframe* keyframe)
{
    // From here on the animation owns the keyframe: each failing path below deletes it, so a
    // caller must not delete it after a non-zero status.
    if (!keyframe)
        return StatusFailed;
    const int32_t count = times.GetCount();
    // Also false for a NaN time.
    const bool after = count == 0 ? keyframe->time == keyframe->time : times[count - 1] < keyframe->time;
    if (times.Append(keyframe->time) != 0) {
        delete keyframe;
        return StatusNoMemory;
    }
    if (keyframes.Append(keyframe) != 0) {
        // Takes the time back out so that times and keyframes keep the same count.
        times.RemoveAt(count);
        delete keyframe;
        return StatusNoMemory;
    }
    // Once false it stays false; a time equal to the last one also clears it, since the test is
    // strictly less.
    ascending = ascending && after;
    return StatusOk;
}

int32_t Animation::FindKeyframe(double time) const
{
    const int32_t count = times.GetCount();
    // Needs at least one key. A time before the first key gives the last index: times {0,1,2} at
    // -0.5 give 2.
    if (time < times[0])
        return count - 1;
    int32_t low = 0;
    int32_t high = count - 1;
    int32_t middle = low + (high - low) / 2;
    // Narrows low and high until they are adjacent or equal. For times {0,1,2,3} at 1.5, middle 1
    // moves low to 1, middle 2 moves high to 2, and the loop stops.
    while (middle != low) {
        if (time > times[middle])
            low = middle;
        else
            high = middle;
        middle = low + (high - low) / 2;
    }
    // High is chosen only once the time has reached it. For {0,1,2,3} at 3.5 the search ends with
    // low 2 and high 3 and returns 3. At 1.5 it returns low, 1.
    return times[high] <= time ? high : low;
}

// With strictly ascending times the search above returns the last key at or before the
// time (for a time not before the first key), so a key that brackets the time is the
// answer whichever way it was found.
int32_t Animation::FindKeyframe(double time, int32_t hint) const
{
    const int32_t count = times.GetCount();
    // Tries the hinted key and the one after it, which covers a time moving forward by less than a
    // key's span. Any other case falls back to the full search.
    if (ascending && hint >= 0 && hint < count && time >= times[0]) {
        for (int32_t i = hint; i <= hint + 1 && i < count; ++i)
            if (times[i] <= time && (i + 1 == count || time < times[i + 1]))
                return i;
    }
    return FindKeyframe(time);
}

int Animation::Save(Stream& stream)
{
    if (Object::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteInt32(keyframes.GetCount()) != 0) {
        LogError("Невозможно сохранить количество кифреймов анимации. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    for (int32_t i = 0; i < keyframes.GetCount(); ++i) {
        if (keyframes[i]->Save(stream) != 0) {
            LogError("Невозможно сохранить кифрейм анимации. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
            return StatusFailed;
        }
    }
    return StatusOk;
}

int Animation::Load(Stream& stream)
{
    if (Object::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    int32_t count = 0;
    // Every record starts with its 8-byte time.
    if (stream.ReadInt32(count) != 0 || stream.CheckCount(count, 8) != 0) {
        LogError("Невозможно загрузить количество кифреймов анимации. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    // If a failure comes after some keys were appended, the load returns with those keys still in
    // the animation.
    if (!keyframes.Reserve(count) || !times.Reserve(count)) {
        LogError("Недостаточно памяти для создания кифрейма. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusNoMemory;
    }
    for (int32_t i = 0; i < count; ++i) {
        Keyframe* keyframe = CreateKeyframe();
        if (!keyframe) {
            LogError("Недостаточно памяти для создания кифрейма. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
            return StatusNoMemory;
        }
        if (keyframe->Load(stream) != 0) {
            LogError("Невозможно загрузить кифрейм анимации. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
            // The key is not appended yet, so it is deleted here. When AppendKeyframe fails, it
            // has already deleted the key itself.
            delete keyframe;
            return StatusFailed;
        }
        if (AppendKeyframe(keyframe) != 0) {
            LogError("Недостаточно памяти для создания кифрейма. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
            return StatusNoMemory;
        }
    }
    return StatusOk;
}

Object* Animation::GetObjectByName(const String& wanted)
{
    // The animation's own match comes first. After that, the first keyframe in order that yields a
    // match wins.
    if (Object* found = Object::GetObjectByName(wanted))
        return found;
    for (int32_t i = 0; i < keyframes.GetCount(); ++i)
        if (Object* found = keyframes[i]->GetObjectByName(wanted))
            return found;
    return nullptr;
}

void Animation::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    Object::CollectObjectsByType(type, found);
    for (int32_t i = 0; i < keyframes.GetCount(); ++i)
        keyframes[i]->CollectObjectsByType(type, found);
}

} // namespace Vorn
