/*
 * Creates the null renderer with a nothrow allocation, so running out of memory returns
 * StatusFailed instead of throwing.
 */
#include "engine/render/NullRenderer.h"

#include <new>

#include "engine/core/Status.h"

namespace Vorn {

int CreateNullRenderer(Renderer** slot)
{
    if (GetRenderer() || !slot)
        return StatusFailed;
    NullRenderer* renderer = new (std::nothrow) NullRenderer();
    if (!renderer)
        return StatusFailed;
    *slot = renderer;
    return StatusOk;
}

} // namespace Vorn
