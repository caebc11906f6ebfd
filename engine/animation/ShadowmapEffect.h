// Shadows of one light on everything below one scene node. Attached to that node, the
// effect draws the subtree as usual, then draws every geometry node of the subtree once more
// with the shadow colour, blended over the picture at the same depth wherever the shadow
// map says the point is hidden from the light. The shadow map (a depth texture) is drawn
// before each frame from the caster list by a RenderShadowmapEffectController attached to
// the effect, which also sets the matrix from world space into the map. On a device without
// depth textures the effect draws the subtree unshadowed.
//
// It lives with the animation because its caster list is a render list.
#pragma once

#include <cstdint>

#include "engine/animation/RenderList.h"
#include "engine/core/Color.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Pointer.h"
#include "engine/render/SceneNodeEffect.h"
#include "engine/render/Texture.h"
#include "engine/scene/Light.h"
#include "engine/scene/SphereBoundingVolume.h"
#include "engine/scene/Triangles.h"

namespace Vorn {

class ShadowmapEffect : public SceneNodeEffect {
    VORN_DECLARE_CLASS(ShadowmapEffect)
public:
    // A 128 x 128 depth texture named "Shadowmap <its ID>" and its colour target, the quad
    // the passes build their layouts from, then the techniques: the shadow one is tried
    // first, the unshadowed one after it.
    explicit ShadowmapEffect(const String& effectName = String());
    ~ShadowmapEffect() override;

    // Streaming, after Object's part: the light, the shadow map, the shadow colour, the
    // warp flag, the depth bias, the slope-scaled bias, the warp threshold, the casters.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    // Object's search, then the shadow map's.
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    // Holds the depth texture and makes a four-byte colour target of its image's size,
    // which is bound while the depth is drawn (none without an image).
    void SetShadowMap(Texture* texture);
    Texture* GetShadowMap() const { return shadowMap.Get(); }
    Texture* GetColorTarget() const { return colorTarget.Get(); }
    void SetLight(Light* newLight) { light = newLight; }
    Light* GetLight() const { return light.Get(); }

    // Every geometry node under the owner, in the order the owner's search finds them.
    void CollectReceivers();
    // The union of the receivers' world spheres, skinned ones (whose bound is the largest
    // float) left out; kept as it was when no receiver has one.
    void ComputeReceiversBound();
    const SphereBoundingVolume& GetReceiversBound() const { return *receiversBound; }

    Triangles* GetQuad() const { return quad.Get(); }

    RenderList casters;
    RenderList receivers;
    Matrix4 shadowMatrix;          // world space to shadow-map texture space, set each frame
    bool perspectiveWarp = false;  // allow the warped projection
    float depthBias = 0.0f;
    float slopeScaledBias = 3.0f;
    float warpThreshold = 0.95f;   // largest |cos| of light to view for the warped projection
    Color shadowColor = Color(0.0f, 0.0f, 0.0f, 0.5f);

private:
    Pointer<Texture> shadowMap;
    Pointer<Texture> colorTarget;
    Pointer<Triangles> quad;
    Pointer<Light> light;
    Pointer<SphereBoundingVolume> receiversBound;
};

VORN_REGISTER_CLASS(ShadowmapEffect)

} // namespace Vorn
