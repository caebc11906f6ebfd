// What the two sound nodes share: up to two streams, each playing from a copy of a sound
// file's bytes that the node owns for as long as the stream exists (the library decodes from
// them in place); one volume and one 3D minimum distance for all of them; the placement of a
// channel relative to the active camera; and a world bound of radius minDistance.
// SoundSource is a plain C++ base, not a class of the scene files: SoundNode and SoundNode2
// each have their own type name with Node as its parent type, and each stores its own fields.
#pragma once

#include <cstdint>

#include "engine/audio/SoundLibraryApi.h"
#include "engine/audio/SoundManager.h"
#include "engine/scene/Node.h"

namespace Vorn {

class VirtualFile;

class SoundSource : public Node {
public:
    // Frees the streams, then their data.
    ~SoundSource() override;

    // A sphere of radius minDistance at the node's world position.
    void UpdateWorldBound() override;

    // Channel settings, for every stream the node has ---------------------------------------
    // Passed to the library unchanged: it clamps to 0-100 itself.
    void SetVolume(int32_t newVolume);
    void SetMinDistance(float distance);

    int32_t GetVolume() const { return volume; }
    float GetMinDistance() const { return minDistance; }

    bool positional = false; // placed relative to the camera

protected:
    // One stream and the bytes it plays from; both empty when the sound did not load.
    struct Sound {
        SoundHandle channel = 0;
        uint8_t* data = nullptr; // owned
    };
    static constexpr int MaxSounds = 2;

    explicit SoundSource(const String& nodeName);

    // Copies the open file's bytes into the sound and creates a stream over them (3D when the
    // node is positional). StatusMissing when the file is empty, StatusNoMemory; data the
    // library refuses is logged as a warning, freed, and gives StatusOk with no stream.
    int CreateStream(VirtualFile& file, Sound& sound);
    void FreeSounds();
    // Sets the channel's 3D position to the node's world position relative to the current
    // renderer's camera (the origin when there is none), and applies it: the listener stays
    // at the library's origin and turns with the camera.
    void PlaceChannel(SoundHandle channel) const;

    Sound sounds[MaxSounds];
    float minDistance = 3.4028235e38f;
    int32_t volume = 100; // the library's range is 0-100
};

} // namespace Vorn
