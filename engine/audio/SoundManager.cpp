/*
 * Binds the engine to a sound library carried inside the executable. Initialize finds the
 * resource, writes it to a temporary file, loads it and fills the entry table, then checks the
 * version and opens the output in 3D. Every wrapper looks up its function in that one table and
 * returns a fixed fallback when the slot is null, so callers behave the same with the real
 * library, a test table or none. UnloadLibrary is the only way back: it closes the module, empties
 * the table and deletes the file.
 */
#include "engine/audio/SoundManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/String.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"

namespace Vorn {

namespace {

void* module = nullptr;      // the loaded library; null while not loaded
String temporaryPath;        // where the library was written out
SoundEntryTable table = {};  // what every call below goes through
// Handed to RegisterOnce, so RegisterLifecycle adds Initialize and Terminate once, although the
// header runs it from every translation unit that includes it.
bool lifecycleRegistered = false;

template <class Function>
Function Entry(SoundEntry entry)
{
    // A null slot casts to a null function pointer, which every wrapper tests before calling;
    // entry must be below SoundEntryCount, since nothing here checks it.
    return reinterpret_cast<Function>(table.entries[entry]);
}

// Where the library's bytes come from: a logged failure leaves the engine without sound.
bool FindLibraryResource(const uint8_t** data, int32_t* size)
{
    // Three failures are told apart: no such resource, a resource that could not be locked, and a
    // size of zero or less, which would leave nothing to write.
    const int found = FindProgramResource(SoundManager::ResourceType, SoundManager::ResourceId, data, size);
    if (found == StatusMissing) {
        LogError("Инициализация менеджера звука. Невозможно найти ресурс [bass.dll].");
        return false;
    }
    if (found != StatusOk) {
        LogError("Инициализация менеджера звука. Невозможно залочить ресурс [bass.dll].");
        return false;
    }
    if (*size <= 0) {
        LogError("Инициализация менеджера звука. Размер ресурса [bass.dll] равен 0.");
        return false;
    }
    return true;
}

// A file that could not be written whole is removed at once rather than loaded half.
bool WriteLibraryFile(const uint8_t* data, int32_t size)
{
    String path;
    if (CreateTemporaryFile("bas", &path) != StatusOk) {
        LogError("Инициализация менеджера звука. Невозможно создать временный файл [bass.dll].");
        return false;
    }
    if (WriteTemporaryFile(path, data, size) != StatusOk) {
        DeleteSystemFile(path);
        LogError("Инициализация менеджера звука. Невозможно создать временный файл [bass.dll].");
        return false;
    }
    // Set only after the whole write succeeded, so the later cleanup deletes only a file this code
    // wrote out completely.
    temporaryPath = path;
    return true;
}

// The file is deleted when it cannot be loaded: nothing else would remove it.
bool LoadLibraryFile()
{
    module = OpenLibrary(temporaryPath);
    if (!module) {
        DeleteSystemFile(temporaryPath);
        temporaryPath = String();
        LogError("Инициализация менеджера звука. Невозможно загрузить библиотеку [bass.dll].");
        return false;
    }
    // Slot i is looked up by SoundEntryNames[i], so the names array must follow SoundEntry order.
    for (int i = 0; i < SoundEntryCount; ++i)
        table.entries[i] = FindLibrarySymbol(module, String(SoundEntryNames[i]));
    return true;
}

// Closes the module before deleting its file and empties the table right after the close, so no
// wrapper reaches code that is no longer loaded; the failed version check also ends here.
void UnloadLibrary()
{
    CloseLibrary(module);
    module = nullptr;
    table = SoundEntryTable{};
    DeleteSystemFile(temporaryPath);
    temporaryPath = String();
}

} // namespace

namespace SoundManager {

bool RegisterLifecycle()
{
    // Set on every call, unlike the registration, which RegisterOnce guards.
    SetFrameCameraFunction(&TurnListener);
    return RegisterOnce(lifecycleRegistered, &Initialize, &Terminate);
}

// Front is the camera's world +z row, top its world +y row, in the same left-handed frame
// the library uses; no position or velocity is passed.
void TurnListener(const Camera& camera)
{
    const Vector3 direction = camera.GetWorldDirection();
    const Vector3 up = camera.GetWorldUp();
    const SoundVector front{ direction.x, direction.y, direction.z };
    const SoundVector top{ up.x, up.y, up.z };
    // Null position and velocity leave those unchanged, so only the orientation turns; Apply3D
    // makes the change take effect.
    Set3DPosition(nullptr, nullptr, &front, &top);
    Apply3D();
}

int Initialize()
{
    LogInfo("Инициализация менеджера звука.");
    // A second call while loaded logs the start message again but reloads nothing.
    if (module)
        return StatusOk;
    const uint8_t* data = nullptr;
    int32_t size = 0;
    // Each step runs only when the one before succeeded and removes whatever it left behind, so a
    // failure here needs no unloading and still returns StatusOk.
    if (!FindLibraryResource(&data, &size) || !WriteLibraryFile(data, size) || !LoadLibraryFile())
        return StatusOk;
    if (GetVersion() != SoundLibraryVersion) {
        LogError("Версия библиотеки BASS не совпадает.");
        // Nothing may call into a library whose calls may mean something else: it goes at
        // once, with its file, whether or not the engine is shut down after this failure.
        UnloadLibrary();
        return StatusFailed;
    }
    // No window exists yet, so the output opens unbound; Apply3D commits the factors, as it
    // follows every 3D change in this file.
    OpenDevice(nullptr);
    Set3DFactors(1.0f, 7.0f, 1.0f);
    Apply3D();
    LogInfo("Менеджер звука инициализирован.");
    return StatusOk;
}

int Terminate()
{
    LogInfo("Завершение работы менеджера звука.");
    // Free goes through its wrapper whether or not a module is held, and runs before
    // UnloadLibrary, so the output closes while the library's code is still loaded.
    Free();
    if (module) {
        UnloadLibrary();
        LogInfo("Менеджер звука завершил работу.");
    }
    return StatusOk;
}

bool IsLoaded()
{
    return module != nullptr;
}

int OpenDevice(WindowHandle window)
{
    const int opened = Init(SoundDefaultDevice, SoundDefaultFrequency, SoundInit3D, window, nullptr);
    if (opened) {
        const int device = GetDevice();
        LogInfo("Звук инициализирован. Устройство [%d] [%s]", device, GetDeviceDescription(device));
    } else {
        // The error code is read before any other call into the library, so the description lookup
        // cannot replace it.
        const int error = ErrorGetCode();
        LogError("Невозможно инициализировать звук. Причина [%d]. Устройство [%s]", error,
                 GetDeviceDescription(GetDevice()));
    }
    return opened;
}

void SetStreamVolume(int32_t volume)
{
    // Example: -1 cast to uint32_t becomes 4294967295, so the min yields SoundVolumeMax.
    SetConfig(SoundConfigStreamVolume, std::min<uint32_t>(static_cast<uint32_t>(volume), SoundVolumeMax));
}

void InstallEntryTable(const SoundEntryTable* installed)
{
    // The whole table is copied. Module and temporaryPath are untouched, so IsLoaded and Terminate
    // still follow the real library.
    table = installed ? *installed : SoundEntryTable{};
}

uint32_t GetVersion()
{
    auto call = Entry<SoundGetVersionFunction>(SoundEntryGetVersion);
    return call ? call() : 0;
}

int Init(int device, uint32_t frequency, uint32_t flags, void* window, const void* classId)
{
    auto call = Entry<SoundInitFunction>(SoundEntryInit);
    return call ? call(device, frequency, flags, window, classId) : 0;
}

int GetDevice()
{
    auto call = Entry<SoundGetDeviceFunction>(SoundEntryGetDevice);
    // Falls back to SoundDefaultDevice rather than 0, and OpenDevice passes that value on to
    // GetDeviceDescription.
    return call ? call() : SoundDefaultDevice;
}

const char* GetDeviceDescription(int device)
{
    auto call = Entry<SoundGetDeviceDescriptionFunction>(SoundEntryGetDeviceDescription);
    // Both a missing entry and a library that returns no description end as "".
    const char* description = call ? call(device) : nullptr;
    return description ? description : "";
}

int ErrorGetCode()
{
    auto call = Entry<SoundErrorGetCodeFunction>(SoundEntryErrorGetCode);
    return call ? call() : SoundErrorNone;
}

int Free()
{
    auto call = Entry<SoundFreeFunction>(SoundEntryFree);
    return call ? call() : 0;
}

int Set3DFactors(float distance, float rollOff, float doppler)
{
    auto call = Entry<SoundSet3DFactorsFunction>(SoundEntrySet3DFactors);
    return call ? call(distance, rollOff, doppler) : 0;
}

void Apply3D()
{
    if (auto call = Entry<SoundApply3DFunction>(SoundEntryApply3D))
        call();
}

int Set3DPosition(const SoundVector* position, const SoundVector* velocity, const SoundVector* front,
                  const SoundVector* top)
{
    auto call = Entry<SoundSet3DPositionFunction>(SoundEntrySet3DPosition);
    return call ? call(position, velocity, front, top) : 0;
}

uint32_t SetConfig(uint32_t option, uint32_t value)
{
    auto call = Entry<SoundSetConfigFunction>(SoundEntrySetConfig);
    return call ? call(option, value) : 0;
}

SoundHandle StreamCreateFile(int fromMemory, const void* file, uint32_t offset, uint32_t length, uint32_t flags)
{
    auto call = Entry<SoundStreamCreateFileFunction>(SoundEntryStreamCreateFile);
    return call ? call(fromMemory, file, offset, length, flags) : 0;
}

int StreamFree(SoundHandle handle)
{
    auto call = Entry<SoundStreamFreeFunction>(SoundEntryStreamFree);
    return call ? call(handle) : 0;
}

int ChannelPlay(SoundHandle handle, int restart)
{
    auto call = Entry<SoundChannelPlayFunction>(SoundEntryChannelPlay);
    return call ? call(handle, restart) : 0;
}

int ChannelStop(SoundHandle handle)
{
    auto call = Entry<SoundChannelStopFunction>(SoundEntryChannelStop);
    return call ? call(handle) : 0;
}

int ChannelSetFlags(SoundHandle handle, uint32_t flags)
{
    auto call = Entry<SoundChannelSetFlagsFunction>(SoundEntryChannelSetFlags);
    return call ? call(handle, flags) : 0;
}

int ChannelSetAttributes(SoundHandle handle, int frequency, int volume, int pan)
{
    auto call = Entry<SoundChannelSetAttributesFunction>(SoundEntryChannelSetAttributes);
    return call ? call(handle, frequency, volume, pan) : 0;
}

int ChannelSet3DAttributes(SoundHandle handle, int mode, float minDistance, float maxDistance, int insideAngle,
                           int outsideAngle, int outsideVolume)
{
    auto call = Entry<SoundChannelSet3DAttributesFunction>(SoundEntryChannelSet3DAttributes);
    return call ? call(handle, mode, minDistance, maxDistance, insideAngle, outsideAngle, outsideVolume) : 0;
}

int ChannelSet3DPosition(SoundHandle handle, const SoundVector* position, const SoundVector* orientation,
                         const SoundVector* velocity)
{
    auto call = Entry<SoundChannelSet3DPositionFunction>(SoundEntryChannelSet3DPosition);
    return call ? call(handle, position, orientation, velocity) : 0;
}

} // namespace SoundManager

} // namespace Vorn
