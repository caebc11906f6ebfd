// The 89 entry points of bass.dll. The calls the engine makes work on the mixer and the output;
// every other name exists so that resolving the whole table succeeds, and fails with
// SoundErrorNotAvailable. Each call records its outcome for BASS_ErrorGetCode.
//
// The engine calls from one thread; the output thread touches only the mixer, which locks.
// BASS_Free must be called before the DLL is unloaded, or the output thread outlives its code.
#include <windows.h>

#include <cstdint>
#include <type_traits>

#include "audiolib/core/SoundMixer.h"
#include "audiolib/windows/SoundOutput.h"
#include "engine/audio/SoundLibraryApi.h"

using namespace Vorn;

// extern "C" keeps the names unmangled, and __declspec(dllexport) puts them in the DLL's export
// table, so a caller resolving BASS_ names finds them by those exact names.
#define VORN_SOUND_EXPORT extern "C" __declspec(dllexport)

namespace {

// Each thread has its own error code: a call records its outcome in the calling thread's copy, and
// BASS_ErrorGetCode returns that copy. A call made on one thread therefore never changes the code
// another thread reads.
thread_local int lastError = SoundErrorNone;

// The environment variable that turns the capture on, naming the WAV file to write.
constexpr char CaptureVariable[] = "VORN_AUDIO_CAPTURE";

enum : int {
    DeviceNoSound = 0, // mixes and drops: for running without sound on purpose
    DeviceDefault = 1, // the system's default output, or the capture file when it is on
    // NumDevices is the size of the names table and the bound that every device number is checked
    // against.
    NumDevices
};

// Holds whether BASS_Init has succeeded and what it chose; BASS_Free clears it. The output is
// opened only through BASS_Init and closed only through BASS_Free.
struct LibraryState {
    bool open = false;
    int device = -1;
    void* window = nullptr; // kept for the caller; the wave output needs none
    SoundOutput output;
};

// Made once and never destroyed: the output thread may still be mixing from it if the DLL is
// unloaded without BASS_Free, and a destroyed mixer would turn that into a crash at exit.
SoundMixer& Mixer()
{
    static SoundMixer* mixer = new SoundMixer();
    return *mixer;
}

LibraryState& State()
{
    // The state is allocated the same way as the mixer and never destroyed, so the SoundOutput it
    // holds is not destroyed at exit either.
    static LibraryState* state = new LibraryState();
    return *state;
}

// Records error and returns the call's failure value.
template <typename T> T Fail(SoundError error, T result = T())
{
    // With the default argument the failure value is T(): 0 for integer results, a null pointer
    // for strings and pointers, and 0.0f for float. Callers pass -1 or 0xFFFFFFFF where that value
    // itself signals failure.
    lastError = error;
    return result;
}

// Records the error and turns it into the TRUE or FALSE that the int-returning calls give, TRUE
// only for SoundErrorNone.
int Finish(SoundError error)
{
    lastError = error;
    return error == SoundErrorNone ? TRUE : FALSE;
}

bool CaptureRequested(char* path, DWORD size)
{
    // GetEnvironmentVariableA returns 0 when the variable is unset or empty, the length without
    // the terminator when the value fits, and the size it needs, at least size, when it does not
    // fit. So only a non-empty value that fits counts, and path then holds it null-terminated.
    DWORD length = GetEnvironmentVariableA(CaptureVariable, path, size);
    return length > 0 && length < size;
}

} // namespace

// --- Library and device ---------------------------------------------------------------------

VORN_SOUND_EXPORT uint32_t BASS_GetVersion()
{
    // Clears the calling thread's error, as the successful calls do.
    lastError = SoundErrorNone;
    return SoundLibraryVersion;
}

VORN_SOUND_EXPORT int BASS_ErrorGetCode()
{
    // Reading does not reset the code; it stays until the next call on this thread records
    // another.
    return lastError;
}

