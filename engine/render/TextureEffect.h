// Geometry in one texture, modulated by the colour of ColorEffect. Its own techniques (the
// texture programs, then one fixed-function texture stage) come before the colour ones,
// which draw it untextured on a card that cannot bind a texture at all.
#pragma once

#include <cstdint>

#include "engine/core/Pointer.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/Texture.h"

namespace Vorn {

class TextureEffect : public ColorEffect {
    VORN_DECLARE_CLASS(TextureEffect)
public:
    explicit TextureEffect(const String& effectName = String());

    // Streaming, after the colour effect's part: the texture and the coordinate set.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // The geometry effect's update, then the texture's.
    void Update(double elapsedSeconds) override;
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    // The passes are not refreshed: they bind whatever texture is set at each apply.
    void SetTexture(BaseTexture* newTexture) { texture = newTexture; }
    BaseTexture* GetTexture() const { return texture.Get(); }
    // Which of the geometry's eight coordinate sets feeds the texture, clamped to 0 to 7.
    void SetTextureCoordinateSet(int32_t set);
    int32_t GetTextureCoordinateSet() const { return textureCoordinateSet; }

    static const ShaderProgramTables& GetProgramTables();

protected:
    // The shader technique's skinned programs skin from vertex-shader level 2.0.
    bool ProgramsSkin() const override;

    Pointer<BaseTexture> texture;
    int32_t textureCoordinateSet = 0;
};

VORN_REGISTER_CLASS(TextureEffect)

// A coordinate set number clamped to the geometry's eight sets: 8 and above give 7,
// negative numbers 0.
int32_t ClampCoordinateSet(int32_t set);

} // namespace Vorn
