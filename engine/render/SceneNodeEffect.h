// An effect attached to a SceneNode that wraps the drawing of the node's whole subtree:
// the children are drawn once per pass (shadow maps, post-processing). It adds only the
// raw back pointer to its owner, which AttachEffect sets; nothing of its own is stored.
#pragma once

#include "engine/render/Effect.h"

namespace Vorn {

class SceneNode;

class SceneNodeEffect : public Effect {
    VORN_DECLARE_CLASS(SceneNodeEffect)
public:
    SceneNode* GetOwner() const { return owner; }
    void SetOwner(SceneNode* node) { owner = node; }

protected:
    explicit SceneNodeEffect(const String& effectName = String()) : Effect(effectName), owner(nullptr) {}

    SceneNode* owner; // raw: the node owns the effect
};

VORN_REGISTER_CLASS(SceneNodeEffect)

} // namespace Vorn
