// The controller base lives with Object (engine/core/Controller.h), since every object owns
// controllers; this header brings it to the controllers of the animation layer with what
// they add for the scene nodes they move.
#pragma once

#include "engine/core/Controller.h"

namespace Vorn {

class Node;

// The controlled object when it is a scene node, else null: controllers that move nodes
// leave anything else alone.
Node* GetControlledNode(const Controller& controller);

} // namespace Vorn
