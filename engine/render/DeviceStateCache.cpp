/*
 * Stands between the renderer and a DeviceCallSink and drops calls that would not change the
 * device. States, the material, transforms and shader constants are compared with what was last
 * sent, within the ranges the cache remembers. Textures, programs, the declaration, streams and
 * indices are only noted as pending; Flush sends those that differ from the device's record. While
 * a StateList is being recorded, states and the material go into it instead, and Apply replays it.
 * Each call that reaches the sink is counted by kind.
 */
#include "engine/render/DeviceStateCache.h"

#include <cstring>

namespace Vorn {

namespace {

// Stands for a binding the device may have but the cache does not know: no object of the
// back end lives at this address, so a pending binding always differs from it.
char unknownObject;
void* const Unknown = &unknownObject;
constexpr uint32_t UnknownStride = 0xFFFFFFFFu;

// Index of a remembered transform slot, or -1.
int32_t TransformIndex(uint32_t slot)
{
    if (slot < DeviceStateCache::TransformCount - 1)
        return int32_t(slot);
    return slot == DeviceStateCache::WorldTransformSlot ? int32_t(DeviceStateCache::TransformCount - 1) : -1;
}

} // namespace

// One member pointer per count, so Total and both operators walk the same list. The assertion
// breaks the build when the struct's size no longer matches the list, assuming every member is an
// int64_t.
constexpr int64_t DeviceCallCounts::*countFields[] = {
    &DeviceCallCounts::renderStates, &DeviceCallCounts::textureStageStates, &DeviceCallCounts::samplerStates,
    &DeviceCallCounts::textures,     &DeviceCallCounts::programs,           &DeviceCallCounts::declarations,
    &DeviceCallCounts::streams,      &DeviceCallCounts::indices,            &DeviceCallCounts::constants,
    &DeviceCallCounts::transforms,   &DeviceCallCounts::materials,          &DeviceCallCounts::draws,
    &DeviceCallCounts::uploads,      &DeviceCallCounts::other,
};
static_assert(sizeof countFields / sizeof countFields[0] * sizeof(int64_t) == sizeof(DeviceCallCounts),
              "every count is in the list");

int64_t DeviceCallCounts::Total() const
{
    int64_t total = 0;
    for (int64_t DeviceCallCounts::*field : countFields)
        total += this->*field;
    return total;
}

DeviceCallCounts DeviceCallCounts::operator+(const DeviceCallCounts& other) const
{
    DeviceCallCounts sum;
    for (int64_t DeviceCallCounts::*field : countFields)
        sum.*field = this->*field + other.*field;
    return sum;
}

// Subtracting an earlier snapshot from a later one gives, field by field, the calls made in
// between.
DeviceCallCounts DeviceCallCounts::operator-(const DeviceCallCounts& earlier) const
{
    DeviceCallCounts difference;
    for (int64_t DeviceCallCounts::*field : countFields)
        difference.*field = this->*field - earlier.*field;
    return difference;
}

// StateList -------------------------------------------------------------------------------

void StateList::Add(Kind kind, uint32_t unit, uint32_t state, uint32_t value)
{
    // The unit is kept in 8 bits and the state in 16, and later entries are matched on those kept
    // values. A repeated kind, unit and state keeps its first place in the list and takes the
    // newest value.
    const Entry entry{ uint8_t(kind), uint8_t(unit), uint16_t(state), value };
    for (int32_t i = 0; i < entries.GetCount(); ++i) {
        Entry& listed = entries[i];
        if (listed.kind == entry.kind && listed.unit == entry.unit && listed.state == entry.state) {
            listed.value = value;
            return;
        }
    }
    entries.Append(entry);
}

void StateList::SetMaterial(const float* values)
{
    std::memcpy(material, values, sizeof material);
    hasMaterial = true;
}

bool StateList::CopyFrom(const StateList& other)
{
    Clear();
    // On a failed Reserve the list stays cleared, with no entries and no material, and false is
    // returned.
    if (!entries.Reserve(other.entries.GetCount()))
        return false;
    for (int32_t i = 0; i < other.entries.GetCount(); ++i)
        entries.Append(other.entries[i]);
    hasMaterial = other.hasMaterial;
    std::memcpy(material, other.material, sizeof material);
    return true;
}

void StateList::AppendKey(Array<uint8_t>& key) const
{
    auto append = [&key](const void* data, size_t size) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            key.Append(bytes[i]);
    };
    for (int32_t i = 0; i < entries.GetCount(); ++i) {
        const Entry& entry = entries[i];
        // The state is written low byte first and the value in the machine's own byte order, so
        // equal lists in the same order give equal keys. The flag byte keeps a list without a
        // material apart from one with a material.
        const uint8_t head[4] = { entry.kind, entry.unit, uint8_t(entry.state), uint8_t(entry.state >> 8) };
        append(head, sizeof head);
        append(&entry.value, sizeof entry.value);
    }
    const uint8_t materialFlag = hasMaterial ? 1 : 0;
    append(&materialFlag, 1);
    if (hasMaterial)
        append(material, sizeof material);
}

