// A textured surface that carries a glossmap, which scales the specular light of the lit
// effect derived from it. It draws exactly as a TextureEffect, with that effect's
// techniques; the map is stored, updated and found, not drawn.
#pragma once

#include <cstdint>

#include "engine/core/Pointer.h"
#include "engine/render/TextureEffect.h"

namespace Vorn {

class GlossmapTextureEffect : public TextureEffect {
    VORN_DECLARE_CLASS(GlossmapTextureEffect)
public:
    explicit GlossmapTextureEffect(const String& effectName = String());

    // Streaming, after the texture effect's part: the glossmap and its coordinate set.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // The texture effect's update, then the glossmap's.
    void Update(double elapsedSeconds) override;
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    // Nothing is refreshed: a pass that uses the map binds whatever is set when it applies.
    void SetGlossmap(BaseTexture* newMap) { glossmap = newMap; }
    BaseTexture* GetGlossmap() const { return glossmap.Get(); }
    // Which of the geometry's eight coordinate sets feeds the glossmap, clamped to 0 to 7.
    void SetGlossmapCoordinateSet(int32_t set);
    int32_t GetGlossmapCoordinateSet() const { return glossmapCoordinateSet; }

protected:
    Pointer<BaseTexture> glossmap;
    int32_t glossmapCoordinateSet = 0;
};

VORN_REGISTER_CLASS(GlossmapTextureEffect)

} // namespace Vorn
