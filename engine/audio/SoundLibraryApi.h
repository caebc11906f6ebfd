// The calls between the engine and its audio library (bass.dll): handle and vector types, the
// constants both sides pass, one function-pointer type per call the engine makes, and the names
// of all 89 exported entry points in the order the engine resolves them. The library is built
// against this same header, so a change here changes both sides at once.
//
// The library exports plain C functions with undecorated names; on x64 there is one calling
// convention, so the pointer types carry none. Integer "BOOL" results are 0 for failure and
// non-zero for success; after a failure BASS_ErrorGetCode tells why.
#pragma once

#include <cstdint>

namespace Vorn {

// --- Types ----------------------------------------------------------------------------------

typedef uint32_t SoundHandle; // a stream or channel; 0 = none

// Left-handed, +Y up, as the renderer's world coordinates.
struct SoundVector {
    float x;
    float y;
    float z;
};

// --- Constants ------------------------------------------------------------------------------

enum : uint32_t {
    SoundLibraryVersion = 0x20002, // what SoundGetVersion must return
};

enum : int {
    SoundDefaultDevice = -1,
    SoundDefaultFrequency = 44100, // Hz, the mixer's only output rate
};

// BASS_Init flags.
enum : uint32_t {
    SoundInit3D = 4, // open the output with 3D placement
};

// Stream and channel flags (StreamCreateFile, ChannelSetFlags).
enum : uint32_t {
    SoundFlagLoop = 4, // wrap to the start at the end instead of stopping
    SoundFlag3D = 8,   // place the channel in 3D; stereo data is mixed down to mono
};

// BASS_SetConfig / BASS_GetConfig options.
enum : uint32_t {
    SoundConfigStreamVolume = 5, // global stream volume, 0..100; larger values are taken as 100
};

// BASS_ChannelIsActive results.
enum : uint32_t {
    SoundChannelStopped = 0,
    SoundChannelPlaying = 1,
};

// Arguments that leave a channel attribute as it is.
enum : int {
    SoundKeepFrequency = -1,
    SoundKeepVolume = -1,
    SoundKeepPan = -101,
    SoundKeep3DMode = -1,
    SoundKeepAngle = -1,
    SoundKeepOutsideVolume = -1,
    Sound3DModeNormal = 0, // position relative to the listener's origin as given
};
constexpr float SoundKeepDistance = -1.0f; // min/max distance of Set3DAttributes

// Channel volume and global stream volume range; values outside are clamped, never refused.
enum : int {
    SoundVolumeMin = 0,
    SoundVolumeMax = 100,
};

// What BASS_ErrorGetCode reports for the last call made on the calling thread.
enum SoundError : int {
    SoundErrorNone = 0,
    SoundErrorNoDevice = 1,       // no system audio output could be opened
    SoundErrorNotInitialised = 2, // the call needs BASS_Init first
    SoundErrorBadHandle = 3,      // no stream with that handle
    SoundErrorBadArgument = 4,    // a null pointer, unknown option or device number
    SoundErrorBadData = 5,        // not an Ogg Vorbis stream, or damaged or empty
    SoundErrorNoMemory = 6,
    SoundErrorNotAvailable = 7,   // the entry point exists but this library does not do it
    SoundErrorThread = 8,         // the mixing thread could not be started
};

// --- Calls the engine makes -----------------------------------------------------------------

typedef uint32_t (*SoundGetVersionFunction)();
// device -1 = default; flags SoundInit3D; window and classId may be null. A second call while
// the output is open keeps it running, rebinds the window and succeeds.
typedef int (*SoundInitFunction)(int device, uint32_t frequency, uint32_t flags, void* window,
                                 const void* classId);
typedef int (*SoundGetDeviceFunction)();                              // -1 when none is open
// device -1 is the default device, as for BASS_Init; null for a number that is no device.
typedef const char* (*SoundGetDeviceDescriptionFunction)(int device);
typedef int (*SoundErrorGetCodeFunction)();                           // a SoundError
typedef int (*SoundFreeFunction)();

typedef int (*SoundSet3DFactorsFunction)(float distance, float rollOff, float doppler);
typedef void (*SoundApply3DFunction)();
// Null vectors leave that part of the listener as it is.
typedef int (*SoundSet3DPositionFunction)(const SoundVector* position, const SoundVector* velocity,
                                          const SoundVector* front, const SoundVector* top);

typedef uint32_t (*SoundSetConfigFunction)(uint32_t option, uint32_t value); // the new value
typedef uint32_t (*SoundGetConfigFunction)(uint32_t option); // 0xFFFFFFFF for an unknown option

// Only fromMemory = non-zero is supported: file points to Ogg Vorbis bytes that the caller
// keeps alive and unmoved until BASS_StreamFree. length 0 means none. Returns 0 on failure.
typedef SoundHandle (*SoundStreamCreateFileFunction)(int fromMemory, const void* file,
                                                     uint32_t offset, uint32_t length,
                                                     uint32_t flags);
typedef int (*SoundStreamFreeFunction)(SoundHandle handle);

// restart non-zero plays from the start; zero resumes, and does nothing while playing.
typedef int (*SoundChannelPlayFunction)(SoundHandle handle, int restart);
typedef int (*SoundChannelStopFunction)(SoundHandle handle);
typedef uint32_t (*SoundChannelIsActiveFunction)(SoundHandle handle); // SoundChannel...
typedef int (*SoundChannelSetFlagsFunction)(SoundHandle handle, uint32_t flags); // loop only
// frequency in Hz (-1 keeps), volume 0..100 (clamped; -1 keeps), pan -100..100 (-101 keeps).
typedef int (*SoundChannelSetAttributesFunction)(SoundHandle handle, int frequency, int volume,
                                                 int pan);
typedef int (*SoundChannelGetAttributesFunction)(SoundHandle handle, uint32_t* frequency,
                                                 uint32_t* volume, int* pan);
// Negative distances and angles (-1) keep the current value.
typedef int (*SoundChannelSet3DAttributesFunction)(SoundHandle handle, int mode, float minDistance,
                                                   float maxDistance, int insideAngle,
                                                   int outsideAngle, int outsideVolume);
// position is relative to the listener's origin; null vectors leave that part as it is.
typedef int (*SoundChannelSet3DPositionFunction)(SoundHandle handle, const SoundVector* position,
                                                 const SoundVector* orientation,
                                                 const SoundVector* velocity);

// --- Exported names -------------------------------------------------------------------------

// Index of each entry point in SoundEntryNames; the engine resolves them in this order.
enum SoundEntry : int {
    SoundEntrySetConfig,
    SoundEntryGetConfig,
    SoundEntryGetVersion,
    SoundEntryGetDeviceDescription,
    SoundEntryErrorGetCode,
    SoundEntryInit,
    SoundEntrySetDevice,
    SoundEntryGetDevice,
    SoundEntryFree,
    SoundEntryGetDSoundObject,
    SoundEntryGetInfo,
    SoundEntryUpdate,
    SoundEntryGetCPU,
    SoundEntryStart,
    SoundEntryStop,
    SoundEntryPause,
    SoundEntrySetVolume,
    SoundEntryGetVolume,
    SoundEntrySet3DFactors,
    SoundEntryGet3DFactors,
    SoundEntrySet3DPosition,
    SoundEntryGet3DPosition,
    SoundEntryApply3D,
    SoundEntrySetEAXParameters,
    SoundEntryGetEAXParameters,
    SoundEntryMusicLoad,
    SoundEntryMusicFree,
    SoundEntryMusicGetName,
    SoundEntryMusicSetAttribute,
    SoundEntryMusicGetAttribute,
    SoundEntrySampleLoad,
    SoundEntrySampleCreate,
    SoundEntrySampleCreateDone,
    SoundEntrySampleFree,
    SoundEntrySampleGetInfo,
    SoundEntrySampleSetInfo,
    SoundEntrySampleGetChannel,
    SoundEntrySampleStop,
    SoundEntryStreamCreate,
    SoundEntryStreamCreateFile,
    SoundEntryStreamCreateURL,
    SoundEntryStreamCreateFileUser,
    SoundEntryStreamFree,
    SoundEntryStreamGetTags,
    SoundEntryStreamGetFilePosition,
    SoundEntryRecordGetDeviceDescription,
    SoundEntryRecordInit,
    SoundEntryRecordSetDevice,
    SoundEntryRecordGetDevice,
    SoundEntryRecordFree,
    SoundEntryRecordGetInfo,
    SoundEntryRecordGetInputName,
    SoundEntryRecordSetInput,
    SoundEntryRecordGetInput,
    SoundEntryRecordStart,
    SoundEntryChannelBytes2Seconds,
    SoundEntryChannelSeconds2Bytes,
    SoundEntryChannelGetDevice,
    SoundEntryChannelIsActive,
    SoundEntryChannelGetInfo,
    SoundEntryChannelSetFlags,
    SoundEntryChannelPreBuf,
    SoundEntryChannelPlay,
    SoundEntryChannelStop,
    SoundEntryChannelPause,
    SoundEntryChannelSetAttributes,
    SoundEntryChannelGetAttributes,
    SoundEntryChannelSlideAttributes,
    SoundEntryChannelIsSliding,
    SoundEntryChannelSet3DAttributes,
    SoundEntryChannelGet3DAttributes,
    SoundEntryChannelSet3DPosition,
    SoundEntryChannelGet3DPosition,
    SoundEntryChannelSetPosition,
    SoundEntryChannelGetPosition,
    SoundEntryChannelGetLevel,
    SoundEntryChannelGetData,
    SoundEntryChannelSetSync,
    SoundEntryChannelRemoveSync,
    SoundEntryChannelSetDSP,
    SoundEntryChannelRemoveDSP,
    SoundEntryChannelSetFX,
    SoundEntryChannelRemoveFX,
    SoundEntryChannelSetEAXMix,
    SoundEntryChannelGetEAXMix,
    SoundEntryChannelSetLink,
    SoundEntryChannelRemoveLink,
    SoundEntryFXSetParameters,
    SoundEntryFXGetParameters,
    SoundEntryCount
};

inline constexpr const char* SoundEntryNames[] = {
    "BASS_SetConfig",
    "BASS_GetConfig",
    "BASS_GetVersion",
    "BASS_GetDeviceDescription",
    "BASS_ErrorGetCode",
    "BASS_Init",
    "BASS_SetDevice",
    "BASS_GetDevice",
    "BASS_Free",
    "BASS_GetDSoundObject",
    "BASS_GetInfo",
    "BASS_Update",
    "BASS_GetCPU",
    "BASS_Start",
    "BASS_Stop",
    "BASS_Pause",
    "BASS_SetVolume",
    "BASS_GetVolume",
    "BASS_Set3DFactors",
    "BASS_Get3DFactors",
    "BASS_Set3DPosition",
    "BASS_Get3DPosition",
    "BASS_Apply3D",
    "BASS_SetEAXParameters",
    "BASS_GetEAXParameters",
    "BASS_MusicLoad",
    "BASS_MusicFree",
    "BASS_MusicGetName",
    "BASS_MusicSetAttribute",
    "BASS_MusicGetAttribute",
    "BASS_SampleLoad",
    "BASS_SampleCreate",
    "BASS_SampleCreateDone",
    "BASS_SampleFree",
    "BASS_SampleGetInfo",
    "BASS_SampleSetInfo",
    "BASS_SampleGetChannel",
    "BASS_SampleStop",
    "BASS_StreamCreate",
    "BASS_StreamCreateFile",
    "BASS_StreamCreateURL",
    "BASS_StreamCreateFileUser",
    "BASS_StreamFree",
    "BASS_StreamGetTags",
    "BASS_StreamGetFilePosition",
    "BASS_RecordGetDeviceDescription",
    "BASS_RecordInit",
    "BASS_RecordSetDevice",
    "BASS_RecordGetDevice",
    "BASS_RecordFree",
    "BASS_RecordGetInfo",
    "BASS_RecordGetInputName",
    "BASS_RecordSetInput",
    "BASS_RecordGetInput",
    "BASS_RecordStart",
    "BASS_ChannelBytes2Seconds",
    "BASS_ChannelSeconds2Bytes",
    "BASS_ChannelGetDevice",
    "BASS_ChannelIsActive",
    "BASS_ChannelGetInfo",
    "BASS_ChannelSetFlags",
    "BASS_ChannelPreBuf",
    "BASS_ChannelPlay",
    "BASS_ChannelStop",
    "BASS_ChannelPause",
    "BASS_ChannelSetAttributes",
    "BASS_ChannelGetAttributes",
    "BASS_ChannelSlideAttributes",
    "BASS_ChannelIsSliding",
    "BASS_ChannelSet3DAttributes",
    "BASS_ChannelGet3DAttributes",
    "BASS_ChannelSet3DPosition",
    "BASS_ChannelGet3DPosition",
    "BASS_ChannelSetPosition",
    "BASS_ChannelGetPosition",
    "BASS_ChannelGetLevel",
    "BASS_ChannelGetData",
    "BASS_ChannelSetSync",
    "BASS_ChannelRemoveSync",
    "BASS_ChannelSetDSP",
    "BASS_ChannelRemoveDSP",
    "BASS_ChannelSetFX",
    "BASS_ChannelRemoveFX",
    "BASS_ChannelSetEAXMix",
    "BASS_ChannelGetEAXMix",
    "BASS_ChannelSetLink",
    "BASS_ChannelRemoveLink",
    "BASS_FXSetParameters",
    "BASS_FXGetParameters",
};
static_assert(sizeof(SoundEntryNames) / sizeof(SoundEntryNames[0]) == SoundEntryCount,
              "every SoundEntry needs its exported name, in the same order");
static_assert(SoundEntryCount == 89, "the library exports exactly 89 entry points");

} // namespace Vorn