VORN_SOUND_EXPORT const char* BASS_GetDeviceDescription(int device)
{
    // The table is indexed by the device number after -1 is mapped.
    static const char* const names[NumDevices] = {"No sound", "Default output"};
    // The buffer is filled only to learn whether the capture is on; the path itself is not used
    // here.
    char path[MAX_PATH];
    // -1 is the default device, as for BASS_Init.
    if (device == SoundDefaultDevice)
        device = DeviceDefault;
    // After -1 is mapped to DeviceDefault, only 0 and 1 are valid; any other number fails with a
    // null result.
    if (device < 0 || device >= NumDevices)
        return Fail<const char*>(SoundErrorBadArgument);
    lastError = SoundErrorNone;
    // The default device reports the capture when the variable is set, matching the output
    // BASS_Init would open for that device.
    if (device == DeviceDefault && CaptureRequested(path, sizeof(path)))
        return "WAV capture";
    return names[device];
}

// The two uint32_t parameters and the last pointer are unnamed and ignored; only the device and
// the window are used.
VORN_SOUND_EXPORT int BASS_Init(int device, uint32_t, uint32_t, void* window, const void*)
{
    LibraryState& state = State();
    if (device == SoundDefaultDevice)
        device = DeviceDefault;
    if (device < 0 || device >= NumDevices)
        return Fail<int>(SoundErrorBadArgument);
    // Opening again while open keeps the running output and only takes the new window.
    if (state.open) {
        // The device stays the one opened first, even if this call names another.
        state.window = window;
        return Finish(SoundErrorNone);
    }
    char path[MAX_PATH];
    // DeviceNoSound keeps KindNone, and the default device chooses between the capture file and
    // the wave output by the environment variable.
    SoundOutput::Kind kind = SoundOutput::KindNone;
    if (device == DeviceDefault)
        kind = CaptureRequested(path, sizeof(path)) ? SoundOutput::KindCapture : SoundOutput::KindWaveOut;
    // The output mixes from the shared mixer. If Open fails, its error is recorded and the state
    // stays closed, so a later BASS_Init can try again.
    SoundError error = state.output.Open(kind, path, &Mixer());
    if (error != SoundErrorNone)
        return Finish(error);
    state.open = true;
    state.device = device;
    state.window = window;
    return Finish(SoundErrorNone);
}

VORN_SOUND_EXPORT int BASS_GetDevice()
{
    LibraryState& state = State();
    // The -1 result both signals the failure and equals the value device holds while the library
    // is closed.
    if (!state.open)
        return Fail<int>(SoundErrorNotInitialised, -1);
    lastError = SoundErrorNone;
    return state.device;
}

VORN_SOUND_EXPORT int BASS_Free()
{
    LibraryState& state = State();
    if (!state.open)
        return Fail<int>(SoundErrorNotInitialised);
    // The output is closed before the mixer is reset, and open is cleared last, so a later
    // BASS_Init opens a fresh output on the reset mixer.
    state.output.Close();
    Mixer().Reset();
    state.open = false;
    state.device = -1;
    state.window = nullptr;
    return Finish(SoundErrorNone);
}

VORN_SOUND_EXPORT uint32_t BASS_SetConfig(uint32_t option, uint32_t value)
{
    // Only the stream volume option is known; any other option gets 0xFFFFFFFF and a bad-argument
    // error. Neither config call needs BASS_Init, because both work on the mixer, which exists
    // without it.
    if (option != SoundConfigStreamVolume)
        return Fail<uint32_t>(SoundErrorBadArgument, 0xFFFFFFFFu);
    lastError = SoundErrorNone;
    // Returns the volume SetStreamVolume reports, so a request of 150 stores and returns 100.
    return Mixer().SetStreamVolume(value);
}

VORN_SOUND_EXPORT uint32_t BASS_GetConfig(uint32_t option)
{
    if (option != SoundConfigStreamVolume)
        return Fail<uint32_t>(SoundErrorBadArgument, 0xFFFFFFFFu);
    lastError = SoundErrorNone;
    return Mixer().GetStreamVolume();
}

// --- Listener -------------------------------------------------------------------------------

VORN_SOUND_EXPORT int BASS_Set3DFactors(float distance, float rollOff, float doppler)
{
    // The listener calls need an open library, unlike the channel calls below.
    if (!State().open)
        return Fail<int>(SoundErrorNotInitialised);
    Mixer().SetFactors(distance, rollOff, doppler);
    return Finish(SoundErrorNone);
}

