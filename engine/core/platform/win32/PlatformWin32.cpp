// The Win32 side of the platform layer apart from the engine window: "MEDIADATA"
// resources of the executable, the tick count, the message pump and dynamic libraries.
#include "engine/core/Platform.h"

#include <windows.h>

#include "engine/core/Log.h"
#include "engine/core/Status.h"

namespace Vorn {

// Both outputs are required: a null one is logged and StatusMissing is returned before any lookup.
int ReadMediaResource(int32_t id, const uint8_t** data, int32_t* size)
{
    if (!data || !size) {
        LogError("Указатель на данные ресурса равен 0.");
        return StatusMissing;
    }
    // A resource number is a 16-bit value; anything wider would alias another number.
    HMODULE program = GetModuleHandleA(nullptr);
    // Zero and negative ids fail as well, so only ids 1 to 65535 are looked up; 65536, for
    // example, skips FindResourceA and ends in StatusFailed.
    HRSRC found = (id > 0 && id <= 0xFFFF) ? FindResourceA(program, MAKEINTRESOURCEA(id), "MEDIADATA") : nullptr;
    if (!found) {
        LogError("Невозможно найти ресурс ID[%d].", id);
        return StatusFailed;
    }
    HGLOBAL loaded = LoadResource(program, found);
    // The locked pointer points into the executable's loaded image. It needs no release and stays
    // valid while the module is loaded, so the caller gets the bytes without a copy.
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) {
        LogError("Невозможно загрузить ресурс ID[%d].", id);
        return StatusFailed;
    }
    *data = static_cast<const uint8_t*>(bytes);
    *size = static_cast<int32_t>(SizeofResource(program, found));
    return StatusOk;
}

// The executable carries its resources from the resource script; nothing to register.
void RegisterMediaResource(int32_t, const uint8_t*, int32_t) {}

// Unlike ReadMediaResource, this logs nothing and reports an absent resource as StatusMissing
// rather than StatusFailed, and the resource type is the caller's.
int FindProgramResource(const char* type, int32_t id, const uint8_t** data, int32_t* size)
{
    if (!type || !data || !size)
        return StatusMissing;
    HMODULE program = GetModuleHandleA(nullptr);
    HRSRC found = (id > 0 && id <= 0xFFFF) ? FindResourceA(program, MAKEINTRESOURCEA(id), type) : nullptr;
    if (!found)
        return StatusMissing;
    const DWORD length = SizeofResource(program, found);
    // An empty resource still counts as found: StatusOk with a null pointer and size 0, and
    // nothing is loaded.
    if (length == 0) {
        *data = nullptr;
        *size = 0;
        return StatusOk;
    }
    HGLOBAL loaded = LoadResource(program, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    // A length above INT32_MAX cannot fit the int32_t size, so it fails instead of wrapping to a
    // negative value.
    if (!bytes || length > 0x7FFFFFFF)
        return StatusFailed;
    *data = static_cast<const uint8_t*>(bytes);
    *size = static_cast<int32_t>(length);
    return StatusOk;
}

void RegisterProgramResource(const char*, int32_t, const uint8_t*, int32_t) {}

double GetTimeMs()
{
    // GetTickCount counts milliseconds in a DWORD, so this value wraps back to 0 after about 49.7
    // days and advances in steps of the system timer.
    return static_cast<double>(GetTickCount());
}

LocalTime GetSystemLocalTime()
{
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    LocalTime local;
    // Only the time of day is copied; the date fields of SYSTEMTIME are dropped.
    local.hour = now.wHour;
    local.minute = now.wMinute;
    local.second = now.wSecond;
    local.millisecond = now.wMilliseconds;
    return local;
}

void ShowSystemMessageBox(const String& text)
{
    // The box has no owner window, an empty caption and a single OK button, and the call blocks
    // until the user closes it.
    MessageBoxA(nullptr, text.GetBuffer(), "", MB_OK);
}

int CreateTemporaryFile(const char* prefix, String* path)
{
    if (!prefix || !path)
        return StatusFailed;
    char folder[MAX_PATH];
    char name[MAX_PATH];
    // A result of 0 is an error, and one at or above the buffer size means the path did not fit;
    // both return StatusFailed.
    const DWORD length = GetTempPathA(sizeof folder, folder);
    // GetTempFileNameA makes the file itself, so no other process can take the name.
    if (length == 0 || length >= sizeof folder || GetTempFileNameA(folder, prefix, 0, name) == 0)
        return StatusFailed;
    *path = String(name);
    return StatusOk;
}

int WriteTemporaryFile(const String& path, const uint8_t* data, int32_t size)
{
    // Size 0 with null data is allowed and just leaves an empty file.
    if (path.IsEmpty() || size < 0 || (size > 0 && !data))
        return StatusMissing;
    // CREATE_ALWAYS truncates an existing file, such as one made by CreateTemporaryFile. Share
    // mode 0 keeps other opens out during the write.
    HANDLE file = CreateFileA(path.GetBuffer(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return StatusMissing;
    DWORD written = 0;
    // One WriteFile call must write every byte; a short count counts as failure.
    const bool whole = size == 0 || (WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) &&
                                     written == static_cast<DWORD>(size));
    // The handle is closed whatever the write did, and a failed close also fails the call.
    const bool closed = CloseHandle(file) != 0;
    return whole && closed ? StatusOk : StatusFailed;
}

bool DeleteSystemFile(const String& path)
{
    return !path.IsEmpty() && DeleteFileA(path.GetBuffer()) != 0;
}

int PumpMessages()
{
    MSG message;
    // Drains every message queued for this thread and its windows, then returns without waiting
    // for more.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return StatusOk;
}

void* OpenLibrary(const String& path)
{
    if (path.IsEmpty())
        return nullptr;
    // The HMODULE is returned as an opaque handle, null on failure. Loads are reference-counted,
    // so each one needs its own CloseLibrary.
    return LoadLibraryA(path.GetBuffer());
}

bool CloseLibrary(void* library)
{
    // A null handle reports false without calling FreeLibrary.
    return library && FreeLibrary(static_cast<HMODULE>(library)) != 0;
}

void* FindLibrarySymbol(void* library, const String& symbol)
{
    if (!library)
        return nullptr;
    // Null when the library exports no such name.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), symbol.GetBuffer()));
}

} // namespace Vorn
