// A textured surface that reflects its surroundings: texture x colour x an environment
// cube map looked up along the view direction reflected about the surface normal, in the
// geometry's model space. Its techniques (the reflection programs, then two
// fixed-function stages) need cube textures and two stages; without them it draws as a
// plain TextureEffect. The programs do not skin: a skin controller deforms the mesh on
// the processor.
#pragma once

#include "engine/core/Pointer.h"
#include "engine/render/TextureEffect.h"

namespace Vorn {

class ReflectiveCubeTextureEffect : public TextureEffect {
    VORN_DECLARE_CLASS(ReflectiveCubeTextureEffect)
public:
    explicit ReflectiveCubeTextureEffect(const String& effectName = String());

    // Streaming, after the texture effect's part: the cube texture.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // The texture effect's update, then the cube texture's.
    void Update(double elapsedSeconds) override;
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    // A CubeTexture for a meaningful reflection. The passes bind whatever is set when they
    // apply, so nothing is refreshed.
    void SetCubeTexture(BaseTexture* newCube) { cubeTexture = newCube; }
    BaseTexture* GetCubeTexture() const { return cubeTexture.Get(); }

    static const ShaderProgramTables& GetProgramTables();

protected:
    Pointer<BaseTexture> cubeTexture;
};

VORN_REGISTER_CLASS(ReflectiveCubeTextureEffect)

// What the reflective shader passes write from c8: the colour, the eye in model space and
// the fog and sway factors (the wind follows in c11 when it is on). Four floats a register.
void ReflectiveVectors(const GeometryNodeEffect& effect, const Color& color, const Renderer& renderer,
                       float (&vectors)[12]);

} // namespace Vorn
