#include "engine/scene/GeometryNode.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(GeometryNode, Object, "Vorn.GeometryNode")

GeometryNode::GeometryNode(const String& nodeName) : Object(nodeName) {}

GeometryNode::~GeometryNode() = default;

void GeometryNode::DrawSorted(Renderer&) {}

} // namespace Vorn
