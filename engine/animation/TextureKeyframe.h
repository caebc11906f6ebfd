// A key that shows one texture, played by texture animation. The key holds a reference
// to its texture, and searches by name or type reach the texture through it.
#pragma once

#include "engine/animation/Keyframe.h"
#include "engine/core/Pointer.h"

namespace Vorn {

class BaseTexture;

class TextureKeyframe : public Keyframe {
public:
    TextureKeyframe();
    ~TextureKeyframe() override;

    // The time, then the texture as an object reference.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    Pointer<BaseTexture> texture; // null
};

} // namespace Vorn
