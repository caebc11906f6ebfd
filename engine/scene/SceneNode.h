// The interior node of the scene: an ordered array of child nodes (entries may be null)
// and a list of scene-node effects that wrap the drawing of the whole subtree, once per
// pass. Children are set by loading a scene file, or by tools through SceneAuthoring;
// a node appears as the child of at most one SceneNode, so every walk over a loaded
// scene visits each node once.
#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Pointer.h"
#include "engine/scene/Node.h"

namespace Vorn {

class SceneNodeEffect;

class SceneNode : public Node {
    VORN_DECLARE_CLASS(SceneNode)
public:
    // The array starts with numChildren null entries; it grows by growthIncrement.
    explicit SceneNode(const String& nodeName = String(), int32_t numChildren = 1, int32_t growthIncrement = 2);
    // Releases the effects, then each child after clearing its parent pointer.
    ~SceneNode() override;

    // Streaming: Node's part, the effects from the head of the list, the children count
    // (null entries included), the increment, then each child entry. Loading attaches
    // each effect at the head, so a save and reload reverses the effect order.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    // Node's search, then the effects in list order, then the children in index order.
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    // Controllers, world transform, the effects' per-frame updates (head first), then
    // each child's update as a non-initiator.
    void UpdateWorldData(double elapsedSeconds) override;
    // The merge of the children's world bounds; with no child the bound is kept.
    void UpdateWorldBound() override;
    // Without effects the children are drawn once. With effects, each enabled effect
    // draws the children once per pass it applies and flushes the renderer's sorted
    // geometry after each pass; disabled effects draw nothing.
    void Draw(Renderer& renderer) override;

    // Effects --------------------------------------------------------------------------
    // A null effect or one already attached is ignored; the new one goes to the head and
    // learns its owner.
    void AttachEffect(SceneNodeEffect* effect);
    // Unlinks that effect alone; the others keep their order.
    void DetachEffect(SceneNodeEffect* effect);
    int32_t GetEffectCount() const;
    // Index 0 is the head of the list; null past the end.
    SceneNodeEffect* GetEffect(int32_t index) const;

    // Children -------------------------------------------------------------------------
    int32_t GetChildCount() const { return children.GetCount(); }
    int32_t GetIncrement() const { return increment; }
    // Null for an empty slot or an index outside the array.
    Node* GetChild(int32_t index) const;

private:
    friend class SceneAuthoring;
    struct EffectNode;

    void DetachAllEffects();
    void ForgetOwner(SceneNodeEffect* effect);
    void ReleaseChildren();
    // Empties the array and makes numChildren null slots growing by growthIncrement.
    int ResetChildren(int32_t numChildren, int32_t growthIncrement);

    Array<Pointer<Node>> children;
    int32_t increment; // growth step of the children array
    EffectNode* effects; // head first
};

VORN_REGISTER_CLASS(SceneNode)

} // namespace Vorn
