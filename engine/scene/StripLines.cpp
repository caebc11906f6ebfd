/*
 * Registers StripLines with the class system, under its runtime name, as a GeometryNode.
 */
#include "engine/scene/StripLines.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(StripLines, GeometryNode, "Vorn.StripLines")

} // namespace Vorn
