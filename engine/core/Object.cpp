/*
 * Implements the base of every streamed engine object. It registers Object's type name in the
 * factory table, but its create function always refuses, since Object is only a base. Each
 * instance gets the next identifier, and attached controllers are kept in a singly linked list
 * whose head is the newest. Name and type searches descend into the controllers. Save writes the
 * name, the count and the controller references oldest first. Load reads them back and reattaches
 * each one, so AttachController's insertion at the head restores the saved order.
 */
#include "engine/core/Object.h"

#include "engine/core/Controller.h"
#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

namespace {

// Every construction takes the next identifier; they are never reused.
int32_t nextObjectId = 0;

} // namespace

// Each node holds one reference to its controller through the Pointer, so deleting the node
// releases that reference.
struct Object::ControllerNode {
    Pointer<Controller> controller;
    ControllerNode* next;
};

const Rtti Object::TYPE("Vorn.Object", nullptr);
bool Object::classRegistered = false;

bool Object::RegisterType()
{
    return RegisterOnce(classRegistered, &Object::InitializeClass, &Object::TerminateClass);
}

int Object::InitializeClass()
{
    // A non-zero answer from the factory table fails the class's start and is logged as critical.
    if (FactoryTable::Insert(TYPE.GetName(), &Object::Create) != 0) {
        LogCritical("Инициализация класса [Object] прошла неудачно.");
        return StatusFailed;
    }
    LogInfo("Инициализация класса [Object] прошла удачно.");
    return StatusOk;
}

int Object::TerminateClass()
{
    FactoryTable::Remove(TYPE.GetName());
    LogInfo("Завершение работы класса [Object] прошло удачно.");
    return StatusOk;
}

// Any stream record typed as plain Object fails to load here, and the out argument is left
// unwritten.
int Object::Create(Object**)
{
    LogCritical("Создание объекта абстрактного класса [Object].");
    return StatusFailed;
}

// Identifiers start at 0 and rise by one per construction, whatever the name.
Object::Object(const String& objectName) : Named(objectName), id(nextObjectId++), controllers(nullptr) {}

Object::~Object()
{
    DetachAllControllers();
}

void Object::DetachAllControllers()
{
    // The head is unlinked before its node is deleted, so controllers never points at freed memory
    // while the list is emptied.
    while (ControllerNode* node = controllers) {
        controllers = node->next;
        delete node;
    }
}

int Object::AttachController(Controller* controller)
{
    if (!controller) {
        LogWarning("Указатель на устанавливаемый контроллер равен 0. Имя[%s] ID[%d]", name.GetBuffer(), id);
        return StatusMissing;
    }
    // The new node goes in front of the current head, so index 0 is always the most recently
    // attached.
    ControllerNode* node = new (std::nothrow) ControllerNode{ Pointer<Controller>(controller), controllers };
    if (!node) {
        LogWarning("Недостаточно памяти для создания узла списка при установке контроллера. Имя[%s] ID[%d]",
                   name.GetBuffer(), id);
        return StatusNoMemory;
    }
    controllers = node;
    // The back-link is set only after the node is linked in; when allocation fails, the controller
    // is left untouched.
    controller->SetControlledObject(this);
    return StatusOk;
}

int32_t Object::GetControllerCount() const
{
    int32_t count = 0;
    for (const ControllerNode* node = controllers; node; node = node->next)
        ++count;
    return count;
}

// Walks index steps from the head. With three controllers, index 2 is the earliest attached, while
// index 3 or -1 gives an empty Pointer.
Pointer<Controller> Object::GetController(int32_t index) const
{
    const ControllerNode* node = controllers;
    for (int32_t i = 0; node && i < index; ++i)
        node = node->next;
    return (node && index >= 0) ? node->controller : Pointer<Controller>();
}

// The search is depth-first: this object first, then each controller newest first, and the first
// match wins.
Object* Object::GetObjectByName(const String& wanted)
{
    if (name == wanted)
        return this;
    for (ControllerNode* node = controllers; node; node = node->next)
        if (Object* found = node->controller->GetObjectByName(wanted))
            return found;
    return nullptr;
}

void Object::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    if (IsKindOf(type))
        found.Append(this);
    for (ControllerNode* node = controllers; node; node = node->next)
        node->controller->CollectObjectsByType(type, found);
}

// Controllers run newest first, in list order.
void Object::UpdateControllers(double elapsedSeconds)
{
    for (ControllerNode* node = controllers; node; node = node->next)
        node->controller->Update(elapsedSeconds);
}

// Controllers are written from the end of the list, the earliest attached first, so that
// loading (which puts each at the head) rebuilds the same order.
int Object::Save(Stream& stream)
{
    if (stream.WriteString(name) != 0) {
        LogError("Невозможно сохранить имя объекта. Имя[%s] ID[%d]", name.GetBuffer(), id);
        return StatusFailed;
    }
    const int32_t count = GetControllerCount();
    if (stream.WriteInt32(count) != 0) {
        LogError("Невозможно сохранить количество контроллеров объекта. Имя[%s] ID[%d]", name.GetBuffer(), id);
        return StatusFailed;
    }
    // With A attached before B the list is B, A; index 1 (A) is written first, then B, and Load
    // attaches A then B, leaving B at the head again.
    for (int32_t index = count - 1; index >= 0; --index) {
        if (stream.WriteObject(GetController(index).Get()) != 0) {
            LogError("Невозможно сохранить контроллер объекта. Имя[%s] ID[%d]", name.GetBuffer(), id);
            return StatusFailed;
        }
    }
    return StatusOk;
}

int Object::Load(Stream& stream)
{
    String loadedName;
    if (stream.ReadString(loadedName) != 0) {
        LogError("Невозможно загрузить имя объекта. ID[%d]", id);
        return StatusFailed;
    }
    // The name is applied before the count is checked, so a later failure leaves the loaded name
    // in place.
    SetName(loadedName);
    int32_t count = 0;
    // Each controller reference takes at least four bytes.
    if (stream.ReadInt32(count) != 0 || stream.CheckCount(count, 4) != 0) {
        LogError("Невозможно загрузить количество контроллеров объекта. Имя[%s] ID[%d]", name.GetBuffer(), id);
        return StatusFailed;
    }
    for (int32_t i = 0; i < count; ++i) {
        Controller* controller = nullptr;
        // On a failure, controllers attached in earlier rounds stay attached.
        if (stream.ReadOwnedObject(controller) != 0) {
            LogError("Невозможно загрузить контроллер объекта. Имя[%s] ID[%d]", name.GetBuffer(), id);
            return StatusFailed;
        }
        // AttachController refuses null, so a null reference (-1) in the stream fails the load
        // here.
        if (AttachController(controller) != 0) {
            LogError("Невозможно установить контроллер объекта. Имя[%s] ID[%d]", name.GetBuffer(), id);
            return StatusFailed;
        }
        controller->NoteControlledObject(stream);
    }
    return StatusOk;
}

} // namespace Vorn
