// Geometry drawn as a line list, two indices per line. It adds nothing to GeometryNode but the
// primitive type it reports to the renderer.
#pragma once

#include "engine/scene/GeometryNode.h"

namespace Vorn {

class Lines : public GeometryNode {
    VORN_DECLARE_CLASS(Lines)
public:
    explicit Lines(const String& nodeName = String()) : GeometryNode(nodeName) {}

    int32_t GetPrimitiveType() const override { return PrimitiveLines; }
};

VORN_REGISTER_CLASS(Lines)

} // namespace Vorn
