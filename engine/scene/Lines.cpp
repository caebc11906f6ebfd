/*
 * Registers Lines with the class system as a GeometryNode named "Vorn.Lines".
 */
#include "engine/scene/Lines.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(Lines, GeometryNode, "Vorn.Lines")

} // namespace Vorn
