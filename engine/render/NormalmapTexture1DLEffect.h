// A normal-mapped surface lit by one Light of the scene. At level 1.x it is lit per vertex
// exactly as a Texture1DLEffect, without the normal map and without sway; from 2.0 per
// pixel in tangent space, with the normal read from the map and the light faded out as
// the surface turns from it. Without programs the fixed-function pipeline lights it with
// the light as it is, without the map. The tangents are made from the normal map's
// coordinate set when the geometry has none.
#pragma once

#include "engine/render/LightHolder.h"
#include "engine/render/NormalmapTextureEffect.h"

namespace Vorn {

class NormalmapTexture1DLEffect : public NormalmapTextureEffect, public LightHolder {
    VORN_DECLARE_CLASS(NormalmapTexture1DLEffect)
public:
    explicit NormalmapTexture1DLEffect(const String& effectName = String());

    // Streaming: the normal-map effect's part, then the light's link.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    // The normal-map effect's search, then the light's.
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    static const ShaderProgramTables& GetProgramTables();

protected:
    // The lit programs do not skin: a skin controller deforms the mesh on the processor.
    bool ProgramsSkin() const override { return false; }
};

VORN_REGISTER_CLASS(NormalmapTexture1DLEffect)

} // namespace Vorn
