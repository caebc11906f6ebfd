// The device state cache: what reaches the device when meshes are drawn one after another
// the way the Direct3D 9 renderer draws them (a pass's recorded states, the stages and
// programs unbound, the mesh's bindings and constants, the draw), and what the cache must
// never do: skip a change, hold on to a released object, or miss a device it no longer
// knows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/DeviceStateCache.h"

using namespace Vorn;

namespace {

// Writes down every call that reaches the device.
class RecordingSink : public DeviceCallSink {
public:
    void SetRenderState(uint32_t state, uint32_t value) override { Note("render", state, value); }
    void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override
    {
        Note("stage" + std::to_string(stage), state, value);
    }
    void SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) override
    {
        Note("sampler" + std::to_string(sampler), state, value);
    }
    void SetTexture(uint32_t stage, void* texture) override { Note("texture", stage, Id(texture)); }
    void SetVertexShader(void* shader) override { Note("vertex program", 0, Id(shader)); }
    void SetPixelShader(void* shader) override { Note("pixel program", 0, Id(shader)); }
    void SetVertexDeclaration(void* declaration) override { Note("declaration", 0, Id(declaration)); }
    void SetStreamSource(uint32_t stream, void* buffer, uint32_t stride) override
    {
        Note("stream" + std::to_string(stream), stride, Id(buffer));
    }
    void SetIndices(void* buffer) override { Note("indices", 0, Id(buffer)); }
    void SetVertexShaderConstants(uint32_t firstRegister, const float*, uint32_t registerCount) override
    {
        Note("vertex constants", firstRegister, registerCount);
    }
    void SetPixelShaderConstants(uint32_t firstRegister, const float*, uint32_t registerCount) override
    {
        Note("pixel constants", firstRegister, registerCount);
    }
    void SetTransform(uint32_t slot, const float*) override { Note("transform", slot, 0); }
    void SetMaterial(const float*) override { Note("material", 0, 0); }

    // Objects are named by the low byte of their address within `objects`.
    static uint32_t Id(void* object)
    {
        return object ? uint32_t(static_cast<char*>(object) - objects) : 0;
    }
    static char objects[64];

    std::vector<std::string> calls;

private:
    void Note(const std::string& what, uint32_t a, uint32_t b)
    {
        calls.push_back(what + " " + std::to_string(a) + " " + std::to_string(b));
    }
};

char RecordingSink::objects[64];

void* Object(int id)
{
    return &RecordingSink::objects[id];
}

// Device numbers as the Direct3D 9 renderer sends them.
constexpr uint32_t CullMode = 22;
constexpr uint32_t TextureFactor = 60;
constexpr uint32_t AlphaBlend = 27;
constexpr uint32_t MagFilter = 5;

struct Mesh {
    void* texture;
    void* positions;
    void* coordinates;
    void* indices;
    float x; // where the mesh is: the translation of its matrices
};

// One draw as the renderer makes it: the pass set (states applied, the first seven stages
// and both programs unbound), the pass's Apply (indices, streams, texture, programs, ten
// constant registers: two matrices, the colour, the fog factors), then the draw.
void DrawMesh(DeviceStateCache& cache, const StateList& pass, const Mesh& mesh)
{
    for (uint32_t stage = 0; stage < 7; ++stage)
        cache.SetTexture(stage, nullptr);
    cache.SetVertexShader(nullptr);
    cache.SetPixelShader(nullptr);
    cache.Apply(pass);
    cache.SetIndices(mesh.indices);
    cache.SetStreamSource(0, mesh.coordinates, 8);
    cache.SetTexture(0, mesh.texture);
    cache.SetStreamSource(1, mesh.positions, 12);
    cache.SetVertexShader(Object(40));
    float constants[40] = {};
    for (int i = 0; i < 8; ++i)
        constants[4 * i + i % 4] = 1.0f;
    constants[3] = constants[7] = constants[19] = mesh.x; // translations of both matrices
    constants[32] = 0.7f;                               // the colour
    constants[36] = 0.001f;                             // the fog density
    cache.SetVertexShaderConstants(0, constants, 10);
    cache.SetPixelShader(Object(41));
    cache.SetVertexDeclaration(Object(42));
    cache.Flush();
    cache.CountDraw();
}

void AddTexturePassStates(StateList& list)
{
    list.Add(StateList::RenderStateKind, 0, AlphaBlend, 0);
    list.Add(StateList::RenderStateKind, 0, CullMode, 3);
    list.Add(StateList::SamplerKind, 0, MagFilter, 2);
    const float material[StateList::MaterialFloats] = { 0.7f, 0.7f, 0.7f, 1.0f };
    list.SetMaterial(material);
}

class DeviceStateCacheTest : public ::testing::Test {
protected:
    RecordingSink sink;
    DeviceStateCache cache{ sink };
    DeviceStateCacheTest() { AddTexturePassStates(pass); }

    StateList pass;
    Mesh first{ Object(1), Object(2), Object(3), Object(4), 0.0f };

    std::vector<std::string> CallsOf(const Mesh& mesh)
    {
        sink.calls.clear();
        DrawMesh(cache, pass, mesh);
        return sink.calls;
    }
};

