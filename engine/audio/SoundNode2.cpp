#include "engine/audio/SoundNode2.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/VirtualFile.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(SoundNode2, Node, "Vorn.SoundNode2")

namespace {

// As for SoundNode: plays due beyond this many in one update would sound at one instant.
constexpr int MaxPlaysPerUpdate = 64;

} // namespace

SoundNode2::SoundNode2(const String& nodeName) : SoundSource(nodeName) {}

void SoundNode2::SetTiming(float meanInterval, float maxJitter)
{
    // The comparisons are written so that NaN fails them and takes the bound.
    interval = meanInterval >= MinInterval ? (meanInterval <= MaxInterval ? meanInterval : MaxInterval) : MinInterval;
    const float largestJitter = interval * MaxJitterShare;
    jitter = maxJitter > 0.0f ? (maxJitter <= largestJitter ? maxJitter : largestJitter) : 0.0f;
}

int SoundNode2::Save(Stream& stream)
{
    if (Node::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    stream.WriteString(soundFileA);
    stream.WriteString(soundFileB);
    stream.WriteFloat(minDistance);
    stream.WriteBool(positional);
    stream.WriteInt32(volume);
    stream.WriteFloat(interval);
    if (stream.WriteFloat(jitter) != 0) {
        LogError("Невозможно сохранить данные источника звука. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int SoundNode2::LoadOne(const String& path, Sound& sound)
{
    VirtualFile* file = path.IsEmpty() ? nullptr : FileManager::FindFile(path);
    if (!file || file->Open(VirtualFile::ReadMode) != 0)
        return StatusOk;
    const int status = CreateStream(*file, sound);
    file->Close();
    return status == StatusNoMemory ? StatusNoMemory : StatusOk;
}

int SoundNode2::Load(Stream& stream)
{
    if (Node::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    float storedInterval = 0.0f;
    float storedJitter = 0.0f;
    stream.ReadString(soundFileA);
    stream.ReadString(soundFileB);
    stream.ReadFloat(minDistance);
    stream.ReadBool(positional);
    stream.ReadInt32(volume);
    stream.ReadFloat(storedInterval);
    if (stream.ReadFloat(storedJitter) != 0) {
        LogError("Невозможно загрузить данные источника звука. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    // Without interval - jitter > 0 the play loop of the update would never end.
    SetTiming(storedInterval, storedJitter);

    FreeSounds();
    currentChannel = 0;
    // Out of memory for one sound leaves that one silent; the node then never plays.
    LoadOne(soundFileA, sounds[A]);
    LoadOne(soundFileB, sounds[B]);
    const SoundHandle channelA = sounds[A].channel;
    const SoundHandle channelB = sounds[B].channel;
    if (channelB) {
        if (channelA)
            SoundManager::ChannelSetFlags(channelA, 0);
        SoundManager::ChannelSetFlags(channelB, 0);
        if (positional)
            SoundManager::Apply3D();
        SetMinDistance(minDistance);
    }
    SetVolume(volume);
    SetMinDistance(minDistance);
    return StatusOk;
}

void SoundNode2::UpdateWorldData(double elapsedSeconds)
{
    Node::UpdateWorldData(elapsedSeconds);
    const SoundHandle channelA = sounds[A].channel;
    const SoundHandle channelB = sounds[B].channel;
    if (!channelA || !channelB)
        return;
    timer += static_cast<float>(elapsedSeconds);
    for (int plays = 0; timer >= nextInterval; ++plays) {
        if (plays == MaxPlaysPerUpdate) {
            timer = std::fmod(timer, nextInterval);
            break;
        }
        timer -= nextInterval;
        // The scaling assumes the 15-bit rand of the Windows run time; other run times are
        // cut to the same range so that an interval never exceeds interval + jitter.
        const float r = static_cast<float>(std::rand() & 0x7FFF);
        nextInterval = interval - jitter + r / 32767.0f * 2.0f * jitter;
        if (std::rand() % 2 != 0) {
            SoundManager::ChannelPlay(channelB, 1);
            SoundManager::ChannelStop(channelA);
            currentChannel = channelB;
        } else {
            SoundManager::ChannelPlay(channelA, 1);
            SoundManager::ChannelStop(channelB);
            currentChannel = channelA;
        }
    }
    if (currentChannel && positional)
        PlaceChannel(currentChannel);
}

} // namespace Vorn
