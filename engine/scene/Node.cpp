/*
 * Implements the scene node's two per-frame passes and its streaming. UpdateGeometricState runs
 * UpdateWorldData (controllers, then the world transform from the parent's) and UpdateWorldBound;
 * the node that started the update then refreshes the bound of every ancestor up to the root.
 * OnDraw culls the world bound against the renderer's current camera, calls Draw when visible, and
 * puts the camera's plane mask back. Save and Load stream the same fields in the same order, and
 * Load rebuilds the world bound from its stored type code.
 */
#include "engine/scene/Node.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(Node, Object, "Vorn.Node")

Node::Node(const String& nodeName) : Object(nodeName), worldBound(CreateBoundingVolume(BoundSphere)), parent(nullptr)
{
    // Construction goes on without the sphere, leaving a null world bound; OnDraw then never culls
    // the node and the searches skip the bound.
    if (!worldBound)
        LogError("Недостаточно памяти для создания окружающего объёма.");
}

Node::~Node() = default;

void Node::UpdateWorldTransform()
{
    // With the flag off, worldTransform keeps whatever other code wrote into it, and children
    // still compose with that value.
    if (!worldTransformUpdate)
        return;
    // A root has no parent, so its world transform is its local transform.
    worldTransform = parent ? Transform::Compose(localTransform, parent->worldTransform) : localTransform;
}

void Node::PropagateBoundToRoot()
{
    // Starts at the grandparent of the initiator, since UpdateGeometricState has already refreshed
    // the parent; each ancestor is visited once, nearest first.
    for (Node* ancestor = parent; ancestor; ancestor = ancestor->parent)
        ancestor->UpdateWorldBound();
}

void Node::UpdateGeometricState(double elapsedSeconds, bool initiator)
{
    UpdateWorldData(elapsedSeconds);
    UpdateWorldBound();
    // Only the node that started the update walks upward, so a bound change reaches the root
    // without every node in the subtree repeating the walk.
    if (initiator && parent) {
        parent->UpdateWorldBound();
        parent->PropagateBoundToRoot();
    }
}

void Node::UpdateWorldData(double elapsedSeconds)
{
    UpdateControllers(elapsedSeconds);
    UpdateWorldTransform();
}

void Node::UpdateWorldBound() {}

void Node::Draw(Renderer&) {}

void Node::OnDraw(Renderer& renderer)
{
    Camera* camera = renderer.GetCamera();
    // Without a camera nothing can be culled, so the node is drawn.
    if (!camera) {
        Draw(renderer);
        return;
    }
    // Cull may change the camera's plane mask for this subtree; the saved mask is restored so
    // siblings start from the same one.
    const int32_t savedPlanes = camera->planeState;
    if (!worldBound || !camera->Cull(*worldBound))
        Draw(renderer);
    // Drawing may have made another camera current (reflections, shadow maps); the mask
    // goes back into whichever camera is current now.
    if (Camera* current = renderer.GetCamera())
        current->planeState = savedPlanes;
}

// Rows, not columns: a vector is carried as v * R, so the local axes land on R's rows.
// The columns would be the axes of the inverse rotation, and a turned camera would then
// look away from what its own children hold in front of it.
Vector3 Node::GetWorldRight() const
{
    return worldTransform.rotation.ToMatrix3().Row(0);
}

Vector3 Node::GetWorldUp() const
{
    return worldTransform.rotation.ToMatrix3().Row(1);
}

Vector3 Node::GetWorldDirection() const
{
    return worldTransform.rotation.ToMatrix3().Row(2);
}

Object* Node::GetObjectByName(const String& wanted)
{
    // The node's own search runs first; the world bound is searched only when it finds nothing.
    if (Object* found = Object::GetObjectByName(wanted))
        return found;
    return worldBound ? worldBound->GetObjectByName(wanted) : nullptr;
}

void Node::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    Object::CollectObjectsByType(type, found);
    if (worldBound)
        worldBound->CollectObjectsByType(type, found);
}

int Node::Save(Stream& stream)
{
    const char* const name = GetName().GetBuffer();
    if (Object::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    if (stream.WriteObject(parent) != 0) {
        LogError("Невозможно сохранить родителя. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    if (stream.WriteTransform(localTransform) != 0) {
        LogError("Невозможно сохранить локальную трансформацию. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    // A node without a world bound is written as a sphere, so the file still holds a type code
    // that Load can build.
    if (stream.WriteInt32(worldBound ? worldBound->GetBoundType() : BoundSphere) != 0) {
        LogError("Невозможно сохранить тип окружающего объёма. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    if (stream.WriteBool(worldBoundUpdate) != 0) {
        LogError("Невозможно сохранить флаг обновления мирового объёма. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int Node::Load(Stream& stream)
{
    if (Object::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    const char* const name = GetName().GetBuffer();
    Node* recordedParent = nullptr;
    // The recorded parent is read only to keep the stream in step and is then dropped; parent
    // stays as it was, for the loading SceneNode to set.
    if (stream.ReadObject(recordedParent) != 0) {
        LogError("Невозможно загрузить родителя. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    if (stream.ReadTransform(localTransform) != 0) {
        LogError("Невозможно загрузить локальную трансформацию. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    int32_t boundType = 0;
    if (stream.ReadInt32(boundType) != 0) {
        LogError("Невозможно загрузить тип окружающего объёма. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    if (stream.ReadBool(worldBoundUpdate) != 0) {
        LogError("Невозможно загрузить флаг обновления окружающего объёма. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    // Only the bound's type is stored, so the bound is built anew from that code, replacing the
    // sphere made at construction.
    worldBound = CreateBoundingVolume(boundType);
    if (!worldBound) {
        LogError("Недостаточно памяти для создания мирового окружающего объёма. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
