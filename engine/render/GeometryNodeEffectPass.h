// A pass of a geometry effect. Its render state block follows the effect's shared
// settings (material, alpha test, blending, fog, culling): every Refresh copies them
// again, so a fixed-function technique draws with what the effect says now. Apply binds
// the renderer's current geometry, which the node being drawn has set: one effect may
// serve several nodes.
#pragma once

#include "engine/render/Pass.h"

namespace Vorn {

class GeometryNodeEffect;

class GeometryNodeEffectPass : public Pass {
    VORN_DECLARE_CLASS(GeometryNodeEffectPass)
public:
    // Marks the pass changed and copies the effect's settings into the block.
    void Refresh() override;

    GeometryNodeEffect* GetEffect() const { return effect; }

protected:
    // Refreshes once, so the block starts with the effect's settings.
    explicit GeometryNodeEffectPass(GeometryNodeEffect* owner, const String& passName = String());

    GeometryNodeEffect* effect; // raw: the effect owns the technique that owns the pass
};

VORN_REGISTER_CLASS(GeometryNodeEffectPass)

} // namespace Vorn
