/*
 * Keeps streams in a map from handle to an owned SoundChannel, with the listener and the global
 * stream volume, all under one mutex. Creation decodes outside the lock and inserts under it.
 * Freeing moves channels out of the map so they are destroyed after the lock is released. Each
 * control call looks up its channel with Find under the lock. Mix and MixFloat hold the lock for a
 * whole request while MixBlock sums every playing channel at the gain from ComputeGain, in pieces
 * of at most MaxBlockFrames.
 */
#include "audiolib/core/SoundMixer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace Vorn {

namespace {

// Distances beyond the largest float (infinity) are taken as the largest float.
bool AcceptDistance(float value, float& target)
{
    // NaN and negative values are rejected and leave target unchanged; an infinity passes and is
    // stored as FLT_MAX.
    if (std::isnan(value) || value < 0.0f)
        return false;
    target = std::min(value, FLT_MAX);
    return true;
}

} // namespace

// The scratch buffer for Mix, sized for one full piece of stereo floats, so mixing allocates
// nothing.
SoundMixer::SoundMixer() : block(size_t(MaxBlockFrames) * 2)
{
}

SoundMixer::~SoundMixer() = default;

SoundError SoundMixer::CreateStream(const void* data, uint32_t offset, uint32_t length,
                                    uint32_t flags, SoundHandle& handle)
{
    // Zeroed first, so any failure leaves the caller with no handle.
    handle = 0;
    if (!data)
        return SoundErrorBadArgument;
    if (length == 0)
        return SoundErrorBadData;
    std::unique_ptr<SoundChannel> channel(new (std::nothrow) SoundChannel());
    if (!channel)
        return SoundErrorNoMemory;
    // Opening decodes the headers and the first block: done outside the lock, so the output
    // thread keeps mixing meanwhile.
    SoundError error = channel->Open(static_cast<const uint8_t*>(data) + offset, length, flags);
    if (error != SoundErrorNone)
        return error;
    std::lock_guard<std::mutex> guard(lock);
    // Checked only after the decode, so a refused stream still costs one Open.
    if (channels.size() >= size_t(MaxStreams))
        return SoundErrorNoMemory;
    // Handles are issued in increasing order, skipping 0 and any handle still in the map.
    do {
        ++lastHandle;
    } while (lastHandle == 0 || channels.count(lastHandle) != 0);
    handle = lastHandle;
    channels.emplace(handle, std::move(channel));
    return SoundErrorNone;
}

SoundError SoundMixer::FreeStream(SoundHandle handle)
{
    // Declared outside the inner scope, so the channel is destroyed after the guard releases the
    // lock and the output thread is not held up.
    std::unique_ptr<SoundChannel> freed;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto found = channels.find(handle);
        if (found == channels.end())
            return SoundErrorBadHandle;
        freed = std::move(found->second);
        channels.erase(found);
    }
    return SoundErrorNone;
}

void SoundMixer::FreeAllStreams()
{
    // Declared before the guard, so it is destroyed after the guard unlocks: the swap empties
    // channels under the lock and the old channels are freed outside it.
    std::map<SoundHandle, std::unique_ptr<SoundChannel>> freed;
    std::lock_guard<std::mutex> guard(lock);
    freed.swap(channels);
}

void SoundMixer::Reset()
{
    // FreeAllStreams takes and releases the lock itself, so the listener reset locks again on its
    // own; streamVolume is not touched.
    FreeAllStreams();
    std::lock_guard<std::mutex> guard(lock);
    listener = SoundListener();
}

int SoundMixer::GetNumStreams()
{
    std::lock_guard<std::mutex> guard(lock);
    return int(channels.size());
}

SoundChannel* SoundMixer::Find(SoundHandle handle)
{
    auto found = channels.find(handle);
    return found == channels.end() ? nullptr : found->second.get();
}

SoundError SoundMixer::Play(SoundHandle handle, bool restart)
{
    std::lock_guard<std::mutex> guard(lock);
    SoundChannel* channel = Find(handle);
    if (!channel)
        return SoundErrorBadHandle;
    channel->Play(restart);
    return SoundErrorNone;
}

