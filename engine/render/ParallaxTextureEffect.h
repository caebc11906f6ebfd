// A normal-mapped surface that also carries the parallax parameters of the lit effect
// derived from it: the normal map's alpha is a height, and texture lookups are shifted
// along the view by height x scale - bias. It draws exactly as a TextureEffect.
#pragma once

#include "engine/render/NormalmapTextureEffect.h"

namespace Vorn {

class ParallaxTextureEffect : public NormalmapTextureEffect {
    VORN_DECLARE_CLASS(ParallaxTextureEffect)
public:
    explicit ParallaxTextureEffect(const String& effectName = String());

    // Streaming, after the normal-map effect's part: the scale and the bias.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    float parallaxScale = 0.001f;
    float parallaxBias = 0.0f;
};

VORN_REGISTER_CLASS(ParallaxTextureEffect)

} // namespace Vorn
