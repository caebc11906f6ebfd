// A lightmapped surface that also carries a normal map for the lit effect derived from it.
// It draws exactly as a LightmapTextureEffect, with that effect's techniques; the normal
// map is stored, updated and found, not drawn.
#pragma once

#include <cstdint>

#include "engine/core/Pointer.h"
#include "engine/render/LightmapTextureEffect.h"

namespace Vorn {

class NormalmapLightmapTextureEffect : public LightmapTextureEffect {
    VORN_DECLARE_CLASS(NormalmapLightmapTextureEffect)
public:
    explicit NormalmapLightmapTextureEffect(const String& effectName = String());

    // Streaming, after the lightmap effect's part: the normal map and its coordinate set.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // The lightmap effect's update, then the normal map's.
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

VORN_REGISTER_CLASS(NormalmapLightmapTextureEffect)

} // namespace Vorn