SoundError SoundMixer::Stop(SoundHandle handle)
{
    std::lock_guard<std::mutex> guard(lock);
    SoundChannel* channel = Find(handle);
    if (!channel)
        return SoundErrorBadHandle;
    channel->Stop();
    return SoundErrorNone;
}

SoundError SoundMixer::IsActive(SoundHandle handle, uint32_t& state)
{
    std::lock_guard<std::mutex> guard(lock);
    SoundChannel* channel = Find(handle);
    // An unknown handle reports stopped and also returns SoundErrorBadHandle.
    state = (channel && channel->IsPlaying()) ? SoundChannelPlaying : SoundChannelStopped;
    return channel ? SoundErrorNone : SoundErrorBadHandle;
}

SoundError SoundMixer::SetFlags(SoundHandle handle, uint32_t flags)
{
    std::lock_guard<std::mutex> guard(lock);
    SoundChannel* channel = Find(handle);
    if (!channel)
        return SoundErrorBadHandle;
    channel->SetLooping((flags & SoundFlagLoop) != 0);
    return SoundErrorNone;
}

SoundError SoundMixer::SetAttributes(SoundHandle handle, int frequency, int volume, int pan)
{
    std::lock_guard<std::mutex> guard(lock);
    SoundChannel* channel = Find(handle);
    if (!channel)
        return SoundErrorBadHandle;
    // 0 asks for the stream's own rate.
    if (frequency == 0)
        channel->SetFrequency(channel->GetSourceRate());
    else if (frequency != SoundKeepFrequency)
        channel->SetFrequency(frequency);
    // Clamped here, so SoundChannel takes volume and pan as already in range.
    if (volume != SoundKeepVolume)
        channel->volume = std::clamp(volume, int(SoundVolumeMin), int(SoundVolumeMax));
    if (pan != SoundKeepPan)
        channel->pan = std::clamp(pan, -100, 100);
    return SoundErrorNone;
}

SoundError SoundMixer::GetAttributes(SoundHandle handle, uint32_t* frequency, uint32_t* volume,
                                     int* pan)
{
    std::lock_guard<std::mutex> guard(lock);
    SoundChannel* channel = Find(handle);
    if (!channel)
        return SoundErrorBadHandle;
    if (frequency)
        *frequency = uint32_t(channel->GetFrequency());
    if (volume)
        *volume = uint32_t(channel->volume);
    if (pan)
        *pan = channel->pan;
    return SoundErrorNone;
}

SoundError SoundMixer::Set3DAttributes(SoundHandle handle, int mode, float minDistance,
                                       float maxDistance)
{
    // Mode is checked before the lock is taken; an invalid mode changes nothing, not even the
    // distances.
    if (mode != SoundKeep3DMode && (mode < Sound3DModeNormal || mode > Sound3DModeOff))
        return SoundErrorBadArgument;
    std::lock_guard<std::mutex> guard(lock);
    SoundChannel* channel = Find(handle);
    if (!channel)
        return SoundErrorBadHandle;
    if (mode != SoundKeep3DMode)
        channel->source3D.mode = mode;
    // A rejected distance keeps its old value and the call still succeeds.
    AcceptDistance(minDistance, channel->source3D.minDistance);
    AcceptDistance(maxDistance, channel->source3D.maxDistance);
    return SoundErrorNone;
}

SoundError SoundMixer::Get3DAttributes(SoundHandle handle, int* mode, float* minDistance,
                                       float* maxDistance)
{
    std::lock_guard<std::mutex> guard(lock);
    SoundChannel* channel = Find(handle);
    if (!channel)
        return SoundErrorBadHandle;
    if (mode)
        *mode = channel->source3D.mode;
    if (minDistance)
        *minDistance = channel->source3D.minDistance;
    if (maxDistance)
        *maxDistance = channel->source3D.maxDistance;
    return SoundErrorNone;
}

SoundError SoundMixer::Set3DPosition(SoundHandle handle, const SoundVector* position)
{
    std::lock_guard<std::mutex> guard(lock);
    SoundChannel* channel = Find(handle);
    if (!channel)
        return SoundErrorBadHandle;
    if (position)
        channel->source3D.position = *position;
    return SoundErrorNone;
}

