// Flip-book animation of a TextureEffect: after the track has prepared the stages, the
// effect shows the texture of the stage's key at or before its local time. Textures are
// switched, never cross-faded, so the stage weights and fractions play no part. Where two
// frames overlap, the later stage's texture is shown for the whole overlap: comparing each
// stage with the texture the effect had before the update would let the two stages take
// turns, and the texture would flicker between them from one frame to the next.
#pragma once

#include "engine/animation/AnimationController.h"

namespace Vorn {

class TextureAnimationController : public AnimationController {
    VORN_DECLARE_CLASS(TextureAnimationController)
public:
    explicit TextureAnimationController(const String& controllerName = String());

    // Advances the track, then switches the controlled effect's texture. Nothing changes
    // for an object that is not a TextureEffect, and stages that play anything but a
    // TextureAnimation (a file may hand this controller any animation) are skipped.
    void Update(double elapsedSeconds) override;
};

VORN_REGISTER_CLASS(TextureAnimationController)

} // namespace Vorn
