// A sound source in the scene: one sound from the virtual file system, looping or restarted
// at a fixed rate, flat or placed relative to the active camera every frame. The node owns the
// file's bytes for as long as its stream exists, since the library decodes from them in place.
// A node without a stream (no file, or data the library refused) is silent and stays so.
#pragma once

#include <cstdint>

#include "engine/audio/SoundLibraryApi.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/String.h"
#include "engine/scene/Node.h"

namespace Vorn {

class VirtualFile;

class SoundNode : public Node {
    VORN_DECLARE_CLASS(SoundNode)
public:
    explicit SoundNode(const String& nodeName = String());
    ~SoundNode() override;

    // Node's part, then looping, minDistance, rate, positional, soundFile, playing, volume.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Update: controllers and world transform, then the restarts and the 3D placement.
    void UpdateWorldData(double elapsedSeconds) override;
    // A sphere of radius minDistance at the node's world position.
    void UpdateWorldBound() override;

    // Rebuilds the stream from the file: 0, StatusNoMemory, or StatusMissing when the file
    // cannot be opened or is empty. Data the library cannot decode leaves the node silent
    // with a warning and still gives 0.
    int LoadSound(VirtualFile* file, bool positional);

    // Channel settings --------------------------------------------------------------------
    // Passed to the library unchanged: it clamps to 0-100 itself.
    void SetVolume(int32_t newVolume);
    void SetMinDistance(float distance);
    void SetLooping(bool loop);
    // Negative and NaN rates become 0 (never restarts) and higher ones than MaxRate, infinity
    // included, are held there, so that the restart loop of the update always ends.
    void SetRate(float playsPerSecond);

    int32_t GetVolume() const { return volume; }
    float GetMinDistance() const { return minDistance; }
    bool IsLooping() const { return looping; }
    float GetRate() const { return rate; }
    SoundHandle GetChannel() const { return channel; }

    static constexpr float MaxRate = 1000.0f; // plays per second

    String soundFile;        // path in the virtual file system
    bool positional = false; // placed relative to the camera
    bool playing = true;     // false: updates do nothing

private:
    void FreeSound();

    SoundHandle channel = 0;
    uint8_t* soundData = nullptr; // owned; the stream plays from it
    bool looping = false;
    float minDistance = 3.4028235e38f;
    float rate = 0.0f;    // plays per second when not looping
    int32_t volume = 100; // the library's range is 0-100
    float timer = 0.0f;   // seconds since the last restart
};

VORN_REGISTER_CLASS(SoundNode)

// Shared by both sound nodes ---------------------------------------------------------------

// The node's world position relative to the current renderer's camera (the origin when there
// is none): the listener stays at the library's origin and turns with the camera.
SoundVector OffsetFromCamera(const Node& node);
// The sphere of radius minDistance around the node's world position.
void UpdateSoundBound(Node& node, BoundingVolume* worldBound, float minDistance);
// Copies the open file's bytes into a new buffer and creates a stream over them (3D when
// positional). StatusMissing when the file is empty, StatusNoMemory; data the library refuses
// is logged as a warning, freed, and gives 0 with no stream.
int CreateSoundStream(VirtualFile& file, bool positional, uint8_t*& data, SoundHandle& stream);

} // namespace Vorn
