// A normal-mapped, lightmapped surface lit by one Light of the scene: the lit colour times
// the lightmap, lit per vertex at level 1.x (without the normal map) and per pixel in
// tangent space from 2.0. Without programs the fixed-function pipeline lights it in one
// pass and multiplies the lightmap into the frame buffer in a second. The tangents are made
// from the normal map's coordinate set when the geometry has none.
#pragma once

#include "engine/render/LightHolder.h"
#include "engine/render/NormalmapLightmapTextureEffect.h"

namespace Vorn {

class NormalmapLightmapTexture1DLEffect : public NormalmapLightmapTextureEffect, public LightHolder {
    VORN_DECLARE_CLASS(NormalmapLightmapTexture1DLEffect)
public:
    explicit NormalmapLightmapTexture1DLEffect(const String& effectName = String());

    // Streaming: the normal-map and lightmap effect's part, then the light's link.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    // The normal-map and lightmap effect's search, then the light's.
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    static const ShaderProgramTables& GetProgramTables();

protected:
    // The lit programs do not skin: a skin controller deforms the mesh on the processor.
    bool ProgramsSkin() const override { return false; }
};

VORN_REGISTER_CLASS(NormalmapLightmapTexture1DLEffect)

} // namespace Vorn
