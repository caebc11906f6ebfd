// The engine's binding to its audio library. The executable carries the library as its
// "BASS" resource VORN_RESOURCE_AUDIO_LIBRARY; the initialiser writes it to a temporary file, loads it, resolves its entry
// points into one process-wide table and opens the default output in 3D. Every sound call of
// the engine goes through the wrappers below, which do nothing (and report failure) while the
// table has no such entry, so a saver whose library could not be found, extracted or loaded
// runs on silently and never calls into a library that is not there.
#pragma once

#include <cstdint>

#include "engine/audio/SoundLibraryApi.h"
#include "engine/core/ResourceNumbers.h"
#include "engine/core/Platform.h"

namespace Vorn {

class Camera;

// One pointer per exported name, in SoundEntry order; null where unresolved.
struct SoundEntryTable {
    void* entries[SoundEntryCount];
};

namespace SoundManager {

constexpr const char* ResourceType = "BASS";
constexpr int32_t ResourceId = VORN_RESOURCE_AUDIO_LIBRARY;

// Lifecycle ---------------------------------------------------------------------------------
// Adds the initialiser and terminator to the engine's lists, once per process, and makes
// TurnListener the renderer's frame camera function.
bool RegisterLifecycle();
// 0 unless the library has the wrong version; already loaded: 0 at once. Not finding,
// extracting or loading the library is logged and leaves the engine silent, with 0.
int Initialize();
// Closes the output, unloads the library and deletes its temporary file; always 0.
int Terminate();
bool IsLoaded();

// Opens the default output bound to the window (null: none) and logs the outcome; the host
// calls it again once the full-screen window exists. Non-zero when the library opened it.
int OpenDevice(WindowHandle window);
// Every frame, from the renderer's BeginFrame once the post-update controllers have run:
// the listener keeps the library's origin (sound nodes place themselves relative to the
// camera) and turns with the camera.
void TurnListener(const Camera& camera);
// The global stream volume; values above 100, and negative ones, which compare as huge
// unsigned numbers, become 100.
void SetStreamVolume(int32_t volume);

// Tests: makes the given entries the library's (a fake that records calls); null empties the
// table. The library's own module, if one is loaded, is left as it is.
void InstallEntryTable(const SoundEntryTable* table);

// Calls into the library; each returns 0 (failure, none) while its entry is missing --------
uint32_t GetVersion();
int Init(int device, uint32_t frequency, uint32_t flags, void* window, const void* classId);
int GetDevice();
const char* GetDeviceDescription(int device); // never null: "" when there is none
int ErrorGetCode();
int Free();
int Set3DFactors(float distance, float rollOff, float doppler);
void Apply3D();
int Set3DPosition(const SoundVector* position, const SoundVector* velocity, const SoundVector* front,
                  const SoundVector* top);
uint32_t SetConfig(uint32_t option, uint32_t value);
SoundHandle StreamCreateFile(int fromMemory, const void* file, uint32_t offset, uint32_t length, uint32_t flags);
int StreamFree(SoundHandle handle);
int ChannelPlay(SoundHandle handle, int restart);
int ChannelStop(SoundHandle handle);
int ChannelSetFlags(SoundHandle handle, uint32_t flags);
int ChannelSetAttributes(SoundHandle handle, int frequency, int volume, int pan);
int ChannelSet3DAttributes(SoundHandle handle, int mode, float minDistance, float maxDistance, int insideAngle,
                           int outsideAngle, int outsideVolume);
int ChannelSet3DPosition(SoundHandle handle, const SoundVector* position, const SoundVector* orientation,
                         const SoundVector* velocity);

} // namespace SoundManager

[[maybe_unused]] static const bool soundManagerRegistration = SoundManager::RegisterLifecycle();

} // namespace Vorn
