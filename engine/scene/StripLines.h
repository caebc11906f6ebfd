// Geometry drawn as a one connected polyline through every index. It adds nothing to GeometryNode but the
// primitive type it reports to the renderer.
#pragma once

#include "engine/scene/GeometryNode.h"

namespace Vorn {

class StripLines : public GeometryNode {
    VORN_DECLARE_CLASS(StripLines)
public:
    explicit StripLines(const String& nodeName = String()) : GeometryNode(nodeName) {}

    int32_t GetPrimitiveType() const override { return PrimitiveLineStrip; }
};

VORN_REGISTER_CLASS(StripLines)

} // namespace Vorn
