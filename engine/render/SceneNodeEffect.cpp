/*
 * Registers SceneNodeEffect as an abstract class derived from Effect.
 */
#include "engine/render/SceneNodeEffect.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(SceneNodeEffect, Effect, "Vorn.SceneNodeEffect")

} // namespace Vorn
