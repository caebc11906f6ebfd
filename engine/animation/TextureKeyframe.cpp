/*
 * Stores a texture key as its base data followed by a texture reference, and forwards name and
 * type searches to that texture.
 */
#include "engine/animation/TextureKeyframe.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/Texture.h"

namespace Vorn {

// Defined here, where Texture.h makes BaseTexture complete for the Pointer member.
TextureKeyframe::TextureKeyframe() = default;

TextureKeyframe::~TextureKeyframe() = default;

int TextureKeyframe::Save(Stream& stream)
{
    // Any non-zero result from the base or the stream is logged and reported as StatusFailed.
    if (Keyframe::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные кифрейма.");
        return StatusFailed;
    }
    if (stream.WriteObject(texture.Get()) != 0) {
        LogError("Невозможно сохранить текстуру кифрейма.");
        return StatusFailed;
    }
    return StatusOk;
}

int TextureKeyframe::Load(Stream& stream)
{
    if (Keyframe::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные кифрейма.");
        return StatusFailed;
    }
    // The texture is read into a local and assigned only on success, so a failed read leaves the
    // key's texture as it was.
    BaseTexture* loaded = nullptr;
    if (stream.ReadOwnedObject(loaded) != 0) {
        LogError("Невозможно загрузить текстуру кифрейма.");
        return StatusFailed;
    }
    texture = loaded;
    return StatusOk;
}

Object* TextureKeyframe::GetObjectByName(const String& wanted)
{
    // Only the texture is searched; a key without one finds nothing.
    return texture ? texture->GetObjectByName(wanted) : nullptr;
}

void TextureKeyframe::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    // Nothing is added for a key without a texture.
    if (texture)
        texture->CollectObjectsByType(type, found);
}

} // namespace Vorn
