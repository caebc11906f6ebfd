// A lightmapped surface lit by one Light of the scene: the lit colour (per vertex at level
// 1.x, with the highlight of the light reflected about the normal; per pixel from 2.0) times
// the lightmap. Without programs the fixed-function pipeline lights it in one pass and
// multiplies the lightmap into the frame buffer in a second.
#pragma once

#include "engine/render/LightHolder.h"
#include "engine/render/LightmapTextureEffect.h"

namespace Vorn {

class LightmapTexture1DLEffect : public LightmapTextureEffect, public LightHolder {
    VORN_DECLARE_CLASS(LightmapTexture1DLEffect)
public:
    explicit LightmapTexture1DLEffect(const String& effectName = String());

    // Streaming: the lightmap effect's part, then the light's link.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    // The lightmap effect's search, then the light's.
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    static const ShaderProgramTables& GetProgramTables();

protected:
    // The lit programs do not skin: a skin controller deforms the mesh on the processor.
    bool ProgramsSkin() const override { return false; }
};

VORN_REGISTER_CLASS(LightmapTexture1DLEffect)

} // namespace Vorn
