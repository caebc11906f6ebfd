/*
 * Implements the controller base: Update and Reset do nothing, and Save and Load handle the parent
 * Object's data and then the active flag, in that order, so the two must stay in step.
 */
#include "engine/core/Controller.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(Controller, Object, "Vorn.Controller")

Controller::Controller(const String& controllerName) : Object(controllerName), active(true), controlledObject(nullptr)
{
}

void Controller::Update(double) {}

void Controller::Reset() {}

int Controller::Save(Stream& stream)
{
    // Any nonzero parent status, whatever its value, is reported as StatusFailed.
    if (Object::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteBool(active) != 0) {
        LogError("Невозможно сохранить флаг активности контроллера. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

// Gives the stream the address of the raw link so that it can clear it on letting go; Save never
// writes the link.
void Controller::NoteControlledObject(Stream& stream)
{
    stream.NoteBorrowedField(*this, controlledObject);
}

int Controller::Load(Stream& stream)
{
    if (Object::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    if (stream.ReadBool(active) != 0) {
        LogError("Невозможно загрузить флаг активности контроллера. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