void StateList::Clear()
{
    entries.Clear();
    hasMaterial = false;
}

// DeviceStateCache --------------------------------------------------------------------------

DeviceStateCache::DeviceStateCache(DeviceCallSink& callSink) : sink(callSink)
{
    Invalidate();
}

void DeviceStateCache::Invalidate()
{
    // Afterwards nothing is known, so every state and constant is sent on its next set. Device
    // bindings become Unknown while pending is zeroed to null, so the next Flush sends every
    // binding, and it sends null where nothing was set again.
    std::memset(renderStateKnown, 0, sizeof renderStateKnown);
    std::memset(stageStateKnown, 0, sizeof stageStateKnown);
    std::memset(samplerStateKnown, 0, sizeof samplerStateKnown);
    std::memset(transformKnown, 0, sizeof transformKnown);
    std::memset(vertexConstants.known, 0, sizeof vertexConstants.known);
    std::memset(pixelConstants.known, 0, sizeof pixelConstants.known);
    materialKnown = false;
    for (uint32_t i = 0; i < TextureCount; ++i)
        device.textures[i] = Unknown;
    device.vertexShader = device.pixelShader = device.declaration = device.indices = Unknown;
    for (uint32_t i = 0; i < StreamCount; ++i)
        device.streams[i] = Stream{ Unknown, UnknownStride };
    std::memset(&pending, 0, sizeof pending);
}

void DeviceStateCache::Forget(const void* object)
{
    // Only pending bindings are cleared. Where the device still holds the object, the next Flush
    // sends null in its place.
    if (!object)
        return;
    for (void*& texture : pending.textures)
        if (texture == object)
            texture = nullptr;
    for (Stream& stream : pending.streams)
        if (stream.buffer == object)
            stream = Stream{ nullptr, 0 };
    for (void** binding : { &pending.vertexShader, &pending.pixelShader, &pending.declaration, &pending.indices })
        if (*binding == object)
            *binding = nullptr;
}

void DeviceStateCache::Unbind(void* texture)
{
    // With the cache off, bindings are already sent as they are set, so nothing is done. When the
    // cache is on, a stage the device samples the texture from is unbound at once, without waiting
    // for Flush.
    if (!texture || !enabled)
        return;
    for (uint32_t stage = 0; stage < TextureCount; ++stage) {
        const bool sampled = device.textures[stage] == texture;
        if (pending.textures[stage] == texture || sampled)
            pending.textures[stage] = nullptr;
        if (sampled)
            SendTexture(stage);
    }
}

void DeviceStateCache::SetEnabled(bool enable)
{
    if (enabled == enable)
        return;
    // Whatever was only noted goes out now, so that nothing is lost in the switch.
    Flush();
    enabled = enable;
    // Invalidated after the switch because the records are not kept up while the cache is off.
    Invalidate();
}

void DeviceStateCache::Apply(const StateList& list)
{
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const StateList::Entry& entry = list[i];
        switch (entry.kind) {
        case StateList::RenderStateKind:
            SetRenderState(entry.state, entry.value);
            break;
        case StateList::TextureStageKind:
            SetTextureStageState(entry.unit, entry.state, entry.value);
            break;
        // Any entry that is neither a render state nor a stage state is replayed as a sampler
        // state. While recording, the replay adds to the recording list.
        default:
            SetSamplerState(entry.unit, entry.state, entry.value);
            break;
        }
    }
    if (list.HasMaterial())
        SetMaterial(list.GetMaterial());
}

