/*
 * Defines the texture coordinates of the six card corners, in WriteCorners order.
 */
#include "engine/scene/CameraCard.h"

namespace Vorn {

const Vector2 CameraCard::Coordinates[VertexCount] = { { 0, 1 }, { 0, 0 }, { 1, 1 }, { 0, 0 }, { 1, 0 }, { 1, 1 } };

} // namespace Vorn
