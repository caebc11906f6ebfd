/*
 * Lets controllers that move nodes fetch their target as a Node, with a type check rather than a
 * blind cast.
 */
#include "engine/animation/Controller.h"

#include "engine/scene/Node.h"

namespace Vorn {

Node* GetControlledNode(const Controller& controller)
{
    Object* controlled = controller.GetControlledObject();
    if (!controlled || !controlled->IsKindOf(Node::TYPE))
        return nullptr;
    return static_cast<Node*>(controlled);
}

} // namespace Vorn