void DeviceStateCache::SetRenderState(uint32_t state, uint32_t value)
{
    if (recording) {
        recording->Add(StateList::RenderStateKind, 0, state, value);
        return;
    }
    // When the cache is disabled or the state is past RenderStateCount, the value is sent every
    // time and not remembered. Only calls that reach the sink are counted.
    if (enabled && state < RenderStateCount) {
        if (renderStateKnown[state] && renderStates[state] == value)
            return;
        renderStates[state] = value;
        renderStateKnown[state] = true;
    }
    ++counts.renderStates;
    sink.SetRenderState(state, value);
}

void DeviceStateCache::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (recording) {
        recording->Add(StateList::TextureStageKind, stage, state, value);
        return;
    }
    if (enabled && stage < StageCount && state < StageStateCount) {
        if (stageStateKnown[stage][state] && stageStates[stage][state] == value)
            return;
        stageStates[stage][state] = value;
        stageStateKnown[stage][state] = true;
    }
    ++counts.textureStageStates;
    sink.SetTextureStageState(stage, state, value);
}

void DeviceStateCache::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value)
{
    if (recording) {
        recording->Add(StateList::SamplerKind, sampler, state, value);
        return;
    }
    if (enabled && sampler < SamplerCount && state < SamplerStateCount) {
        if (samplerStateKnown[sampler][state] && samplerStates[sampler][state] == value)
            return;
        samplerStates[sampler][state] = value;
        samplerStateKnown[sampler][state] = true;
    }
    ++counts.samplerStates;
    sink.SetSamplerState(sampler, state, value);
}

void DeviceStateCache::SetMaterial(const float* values)
{
    if (recording) {
        recording->SetMaterial(values);
        return;
    }
    if (enabled) {
        if (materialKnown && std::memcmp(material, values, sizeof material) == 0)
            return;
        std::memcpy(material, values, sizeof material);
        materialKnown = true;
    }
    ++counts.materials;
    sink.SetMaterial(values);
}

void DeviceStateCache::SetTransform(uint32_t slot, const float* matrix)
{
    const int32_t index = TransformIndex(slot);
    // There is no recording branch here, so transforms always take this path.
    if (enabled && index >= 0) {
        if (transformKnown[index] && std::memcmp(transforms[index], matrix, sizeof transforms[index]) == 0)
            return;
        std::memcpy(transforms[index], matrix, sizeof transforms[index]);
        transformKnown[index] = true;
    }
    ++counts.transforms;
    sink.SetTransform(slot, matrix);
}

// Only the registers from the first that changes to the last that changes are sent, in
// one call: the registers between them that did not change go along.
void DeviceStateCache::SendConstants(ConstantFile& file, bool vertex, uint32_t firstRegister, const float* data,
                                     uint32_t registerCount)
{
    uint32_t first = firstRegister;
    uint32_t end = firstRegister + registerCount;
    // The bounds test subtracts rather than adds, so it cannot wrap past 32 bits.
    if (enabled && firstRegister < ConstantRegisterCount && registerCount <= ConstantRegisterCount - firstRegister) {
        auto same = [&file, firstRegister, data](uint32_t reg) {
            return file.known[reg] && std::memcmp(file.values[reg], data + 4 * (reg - firstRegister), 16) == 0;
        };
        // Example: for registers 4 to 7 with 4 and 6 unchanged, first moves to 5 and end stays 8,
        // so 5, 6 and 7 go out in one call. If all four are unchanged, first meets end and nothing
        // is sent or counted.
        while (first < end && same(first))
            ++first;
        while (end > first && same(end - 1))
            --end;
        if (first == end)
            return;
        std::memcpy(file.values[first], data + 4 * (first - firstRegister), 16 * size_t(end - first));
        for (uint32_t reg = first; reg < end; ++reg)
            file.known[reg] = true;
    } else {
        // Past the remembered registers: those of them it reaches are no longer known.
        for (uint32_t reg = firstRegister; reg < end && reg < ConstantRegisterCount; ++reg)
            file.known[reg] = false;
    }
    ++counts.constants;
    // Outside the remembered range, first and end are still the caller's, so the whole block is
    // sent.
    const float* sent = data + 4 * (first - firstRegister);
    if (vertex)
        sink.SetVertexShaderConstants(first, sent, end - first);
    else
        sink.SetPixelShaderConstants(first, sent, end - first);
}

