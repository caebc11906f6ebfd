// A parallax-mapped surface lit by one Light of the scene. At level 1.x it is lit per vertex
// exactly as a Texture1DLEffect; from 2.0 per pixel in tangent space, with the texture and
// the normal map looked up where the normal map's height shifts them along the view. Each
// time its programs apply, the bias becomes half the scale, so that the middle height
// stays in place. Without programs the fixed-function pipeline lights it with the light
// as it is. The tangents are made from the normal map's coordinate set when the geometry
// has none.
#pragma once

#include "engine/render/LightHolder.h"
#include "engine/render/ParallaxTextureEffect.h"

namespace Vorn {

class ParallaxTexture1DLEffect : public ParallaxTextureEffect, public LightHolder {
    VORN_DECLARE_CLASS(ParallaxTexture1DLEffect)
public:
    explicit ParallaxTexture1DLEffect(const String& effectName = String());

    // Streaming: the parallax effect's part, then the light's link.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    // The parallax effect's search, then the light's.
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    static const ShaderProgramTables& GetProgramTables();

protected:
    // The lit programs do not skin: a skin controller deforms the mesh on the processor.
    bool ProgramsSkin() const override { return false; }
};

VORN_REGISTER_CLASS(ParallaxTexture1DLEffect)

} // namespace Vorn
