// Everything with a place in the scene: a local transform relative to the parent, the
// world transform computed from it, and a world bounding volume for culling. Two passes
// run over a tree every frame: UpdateGeometricState (controllers, world transforms, then
// world bounds bottom-up) and OnDraw (cull against the renderer's camera, then Draw).
// Every node always has a world bound unless memory ran out while making one.
#pragma once

#include <cstdint>

#include "engine/core/Object.h"
#include "engine/core/Pointer.h"
#include "engine/core/Transform.h"
#include "engine/scene/BoundingVolume.h"

namespace Vorn {

class Renderer;
class SceneNode;

class Node : public Object {
    VORN_DECLARE_CLASS(Node)
public:
    ~Node() override;

    // Streaming: Object's part, the parent reference, the local transform, the world
    // bound's type code and the bound update flag. The parent read from a file is not
    // trusted: the SceneNode that loads this node as a child makes itself the parent, so
    // a parent pointer never refers to an object the file did not keep alive.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    // This node and its controllers, then the world bound.
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    // Geometric update ------------------------------------------------------------------
    // Controllers, then the world transform; derived nodes add their own per-frame work.
    virtual void UpdateWorldData(double elapsedSeconds);
    // Nothing here; SceneNode merges its children, GeometryNode carries its model bound.
    virtual void UpdateWorldBound();
    // UpdateWorldData, UpdateWorldBound, and when this node started the update (initiator)
    // the bounds of every ancestor, nearest first, each once.
    void UpdateGeometricState(double elapsedSeconds, bool initiator);
    void UpdateWorldTransform();
    void PropagateBoundToRoot();

    // Drawing -----------------------------------------------------------------------------
    // This node's content; nothing here.
    virtual void Draw(Renderer& renderer);
    // Culls the world bound against the renderer's current camera and draws when visible.
    // The camera's plane mask is restored afterwards, so siblings start from the mask
    // their parent left.
    virtual void OnDraw(Renderer& renderer);

    // World frame: the position and the world directions of the local x, y and z axes
    // (the rows of the world rotation's matrix, where ApplyToVector carries them; unit
    // length, scale not applied). Cameras look along GetWorldDirection and lights shine
    // along it.
    Vector3 GetWorldPosition() const { return worldTransform.translation; }
    Vector3 GetWorldRight() const;
    Vector3 GetWorldUp() const;
    Vector3 GetWorldDirection() const;

    Node* GetParent() const { return parent; }
    BoundingVolume* GetWorldBound() const { return worldBound.Get(); }

    Transform localTransform;           // identity
    Transform worldTransform;           // identity; computed unless worldTransformUpdate is off
    bool worldTransformUpdate = true;   // off: a controller or other code owns worldTransform; not stored
    bool worldBoundUpdate = true;       // off: UpdateWorldBound leaves the world bound alone; stored

protected:
    explicit Node(const String& nodeName = String());

    Pointer<BoundingVolume> worldBound; // owned; a sphere from construction

private:
    friend class SceneNode;
    friend class SceneAuthoring;
    Node* parent; // raw: a child does not keep its parent alive; set by the parent SceneNode
};

VORN_REGISTER_CLASS(Node)

} // namespace Vorn
