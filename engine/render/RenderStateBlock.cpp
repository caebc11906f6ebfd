/*
 * Registers the RenderStateBlock runtime type and defines its default constructor.
 */
#include "engine/render/RenderStateBlock.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(RenderStateBlock, Object, "Vorn.RenderStateBlock")

RenderStateBlock::RenderStateBlock() = default;

} // namespace Vorn
