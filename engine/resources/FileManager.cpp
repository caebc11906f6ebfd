/*
 * Owns the root of the virtual file system in a file-local pointer that the initialiser creates
 * and the terminator stops, both registered once with the engine. MountArchive picks a file codec
 * by the archive's extension and lets it build a detached directory, then attaches that directory
 * under the root. If the attach fails, it deletes the directory. MountResourceArchive wraps a
 * program resource in a temporary MemoryFile that borrows the resource's bytes, mounts it and
 * destroys the wrapper. FindFile searches the mounted directories in their list order.
 */
#include "engine/resources/FileManager.h"

#include <new>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Manager.h"
#include "engine/core/Platform.h"
#include "engine/core/Status.h"
#include "engine/resources/Codec.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"

namespace Vorn {

namespace {

VirtualDirectory* root = nullptr;
bool lifecycleRegistered = false;

constexpr ManagerMessages lifecycleMessages = {
    "Инициализация менеджера файлов.",
    "Недостаточно памяти для инициализации менеджера файлов.",
    "Менеджер файлов инициализирован.",
    "Завершение работы менеджера файлов.",
    "Менеджер файлов завершил работу.",
};

int InitializeFileManager()
{
    // The root gets an empty name; nothrow new makes a failed allocation a null root.
    return StartManager(root, lifecycleMessages, [] { return new (std::nothrow) VirtualDirectory(String()); });
}

// The whole tree goes with its root.
int TerminateFileManager()
{
    return StopManager(root, lifecycleMessages);
}

} // namespace

namespace FileManager {

bool RegisterLifecycle()
{
    return RegisterOnce(lifecycleRegistered, &InitializeFileManager, &TerminateFileManager);
}

VirtualDirectory* GetRoot()
{
    return root;
}

VirtualFile* FindFile(const String& path)
{
    if (!root)
        return nullptr;
    // The first hit wins, so an archive mounted earlier shadows a later one that holds the same
    // path.
    for (int32_t i = 0; i < root->GetDirectoryCount(); ++i)
        if (VirtualFile* found = root->GetDirectory(i)->FindFile(path))
            return found;
    return nullptr;
}

int MountArchive(VirtualFile* archive, const String& password)
{
    if (!archive) {
        LogWarning("Указатель на архив равен 0.");
        return StatusMissing;
    }
    // A codec of another kind casts to null and is reported as no codec.
    FileCodec* codec = dynamic_cast<FileCodec*>(CodecManager::FindCodecForFile(archive));
    if (!codec) {
        LogWarning("Не найден кодек для архива [%s].", archive->GetName().GetBuffer());
        return StatusMissing;
    }
    VirtualDirectory* directory = nullptr;
    const int status = codec->Load(archive, &directory, password);
    if (status != 0) {
        LogError("Невозможно загрузить директорию из архива [%s].", archive->GetName().GetBuffer());
        // The codec's status is passed through unchanged, whereas an attach failure below becomes
        // StatusFailed.
        return status;
    }
    // A directory that cannot be attached, because there is no root or the root refuses it, is
    // deleted here. Once attached, it goes away with the tree at termination.
    if (!root || root->AttachDirectory(directory) != 0) {
        LogError("Невозможно подсоединить директорию [%s] к корню.", directory->GetName().GetBuffer());
        delete directory;
        return StatusFailed;
    }
    return StatusOk;
}

int MountResourceArchive(int32_t id, const String& name, const String& password)
{
    const uint8_t* data = nullptr;
    int32_t size = 0;
    // A failed resource read returns its own status without creating a file.
    const int status = ReadMediaResource(id, &data, &size);
    if (status != 0) {
        LogWarning("Невозможно прочитать ресурс ID[%d] Имя[%s].", id, name.GetBuffer());
        return status;
    }
    MemoryFile* file = new (std::nothrow) MemoryFile(name);
    if (!file) {
        LogError("Недостаточно памяти для создания виртуального файла.");
        return StatusNoMemory;
    }
    // The resource lives in the program image: the file borrows it and must not free it.
    file->SetSourceData(data, size > 0 ? static_cast<uint32_t>(size) : 0);
    const int mounted = MountArchive(file, password);
    // The borrowed bytes are detached before the wrapper is deleted. The caller gets the mount
    // result, not a cleanup status.
    file->ForgetSourceData();
    delete file;
    return mounted;
}

} // namespace FileManager

} // namespace Vorn
