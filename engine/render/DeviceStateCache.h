// What a renderer's device has been told, so that it is never told again. Every call that
// sets device state goes through the cache, which remembers the last value of each render
// state, texture stage and sampler state, constant register, transform and the material,
// and lets a call through only when it changes something. Bindings (textures, programs,
// the vertex declaration, stream sources and indices) are only noted when made and reach
// the device at the next draw, so that a pass that unbinds a texture before the mesh
// binds the same one again costs nothing. The cache speaks in the device's own numbers
// and opaque object pointers; a back end forwards what gets through to its device
// (DeviceCallSink) and counts it by kind.
//
// A pass's render states are recorded once into a StateList, which is applied through the
// same comparisons each time the pass is set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Array.h"

namespace Vorn {

// Device calls by kind, as they reached the device since the cache was made.
struct DeviceCallCounts {
    int64_t renderStates = 0;
    int64_t textureStageStates = 0;
    int64_t samplerStates = 0;
    int64_t textures = 0;
    int64_t programs = 0;     // vertex and pixel programs
    int64_t declarations = 0;
    int64_t streams = 0;      // stream sources
    int64_t indices = 0;      // index buffers
    int64_t constants = 0;    // constant uploads, vertex and pixel
    int64_t transforms = 0;
    int64_t materials = 0;
    int64_t draws = 0;
    int64_t uploads = 0;      // buffers and textures written from their engine data
    int64_t other = 0;        // clears, targets, viewports, lights: never skipped

    int64_t Total() const;
    DeviceCallCounts operator+(const DeviceCallCounts& other) const;
    DeviceCallCounts operator-(const DeviceCallCounts& earlier) const;
};

// Where the calls that change something go: the back end's device.
class DeviceCallSink {
public:
    virtual ~DeviceCallSink() = default;
    virtual void SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) = 0;
    virtual void SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) = 0;
    virtual void SetTexture(uint32_t stage, void* texture) = 0;
    virtual void SetVertexShader(void* shader) = 0;
    virtual void SetPixelShader(void* shader) = 0;
    virtual void SetVertexDeclaration(void* declaration) = 0;
    virtual void SetStreamSource(uint32_t stream, void* buffer, uint32_t stride) = 0;
    virtual void SetIndices(void* buffer) = 0;
    virtual void SetVertexShaderConstants(uint32_t firstRegister, const float* data, uint32_t registerCount) = 0;
    virtual void SetPixelShaderConstants(uint32_t firstRegister, const float* data, uint32_t registerCount) = 0;
    // The 16 floats of a row-major 4 × 4 matrix.
    virtual void SetTransform(uint32_t slot, const float* matrix) = 0;
    // Diffuse, ambient, specular, emissive (r, g, b, a each), then the specular power.
    virtual void SetMaterial(const float* values) = 0;
};

// The render, texture stage and sampler states and the material of one pass, each state
// once with its last value, in the order first set.
class StateList {
public:
    enum Kind : uint8_t { RenderStateKind, TextureStageKind, SamplerKind };
    struct Entry {
        uint8_t kind;
        uint8_t unit;   // stage or sampler
        uint16_t state;
        uint32_t value;
    };
    static constexpr int32_t MaterialFloats = 17;

    // A later value of a state already listed replaces the earlier one.
    void Add(Kind kind, uint32_t unit, uint32_t state, uint32_t value);
    void SetMaterial(const float* values);
    // False when memory runs out; the list is then incomplete.
    bool CopyFrom(const StateList& other);

    int32_t GetCount() const { return entries.GetCount(); }
    const Entry& operator[](int32_t index) const { return entries[index]; }
    bool HasMaterial() const { return hasMaterial; }
    const float* GetMaterial() const { return material; }
    // Two lists with the same key set the same states to the same values.
    void AppendKey(Array<uint8_t>& key) const;
    void Clear();

private:
    Array<Entry> entries{ 64, 64 };
    bool hasMaterial = false;
    float material[MaterialFloats] = {};
};

