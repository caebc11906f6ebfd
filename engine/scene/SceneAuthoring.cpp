#include "engine/scene/SceneAuthoring.h"

#include <limits>

#include "engine/scene/SceneNode.h"

namespace Vorn {

namespace {

// A child must be free, and must not be the parent or above it: either would make a loop
// of ownership that nothing frees and that every walk would follow for ever.
bool CanAdopt(const SceneNode& parent, const Node& child)
{
    if (child.GetParent())
        return false;
    for (const Node* node = &parent; node; node = node->GetParent())
        if (node == &child)
            return false;
    return true;
}

} // namespace

int SceneAuthoring::AttachChild(SceneNode& parent, Node* child)
{
    if (!child)
        return 3;
    if (!CanAdopt(parent, *child))
        return 1;
    for (int32_t i = 0; i < parent.children.GetCount(); ++i) {
        if (!parent.children[i]) {
            parent.children[i] = child;
            child->parent = &parent;
            return 0;
        }
    }
    const int32_t capacity = parent.children.GetCapacity();
    if (parent.children.GetCount() == capacity &&
        parent.children.GetIncrement() > std::numeric_limits<int32_t>::max() - capacity)
        return 1;
    const int status = parent.children.Append(Pointer<Node>(child));
    if (status != 0)
        return status;
    child->parent = &parent;
    return 0;
}

int SceneAuthoring::SetChild(SceneNode& parent, int32_t index, Node* child)
{
    if (index < 0 || index >= parent.children.GetCount())
        return 1;
    if (parent.children[index] == child)
        return 0;
    if (child && !CanAdopt(parent, *child))
        return 1;
    // Held until the slot is refilled, so that clearing the old child's parent is safe.
    const Pointer<Node> old = parent.children[index];
    if (old)
        old->parent = nullptr;
    parent.children[index] = child;
    if (child)
        child->parent = &parent;
    return 0;
}

int SceneAuthoring::DetachChild(SceneNode& parent, Node* child)
{
    if (!child)
        return 3;
    for (int32_t i = 0; i < parent.children.GetCount(); ++i)
        if (parent.children[i] == child)
            return SetChild(parent, i, nullptr);
    return 3;
}

} // namespace Vorn
