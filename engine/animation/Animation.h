// Passive keyframe data: a list of keys whose times lie on a normalised cycle [0, 1),
// ascending with the index. Players (AnimationController and its kinds) map stretches of
// their track onto the cycle and interpolate between two keys; what a key means is up
// to the animation class, which names the record type of all its keys. The loader keeps
// the file's order and does not sort; FindKeyframe stays in bounds whatever the order.
// A key's time is fixed once the key is appended: the search reads a copy of the times
// kept side by side, so that it does not visit every key it passes on its way.
#pragma once

#include <cstdint>

#include "engine/animation/Keyframe.h"
#include "engine/core/Object.h"

namespace Vorn {

class Animation : public Object {
    VORN_DECLARE_CLASS(Animation)
public:
    ~Animation() override;

    // Object's part, the key count, then each key's record.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    // This animation and its controllers, then each key in order.
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    int32_t GetKeyframeCount() const { return keyframes.GetCount(); }
    Keyframe* GetKeyframe(int32_t index) const { return keyframes[index]; }
    // The time the key had when it was appended.
    double GetKeyframeTime(int32_t index) const { return times[index]; }
    // The index i of the key with keys[i].time <= time < keys[i + 1].time: the last key
    // when time is at or after it, and also when time lies before the first key (the
    // wrap-around stretch from the last key to the first). Needs at least one key; the
    // result is a valid index even for unsorted or NaN times.
    int32_t FindKeyframe(double time) const;
    // The same key, found faster when it is the hinted key or the one after it: a
    // player's time moves on a little each frame. Only keys whose times strictly ascend
    // take the shortcut; any other hint or order gets the full search.
    int32_t FindKeyframe(double time, int32_t hint) const;

protected:
    explicit Animation(const String& animationName = String());

    // A default key of this animation's record type, or null when memory runs out.
    virtual Keyframe* CreateKeyframe() const = 0;
    // Takes ownership of the key whatever the outcome; StatusOk, StatusFailed for a null
    // key, StatusNoMemory.
    int AppendKeyframe(Keyframe* keyframe);

private:
    Array<Keyframe*> keyframes; // owned
    Array<double> times;        // keyframes[i]->time, one for each key
    bool ascending = true;      // times strictly ascend (no NaN among them)
};

VORN_REGISTER_CLASS(Animation)

} // namespace Vorn
