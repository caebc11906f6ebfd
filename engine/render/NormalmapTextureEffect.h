// A textured surface that carries a normal map for the lit effects derived from it: the
// map holds a tangent-space normal in its colour channels, each component as (n + 1) / 2,
// and for parallax mapping a height in its alpha. It draws exactly as a TextureEffect,
// with that effect's techniques; the map is stored, updated and found, not drawn.
#pragma once

#include <cstdint>

#include "engine/core/Pointer.h"
#include "engine/render/TextureEffect.h"

namespace Vorn {

class NormalmapTextureEffect : public TextureEffect {
    VORN_DECLARE_CLASS(NormalmapTextureEffect)
public:
    explicit NormalmapTextureEffect(const String& effectName = String());

    // Streaming, after the texture effect's part: the normal map and its coordinate set.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // The texture effect's update, then the normal map's.
    void Update(double elapsedSeconds) override;
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    // Nothing is refreshed: a pass that uses the map binds whatever is set when it applies.
    void SetNormalmap(BaseTexture* newMap) { normalmap = newMap; }
    BaseTexture* GetNormalmap() const { return normalmap.Get(); }
    // Which of the geometry's eight coordinate sets feeds the normal map, clamped to 0 to 7.
    void SetNormalmapCoordinateSet(int32_t set);
    int32_t GetNormalmapCoordinateSet() const { return normalmapCoordinateSet; }

protected:
    Pointer<BaseTexture> normalmap;
    int32_t normalmapCoordinateSet = 0;
};

VORN_REGISTER_CLASS(NormalmapTextureEffect)

} // namespace Vorn
