#include "engine/scene/SceneAuthoring.h"

#include <limits>

#include "engine/core/Status.h"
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
        return StatusMissing;
    if (!CanAdopt(parent, *child))
        return StatusFailed;
    for (int32_t i = 0; i < parent.children.GetCount(); ++i) {
        if (!parent.children[i]) {
            parent.children[i] = child;
            child->parent = &parent;
            return StatusOk;
        }
    }
    const int32_t capacity = parent.children.GetCapacity();
    if (parent.children.GetCount() == capacity &&
        parent.children.GetIncrement() > std::numeric_limits<int32_t>::max() - capacity)
        return StatusFailed;
    const int status = parent.children.Append(Pointer<Node>(child));
    if (status != 0)
        return status;
    child->parent = &parent;
    return StatusOk;
}

int SceneAuthoring::SetChild(SceneNode& parent, int32_t index, Node* child)
{
    if (index < 0 || index >= parent.children.GetCount())
        return StatusFailed;
    if (parent.children[index] == child)
        return StatusOk;
    if (child && !CanAdopt(parent, *child))
        return StatusFailed;
    // Held until the slot is refilled, so that clearing the old child's parent is safe.
    const Pointer<Node> old = parent.children[index];
    if (old)
        old->parent = nullptr;
    parent.children[index] = child;
    if (child)
        child->parent = &parent;
    return StatusOk;
}

int SceneAuthoring::DetachChild(SceneNode& parent, Node* child)
{
    if (!child)
        return StatusMissing;
    for (int32_t i = 0; i < parent.children.GetCount(); ++i)
        if (parent.children[i] == child)
            return SetChild(parent, i, nullptr);
    return StatusMissing;
}

} // namespace Vorn
