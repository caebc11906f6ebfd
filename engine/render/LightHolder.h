// The second base of the lit effects: the one Light of the scene that lights the surface.
// The light is a scene node, moved and animated by the scene graph; the effect keeps a
// reference to it and reads its direction and colours each time it draws. Each lit effect
// overrides the four operations with its own complete versions (its first base's part,
// then the holder's), so it behaves the same whichever base it is reached through.
#pragma once

#include "engine/core/Array.h"
#include "engine/core/Pointer.h"
#include "engine/scene/Light.h"

namespace Vorn {

class Object;
class Rtti;
class Stream;
class String;

class LightHolder {
public:
    virtual ~LightHolder() = default;

    // The light's link alone; a failure is logged and answers StatusFailed.
    virtual int Save(Stream& stream);
    // Reads the link and takes the light; a failure (a link that names no light) is logged,
    // leaves the light unchanged and answers StatusFailed.
    virtual int Load(Stream& stream);
    virtual Object* GetObjectByName(const String& wanted);
    virtual void CollectObjectsByType(const Rtti& type, Array<Object*>& found);

    // Nothing is refreshed: the passes read the light each time they apply.
    void SetLight(Light* newLight) { light = newLight; }
    Light* GetLight() const { return light.Get(); }

protected:
    Pointer<Light> light;
};

} // namespace Vorn
