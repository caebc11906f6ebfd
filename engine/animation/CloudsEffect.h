// A cloud layer. The slices of a composite texture, filled with noise by the noise
// controller it carries, are played as the frames of an animation that cross-fades from
// one to the next (frameRate frames per second of windTime) while the texture scrolls
// with the wind. Blended clouds add their light to what lies behind them (source alpha,
// one) and write no depth. Without programs it shows the first frame, scrolled.
//
// It lives with the animation because it makes its own noise controller.
#pragma once

#include <cstdint>

#include "engine/core/Pointer.h"
#include "engine/core/Vector2.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/GeometryShaderPass.h"
#include "engine/render/Texture.h"

namespace Vorn {

class CloudsEffect : public ColorEffect {
    VORN_DECLARE_CLASS(CloudsEffect)
public:
    // Makes a 64 x 64 x 64 four-byte volume, a composite texture on it named
    // "Composite Texture <its ID>" with a white noise controller, and sets the blend to
    // (source alpha, one).
    explicit CloudsEffect(const String& effectName = String());

    // Streaming, after the colour effect's part: the composite texture, scrollSpeed,
    // textureScale, frameRate and the coordinate set.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // The geometry effect's update, then the composite texture's (its noise controller).
    void Update(double elapsedSeconds) override;
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    void SetCompositeTexture(CompositeTexture* texture);
    CompositeTexture* GetCompositeTexture() const { return compositeTexture.Get(); }
    // Which of the geometry's eight coordinate sets feeds the clouds, clamped to 0 to 7.
    void SetTextureCoordinateSet(int32_t set);
    int32_t GetTextureCoordinateSet() const { return textureCoordinateSet; }

    // Where the animation stands at windTime: frame n fading into frame n + 1 by the
    // fraction f (a = frameRate x windTime, n = floor a, f = a - n).
    struct FrameMix {
        int32_t frame;
        float fraction;
    };
    FrameMix GetFrameMix() const;

    static const ShaderProgramTables& GetProgramTables();

    Vector2 scrollSpeed = Vector2(0.0f, 0.0f); // coordinate offset per second of windTime
    Vector2 textureScale = Vector2(1.0f, 1.0f);
    float frameRate = 0.1f;                    // frames per second of windTime

protected:
    Pointer<CompositeTexture> compositeTexture;
    int32_t textureCoordinateSet = 0;
};

VORN_REGISTER_CLASS(CloudsEffect)

} // namespace Vorn
