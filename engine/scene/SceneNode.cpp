/*
 * Keeps a scene node's children in an array of Pointer slots and its effects in a singly linked
 * list of EffectNode cells, and runs the update, bound merge, draw, search and streaming walks
 * over both. Effects are visited from the head and children by index, with null slots skipped. A
 * child's parent field is set when Load places it and cleared whenever the array is released or
 * rebuilt. Each attached effect's owner is set to this node and cleared on removal only if it
 * still names this node.
 */
#include "engine/scene/SceneNode.h"

#include <new>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/Pass.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneNodeEffect.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(SceneNode, Node, "Vorn.SceneNode")

struct SceneNode::EffectNode {
    Pointer<SceneNodeEffect> effect;
    EffectNode* next;
};

// The appends make GetChildCount report numChildren straight away, so the slots can be assigned by
// index; with the defaults that is one empty slot.
SceneNode::SceneNode(const String& nodeName, int32_t numChildren, int32_t growthIncrement)
    : Node(nodeName), children(numChildren, growthIncrement), increment(growthIncrement), effects(nullptr)
{
    for (int32_t i = 0; i < numChildren; ++i)
        children.Append(Pointer<Node>());
}

SceneNode::~SceneNode()
{
    DetachAllEffects();
    ReleaseChildren();
}

// An effect that outlives its place in this list (another node holds it too) must not
// keep pointing at this node.
void SceneNode::ForgetOwner(SceneNodeEffect* effect)
{
    // The owner test leaves alone an effect since attached to another node, because AttachEffect
    // has already pointed its owner at that node.
    if (effect && effect->GetOwner() == this)
        effect->SetOwner(nullptr);
}

void SceneNode::DetachAllEffects()
{
    // The head is advanced before the cell is deleted, so effects never names freed memory.
    while (EffectNode* node = effects) {
        effects = node->next;
        ForgetOwner(node->effect.Get());
        delete node;
    }
}

void SceneNode::ReleaseChildren()
{
    // Each parent is cleared before Clear drops the pointers, so a child kept alive by another
    // holder does not point back at this node.
    for (int32_t i = 0; i < children.GetCount(); ++i)
        if (Node* child = children[i].Get())
            child->parent = nullptr;
    children.Clear();
}

// An Array keeps the growth step it was made with, so a new step means a new array.
int SceneNode::ResetChildren(int32_t numChildren, int32_t growthIncrement)
{
    ReleaseChildren();
    // The destructor runs before placement new rebuilds the member, so the old storage is freed
    // before it is reused; the entries were already released above.
    children.~Array();
    new (&children) Array<Pointer<Node>>(numChildren, growthIncrement);
    increment = growthIncrement;
    // The null slots let Load assign children[i] by index. A non-zero Append result stops early
    // with StatusNoMemory.
    for (int32_t i = 0; i < numChildren; ++i)
        if (children.Append(Pointer<Node>()) != 0)
            return StatusNoMemory;
    return StatusOk;
}

Node* SceneNode::GetChild(int32_t index) const
{
    // An index such as -1, or one equal to GetChildCount(), returns null without touching the
    // array.
    return index >= 0 && index < children.GetCount() ? children[index].Get() : nullptr;
}

// --- effects -----------------------------------------------------------------------------

void SceneNode::AttachEffect(SceneNodeEffect* effect)
{
    if (!effect)
        return;
    // Scanning every cell keeps an effect from being listed twice, which would make Draw run its
    // passes twice.
    for (EffectNode* node = effects; node; node = node->next)
        if (node->effect == effect)
            return;
    // The cell is linked only after allocation succeeds, so on failure the list and the effect's
    // owner stay as they were.
    EffectNode* node = new (std::nothrow) EffectNode{ Pointer<SceneNodeEffect>(effect), effects };
    if (!node) {
        LogError("Недостаточно памяти для добавления эффекта. Имя[%s] ID[%d].", GetName().GetBuffer(), GetID());
        return;
    }
    effects = node;
    effect->SetOwner(this);
}

