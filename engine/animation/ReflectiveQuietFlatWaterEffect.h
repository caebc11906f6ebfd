// Calm water. The scene mirrored in the water plane is rendered into `reflectionTexture`
// before each frame (a RenderScreenspaceReflectTextureController on that texture does it)
// and looked up at the pixel's own place on the screen, pushed aside by the difference of
// two samples of the ripple map (the normal map of the class below) that drift round in
// circles, opposite ways, as windTime grows. Where the view looks steeply down the water is
// clear; towards the horizon it turns into a mirror. Its type record names TextureEffect
// as the parent: to the rest of the engine it is a textured surface, and a card without
// pixel shader 2.0 draws it as one, with its plain texture and no reflection.
//
// It lives with the animation because it makes its own reflection controller.
#pragma once

#include "engine/core/Pointer.h"
#include "engine/core/Vector2.h"
#include "engine/render/GeometryShaderPass.h"
#include "engine/render/NormalmapTextureEffect.h"

namespace Vorn {

class ReflectiveQuietFlatWaterEffect : public NormalmapTextureEffect {
    VORN_DECLARE_CLASS(ReflectiveQuietFlatWaterEffect)
public:
    // Makes the reflection target: a 512 x 256 four-byte image, a texture on it named
    // "Texture <its ID>" and a reflection controller on that texture.
    explicit ReflectiveQuietFlatWaterEffect(const String& effectName = String());

    // Streaming, after the normal-map effect's part: the reflection texture, then
    // waveScale, waveShift, waveSpeed and distortion.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // The normal-map effect's update, then the reflection texture's (its controller).
    void Update(double elapsedSeconds) override;
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    void SetReflectionTexture(BaseTexture* newTexture) { reflectionTexture = newTexture; }
    BaseTexture* GetReflectionTexture() const { return reflectionTexture.Get(); }

    // The water programs: vs_2_0 and ps_2_0, at shader levels 2.0 and 3.0 only.
    static const ShaderProgramTables& GetProgramTables();
    // The register c10 of the water program: the ripple scale, then the offset of the
    // first lookup (waveShift sin a, waveShift cos a) with a = windTime x waveSpeed.
    Vector4 WaveConstant() const;

    Vector2 waveScale = Vector2(1.0f, 1.0f);
    float waveShift = 0.2f;        // radius of the ripple lookups' circles, texture units
    float waveSpeed = 1.5707964f;  // radians per second of windTime
    float distortion = 0.3f;       // on the difference of the two ripple samples

protected:
    Pointer<BaseTexture> reflectionTexture;
};

VORN_REGISTER_CLASS(ReflectiveQuietFlatWaterEffect)

} // namespace Vorn