VORN_SOUND_EXPORT int BASS_Get3DFactors(float* distance, float* rollOff, float* doppler)
{
    if (!State().open)
        return Fail<int>(SoundErrorNotInitialised);
    // One copy of the listener is taken, so all outputs come from the same state; null pointers
    // are skipped.
    const SoundListener listener = Mixer().GetListener();
    if (distance)
        *distance = listener.distanceFactor;
    if (rollOff)
        *rollOff = listener.rollOff;
    if (doppler)
        *doppler = listener.doppler;
    return Finish(SoundErrorNone);
}

// The listener's velocity is accepted and ignored: there is no Doppler shift.
VORN_SOUND_EXPORT int BASS_Set3DPosition(const SoundVector* position, const SoundVector*,
                                         const SoundVector* front, const SoundVector* top)
{
    if (!State().open)
        return Fail<int>(SoundErrorNotInitialised);
    Mixer().SetListener(position, front, top);
    return Finish(SoundErrorNone);
}

VORN_SOUND_EXPORT int BASS_Get3DPosition(SoundVector* position, SoundVector* velocity,
                                         SoundVector* front, SoundVector* top)
{
    if (!State().open)
        return Fail<int>(SoundErrorNotInitialised);
    const SoundListener listener = Mixer().GetListener();
    if (position)
        *position = listener.position;
    // No listener velocity is stored, so zeros are reported.
    if (velocity)
        *velocity = SoundVector{0.0f, 0.0f, 0.0f};
    if (front)
        *front = listener.front;
    if (top)
        *top = listener.top;
    return Finish(SoundErrorNone);
}

// 3D changes take effect at once, so there is nothing left to apply.
VORN_SOUND_EXPORT void BASS_Apply3D()
{
    // Only the error is recorded: SoundErrorNotInitialised before BASS_Init, SoundErrorNone after
    // it.
    lastError = State().open ? SoundErrorNone : SoundErrorNotInitialised;
}

// --- Streams --------------------------------------------------------------------------------

VORN_SOUND_EXPORT uint32_t BASS_StreamCreateFile(int fromMemory, const void* file, uint32_t offset,
                                                 uint32_t length, uint32_t flags)
{
    if (!State().open)
        return Fail<uint32_t>(SoundErrorNotInitialised);
    // Only streams from memory exist; with fromMemory 0 the call fails as not available.
    if (!fromMemory)
        return Fail<uint32_t>(SoundErrorNotAvailable);
    SoundHandle handle = 0;
    // CreateStream writes the handle, 0 when it fails, and its result becomes the error; offset
    // and length are passed on unchecked here.
    lastError = Mixer().CreateStream(file, offset, length, flags, handle);
    return handle;
}

VORN_SOUND_EXPORT int BASS_StreamFree(uint32_t handle)
{
    // The stream and channel calls skip the open check. Handles come only from
    // BASS_StreamCreateFile, which needs an open library, and the mixer refuses handles it does
    // not hold with SoundErrorBadHandle.
    return Finish(Mixer().FreeStream(handle));
}

// --- Channels -------------------------------------------------------------------------------

VORN_SOUND_EXPORT int BASS_ChannelPlay(uint32_t handle, int restart)
{
    // Any non-zero restart counts as true, and a restart begins at frame 0. Without restart, a
    // stopped stream resumes where it stopped, and one that reached its end starts over.
    return Finish(Mixer().Play(handle, restart != 0));
}

VORN_SOUND_EXPORT int BASS_ChannelStop(uint32_t handle)
{
    return Finish(Mixer().Stop(handle));
}

// A paused channel is a stopped one: playing without restart resumes both.
VORN_SOUND_EXPORT int BASS_ChannelPause(uint32_t handle)
{
    return Finish(Mixer().Stop(handle));
}

VORN_SOUND_EXPORT uint32_t BASS_ChannelIsActive(uint32_t handle)
{
    // The result starts at Stopped, which the mixer also reports for a bad handle, so the return
    // value is defined when the call fails.
    uint32_t active = SoundChannelStopped;
    lastError = Mixer().IsActive(handle, active);
    return active;
}

