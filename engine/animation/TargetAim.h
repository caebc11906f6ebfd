// Turning a node to face a point, shared by the target camera and target light
// controllers. The node's local z axis points at the target and its local y axis stays as
// close to world +y as the direction allows. A node looking straight up or down has no
// right axis from world +y; it keeps its own right axis, so the view does not flip, and
// a direction that is zero or not a number leaves the node as it was.
#pragma once

#include "engine/core/Vector3.h"

namespace Vorn {

class Node;

// Sets the rotation of the node's local transform so that its local x, y and z axes
// become the right, up and direction vectors of the look; translation and scale stay.
// False, with nothing changed, when no rotation can be made from the direction.
bool LookAt(Node& node, const Vector3& direction);

// The whole per-frame aim: the node's world transform is brought up to date and from then
// on owned by the aim (its own update leaves it alone), the node looks at the target's
// world position, and the world rotation takes the local one.
void AimAtTarget(Node& node, const Node& target);

} // namespace Vorn