class DeviceStateCache {
public:
    static constexpr uint32_t RenderStateCount = 256;
    static constexpr uint32_t StageCount = 8;
    static constexpr uint32_t StageStateCount = 33;
    static constexpr uint32_t SamplerCount = 16;
    static constexpr uint32_t SamplerStateCount = 14;
    static constexpr uint32_t TextureCount = 16;
    static constexpr uint32_t StreamCount = 16;
    static constexpr uint32_t ConstantRegisterCount = 256;
    // Transform slots 0 to 23 (view, projection, the texture stages) and the world
    // matrix's slot, 256, are remembered; any other slot always goes through.
    static constexpr uint32_t WorldTransformSlot = 256;
    static constexpr uint32_t TransformCount = 25;

    explicit DeviceStateCache(DeviceCallSink& sink);
    DeviceStateCache(const DeviceStateCache&) = delete;
    DeviceStateCache& operator=(const DeviceStateCache&) = delete;

    // Forgets every value the device is known to have (a new or reset device, or the
    // device changed behind the cache's back), so that each next call goes through.
    void Invalidate();
    // Pending bindings to the object are dropped (made null): its owner is letting go of
    // it, and a binding of a released object must never reach the device.
    void Forget(const void* object);
    // The texture is about to be rendered into: a stage that samples it is emptied at
    // once, and no pending binding keeps it.
    void Unbind(void* texture);
    // Off: every call goes straight to the device, compared with nothing and not delayed.
    void SetEnabled(bool enable);

    // While recording, render, texture stage and sampler states and the material go into
    // the list instead of to the device.
    void BeginRecording(StateList& list) { recording = &list; }
    void EndRecording() { recording = nullptr; }
    void Apply(const StateList& list);

    void SetRenderState(uint32_t state, uint32_t value);
    void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    void SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value);
    void SetMaterial(const float* values);
    void SetTransform(uint32_t slot, const float* matrix);
    void SetVertexShaderConstants(uint32_t firstRegister, const float* data, uint32_t registerCount);
    void SetPixelShaderConstants(uint32_t firstRegister, const float* data, uint32_t registerCount);

    // Bindings, sent by Flush.
    void SetTexture(uint32_t stage, void* texture);
    void SetVertexShader(void* shader);
    void SetPixelShader(void* shader);
    void SetVertexDeclaration(void* declaration);
    void SetStreamSource(uint32_t stream, void* buffer, uint32_t stride);
    void SetIndices(void* buffer);
    // Sends the bindings that differ from the device's; every draw calls it first.
    void Flush();
    // A draw the back end makes after Flush, counted.
    void CountDraw() { ++counts.draws; }
    // A buffer or texture the back end wrote from its engine data.
    void CountUpload() { ++counts.uploads; }
    // Another device call that the cache does not look at (clears, targets, viewports).
    void CountOther() { ++counts.other; }

    const DeviceCallCounts& GetCounts() const { return counts; }

private:
    struct Stream {
        void* buffer;
        uint32_t stride;
        bool operator!=(const Stream& other) const { return buffer != other.buffer || stride != other.stride; }
    };
    // The bindings a draw will use, or the device has.
    struct Bindings {
        void* textures[TextureCount];
        void* vertexShader;
        void* pixelShader;
        void* declaration;
        Stream streams[StreamCount];
        void* indices;
    };
    struct ConstantFile {
        float values[ConstantRegisterCount][4];
        bool known[ConstantRegisterCount];
    };

    void SendConstants(ConstantFile& file, bool vertex, uint32_t firstRegister, const float* data,
                       uint32_t registerCount);
    void SendTexture(uint32_t stage);
    void SendVertexShader();
    void SendPixelShader();
    void SendDeclaration();
    void SendStream(uint32_t stream);
    void SendIndices();

    DeviceCallSink& sink;
    bool enabled = true;
    StateList* recording = nullptr;
    DeviceCallCounts counts;

    uint32_t renderStates[RenderStateCount];
    bool renderStateKnown[RenderStateCount];
    uint32_t stageStates[StageCount][StageStateCount];
    bool stageStateKnown[StageCount][StageStateCount];
    uint32_t samplerStates[SamplerCount][SamplerStateCount];
    bool samplerStateKnown[SamplerCount][SamplerStateCount];
    float material[StateList::MaterialFloats];
    bool materialKnown;
    float transforms[TransformCount][16];
    bool transformKnown[TransformCount];

    Bindings pending; // what the next draw binds
    Bindings device;  // what the device has; Unknown where that is not known
    ConstantFile vertexConstants;
    ConstantFile pixelConstants;
};

} // namespace Vorn