VORN_SOUND_EXPORT int BASS_ChannelSetFlags(uint32_t handle, uint32_t flags)
{
    return Finish(Mixer().SetFlags(handle, flags));
}

VORN_SOUND_EXPORT int BASS_ChannelSetAttributes(uint32_t handle, int frequency, int volume, int pan)
{
    // For frequency and volume -1 keeps the current value, and for pan -101 keeps it; the mixer
    // clamps other out-of-range values, and a frequency of 0 means the stream's own rate.
    return Finish(Mixer().SetAttributes(handle, frequency, volume, pan));
}

VORN_SOUND_EXPORT int BASS_ChannelGetAttributes(uint32_t handle, uint32_t* frequency,
                                                uint32_t* volume, int* pan)
{
    return Finish(Mixer().GetAttributes(handle, frequency, volume, pan));
}

// Sound cones are not modelled: the angles and the outside volume are accepted and ignored.
VORN_SOUND_EXPORT int BASS_ChannelSet3DAttributes(uint32_t handle, int mode, float minDistance,
                                                  float maxDistance, int, int, int)
{
    return Finish(Mixer().Set3DAttributes(handle, mode, minDistance, maxDistance));
}

VORN_SOUND_EXPORT int BASS_ChannelGet3DAttributes(uint32_t handle, uint32_t* mode, float* minDistance,
                                                  float* maxDistance, uint32_t* insideAngle,
                                                  uint32_t* outsideAngle, uint32_t* outsideVolume)
{
    // The mixer stores the mode as an int, and it is handed back to the caller as uint32_t.
    int storedMode = 0;
    SoundError error = Mixer().Get3DAttributes(handle, &storedMode, minDistance, maxDistance);
    if (error == SoundErrorNone) {
        if (mode)
            *mode = uint32_t(storedMode);
        // Angles of 360 and the full outside volume describe a cone that covers every direction at
        // full level, which agrees with cones being ignored.
        if (insideAngle)
            *insideAngle = 360;
        if (outsideAngle)
            *outsideAngle = 360;
        if (outsideVolume)
            *outsideVolume = SoundVolumeMax;
    }
    return Finish(error);
}

// Orientation and velocity are accepted and ignored (no cones, no Doppler).
VORN_SOUND_EXPORT int BASS_ChannelSet3DPosition(uint32_t handle, const SoundVector* position,
                                                const SoundVector*, const SoundVector*)
{
    return Finish(Mixer().Set3DPosition(handle, position));
}

VORN_SOUND_EXPORT int BASS_ChannelGet3DPosition(uint32_t handle, SoundVector* position,
                                                SoundVector* orientation, SoundVector* velocity)
{
    // Orientation and velocity are not stored, so zeros are reported, and nothing is written when
    // the handle is refused.
    SoundError error = Mixer().Get3DPosition(handle, position);
    if (error == SoundErrorNone) {
        if (orientation)
            *orientation = SoundVector{0.0f, 0.0f, 0.0f};
        if (velocity)
            *velocity = SoundVector{0.0f, 0.0f, 0.0f};
    }
    return Finish(error);
}

// --- Entry points this library does not provide -----------------------------------------------
// Parameters the stubs ignore are left out: on x64 a caller's extra arguments are harmless.

#define VORN_SOUND_UNAVAILABLE(Result, Name, Parameters)      \
    VORN_SOUND_EXPORT Result Name Parameters                 \
    {                                                        \
        return Fail<Result>(SoundErrorNotAvailable);         \
    }

