/*
 * Keeps the process-wide codec table in a file-local pointer that the initialiser creates and the
 * terminator stops, both registered once with the engine. LoadCodec returns a registered codec by
 * name, or else creates one through the same-named module's "CreateCodec" entry point, ties it to
 * that module and registers it. FindCodecForFile scans the table for the first codec that accepts
 * a file's extension. LoadSceneFromFile uses that scan to pick a scene codec. Before the
 * initialiser runs the table is null and FindCodecForFile returns null.
 */
#include "engine/resources/CodecManager.h"

#include <new>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Manager.h"
#include "engine/core/Object.h"
#include "engine/core/Status.h"
#include "engine/resources/ModuleManager.h"
#include "engine/resources/VirtualFile.h"

namespace Vorn {

namespace {

NamedTable<Codec>* codecs = nullptr;
bool lifecycleRegistered = false;

constexpr ManagerMessages lifecycleMessages = {
    "Инициализация менеджера кодеков.",
    "Недостаточно памяти для инициализации менеджера кодеков.",
    "Менеджер кодеков инициализирован.",
    "Завершение работы менеджера кодеков.",
    "Менеджер кодеков завершил работу.",
};

constexpr RegistrationMessages registrationMessages = {
    "Указатель на кодек равен 0 при регистрации.",
    "Кодек с именем [%s] уже зарегестрирован.",
    "Невозможно вставить кодек [%s] в таблицу кодеков.",
};

int InitializeCodecManager()
{
    // The factory uses nothrow new, so running out of memory yields a null table instead of an
    // exception.
    return StartManager(codecs, lifecycleMessages, [] { return new (std::nothrow) NamedTable<Codec>(32); });
}

int TerminateCodecManager()
{
    return StopManager(codecs, lifecycleMessages);
}

} // namespace

namespace CodecManager {

bool RegisterLifecycle()
{
    return RegisterOnce(lifecycleRegistered, &InitializeCodecManager, &TerminateCodecManager);
}

int RegisterCodec(Codec* codec)
{
    return RegisterByName(codecs, codec, registrationMessages);
}

Codec* FindCodec(const String& name)
{
    return FindByName(codecs, name);
}

int LoadCodec(const String& name, Codec** codec)
{
    // The out slot is cleared first so that every failure path leaves it null.
    if (codec)
        *codec = nullptr;
    // A second request for the same name returns the registered codec without touching the module
    // again.
    if (Codec* registered = FindCodec(name)) {
        if (codec)
            *codec = registered;
        return StatusOk;
    }
    LogInfo("Загружается кодек [%s].", name.GetBuffer());
    Module* module = ModuleManager::FindModule(name);
    if (!module) {
        LogError("Не найден модуль для кодека [%s].", name.GetBuffer());
        return StatusMissing;
    }
    CreateCodecFunction create = nullptr;
    // A failed lookup and a null function pointer both count as a missing entry point.
    if (FindFunction(*module, &create, String("CreateCodec")) != 0 || !create) {
        LogError("В модуле не найдена функция создания кодека [%s].", name.GetBuffer());
        return StatusMissing;
    }
    Codec* created = nullptr;
    if (create(&created) != 0 || !created) {
        LogError("Создание кодека [%s] неудачно.", name.GetBuffer());
        return StatusFailed;
    }
    // hold keeps a reference until the function returns: a codec the table refuses is released
    // with it, and a registered one lives on through the table's reference.
    const Pointer<Codec> hold(created);
    // The module is set before registration so that a registered codec always keeps its module
    // alive.
    created->SetModule(module);
    if (RegisterCodec(created) != 0) {
        LogError("Невозможно зарегестрировать кодек [%s].", name.GetBuffer());
        return StatusFailed;
    }
    if (codec)
        *codec = created;
    return StatusOk;
}

Codec* FindCodecForFile(const VirtualFile* file)
{
    if (!codecs || !file)
        return nullptr;
    Codec* accepting = nullptr;
    // ForEach visits every entry, but only the first codec whose Accepts returns zero is kept, so
    // the table's iteration order decides between codecs that share an extension.
    codecs->ForEach([&](const String&, const Pointer<Codec>& codec) {
        if (!accepting && codec->Accepts(file) == 0)
            accepting = codec.Get();
    });
    return accepting;
}

int LoadSceneFromFile(VirtualFile* file, Pointer<Object>& root)
{
    // root is cleared first so that no failure leaves a graph from an earlier call in it.
    root = nullptr;
    if (!file) {
        LogWarning("Указатель на файл или сцену равен 0.");
        return StatusMissing;
    }
    // Only the first accepting codec is considered; if it is of another kind, the cast gives null
    // even when a scene codec later in the table shares the extension.
    SceneCodec* codec = dynamic_cast<SceneCodec*>(FindCodecForFile(file));
    if (!codec) {
        LogWarning("Не найден кодек для файла [%s].", file->GetPath().GetBuffer());
        return StatusMissing;
    }
    // The codec's own status is collapsed to StatusFailed.
    if (codec->Load(file, root) != 0) {
        LogError("Неудачна загрузка сцены из файла [%s].", file->GetPath().GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace CodecManager

} // namespace Vorn
