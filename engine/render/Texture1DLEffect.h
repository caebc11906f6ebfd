// A textured surface lit by one Light of the scene. With vertex and pixel programs of
// level 1.x the light is worked out per vertex; from level 2.0 per pixel, with a
// Blinn-Phong highlight. The programs treat every light as directional, shining along the
// light node's direction; without programs the fixed-function pipeline lights the surface
// with the light as it is. The colours are the material's (ambient, diffuse, specular,
// emissive, specular power) and the light's; without a light only the emissive colour
// shows through the programs.
#pragma once

#include "engine/render/LightHolder.h"
#include "engine/render/TextureEffect.h"

namespace Vorn {

class Texture1DLEffect : public TextureEffect, public LightHolder {
    VORN_DECLARE_CLASS(Texture1DLEffect)
public:
    explicit Texture1DLEffect(const String& effectName = String());

    // Streaming: the texture effect's part, then the light's link.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    // The texture effect's search, then the light's.
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    static const ShaderProgramTables& GetProgramTables();

protected:
    // The lit programs do not skin: a skin controller deforms the mesh on the processor.
    bool ProgramsSkin() const override { return false; }
};

VORN_REGISTER_CLASS(Texture1DLEffect)

} // namespace Vorn
