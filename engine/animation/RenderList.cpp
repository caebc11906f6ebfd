/*
 * Keeps an ordered list of held node references with no repeats. Add is the only way in, and Load
 * goes through it too, so a stream naming a node twice yields one entry. Draw gives each node the
 * current renderer in list order. Save writes the count, then one reference per node.
 */
#include "engine/animation/RenderList.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/Renderer.h"

namespace Vorn {

RenderList::RenderList() : nodes(1, 1) {}

RenderList::~RenderList()
{
    // Dropping the held pointers releases the list's references to its nodes.
    Clear();
}

void RenderList::Add(Node* node)
{
    // Held before the search: a node nobody holds yet would otherwise be freed when the
    // search's own reference to it goes.
    const Pointer<Node> held(node);
    // The search compares held pointers, so a node is matched by identity.
    if (!node || nodes.Find(held) >= 0)
        return;
    nodes.Append(held);
}

void RenderList::Clear()
{
    nodes.Clear();
}

void RenderList::Draw()
{
    Renderer* renderer = GetRenderer();
    // Without a renderer nothing is drawn.
    if (!renderer)
        return;
    for (int32_t i = 0; i < nodes.GetCount(); ++i)
        nodes[i]->OnDraw(*renderer);
}

int RenderList::Save(Stream& stream)
{
    if (stream.WriteInt32(nodes.GetCount()) != 0) {
        LogError("Невозможно сохранить количество объектов.");
        return StatusFailed;
    }
    for (int32_t i = 0; i < nodes.GetCount(); ++i) {
        if (stream.WriteObject(nodes[i].Get()) != 0) {
            LogError("Невозможно сохранить объект [%d].", i);
            return StatusFailed;
        }
    }
    return StatusOk;
}

int RenderList::Load(Stream& stream)
{
    int32_t count = 0;
    // Each reference takes at least its four-byte identifier.
    if (stream.ReadInt32(count) != 0 || stream.CheckCount(count, 4) != 0 || !nodes.Reserve(count)) {
        LogError("Невозможно загрузить количество объектов.");
        return StatusFailed;
    }
    for (int32_t i = 0; i < count; ++i) {
        Node* node = nullptr;
        if (stream.ReadOwnedObject(node) != 0) {
            LogError("Невозможно загрузить объект [%d].", i);
            return StatusFailed;
        }
        // Duplicates and nulls are dropped here, so after loading GetCount can be smaller than the
        // stored count.
        Add(node);
    }
    return StatusOk;
}

} // namespace Vorn