void SceneNode::DetachEffect(SceneNodeEffect* effect)
{
    // A pointer to each link lets the head and an interior cell be unlinked the same way, by
    // rewriting *link. Only the first match is removed, and a pointer not in the list changes
    // nothing.
    for (EffectNode** link = &effects; *link; link = &(*link)->next) {
        if ((*link)->effect == effect) {
            EffectNode* found = *link;
            *link = found->next;
            ForgetOwner(found->effect.Get());
            delete found;
            return;
        }
    }
}

// The list keeps no size, so each call walks it in full.
int32_t SceneNode::GetEffectCount() const
{
    int32_t count = 0;
    for (const EffectNode* node = effects; node; node = node->next)
        ++count;
    return count;
}

SceneNodeEffect* SceneNode::GetEffect(int32_t index) const
{
    const EffectNode* node = effects;
    // An index past the tail ends the walk with node null. A negative index skips the loop and is
    // rejected by the index >= 0 test. Example: with three effects, index 2 is the tail and index
    // 3 gives null.
    for (int32_t i = 0; node && i < index; ++i)
        node = node->next;
    return node && index >= 0 ? node->effect.Get() : nullptr;
}

// --- passes ------------------------------------------------------------------------------

void SceneNode::UpdateWorldData(double elapsedSeconds)
{
    Node::UpdateWorldData(elapsedSeconds);
    for (EffectNode* node = effects; node; node = node->next)
        node->effect->Update(elapsedSeconds);
    for (int32_t i = 0; i < children.GetCount(); ++i)
        if (Node* child = children[i].Get())
            child->UpdateGeometricState(elapsedSeconds, false);
}

void SceneNode::UpdateWorldBound()
{
    if (!worldBoundUpdate || !worldBound)
        return;
    // The first non-null child's sphere, when it has one, replaces the old bound, and later
    // spheres are merged in. Example: spheres at (0,0,0) and (4,0,0), both of radius 1, give
    // centre (2,0,0) and radius 3.
    bool started = false;
    for (int32_t i = 0; i < children.GetCount(); ++i) {
        const Node* child = children[i].Get();
        if (!child)
            continue;
        const BoundingVolume* bound = child->GetWorldBound();
        const bool usable = bound && bound->GetBoundType() == BoundSphere;
        if (!started) {
            if (usable)
                worldBound->CopyFrom(bound);
            started = true;
        } else if (usable) {
            worldBound->GrowToContain(bound);
        }
    }
}

void SceneNode::Draw(Renderer& renderer)
{
    // Without effects there are no passes, so the children are drawn once and nothing is flushed.
    if (!effects) {
        for (int32_t i = 0; i < children.GetCount(); ++i)
            if (Node* child = children[i].Get())
                child->OnDraw(renderer);
        return;
    }
    for (EffectNode* node = effects; node; node = node->next) {
        SceneNodeEffect* effect = node->effect.Get();
        if (!effect->IsEnabled())
            continue;
        // The count is asked again before each pass: applying one may change it.
        for (int32_t pass = 0; pass < effect->GetPassCount(); ++pass) {
            // Only a pass that reports PassDraw draws the children. Any other result skips to the
            // next pass without a flush.
            if (effect->ApplyPass(pass, renderer) != PassDraw)
                continue;
            for (int32_t i = 0; i < children.GetCount(); ++i)
                if (Node* child = children[i].Get())
                    child->OnDraw(renderer);
            // The flush after each pass keeps one pass's sorted geometry from being drawn together
            // with the next pass's.
            renderer.FlushSortedGeometry();
        }
    }
}

// --- search ------------------------------------------------------------------------------

Object* SceneNode::GetObjectByName(const String& wanted)
{
    // The search returns at the first hit, so a name shared by several objects yields the one
    // found earliest.
    if (Object* found = Node::GetObjectByName(wanted))
        return found;
    for (EffectNode* node = effects; node; node = node->next)
        if (Object* found = node->effect->GetObjectByName(wanted))
            return found;
    for (int32_t i = 0; i < children.GetCount(); ++i)
        if (Node* child = children[i].Get())
            if (Object* found = child->GetObjectByName(wanted))
                return found;
    return nullptr;
}

