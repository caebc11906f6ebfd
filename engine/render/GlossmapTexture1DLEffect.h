// A surface lit by one Light of the scene whose highlight is scaled by a glossmap, per vertex
// at level 1.x and per pixel from 2.0. It neither sways nor skins on the card. Without
// programs the fixed-function pipeline lights it with the light as it is, without the map.
#pragma once

#include "engine/render/LightHolder.h"
#include "engine/render/GlossmapTextureEffect.h"

namespace Vorn {

class GlossmapTexture1DLEffect : public GlossmapTextureEffect, public LightHolder {
    VORN_DECLARE_CLASS(GlossmapTexture1DLEffect)
public:
    explicit GlossmapTexture1DLEffect(const String& effectName = String());

    // Streaming: the glossmap effect's part, then the light's link.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    // The glossmap effect's search, then the light's.
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    static const ShaderProgramTables& GetProgramTables();

protected:
    // The lit programs do not skin: a skin controller deforms the mesh on the processor.
    bool ProgramsSkin() const override { return false; }
};

VORN_REGISTER_CLASS(GlossmapTexture1DLEffect)

} // namespace Vorn
