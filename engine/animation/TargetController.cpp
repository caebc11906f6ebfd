#include "engine/animation/TargetController.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/scene/Node.h"

namespace Vorn {

namespace {

// Below this squared length a vector has no usable direction (the float epsilon 2^-23,
// squared).
const float TinySquared = 1.4210855e-14f;
// A direction within about a thousandth of a radian of the vertical counts as vertical:
// the cross product with world +y would be too short to normalise reliably.
const float VerticalSquared = 1.0e-6f;

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The part of the axis at right angles to the unit direction, normalised; false when the
// axis lies along the direction.
bool Perpendicular(const Vector3& axis, const Vector3& direction, Vector3& perpendicular)
{
    const Vector3 rest = axis - direction * axis.Dot(direction);
    if (!IsFinite(rest) || rest.SquaredLength() < TinySquared)
        return false;
    perpendicular = rest.Normalized();
    return true;
}

// The right axis of a look along the unit direction: across world +y, or, looking
// straight up or down, the node's current right axis (world x when that lies along the
// direction too).
Vector3 RightAxis(const Node& node, const Vector3& direction)
{
    const Vector3 across = Vector3(0.0f, 1.0f, 0.0f).Cross(direction);
    if (IsFinite(across) && across.SquaredLength() >= VerticalSquared)
        return across.Normalized();
    Vector3 right;
    if (Perpendicular(node.localTransform.rotation.ToMatrix3().Row(0), direction, right))
        return right;
    if (Perpendicular(Vector3(1.0f, 0.0f, 0.0f), direction, right))
        return right;
    Perpendicular(Vector3(0.0f, 0.0f, 1.0f), direction, right);
    return right;
}

} // namespace

TargetController::TargetController(const String& controllerName, const Rtti& aimed, const char* owner)
    : Controller(controllerName), aimedType(aimed), targetOwner(owner), target(nullptr)
{
}

void TargetController::Update(double)
{
    if (!active || !target || !controlledObject || !controlledObject->IsKindOf(aimedType))
        return;
    AimAtTarget(*static_cast<Node*>(controlledObject), *target);
}

int TargetController::Save(Stream& stream)
{
    if (Controller::Save(stream) != StatusOk) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteObject(target) != StatusOk) {
        LogError("Невозможно сохранить цель %s. Имя[%s] ID[%d]", targetOwner, name.GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int TargetController::Load(Stream& stream)
{
    if (Controller::Load(stream) != StatusOk) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    if (stream.ReadBorrowedObject(target) != StatusOk) {
        LogError("Невозможно загрузить цель %s. ID[%d] Имя[%s]", targetOwner, GetID(), name.GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

bool LookAt(Node& node, const Vector3& direction)
{
    if (!IsFinite(direction) || direction.SquaredLength() < TinySquared)
        return false;
    const Vector3 forward = direction.Normalized();
    const Vector3 right = RightAxis(node, forward);
    const Vector3 up = forward.Cross(right).Normalized();
    // A vector is carried as v * M, so the local axes land on the rows: the rows are
    // where the node's x, y and z axes point afterwards.
    const Quaternion rotation = Quaternion::FromMatrix3(Matrix3(right, up, forward, false));
    if (!std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z) ||
        !std::isfinite(rotation.w))
        return false;
    node.localTransform.rotation = rotation;
    node.localTransform.isIdentity = false;
    node.localTransform.rotationIsIdentity = false;
    return true;
}

void AimAtTarget(Node& node, const Node& target)
{
    node.worldTransformUpdate = true;
    node.UpdateWorldTransform();
    node.worldTransformUpdate = false;
    if (!LookAt(node, target.GetWorldPosition() - node.GetWorldPosition()))
        return;
    node.worldTransform.rotation = node.localTransform.rotation;
    node.worldTransform.isIdentity = false;
    node.worldTransform.rotationIsIdentity = false;
}

} // namespace Vorn
