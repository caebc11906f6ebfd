// Draws the shadow map of the ShadowmapEffect it controls, before each frame: a shadow
// camera is placed along the effect's light, either fitted around the receivers' sphere
// (an orthographic view from the light's side) or, when the effect allows it and the light
// does not shine nearly along the view, a warped projection that spends the map's texels on
// what lies near the eye; the casters are drawn into the depth texture, and the effect gets
// the matrix that carries a world point into the map.
#pragma once

#include <cstdint>

#include "engine/animation/PostUpdateController.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Pointer.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Camera.h"

namespace Vorn {

class ShadowmapEffect;

class RenderShadowmapEffectController : public PostUpdateController {
    VORN_DECLARE_CLASS(RenderShadowmapEffectController)
public:
    explicit RenderShadowmapEffectController(const String& controllerName = String());

    // Renders the controlled effect's shadow map; nothing without a map or a light.
    void PostUpdate() override;

    Camera* GetShadowCamera() const { return shadowCamera.Get(); }

    // The shadow camera around a sphere (centre, radius) seen along the light direction:
    // the eye on the light's side of the sphere, an orthographic box the sphere's width
    // from 0.1 to twice its radius deep. A light along the y axis looks with z as its up.
    static void FittedProjection(const Vector3& centre, float radius, const Vector3& light, Matrix4& view,
                                 Matrix4& projection);
    // The warped projection for the eye camera `eye` (its view kept) and the aspect of the
    // viewport, the light direction, d the cosine between light and view, and the radius of
    // the receivers' sphere.
    static Matrix4 WarpedProjection(const Camera& eye, float aspect, const Vector3& light, float d, float radius);
    // From the shadow camera's clip space to the map's texture space for a map of w x h
    // texels, with the half-texel offset that puts texel centres where the card samples.
    static Matrix4 TextureMatrix(int32_t width, int32_t height);

    // A map larger than this on a side, or of no texels, is drawn at the nearest size within
    // 1 to this, with a warning.
    static constexpr int32_t MaxShadowMapSize = 4096;

private:
    Pointer<Camera> shadowCamera;
    bool warnedSize = false;
};

VORN_REGISTER_CLASS(RenderShadowmapEffectController)

} // namespace Vorn
