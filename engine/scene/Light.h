// The parameters of one light source. It sits at its world position and shines along its
// world direction (local +z); it does nothing in the update and draw passes. Effects
// that light geometry hold it and hand it to the renderer's fixed-function lighting or
// write its values into shader constants.
#pragma once

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/scene/Node.h"

namespace Vorn {

enum LightType : int32_t {
    LightWorldDirectional = 0, // along world +z whatever the node's orientation
    LightDirectional = 1,      // along GetWorldDirection
    LightPoint = 2,            // from GetWorldPosition
    LightSpot = 3,             // from GetWorldPosition along GetWorldDirection
};

class Light : public Node {
    VORN_DECLARE_CLASS(Light)
public:
    explicit Light(int32_t type = LightWorldDirectional, const String& lightName = String());

    // Node's part, then the type, the three colours, the attenuation values and flag, and
    // the spot falloff and angle.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    int32_t GetLightType() const { return lightType; }

    Color ambient = Color(0.0f, 0.0f, 0.0f, 1.0f);
    Color diffuse = Color(0.0f, 0.0f, 0.0f, 1.0f);
    Color specular = Color(0.0f, 0.0f, 0.0f, 1.0f);
    float attenuationConstant = 1.0f;
    float attenuationLinear = 0.0f;
    float attenuationQuadratic = 0.0f;
    bool attenuate = false;     // off: the three values above are ignored, no fading with distance
    float spotFalloff = 1.0f;
    float spotAngle = 0.7853982f; // radians; the inner cone is twice it, the outer 2.1 times

private:
    int32_t lightType; // a LightType; given at construction and stored
};

VORN_REGISTER_CLASS(Light)

} // namespace Vorn
