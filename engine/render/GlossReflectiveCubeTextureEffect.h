// A reflective surface whose reflection is weighted by a glossmap: where the glossmap is
// white the surface shows texture x colour x reflection as a ReflectiveCubeTextureEffect
// does, where it is black texture x colour alone. Its own technique needs three texture
// stages; below that it draws as its parent, glossmap ignored.
#pragma once

#include <cstdint>

#include "engine/render/ReflectiveCubeTextureEffect.h"

namespace Vorn {

class GlossReflectiveCubeTextureEffect : public ReflectiveCubeTextureEffect {
    VORN_DECLARE_CLASS(GlossReflectiveCubeTextureEffect)
public:
    explicit GlossReflectiveCubeTextureEffect(const String& effectName = String());

    // Streaming, after the reflective effect's part: the glossmap and its coordinate set.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // The reflective effect's update (texture, cube texture), then the glossmap's.
    void Update(double elapsedSeconds) override;
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    void SetGlossmap(BaseTexture* newGlossmap) { glossmap = newGlossmap; }
    BaseTexture* GetGlossmap() const { return glossmap.Get(); }
    // Which of the geometry's eight coordinate sets feeds the glossmap, clamped to 0 to 7.
    void SetGlossmapCoordinateSet(int32_t set);
    int32_t GetGlossmapCoordinateSet() const { return glossmapCoordinateSet; }

    static const ShaderProgramTables& GetProgramTables();

protected:
    Pointer<BaseTexture> glossmap;
    int32_t glossmapCoordinateSet = 0;
};

VORN_REGISTER_CLASS(GlossReflectiveCubeTextureEffect)

} // namespace Vorn
