#include "engine/audio/SoundNode.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/VirtualFile.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(SoundNode, Node, "Vorn.SoundNode")

namespace {

// Restarts due in one update beyond this many would all sound at the same instant; the rest
// of the overdue time is dropped instead, so a very long frame cannot keep the loop going.
constexpr int MaxRestartsPerUpdate = 64;

} // namespace

SoundNode::SoundNode(const String& nodeName) : SoundSource(nodeName) {}

int SoundNode::LoadSound(VirtualFile* file, bool makePositional)
{
    FreeSounds();
    if (!file || file->Open(VirtualFile::ReadMode) != 0)
        return StatusMissing;
    positional = makePositional;
    const int status = CreateStream(*file, sounds[0]);
    file->Close();
    if (status != StatusOk)
        return status;
    SetLooping(looping);
    if (positional)
        SoundManager::Apply3D();
    soundFile = file->GetName();
    SetMinDistance(minDistance);
    return StatusOk;
}

void SoundNode::SetLooping(bool loop)
{
    looping = loop;
    if (const SoundHandle channel = GetChannel())
        SoundManager::ChannelSetFlags(channel, looping ? uint32_t(SoundFlagLoop) : 0u);
}

void SoundNode::SetRate(float playsPerSecond)
{
    // Written so that NaN lands on 0 too.
    if (!(playsPerSecond > 0.0f))
        rate = 0.0f;
    else
        rate = playsPerSecond < MaxRate ? playsPerSecond : MaxRate;
}

int SoundNode::Save(Stream& stream)
{
    if (Node::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    stream.WriteBool(looping);
    stream.WriteFloat(minDistance);
    stream.WriteFloat(rate);
    stream.WriteBool(positional);
    stream.WriteString(soundFile);
    stream.WriteBool(playing);
    if (stream.WriteInt32(volume) != 0) {
        LogError("Невозможно сохранить данные источника звука. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int SoundNode::Load(Stream& stream)
{
    if (Node::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    float storedRate = 0.0f;
    stream.ReadBool(looping);
    stream.ReadFloat(minDistance);
    stream.ReadFloat(storedRate);
    stream.ReadBool(positional);
    stream.ReadString(soundFile);
    stream.ReadBool(playing);
    if (stream.ReadInt32(volume) != 0) {
        LogError("Невозможно загрузить данные источника звука. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    // A negative or NaN rate would never let the restart loop of the update end.
    SetRate(storedRate);

    VirtualFile* file = FileManager::FindFile(soundFile);
    if (!file) {
        LogWarning("Невозможно найти файл [%s] для источника звука. ID[%d] Имя[%s]", soundFile.GetBuffer(), GetID(),
                   GetName().GetBuffer());
        return StatusOk;
    }
    const String storedName = soundFile;
    const int status = LoadSound(file, positional);
    // The node keeps the path it found the file by, so that it saves what it loaded.
    soundFile = storedName;
    if (status == StatusMissing) {
        // An empty or unreadable sound file is damaged media, not a damaged scene: the node
        // stays silent and the scene loads, as with data the library cannot decode.
        LogWarning("Невозможно загрузить файл звука [%s]", soundFile.GetBuffer());
    } else if (status != StatusOk) {
        LogError("Невозможно загрузить звук источника звука. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    SetVolume(volume);
    SetMinDistance(minDistance);
    return StatusOk;
}

void SoundNode::UpdateWorldData(double elapsedSeconds)
{
    Node::UpdateWorldData(elapsedSeconds);
    const SoundHandle channel = GetChannel();
    if (!playing || !channel)
        return;
    timer += static_cast<float>(elapsedSeconds);
    if (positional)
        PlaceChannel(channel);
    if (looping) {
        SoundManager::ChannelPlay(channel, 0);
        return;
    }
    if (rate <= 0.0f)
        return;
    const float period = 1.0f / rate;
    for (int restarts = 0; period < timer; ++restarts) {
        if (restarts == MaxRestartsPerUpdate) {
            timer = std::fmod(timer, period);
            break;
        }
        timer -= period;
        SoundManager::ChannelPlay(channel, 1);
    }
}

} // namespace Vorn
