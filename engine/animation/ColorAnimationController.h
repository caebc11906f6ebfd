// Blends the colour of a ColorEffect (or any effect derived from it) along ColorAnimation
// keys. After the track has prepared the stages, each stage's interpolated colour (alpha
// included) is blended into the effect's colour by the stage's weight, starting from the
// effect's current colour, as node animation blends transforms: with stage 0 at weight 1
// the previous colour drops out, and a weight of 0.5 moves it half-way each update.
#pragma once

#include "engine/animation/AnimationController.h"

namespace Vorn {

class ColorAnimationController : public AnimationController {
    VORN_DECLARE_CLASS(ColorAnimationController)
public:
    explicit ColorAnimationController(const String& controllerName = String());

    // Advances the track, then blends every stage that plays a ColorAnimation into the
    // controlled effect's colour. Nothing changes for an object that is not a
    // ColorEffect, and a blend that comes out as no number (damaged keys or weights)
    // leaves the last colour in place.
    void Update(double elapsedSeconds) override;
};

VORN_REGISTER_CLASS(ColorAnimationController)

} // namespace Vorn
