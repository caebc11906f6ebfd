// The way tools that build scenes in code (content generators, tests) put nodes under a
// SceneNode. The running saver never calls it: its scene comes whole from the scene
// file, and every scene file a tool writes is saved by the engine's own Stream, so the
// file holds exactly the tree built here. Like loading, it keeps the tree a tree: a node
// that already has a parent is refused rather than shared.
#pragma once

#include <cstdint>

namespace Vorn {

class Node;
class SceneNode;

class SceneAuthoring {
public:
    // Puts the child in the parent's first empty slot, or appends it (the array grows by
    // the parent's increment), and makes the parent its parent. StatusOk; StatusFailed
    // when the child already has a parent, is the parent itself or one of its ancestors,
    // or the array cannot grow; StatusNoMemory; StatusMissing for a null child.
    static int AttachChild(SceneNode& parent, Node* child);
    // Puts the child in slot index (0 <= index < the children count), releasing the node
    // that was there and clearing its parent. A null child empties the slot. Status as
    // AttachChild, and StatusFailed for an index outside the array.
    static int SetChild(SceneNode& parent, int32_t index, Node* child);
    // Empties the slot that holds the child; StatusOk, or StatusMissing when it is not a
    // child here.
    static int DetachChild(SceneNode& parent, Node* child);
};

} // namespace Vorn
