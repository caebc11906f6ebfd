// A sound source in the scene: one sound from the virtual file system, looping or restarted
// at a fixed rate, flat or placed relative to the active camera every frame. The node owns the
// file's bytes for as long as its stream exists, since the library decodes from them in place.
// A node without a stream (no file, or data the library refused) is silent and stays so.
#pragma once

#include <cstdint>

#include "engine/audio/SoundSource.h"
#include "engine/core/String.h"

namespace Vorn {

class SoundNode : public SoundSource {
    VORN_DECLARE_CLASS(SoundNode)
public:
    explicit SoundNode(const String& nodeName = String());

    // Node's part, then looping, minDistance, rate, positional, soundFile, playing, volume.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Update: controllers and world transform, then the restarts and the 3D placement.
    void UpdateWorldData(double elapsedSeconds) override;

    // Rebuilds the stream from the file: StatusOk, StatusNoMemory, or StatusMissing when the
    // file cannot be opened or is empty. Data the library cannot decode leaves the node
    // silent with a warning and still gives StatusOk.
    int LoadSound(VirtualFile* file, bool positional);

    // Channel settings (the volume and the distance are SoundSource's) ---------------------
    void SetLooping(bool loop);
    // Negative and NaN rates become 0 (never restarts) and higher ones than MaxRate, infinity
    // included, are held there, so that the restart loop of the update always ends.
    void SetRate(float playsPerSecond);

    bool IsLooping() const { return looping; }
    float GetRate() const { return rate; }
    SoundHandle GetChannel() const { return sounds[0].channel; }

    static constexpr float MaxRate = 1000.0f; // plays per second

    String soundFile;    // path in the virtual file system
    bool playing = true; // false: updates do nothing

private:
    bool looping = false;
    float rate = 0.0f;  // plays per second when not looping
    float timer = 0.0f; // seconds since the last restart
};

VORN_REGISTER_CLASS(SoundNode)

} // namespace Vorn
