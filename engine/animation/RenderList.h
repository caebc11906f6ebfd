// The nodes a texture-rendering controller or effect draws into its target: an ordered
// list that holds a reference to each node and never holds one node twice, so a node is
// drawn once per pass however often a file names it. Saved inside its owner's record.
#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Pointer.h"
#include "engine/scene/Node.h"

namespace Vorn {

class Stream;

class RenderList {
public:
    RenderList();
    virtual ~RenderList();
    RenderList(const RenderList&) = delete;
    RenderList& operator=(const RenderList&) = delete;

    // A null node or one already listed is ignored.
    void Add(Node* node);
    void Clear();
    int32_t GetCount() const { return nodes.GetCount(); }
    Node* Get(int32_t index) const { return nodes[index].Get(); }

    // The culling draw of every node in list order with the current renderer.
    void Draw();

    // The count, then one object reference per node. Loading adds to what is listed, so
    // a node named twice is held once. StatusOk or StatusFailed; failures are logged.
    int Save(Stream& stream);
    int Load(Stream& stream);

private:
    Array<Pointer<Node>> nodes;
};

} // namespace Vorn