void SceneNode::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    // Unlike the name search, this walk appends every match. The found array is not cleared first,
    // so the caller's entries stay.
    Node::CollectObjectsByType(type, found);
    for (EffectNode* node = effects; node; node = node->next)
        node->effect->CollectObjectsByType(type, found);
    for (int32_t i = 0; i < children.GetCount(); ++i)
        if (Node* child = children[i].Get())
            child->CollectObjectsByType(type, found);
}

// --- streaming ---------------------------------------------------------------------------

int SceneNode::Save(Stream& stream)
{
    const char* const name = GetName().GetBuffer();
    if (Node::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    // The count goes before the effects so Load knows how many objects to read.
    if (stream.WriteInt32(GetEffectCount()) != 0) {
        LogError("Невозможно сохранить количество эффектов. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    for (EffectNode* node = effects; node; node = node->next) {
        if (stream.WriteObject(node->effect.Get()) != 0) {
            LogError("Невозможно сохранить эффект. Имя[%s] ID[%d]", name, GetID());
            return StatusFailed;
        }
    }
    // The count includes null slots, matching the loop below, which writes every slot.
    if (stream.WriteInt32(children.GetCount()) != 0) {
        LogError("Невозможно сохранить количество дочерних узлов. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    // The step is saved so that Load can rebuild the array with the same growth.
    if (stream.WriteInt32(increment) != 0) {
        LogError("Невозможно сохранить приращение. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    for (int32_t i = 0; i < children.GetCount(); ++i) {
        if (stream.WriteObject(children[i].Get()) != 0) {
            LogError("Невозможно сохранить дочерний узел. Имя[%s] ID[%d]", name, GetID());
            return StatusFailed;
        }
    }
    return StatusOk;
}

int SceneNode::Load(Stream& stream)
{
    if (Node::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    const char* const name = GetName().GetBuffer();
    // Every reference takes at least its four identifier bytes, which bounds both counts
    // by what is left of the file before anything is allocated for them.
    int32_t numEffects = 0;
    if (stream.ReadInt32(numEffects) != 0 || stream.CheckCount(numEffects, 4) != 0) {
        LogError("Невозможно загрузить количество эффектов. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    for (int32_t i = 0; i < numEffects; ++i) {
        SceneNodeEffect* effect = nullptr;
        if (stream.ReadOwnedObject(effect) != 0) {
            LogError("Невозможно загрузить эффект. ID[%d] Имя[%s]", GetID(), name);
            return StatusFailed;
        }
        // AttachEffect ignores null and repeated effects, so such entries in the file are dropped.
        AttachEffect(effect);
    }
    int32_t numChildren = 0;
    if (stream.ReadInt32(numChildren) != 0 || stream.CheckCount(numChildren, 4) != 0) {
        LogError("Невозможно загрузить количество дочерних узлов. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    int32_t loadedIncrement = 0;
    if (stream.ReadInt32(loadedIncrement) != 0) {
        LogError("Невозможно загрузить приращение. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    // The array is rebuilt with the saved step and numChildren null slots, after any earlier
    // children's parents are cleared.
    if (ResetChildren(numChildren, loadedIncrement) != 0) {
        LogError("Невозможно загрузить дочерний узел. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    for (int32_t i = 0; i < numChildren; ++i) {
        Node* child = nullptr;
        if (stream.ReadOwnedObject(child) != 0) {
            LogError("Невозможно загрузить дочерний узел. ID[%d] Имя[%s]", GetID(), name);
            return StatusFailed;
        }
        // A null entry leaves its slot empty, so the saved slot positions are kept.
        if (!child)
            continue;
        // A node listed as a child twice (here or under another node) would turn the tree
        // into a graph whose walks repeat shared subtrees, exponentially with the depth.
        if (child->parent) {
            LogWarning("Дочерний узел [%s] ID[%d] уже присоединён к узлу [%s] ID[%d].", child->GetName().GetBuffer(),
                       child->GetID(), child->parent->GetName().GetBuffer(), child->parent->GetID());
            LogError("Невозможно загрузить дочерний узел. ID[%d] Имя[%s]", GetID(), name);
            return StatusFailed;
        }
        // The child is stored and its parent set together, so the parent check catches any later
        // listing of the same node, in this load or another.
        children[i] = child;
        child->parent = this;
    }
    return StatusOk;
}

} // namespace Vorn