TEST_F(DeviceStateCacheTest, SecondMeshOfTheSameKindSetsOnlyWhatDiffers)
{
    const std::vector<std::string> firstCalls = CallsOf(first);
    EXPECT_EQ(firstCalls.size(), 4u + 16u + 2u + 1u + 16u + 1u + 1u) << "states, stages, programs, declaration, "
                                                                       "streams, indices, constants";
    const int64_t drawsBefore = cache.GetCounts().draws;

    // The same geometry somewhere else: only the changed registers of its matrices.
    Mesh moved = first;
    moved.x = 5.0f;
    EXPECT_EQ(CallsOf(moved), std::vector<std::string>{ "vertex constants 0 5" });
    EXPECT_EQ(cache.GetCounts().draws, drawsBefore + 1);

    // Another texture, the rest the same: exactly that texture.
    Mesh retextured = moved;
    retextured.texture = Object(9);
    EXPECT_EQ(CallsOf(retextured), std::vector<std::string>{ "texture 0 9" });

    // A mesh of its own buffers: its streams and indices, nothing of the pass.
    Mesh other{ Object(9), Object(12), Object(13), Object(14), 5.0f };
    EXPECT_EQ(CallsOf(other),
              (std::vector<std::string>{ "stream0 8 13", "stream1 12 12", "indices 0 14" }));
}

TEST_F(DeviceStateCacheTest, AnotherPassSetsOnlyTheStatesThatDiffer)
{
    CallsOf(first);
    StateList blended;
    AddTexturePassStates(blended);
    blended.Add(StateList::RenderStateKind, 0, AlphaBlend, 1);
    // A state listed twice keeps its last value, as the factor colour of the last stage.
    blended.Add(StateList::RenderStateKind, 0, TextureFactor, 0x11);
    blended.Add(StateList::RenderStateKind, 0, TextureFactor, 0x22);
    EXPECT_EQ(blended.GetCount(), 4);
    sink.calls.clear();
    cache.Apply(blended);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{ "render 27 1", "render 60 34" }));
    sink.calls.clear();
    cache.Apply(pass);
    EXPECT_EQ(sink.calls, std::vector<std::string>{ "render 27 0" });
}

TEST_F(DeviceStateCacheTest, SameStatesMakeTheSameKey)
{
    Array<uint8_t> a(64, 64), b(64, 64), c(64, 64);
    StateList same1, same2, other;
    AddTexturePassStates(same1);
    AddTexturePassStates(same2);
    AddTexturePassStates(other);
    same1.AppendKey(a);
    same2.AppendKey(b);
    other.Add(StateList::SamplerKind, 1, MagFilter, 2);
    other.AppendKey(c);
    auto same = [](const Array<uint8_t>& x, const Array<uint8_t>& y) {
        return x.GetCount() == y.GetCount() && std::memcmp(&x[0], &y[0], size_t(x.GetCount())) == 0;
    };
    EXPECT_TRUE(same(a, b));
    EXPECT_FALSE(same(a, c));
}

// What the cache no longer knows goes to the device again, and with the cache off every
// call goes, in the order made.
TEST_F(DeviceStateCacheTest, UnknownOrUncachedStatesAlwaysGoThrough)
{
    CallsOf(first);
    cache.Invalidate();
    EXPECT_EQ(CallsOf(first).size(), 41u);

    cache.SetEnabled(false);
    const std::vector<std::string> uncached = CallsOf(first);
    EXPECT_EQ(uncached.size(), 7u + 2u + 4u + 8u) << "every call as made";
    EXPECT_EQ(uncached.front(), "texture 0 0");
    EXPECT_EQ(uncached.back(), "declaration 0 42");
    EXPECT_EQ(CallsOf(first), uncached);
}

TEST_F(DeviceStateCacheTest, RecordingKeepsStatesFromTheDevice)
{
    StateList recorded;
    cache.BeginRecording(recorded);
    cache.SetRenderState(CullMode, 1);
    cache.SetSamplerState(0, MagFilter, 1);
    cache.EndRecording();
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(recorded.GetCount(), 2);
    cache.Apply(recorded);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{ "render 22 1", "sampler0 5 1" }));
}

// A released object is never bound by a later draw, and a texture about to be rendered
// into is taken off the stages that sample it at once.
TEST_F(DeviceStateCacheTest, ForgottenAndRenderedIntoTexturesAreNotSampled)
{
    CallsOf(first);
    cache.SetTexture(1, Object(20));
    cache.Forget(Object(20));
    sink.calls.clear();
    cache.Flush();
    EXPECT_TRUE(sink.calls.empty()) << "the forgotten texture never reached the device";

    cache.Unbind(first.texture);
    EXPECT_EQ(sink.calls, std::vector<std::string>{ "texture 0 0" });
    sink.calls.clear();
    cache.Flush();
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(DeviceStateCacheTest, ConstantsPastTheRememberedRegistersGoAndAreForgotten)
{
    const float values[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    cache.SetPixelShaderConstants(254, values, 2);
    cache.SetPixelShaderConstants(255, values, 2); // runs past the last register
    // Register 255 now holds what the second call sent there, which the cache no longer
    // claims to know.
    cache.SetPixelShaderConstants(254, values, 2);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{ "pixel constants 254 2", "pixel constants 255 2",
                                                     "pixel constants 255 1" }));
}

} // namespace