void DeviceStateCache::SetVertexShaderConstants(uint32_t firstRegister, const float* data, uint32_t registerCount)
{
    SendConstants(vertexConstants, true, firstRegister, data, registerCount);
}

void DeviceStateCache::SetPixelShaderConstants(uint32_t firstRegister, const float* data, uint32_t registerCount)
{
    SendConstants(pixelConstants, false, firstRegister, data, registerCount);
}

// Bindings --------------------------------------------------------------------------------

// Each binding reaches the device through its sender, which also records it as the
// device's. With the cache off every binding is sent as it is set; otherwise Flush sends
// those that differ.
void DeviceStateCache::SendTexture(uint32_t stage)
{
    device.textures[stage] = pending.textures[stage];
    ++counts.textures;
    sink.SetTexture(stage, pending.textures[stage]);
}

void DeviceStateCache::SendVertexShader()
{
    device.vertexShader = pending.vertexShader;
    ++counts.programs;
    sink.SetVertexShader(pending.vertexShader);
}

void DeviceStateCache::SendPixelShader()
{
    device.pixelShader = pending.pixelShader;
    ++counts.programs;
    sink.SetPixelShader(pending.pixelShader);
}

void DeviceStateCache::SendDeclaration()
{
    device.declaration = pending.declaration;
    ++counts.declarations;
    sink.SetVertexDeclaration(pending.declaration);
}

void DeviceStateCache::SendStream(uint32_t stream)
{
    device.streams[stream] = pending.streams[stream];
    ++counts.streams;
    sink.SetStreamSource(stream, pending.streams[stream].buffer, pending.streams[stream].stride);
}

void DeviceStateCache::SendIndices()
{
    device.indices = pending.indices;
    ++counts.indices;
    sink.SetIndices(pending.indices);
}

void DeviceStateCache::SetTexture(uint32_t stage, void* texture)
{
    // Stages past TextureCount are sent at once and not tracked, so Flush never sees them.
    if (stage >= TextureCount) {
        ++counts.textures;
        sink.SetTexture(stage, texture);
        return;
    }
    pending.textures[stage] = texture;
    if (!enabled)
        SendTexture(stage);
}

void DeviceStateCache::SetVertexShader(void* shader)
{
    pending.vertexShader = shader;
    if (!enabled)
        SendVertexShader();
}

void DeviceStateCache::SetPixelShader(void* shader)
{
    pending.pixelShader = shader;
    if (!enabled)
        SendPixelShader();
}

void DeviceStateCache::SetVertexDeclaration(void* declaration)
{
    pending.declaration = declaration;
    if (!enabled)
        SendDeclaration();
}

void DeviceStateCache::SetStreamSource(uint32_t stream, void* buffer, uint32_t stride)
{
    // Streams past StreamCount go straight to the sink, like untracked texture stages.
    if (stream >= StreamCount) {
        ++counts.streams;
        sink.SetStreamSource(stream, buffer, stride);
        return;
    }
    pending.streams[stream] = Stream{ buffer, stride };
    if (!enabled)
        SendStream(stream);
}

void DeviceStateCache::SetIndices(void* buffer)
{
    pending.indices = buffer;
    if (!enabled)
        SendIndices();
}

void DeviceStateCache::Flush()
{
    // Sends textures first, then the programs, the declaration, the streams and the indices, each
    // only where pending differs from the device's record. With the cache off there is nothing to
    // do, because every binding was sent as it was set.
    if (!enabled)
        return;
    for (uint32_t stage = 0; stage < TextureCount; ++stage)
        if (pending.textures[stage] != device.textures[stage])
            SendTexture(stage);
    if (pending.vertexShader != device.vertexShader)
        SendVertexShader();
    if (pending.pixelShader != device.pixelShader)
        SendPixelShader();
    if (pending.declaration != device.declaration)
        SendDeclaration();
    for (uint32_t stream = 0; stream < StreamCount; ++stream)
        if (pending.streams[stream] != device.streams[stream])
            SendStream(stream);
    if (pending.indices != device.indices)
        SendIndices();
}

} // namespace Vorn