SoundError SoundMixer::Get3DPosition(SoundHandle handle, SoundVector* position)
{
    std::lock_guard<std::mutex> guard(lock);
    SoundChannel* channel = Find(handle);
    if (!channel)
        return SoundErrorBadHandle;
    if (position)
        *position = channel->source3D.position;
    return SoundErrorNone;
}

void SoundMixer::SetListener(const SoundVector* position, const SoundVector* front,
                             const SoundVector* top)
{
    std::lock_guard<std::mutex> guard(lock);
    if (position)
        listener.position = *position;
    if (front)
        listener.front = *front;
    if (top)
        listener.top = *top;
}

SoundListener SoundMixer::GetListener()
{
    std::lock_guard<std::mutex> guard(lock);
    return listener;
}

void SoundMixer::SetFactors(float distance, float rollOff, float doppler)
{
    std::lock_guard<std::mutex> guard(lock);
    if (distance > 0.0f && std::isfinite(distance))
        listener.distanceFactor = distance;
    if (rollOff >= 0.0f && std::isfinite(rollOff))
        listener.rollOff = rollOff;
    if (doppler >= 0.0f && std::isfinite(doppler))
        listener.doppler = doppler;
}

uint32_t SoundMixer::SetStreamVolume(uint32_t volume)
{
    std::lock_guard<std::mutex> guard(lock);
    streamVolume = std::min(volume, uint32_t(SoundVolumeMax));
    return streamVolume;
}

uint32_t SoundMixer::GetStreamVolume()
{
    std::lock_guard<std::mutex> guard(lock);
    return streamVolume;
}

StereoGain SoundMixer::ComputeGain(const SoundChannel& channel) const
{
    // Both volumes are 0..100, so gain runs from 0 to 1: volume 50 at stream volume 80 gives 0.4.
    const float gain = float(channel.volume) / 100.0f * float(streamVolume) / 100.0f;
    if (channel.Is3D()) {
        StereoGain placed = Compute3DGain(listener, channel.source3D);
        return {placed.left * gain, placed.right * gain};
    }
    const float pan = float(channel.pan) / 100.0f;
    // Pan only lowers the far side: pan 50 gives left gain x 0.5 and right gain x 1, and pan 0
    // leaves both at full gain.
    return {gain * std::min(1.0f, 1.0f - pan), gain * std::min(1.0f, 1.0f + pan)};
}

void SoundMixer::MixBlock(float* out, int frames)
{
    // Cleared first because channels add into out.
    std::memset(out, 0, sizeof(float) * size_t(frames) * 2);
    for (auto& entry : channels) {
        SoundChannel& channel = *entry.second;
        // Stopped channels are skipped, so their gain state stays untouched; a channel that ends
        // within the block stops itself in MixInto.
        if (channel.IsPlaying())
            channel.MixInto(out, frames, ComputeGain(channel));
    }
}

void SoundMixer::MixFloat(float* out, int frames)
{
    std::lock_guard<std::mutex> guard(lock);
    while (frames > 0) {
        // Longer requests are cut into pieces no bigger than MaxBlockFrames, all under one hold of
        // the lock.
        const int piece = std::min(frames, int(MaxBlockFrames));
        MixBlock(out, piece);
        out += size_t(piece) * 2;
        frames -= piece;
    }
}

void SoundMixer::Mix(int16_t* out, int frames)
{
    std::lock_guard<std::mutex> guard(lock);
    while (frames > 0) {
        const int piece = std::min(frames, int(MaxBlockFrames));
        // Mixes into block, which holds exactly MaxBlockFrames stereo frames.
        MixBlock(block.data(), piece);
        for (int i = 0; i < piece * 2; ++i) {
            // Full scale 1.0 becomes 32767; louder sums are clipped and then rounded to the
            // nearest integer by lrint.
            const float sample = std::clamp(block[size_t(i)] * 32767.0f, -32768.0f, 32767.0f);
            out[i] = int16_t(std::lrint(sample));
        }
        out += size_t(piece) * 2;
        frames -= piece;
    }
}

} // namespace Vorn
