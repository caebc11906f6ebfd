// Textured, vertex-coloured sprites whose vertices are already in world space: the flares
// and the sprite particle systems make one for themselves. Fixed-function only. Its pass
// switches point sprites on, so geometry drawn as points shows one screen-facing textured
// square a point; geometry drawn as triangles (cards without point sprites) is textured
// with its own coordinates. Blending adds light by default (source alpha, one), and a
// blended sprite tests depth without writing it.
#pragma once

#include "engine/core/Pointer.h"
#include "engine/render/GeometryNodeEffect.h"
#include "engine/render/Texture.h"

namespace Vorn {

class SpriteEffect : public GeometryNodeEffect {
    VORN_DECLARE_CLASS(SpriteEffect)
public:
    explicit SpriteEffect(const String& effectName = String());

    // Streaming, after the geometry effect's part: the texture.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Object's search, then the texture's.
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    // The pass binds whatever texture is set when it applies, so nothing is refreshed.
    void SetTexture(BaseTexture* newTexture) { texture = newTexture; }
    BaseTexture* GetTexture() const { return texture.Get(); }

private:
    Pointer<BaseTexture> texture;
};

VORN_REGISTER_CLASS(SpriteEffect)

} // namespace Vorn
