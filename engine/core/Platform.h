// The engine's few ways into the operating system: the device window, data resources
// embedded in the program, dynamic libraries, the tick count and the message pump. The
// Win32 side is what the saver uses; the native (POSIX) side lets the same engine code
// run in tools and tests, with resources from a table the program registers and window
// functions that refuse with their logged failure.
#pragma once

#include <cstdint>

#include "engine/core/String.h"

namespace Vorn {

// An operating-system window (HWND on Windows), opaque to the portable engine.
using WindowHandle = void*;

// Status results follow the engine's convention (Status.h): StatusOk, StatusFailed,
// StatusNoMemory, StatusMissing for a bad argument or what is not found.
int CreateSystemWindow(WindowHandle* window, const String& name, WindowHandle parent, bool fullScreen,
                       int32_t bitsPerPixel, int32_t x, int32_t y, int32_t width, int32_t height);
int DestroySystemWindow(WindowHandle window);

// A "MEDIADATA" resource of the program: a pointer into the program image (not a copy,
// valid for the life of the process) and its size.
int ReadMediaResource(int32_t id, const uint8_t** data, int32_t* size);
// Native side only: makes bytes that live for the rest of the process readable as a
// resource (tools and tests register what the executable would carry).
void RegisterMediaResource(int32_t id, const uint8_t* data, int32_t size);

// A resource of any type the program carries (the audio library is type "BASS"): StatusOk
// with a pointer into the program image and its size (which may be 0), StatusMissing when
// there is no such resource, StatusFailed when it exists but cannot be loaded or locked.
// Nothing is logged: each caller has its own words for each case.
int FindProgramResource(const char* type, int32_t id, const uint8_t** data, int32_t* size);
// Native side only, as RegisterMediaResource; the type must live for the process (a literal).
void RegisterProgramResource(const char* type, int32_t id, const uint8_t* data, int32_t size);

// Milliseconds since the system started (the tick count), as a double.
double GetTimeMs();
// The wall-clock time of the user's time zone, as the clock hands show it.
struct LocalTime {
    int32_t hour = 0;        // 0-23
    int32_t minute = 0;      // 0-59
    int32_t second = 0;      // 0-59
    int32_t millisecond = 0; // 0-999
};
// The local time now. A source installed by a test supplies it instead, so that what
// depends on the time of day can be checked at chosen times; SetLocalTimeSource returns
// the previous source, and null puts the system's clock back.
using LocalTimeSource = LocalTime (*)();
LocalTime GetLocalClockTime();
LocalTimeSource SetLocalTimeSource(LocalTimeSource source);
// The system's own clock, which GetLocalClockTime uses while no source is installed.
LocalTime GetSystemLocalTime();

// Dispatches every waiting message of the thread's windows; always 0.
int PumpMessages();

// Shows a text to the user in a message box with an OK button, no owner window and an
// empty caption (the shader assembler's errors). A handler installed by a test receives the
// text instead, so that nothing blocks on a dialog; SetMessageBoxHandler returns the
// previous handler, and null puts the system's box back.
using MessageBoxHandler = void (*)(const String& text);
void ShowMessageBox(const String& text);
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
// The system's own box, which ShowMessageBox uses while no handler is installed.
void ShowSystemMessageBox(const String& text);

// Creates a new, empty file of a unique name in the user's temporary folder (the system's
// temporary folder on Windows, $TMPDIR or /tmp elsewhere) and gives its path. The prefix
// starts the name (Windows keeps its first three characters). The caller deletes the file.
// Status 0, or 1 when no such file could be made.
int CreateTemporaryFile(const char* prefix, String* path);

// Replaces the file's content with the bytes, creating it when needed; on Windows it gets
// the temporary attribute, so the system may keep it in memory. StatusMissing when the
// file cannot be created or opened, StatusFailed when not every byte was written.
int WriteTemporaryFile(const String& path, const uint8_t* data, int32_t size);
// True when the file was there and is gone.
bool DeleteSystemFile(const String& path);

// Thin wrappers over the system's dynamic libraries; callers log their own failures.
void* OpenLibrary(const String& path);
bool CloseLibrary(void* library);
void* FindLibrarySymbol(void* library, const String& symbol);

} // namespace Vorn
