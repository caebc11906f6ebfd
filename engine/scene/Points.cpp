/*
 * Registers Points with the class system as a GeometryNode named "Vorn.Points".
 */
#include "engine/scene/Points.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(Points, GeometryNode, "Vorn.Points")

} // namespace Vorn
