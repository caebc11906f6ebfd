#include "engine/scene/BoundingVolume.h"

#include "engine/scene/SphereBoundingVolume.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(BoundingVolume, Object, "Vorn.BoundingVolume")

// The sphere is the only volume the engine has: unknown codes from a file fall back to it
// rather than leaving a node without a bound.
BoundingVolume* CreateBoundingVolume(int32_t)
{
    return new (std::nothrow) SphereBoundingVolume();
}

} // namespace Vorn
