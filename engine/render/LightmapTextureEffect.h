// A textured surface multiplied by a pre-computed lightmap with texture coordinates of its
// own: texture x colour x lightmap. Its own techniques (the lightmap programs, then two
// fixed-function stages) need two textures at a time; below that it draws as a plain
// TextureEffect. The programs do not skin: a skin controller deforms the mesh on the
// processor.
#pragma once

#include <cstdint>

#include "engine/core/Pointer.h"
#include "engine/render/TextureEffect.h"

namespace Vorn {

class LightmapTextureEffect : public TextureEffect {
    VORN_DECLARE_CLASS(LightmapTextureEffect)
public:
    explicit LightmapTextureEffect(const String& effectName = String());

    // Streaming, after the texture effect's part: the lightmap and its coordinate set.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // The texture effect's update, then the lightmap's.
    void Update(double elapsedSeconds) override;
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    // The passes bind whatever lightmap is set at each apply, so nothing is refreshed.
    void SetLightmap(BaseTexture* newLightmap) { lightmap = newLightmap; }
    BaseTexture* GetLightmap() const { return lightmap.Get(); }
    // Which of the geometry's eight coordinate sets feeds the lightmap, clamped to 0 to 7.
    void SetLightmapCoordinateSet(int32_t set);
    int32_t GetLightmapCoordinateSet() const { return lightmapCoordinateSet; }

    static const ShaderProgramTables& GetProgramTables();

protected:
    Pointer<BaseTexture> lightmap;
    int32_t lightmapCoordinateSet = 0;
};

VORN_REGISTER_CLASS(LightmapTextureEffect)

} // namespace Vorn
