/*
 * Base of the sound nodes: each Sound pairs a library stream with the byte copy it decodes from.
 * CreateStream, FreeSounds, SetVolume and SetMinDistance act on every sound that has a stream.
 * PlaceChannel positions a channel relative to the renderer's camera.
 */
#include "engine/audio/SoundSource.h"

#include <new>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/render/Renderer.h"
#include "engine/resources/VirtualFile.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SphereBoundingVolume.h"

namespace Vorn {

SoundSource::SoundSource(const String& nodeName) : Node(nodeName) {}

SoundSource::~SoundSource()
{
    FreeSounds();
}

void SoundSource::FreeSounds()
{
    // Every stream is freed before any buffer is deleted, since a stream reads from its buffer
    // until then.
    for (Sound& sound : sounds)
        if (sound.channel)
            SoundManager::StreamFree(sound.channel);
    for (Sound& sound : sounds) {
        sound.channel = 0;
        delete[] sound.data;
        sound.data = nullptr;
    }
}

int SoundSource::CreateStream(VirtualFile& file, Sound& sound)
{
    // Nothing held before is freed here, so callers run FreeSounds first; the 3D flag comes from
    // positional, which must already be set.
    sound.data = nullptr;
    sound.channel = 0;
    const int32_t size = file.GetSize();
    if (size <= 0 || !file.GetBuffer())
        return StatusMissing;
    sound.data = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    if (!sound.data)
        return StatusNoMemory;
    for (int32_t i = 0; i < size; ++i)
        sound.data[i] = file.GetBuffer()[i];
    sound.channel = SoundManager::StreamCreateFile(1, sound.data, 0, static_cast<uint32_t>(size),
                                                   positional ? uint32_t(SoundFlag3D) : 0u);
    // A refused stream still gives StatusOk with channel 0: the sound stays silent and its copy is
    // dropped.
    if (!sound.channel) {
        LogWarning("Невозможно загрузить файл звука [%s]", file.GetName().GetBuffer());
        delete[] sound.data;
        sound.data = nullptr;
    }
    return StatusOk;
}

void SoundSource::SetVolume(int32_t newVolume)
{
    volume = newVolume;
    for (const Sound& sound : sounds)
        if (sound.channel)
            SoundManager::ChannelSetAttributes(sound.channel, SoundKeepFrequency, volume, SoundKeepPan);
}

void SoundSource::SetMinDistance(float distance)
{
    minDistance = distance;
    for (const Sound& sound : sounds)
        if (sound.channel)
            SoundManager::ChannelSet3DAttributes(sound.channel, Sound3DModeNormal, minDistance, SoundKeepDistance,
                                                 SoundKeepAngle, SoundKeepAngle, SoundKeepOutsideVolume);
    SoundManager::Apply3D();
}

void SoundSource::PlaceChannel(SoundHandle channel) const
{
    Vector3 offset = GetWorldPosition();
    if (const Renderer* renderer = GetRenderer())
        if (const Camera* camera = renderer->GetCamera())
            offset = offset - camera->GetWorldPosition();
    const SoundVector position{ offset.x, offset.y, offset.z };
    SoundManager::ChannelSet3DPosition(channel, &position, nullptr, nullptr);
    SoundManager::Apply3D();
}

void SoundSource::UpdateWorldBound()
{
    if (!worldBoundUpdate || !worldBound)
        return;
    // A sphere of radius minDistance around the node's origin, mapped into the world bound by the
    // world transform.
    const SphereBoundingVolume local(Vector3(0.0f, 0.0f, 0.0f), minDistance);
    local.TransformBy(worldBound.Get(), worldTransform);
}

} // namespace Vorn
