// What the target camera and target light controllers share: a target node, stored after the
// controller's part, and an update that turns the controlled node to face it. The node's local
// z axis points at the target and its local y axis stays as close to world +y as the
// direction allows. A node looking straight up or down has no right axis from world +y; it
// keeps its own right axis, so the view does not flip, and a direction that is zero or not a
// number leaves the node as it was.
// TargetController is a plain C++ base, not a class of the scene files: each derived
// controller has its own type name with Controller as its parent type, and only the class of
// node it turns and the words its log lines use differ.
#pragma once

#include "engine/animation/Controller.h"
#include "engine/core/Vector3.h"

namespace Vorn {

class Node;

class TargetController : public Controller {
public:
    // Controller's part, then the target reference.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Aims the controlled node at the target and takes over its world transform; does
    // nothing when inactive, without a target or on an object not of the aimed class (or
    // derived from it). The time is not used.
    void Update(double elapsedSeconds) override;

    // The target is a raw pointer: it is a node of the same scene, which owns it, and a
    // node aimed at one of its own ancestors would otherwise keep that ancestor, and so
    // itself, alive for ever.
    Node* GetTarget() const { return target; }
    void SetTarget(Node* node) { target = node; }

protected:
    // aimedType: the class of node the controller turns. targetOwner: how the log lines
    // name the aimed node, in the genitive ("the target of the ..."), Windows-1251.
    TargetController(const String& controllerName, const Rtti& aimedType, const char* targetOwner);

private:
    const Rtti& aimedType;
    const char* targetOwner;
    Node* target; // raw, not owned; null after construction
};

// Sets the rotation of the node's local transform so that its local x, y and z axes
// become the right, up and direction vectors of the look; translation and scale stay.
// False, with nothing changed, when no rotation can be made from the direction.
bool LookAt(Node& node, const Vector3& direction);

// The whole per-frame aim: the node's world transform is brought up to date and from then
// on owned by the aim (its own update leaves it alone), the node looks at the target's
// world position, and the world rotation takes the local one.
void AimAtTarget(Node& node, const Node& target);

} // namespace Vorn
