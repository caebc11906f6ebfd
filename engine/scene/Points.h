// Geometry drawn as a point list. It adds nothing to GeometryNode but the
// primitive type it reports to the renderer.
#pragma once

#include "engine/scene/GeometryNode.h"

namespace Vorn {

class Points : public GeometryNode {
    VORN_DECLARE_CLASS(Points)
public:
    explicit Points(const String& nodeName = String()) : GeometryNode(nodeName) {}

    int32_t GetPrimitiveType() const override { return PrimitivePoints; }
};

VORN_REGISTER_CLASS(Points)

} // namespace Vorn