// Every stub records SoundErrorNotAvailable and returns Result(): 0, a null pointer or 0.0f.
VORN_SOUND_UNAVAILABLE(int, BASS_SetDevice, (uint32_t))
VORN_SOUND_UNAVAILABLE(void*, BASS_GetDSoundObject, (uint32_t))
VORN_SOUND_UNAVAILABLE(int, BASS_GetInfo, (void*))
VORN_SOUND_UNAVAILABLE(int, BASS_Update, ())
VORN_SOUND_UNAVAILABLE(float, BASS_GetCPU, ())
VORN_SOUND_UNAVAILABLE(int, BASS_Start, ())
VORN_SOUND_UNAVAILABLE(int, BASS_Stop, ())
VORN_SOUND_UNAVAILABLE(int, BASS_Pause, ())
VORN_SOUND_UNAVAILABLE(int, BASS_SetVolume, (uint32_t))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_GetVolume, ())
VORN_SOUND_UNAVAILABLE(int, BASS_SetEAXParameters, (int, float, float, float))
VORN_SOUND_UNAVAILABLE(int, BASS_GetEAXParameters, (uint32_t*, float*, float*, float*))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_MusicLoad, (int, const void*, uint32_t, uint32_t, uint32_t))
VORN_SOUND_UNAVAILABLE(int, BASS_MusicFree, (uint32_t))
VORN_SOUND_UNAVAILABLE(const char*, BASS_MusicGetName, (uint32_t))
VORN_SOUND_UNAVAILABLE(int, BASS_MusicSetAttribute, (uint32_t, uint32_t, uint32_t))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_MusicGetAttribute, (uint32_t, uint32_t))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_SampleLoad, (int, const void*, uint32_t, uint32_t, uint32_t))
VORN_SOUND_UNAVAILABLE(void*, BASS_SampleCreate, (uint32_t, uint32_t, uint32_t, uint32_t))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_SampleCreateDone, ())
VORN_SOUND_UNAVAILABLE(int, BASS_SampleFree, (uint32_t))
VORN_SOUND_UNAVAILABLE(int, BASS_SampleGetInfo, (uint32_t, void*))
VORN_SOUND_UNAVAILABLE(int, BASS_SampleSetInfo, (uint32_t, const void*))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_SampleGetChannel, (uint32_t, int))
VORN_SOUND_UNAVAILABLE(int, BASS_SampleStop, (uint32_t))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_StreamCreate, (uint32_t, uint32_t, void*, void*))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_StreamCreateURL, (const char*, uint32_t, uint32_t, void*))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_StreamCreateFileUser, (int, uint32_t, void*, void*))
VORN_SOUND_UNAVAILABLE(const char*, BASS_StreamGetTags, (uint32_t, uint32_t))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_StreamGetFilePosition, (uint32_t, uint32_t))
VORN_SOUND_UNAVAILABLE(const char*, BASS_RecordGetDeviceDescription, (int))
VORN_SOUND_UNAVAILABLE(int, BASS_RecordInit, (int))
VORN_SOUND_UNAVAILABLE(int, BASS_RecordSetDevice, (uint32_t))
VORN_SOUND_UNAVAILABLE(int, BASS_RecordGetDevice, ())
VORN_SOUND_UNAVAILABLE(int, BASS_RecordFree, ())
VORN_SOUND_UNAVAILABLE(int, BASS_RecordGetInfo, (void*))
VORN_SOUND_UNAVAILABLE(const char*, BASS_RecordGetInputName, (int))
VORN_SOUND_UNAVAILABLE(int, BASS_RecordSetInput, (int, uint32_t))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_RecordGetInput, (int))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_RecordStart, (uint32_t, uint32_t, void*, void*))
VORN_SOUND_UNAVAILABLE(float, BASS_ChannelBytes2Seconds, (uint32_t, uint64_t))
VORN_SOUND_UNAVAILABLE(uint64_t, BASS_ChannelSeconds2Bytes, (uint32_t, float))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_ChannelGetDevice, (uint32_t))
VORN_SOUND_UNAVAILABLE(int, BASS_ChannelGetInfo, (uint32_t, void*))
VORN_SOUND_UNAVAILABLE(int, BASS_ChannelPreBuf, (uint32_t))
VORN_SOUND_UNAVAILABLE(int, BASS_ChannelSlideAttributes, (uint32_t, int, int, int, uint32_t))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_ChannelIsSliding, (uint32_t))
VORN_SOUND_UNAVAILABLE(int, BASS_ChannelSetPosition, (uint32_t, uint64_t))
VORN_SOUND_UNAVAILABLE(uint64_t, BASS_ChannelGetPosition, (uint32_t))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_ChannelGetLevel, (uint32_t))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_ChannelGetData, (uint32_t, void*, uint32_t))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_ChannelSetSync, (uint32_t, uint32_t, uint64_t, void*))
VORN_SOUND_UNAVAILABLE(int, BASS_ChannelRemoveSync, (uint32_t, uint32_t))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_ChannelSetDSP, (uint32_t, void*, void*, int))
VORN_SOUND_UNAVAILABLE(int, BASS_ChannelRemoveDSP, (uint32_t, uint32_t))
VORN_SOUND_UNAVAILABLE(uint32_t, BASS_ChannelSetFX, (uint32_t, uint32_t, int))
VORN_SOUND_UNAVAILABLE(int, BASS_ChannelRemoveFX, (uint32_t, uint32_t))
VORN_SOUND_UNAVAILABLE(int, BASS_ChannelSetEAXMix, (uint32_t, float))
VORN_SOUND_UNAVAILABLE(int, BASS_ChannelGetEAXMix, (uint32_t, float*))
VORN_SOUND_UNAVAILABLE(int, BASS_ChannelSetLink, (uint32_t, uint32_t))
VORN_SOUND_UNAVAILABLE(int, BASS_ChannelRemoveLink, (uint32_t, uint32_t))
VORN_SOUND_UNAVAILABLE(int, BASS_FXSetParameters, (uint32_t, const void*))
VORN_SOUND_UNAVAILABLE(int, BASS_FXGetParameters, (uint32_t, void*))

