// The native side of the platform layer, for tools and tests: there is no window system
// here, so window creation refuses with the failure the Win32 side would log; resources
// come from a table the program fills; libraries are the dynamic loader's.
#include "engine/core/Platform.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/Array.h"
#include "engine/core/Log.h"
#include "engine/core/Status.h"

namespace Vorn {

namespace {

// Kept so that the failure names the class the Win32 side would have registered.
String& WindowClassName()
{
    static String className;
    return className;
}

String ClassNameOf(const String& windowName)
{
    return windowName + String(" Class");
}

struct MediaResource {
    const char* type;
    int32_t id;
    const uint8_t* data;
    int32_t size;
};

Array<MediaResource>& MediaResources()
{
    static Array<MediaResource> resources(8, 8);
    return resources;
}

MediaResource* FindTypedResource(const char* type, int32_t id)
{
    Array<MediaResource>& resources = MediaResources();
    for (int32_t i = 0; i < resources.GetCount(); ++i)
        if (resources[i].id == id && std::strcmp(resources[i].type, type) == 0)
            return &resources[i];
    return nullptr;
}

MediaResource* FindMediaResource(int32_t id)
{
    return FindTypedResource("MEDIADATA", id);
}

} // namespace

int CreateSystemWindow(WindowHandle* window, const String& name, WindowHandle, bool, int32_t, int32_t, int32_t,
                       int32_t, int32_t)
{
    LogInfo("Создание системного окна [%s].", name.GetBuffer());
    if (!window) {
        LogError("Указатель на окно равен 0.");
        return StatusMissing;
    }
    String& className = WindowClassName();
    className = ClassNameOf(name);
    LogError("Невозможно зарегестрировать класс окна [%s].", className.GetBuffer());
    return StatusFailed;
}

int DestroySystemWindow(WindowHandle window)
{
    if (window) {
        // No window of ours can exist here, so whatever this is cannot be destroyed.
        LogError("Невозможно удалить системное окно.");
        return StatusFailed;
    }
    LogWarning("Указатель на окно равен 0.");
    return StatusOk;
}

int ReadMediaResource(int32_t id, const uint8_t** data, int32_t* size)
{
    if (!data || !size) {
        LogError("Указатель на данные ресурса равен 0.");
        return StatusMissing;
    }
    const MediaResource* resource = FindMediaResource(id);
    if (!resource) {
        LogError("Невозможно найти ресурс ID[%d].", id);
        return StatusFailed;
    }
    *data = resource->data;
    *size = resource->size;
    return StatusOk;
}

// A later registration of the same number replaces the earlier one, as relinking the
// executable with a new resource would. Bytes that are missing or of negative size are
// never registered, so a reader always gets something it can walk.
void RegisterMediaResource(int32_t id, const uint8_t* data, int32_t size)
{
    RegisterProgramResource("MEDIADATA", id, data, size);
}

void RegisterProgramResource(const char* type, int32_t id, const uint8_t* data, int32_t size)
{
    if (!type || !data || size < 0)
        return;
    if (MediaResource* existing = FindTypedResource(type, id)) {
        existing->data = data;
        existing->size = size;
        return;
    }
    MediaResources().Append(MediaResource{ type, id, data, size });
}

int FindProgramResource(const char* type, int32_t id, const uint8_t** data, int32_t* size)
{
    if (!type || !data || !size)
        return StatusMissing;
    const MediaResource* resource = FindTypedResource(type, id);
    if (!resource)
        return StatusMissing;
    *data = resource->data;
    *size = resource->size;
    return StatusOk;
}

double GetTimeMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole milliseconds, as the Windows tick count gives them.
    const long long milliseconds = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return static_cast<double>(milliseconds);
}

LocalTime GetSystemLocalTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t seconds = now.tv_sec;
    tm parts{};
    LocalTime local;
    if (!localtime_r(&seconds, &parts))
        return local; // midnight rather than garbage when the zone cannot be applied
    local.hour = parts.tm_hour;
    local.minute = parts.tm_min;
    // A leap second reads as the last ordinary second of its minute.
    local.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
    local.millisecond = static_cast<int32_t>(now.tv_nsec / 1000000);
    return local;
}

// No desktop to show a box on: the text goes to the standard error stream.
void ShowSystemMessageBox(const String& text)
{
    std::fprintf(stderr, "%s\n", text.GetBuffer());
}

int CreateTemporaryFile(const char* prefix, String* path)
{
    if (!prefix || !path)
        return StatusFailed;
    const char* folder = getenv("TMPDIR");
    if (!folder || !*folder)
        folder = "/tmp";
    char pattern[4096];
    const int length = std::snprintf(pattern, sizeof pattern, "%s/%sXXXXXX", folder, prefix);
    if (length < 0 || static_cast<size_t>(length) >= sizeof pattern)
        return StatusFailed;
    const int descriptor = mkstemp(pattern);
    if (descriptor < 0)
        return StatusFailed;
    close(descriptor);
    *path = String(pattern);
    return StatusOk;
}

int WriteTemporaryFile(const String& path, const uint8_t* data, int32_t size)
{
    if (path.IsEmpty() || size < 0 || (size > 0 && !data))
        return StatusMissing;
    std::FILE* file = std::fopen(path.GetBuffer(), "wb");
    if (!file)
        return StatusMissing;
    const bool whole = size == 0 || std::fwrite(data, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    const bool closed = std::fclose(file) == 0;
    return whole && closed ? StatusOk : StatusFailed;
}

bool DeleteSystemFile(const String& path)
{
    return !path.IsEmpty() && std::remove(path.GetBuffer()) == 0;
}

int PumpMessages()
{
    return StatusOk;
}

void* OpenLibrary(const String& path)
{
    // An empty name would give the program itself, which LoadLibrary never does.
    if (path.IsEmpty())
        return nullptr;
    return dlopen(path.GetBuffer(), RTLD_NOW | RTLD_LOCAL);
}

bool CloseLibrary(void* library)
{
    return library && dlclose(library) == 0;
}

void* FindLibrarySymbol(void* library, const String& symbol)
{
    if (!library)
        return nullptr;
    return dlsym(library, symbol.GetBuffer());
}

} // namespace Vorn