// The engine calls through the pointer types of the shared header; these make sure the
// exports match them.
static_assert(std::is_same_v<decltype(&BASS_GetVersion), SoundGetVersionFunction>);
static_assert(std::is_same_v<decltype(&BASS_Init), SoundInitFunction>);
static_assert(std::is_same_v<decltype(&BASS_GetDevice), SoundGetDeviceFunction>);
static_assert(std::is_same_v<decltype(&BASS_GetDeviceDescription), SoundGetDeviceDescriptionFunction>);
static_assert(std::is_same_v<decltype(&BASS_ErrorGetCode), SoundErrorGetCodeFunction>);
static_assert(std::is_same_v<decltype(&BASS_Free), SoundFreeFunction>);
static_assert(std::is_same_v<decltype(&BASS_Set3DFactors), SoundSet3DFactorsFunction>);
static_assert(std::is_same_v<decltype(&BASS_Apply3D), SoundApply3DFunction>);
static_assert(std::is_same_v<decltype(&BASS_Set3DPosition), SoundSet3DPositionFunction>);
static_assert(std::is_same_v<decltype(&BASS_SetConfig), SoundSetConfigFunction>);
static_assert(std::is_same_v<decltype(&BASS_GetConfig), SoundGetConfigFunction>);
// Only these twenty-one exports are checked here; a mismatch in any parameter or result type, such
// as int against uint32_t, fails the build.
static_assert(std::is_same_v<decltype(&BASS_StreamCreateFile), SoundStreamCreateFileFunction>);
static_assert(std::is_same_v<decltype(&BASS_StreamFree), SoundStreamFreeFunction>);
static_assert(std::is_same_v<decltype(&BASS_ChannelPlay), SoundChannelPlayFunction>);
static_assert(std::is_same_v<decltype(&BASS_ChannelStop), SoundChannelStopFunction>);
static_assert(std::is_same_v<decltype(&BASS_ChannelIsActive), SoundChannelIsActiveFunction>);
static_assert(std::is_same_v<decltype(&BASS_ChannelSetFlags), SoundChannelSetFlagsFunction>);
static_assert(std::is_same_v<decltype(&BASS_ChannelSetAttributes), SoundChannelSetAttributesFunction>);
static_assert(std::is_same_v<decltype(&BASS_ChannelGetAttributes), SoundChannelGetAttributesFunction>);
static_assert(std::is_same_v<decltype(&BASS_ChannelSet3DAttributes), SoundChannelSet3DAttributesFunction>);
static_assert(std::is_same_v<decltype(&BASS_ChannelSet3DPosition), SoundChannelSet3DPositionFunction>);
