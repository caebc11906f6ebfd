// The Direct3D 9 renderer against a real device: a 64 × 64 windowed device made through
// the "DirectX9" module, pictures drawn through passes with vertex and pixel programs and
// read back from the device, textures from TGA and JPEG files, cube maps, render and
// depth targets, occlusion queries, recorded state blocks and device loss.
#include <gtest/gtest.h>

#include <windows.h>

#include <d3d9.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Status.h"
#include "engine/render/OcclusionQuery.h"
#include "engine/render/Pass.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/d3d9/D3D9Common.h"
#include "engine/render/d3d9/D3D9Module.h"
#include "engine/render/d3d9/D3D9Renderer.h"
#include "engine/resources/Buffer.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualFile.h"
#include "engine/scene/GeometryNode.h"
#include "tests/support/LogCapture.h"
#include "tests/windows/support/DevicePictures.h"

using namespace Vorn;

namespace {

// Edge of the square window and back buffer. Picture reads run from 0 to 63 in each direction, so
// 32 is the centre column.
constexpr int32_t WindowSize = 64;

// Log lines of the device creation, kept from the environment's set-up.
std::vector<std::string> creationLog;

// Runs once around the whole test program. It starts the engine, loads the TGA and JPEG codecs,
// creates the renderer from the "DirectX9" module and opens one windowed device, which every test
// then reaches through GetRenderer.
class RendererEnvironment : public ::testing::Environment {
public:
    // Order matters here. The capture sink is registered before the engine starts so that device
    // creation is logged into it, and the codecs are loaded before any test decodes TGA or JPEG
    // bytes.
    void SetUp() override
    {
        capture = new CaptureSink();
        // The extra reference keeps the sink alive while the log holds it; TearDown gives it back
        // after unregistering.
        capture->AddReference();
        RegisterSink(capture);
        ASSERT_EQ(Engine::Initialize(), 0);
        // A failed ASSERT returns from SetUp at once, so the later steps are skipped.
        for (const char* codec : { "TGAImageCodec", "JPGImageCodec" })
            ASSERT_EQ(CodecManager::LoadCodec(String(codec)), 0) << codec;
        ASSERT_EQ(CreateRendererFromModule(String("DirectX9")), 0);
        Renderer* renderer = GetRenderer();
        ASSERT_NE(renderer, nullptr);
        // FindWindowedMode returns -1 when no record fits, which this assertion rejects before the
        // window is opened.
        const int32_t mode = FindWindowedMode(*renderer);
        ASSERT_GE(mode, 0) << "no windowed A8R8G8B8 mode with a D24S8 depth buffer";
        // Lines logged before this point are dropped, so creationLog holds only what opening the
        // window logs. The device-creation test relies on that.
        capture->lines.clear();
        ASSERT_EQ(renderer->OpenWindow(mode, String("D3D9RendererTest"), nullptr, 0, 0, WindowSize, WindowSize), 0);
        creationLog = capture->lines;
    }

    // Undoes SetUp in reverse: the window closes before the renderer is destroyed and the engine
    // is shut down. The sink is unregistered last, so lines logged during shutdown are still
    // captured.
    void TearDown() override
    {
        // The renderer is null here if SetUp stopped before creating it.
        if (Renderer* renderer = GetRenderer()) {
            EXPECT_EQ(renderer->CloseWindow(), 0);
        }
        DestroyRenderer();
        EXPECT_EQ(Engine::Shutdown(), 0);
        UnregisterSink(capture);
        capture->ReleaseReference();
    }

    // A linear scan for the first record that is windowed, with 32 colour bits, 8 alpha bits, a
    // 24-bit depth and 8-bit stencil buffer, and multisampleIndex 1. It returns that record's
    // index in the renderer's mode list.
    static int32_t FindWindowedMode(const Renderer& renderer)
    {
        for (int32_t i = 0; i < renderer.GetDisplayModeCount(); ++i) {
            const DisplayMode& mode = *renderer.GetDisplayMode(i);
            if (!mode.fullScreen && mode.colorBits == 32 && mode.alphaBits == 8 && mode.depthBits == 24 &&
                mode.stencilBits == 8 && mode.multisampleIndex == 1)
                return i;
        }
        return -1;
    }

private:
    // Held through the single reference taken in SetUp.
    CaptureSink* capture = nullptr;
};

// Registering at static initialisation makes gtest run the environment's SetUp before the first
// test and its TearDown after the last. gtest takes ownership of the object; the pointer is kept
// only so that the call runs.
[[maybe_unused]] ::testing::Environment* const rendererEnvironment =
    ::testing::AddGlobalTestEnvironment(new RendererEnvironment);

// The static_cast relies on the renderer made from the "DirectX9" module being a D3D9Renderer. The
// result is dereferenced without a null check, so call this only once SetUp has made the renderer.
D3D9Renderer& Direct()
{
    return *static_cast<D3D9Renderer*>(GetRenderer());
}

// The device the renderer drives. Tests call Direct3D 9 methods on it to read back what the
// renderer actually sent.
IDirect3DDevice9& Device()
{
    return *Direct().GetDevice();
}

// The interface pointer a renderer keeps in an owner's device storage.
template <class Interface>
Interface* DeviceObject(const RendererResource& resource)
{
    // Starts null. The tests compare the result with nullptr to see whether the renderer has made
    // a device object for the resource yet.
    Interface* object = nullptr;
    // The size passed is that of one pointer, so only the interface pointer is copied out of the
    // resource's storage.
    resource.FetchDeviceObject(&object, sizeof object);
    return object;
}

// --- Pictures read back from the device --------------------------------------------------

Picture ReadSurface(IDirect3DSurface9* surface)
{
    // Binds the shared device, so tests can read any surface, such as one cube face, with a single
    // argument.
    return Vorn::ReadSurface(Device(), surface);
}

Picture ReadTarget()
{
    // Reads render target 0, which after Clear and draws holds the picture being checked.
    return Vorn::ReadTarget(Device());
}

// 0.5 × 255 is 127.5, so a clear to 0.5 may read back as 127 or 128. The clear test therefore
// compares this value with a tolerance of 1.
constexpr Rgb Grey{ 128, 128, 128 };

// Every SetUp clears to this colour, so reading Blue at a pixel means nothing was drawn there.
const Color clearBlue{ 0.0f, 0.0f, 1.0f, 1.0f };

// --- Scene objects -------------------------------------------------------------------------

class TestGeometry : public GeometryNode {
public:
    // A geometry node whose primitive type is fixed at construction. The tests fill its vertices,
    // colours, texture coordinates and indices directly.
    explicit TestGeometry(int32_t type) : primitiveType(type) {}
    int32_t GetPrimitiveType() const override { return primitiveType; }

private:
    int32_t primitiveType;
};

// A pass whose Apply is given by the test.
class TestPass : public Pass {
public:
    // A pass with no function set applies as 0. DrawWith treats 0 as success and goes on to draw.
    int Apply() override { return apply ? apply() : 0; }
    std::function<int()> apply;
};

// Gives the tests a concrete OcclusionQuery they can create.
class TestQuery : public OcclusionQuery {};

// The buffer is sized to the list and filled in list order. It is returned as a raw pointer, and
// the tests store it in a Pointer member or local.
Vector3Buffer* MakePositions(std::initializer_list<Vector3> points)
{
    Vector3Buffer* buffer = new Vector3Buffer(int32_t(points.size()));
    int32_t i = 0;
    for (const Vector3& point : points)
        buffer->GetElements()[i++] = point;
    return buffer;
}

// Same as MakePositions, for index lists. Each value must lie within the vertex count for the draw
// to be accepted, as the largest-vertex-index test shows.
IntBuffer* MakeIndices(std::initializer_list<int32_t> values)
{
    IntBuffer* buffer = new IntBuffer(int32_t(values.size()));
    int32_t i = 0;
    for (int32_t value : values)
        buffer->GetElements()[i++] = value;
    return buffer;
}

// Every element gets the same colour, so the triangle is one flat colour whatever the shading.
ColorBuffer* MakeColors(int32_t count, const Color& color)
{
    ColorBuffer* buffer = new ColorBuffer(count);
    for (int32_t i = 0; i < count; ++i)
        buffer->GetElements()[i] = color;
    return buffer;
}

// Row-vector layout: the offset goes in row 3, columns 0 to 2, and a point p maps to p × M.
// Matrix4() is the identity here; the texture-matrix test reads Matrix4() as exactly the identity.
Matrix4 Translation(float x, float y, float z)
{
    Matrix4 matrix;
    matrix(3, 0) = x;
    matrix(3, 1) = y;
    matrix(3, 2) = z;
    return matrix;
}

Matrix4 Scale(float x, float y, float z)
{
    // Starts from the identity and overwrites the three diagonal entries.
    Matrix4 matrix;
    matrix(0, 0) = x;
    matrix(1, 1) = y;
    matrix(2, 2) = z;
    return matrix;
}

// Registers c0 to c3 of the vertex programs below: world × view × projection, transposed
// so that m4x4 takes the matrix's columns, read back from the renderer as effects do.
void SetTransformConstants(Renderer& renderer)
{
    Matrix4 world, view, projection;
    renderer.GetWorldMatrix(world);
    renderer.GetViewMatrix(view);
    renderer.GetProjectionMatrix(projection);
    // Row vectors take the product in the order world, view, projection. Tracing one triangle
    // corner (0.5, -0.5, 0) through the drawing test: the world's Translation(0.25, 0, 0) gives x
    // 0.75, the view adds z 0.5, and the projection halves y to -0.25.
    const Matrix4 constants = (world * view * projection).Transposed();
    // Four registers of four floats each, starting at c0; this is the c0 to c3 that the vertex
    // programs' m4x4 reads.
    renderer.SetVertexShaderConstants(0, constants.m, 4);
}

// With all three identity, positions reach clip space unchanged. The viewport's x and y then run
// from -1 to 1, with the screen pixel at ((x + 1) × 32, (1 - y) × 32).
void SetIdentityTransforms(Renderer& renderer)
{
    renderer.SetWorldMatrix(Matrix4());
    renderer.SetViewMatrix(Matrix4());
    renderer.SetProjectionMatrix(Matrix4());
}

// m4x4 oPos, v0, c0 takes the dot product of the position with each of c0 to c3, which is why the
// constants are the transposed product. The vertex colour goes straight to oD0.
const char* const colorVertexProgram =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_color v1\n"
    "m4x4 oPos, v0, c0\n"
    "mov oD0, v1\n";

// Outputs the interpolated diffuse colour unchanged, so a flat-coloured triangle shows exactly its
// vertex colour.
const char* const colorPixelProgram =
    "ps.1.1\n"
    "mov r0, v0\n";

// Passes coordinate set 0 through to oT0, for the texture pixel program to sample stage 0 with.
const char* const textureVertexProgram =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_texcoord v1\n"
    "m4x4 oPos, v0, c0\n"
    "mov oT0, v1\n";

// Samples stage 0 at t0 and outputs the texel, so the picture shows the texture as it was
// uploaded.
const char* const texturePixelProgram =
    "ps.1.1\n"
    "tex t0\n"
    "mov r0, t0\n";

// A shader model 2 program whose texld takes t0.xyz as a direction into the cube bound at s0. It
// can be assembled because the device reports shader level 3.
const char* const cubePixelProgram =
    "ps_2_0\n"
    "dcl_cube s0\n"
    "dcl t0.xyz\n"
    "texld r0, t0, s0\n"
    "mov oC0, r0\n";

// Draws a node through a pass as a geometry node with an effect does.
void DrawWith(Pass& pass, GeometryNode& node)
{
    // Sets the current geometry and pass before Apply runs, so the bindings made inside Apply
    // belong to this node and pass.
    Renderer& renderer = *GetRenderer();
    renderer.SetCurrentGeometry(&node);
    renderer.SetCurrentPass(&pass);
    renderer.SetPass(&pass);
    // A non-zero Apply result skips the draw, so a pass that fails to bind draws nothing.
    if (pass.Apply() == 0)
        renderer.DrawCurrentGeometry();
}

// One triangle in a single colour, drawn through colour programs.
struct ColorTriangle {
    // The default is opaque green. With identity transforms the corners land on screen at (16,
    // 48), (32, 16) and (48, 48), clockwise on screen. That winding is front-facing under the
    // default cull mode, and (32, 36) lies inside the triangle.
    ColorTriangle(const Color& color = Color(0.0f, 1.0f, 0.0f, 1.0f))
        : geometry(new TestGeometry(PrimitiveTriangles)), pass(new TestPass()),
          vertexShader(new VertexShader()), pixelShader(new PixelShader())
    {
        geometry->vertices = MakePositions({ { -0.5f, -0.5f, 0.0f }, { 0.0f, 0.5f, 0.0f }, { 0.5f, -0.5f, 0.0f } });
        geometry->colors = MakeColors(3, color);
        geometry->indices = MakeIndices({ 0, 1, 2 });
        vertexShader->SetSource(colorVertexProgram);
        pixelShader->SetSource(colorPixelProgram);
        // The lambda keeps this and reads the members when Apply runs, not when it is made.
        // Replacing geometry afterwards, as the state-cache test does, therefore changes what the
        // pass streams. A copied ColorTriangle would share the pass, whose lambda still points at
        // the original.
        pass->apply = [this]() {
            Renderer& renderer = *GetRenderer();
            renderer.SetVertexShader(vertexShader.Get());
            renderer.SetPixelShader(pixelShader.Get());
            // Setting the constants inside Apply means they follow the world matrix at draw time.
            // Changing SetWorldMatrix between two Draw calls therefore moves the triangle.
            SetTransformConstants(renderer);
            renderer.SetPositionStream(geometry->vertices.Get());
            renderer.SetColorStream(geometry->colors.Get());
            renderer.SetIndices(geometry->indices.Get());
            return 0;
        };
    }
    void Draw() { DrawWith(*pass, *geometry); }

    Pointer<TestGeometry> geometry;
    Pointer<TestPass> pass;
    Pointer<VertexShader> vertexShader;
    Pointer<PixelShader> pixelShader;
};

// A quad over the whole viewport with texture coordinates (0, 0) at the top left.
struct TexturedQuad {
    // The corners are bottom-left, top-left, top-right and bottom-right at depth 0.5. Their
    // coordinates put texture row 0 at the top of the screen: (-1, 1) gets (0, 0) and (1, -1) gets
    // (1, 1). Both triangles, 0-1-2 and 0-2-3, are clockwise on screen.
    TexturedQuad()
        : geometry(new TestGeometry(PrimitiveTriangles)), pass(new TestPass()), vertexShader(new VertexShader()),
          pixelShader(new PixelShader())
    {
        geometry->vertices = MakePositions({ { -1.0f, -1.0f, 0.5f }, { -1.0f, 1.0f, 0.5f }, { 1.0f, 1.0f, 0.5f },
                                             { 1.0f, -1.0f, 0.5f } });
        Vector2Buffer* coordinates = new Vector2Buffer(4);
        coordinates->GetElements()[0] = Vector2(0.0f, 1.0f);
        coordinates->GetElements()[1] = Vector2(0.0f, 0.0f);
        coordinates->GetElements()[2] = Vector2(1.0f, 0.0f);
        coordinates->GetElements()[3] = Vector2(1.0f, 1.0f);
        geometry->textureCoordinates[0] = coordinates;
        geometry->indices = MakeIndices({ 0, 1, 2, 0, 2, 3 });
        vertexShader->SetSource(textureVertexProgram);
        pixelShader->SetSource(texturePixelProgram);
        pass->apply = [this]() {
            Renderer& renderer = *GetRenderer();
            renderer.SetVertexShader(vertexShader.Get());
            renderer.SetPixelShader(pixelShader.Get());
            SetTransformConstants(renderer);
            // Reads the texture member at Apply time. Draw sets it just before, so each call shows
            // the texture it was given.
            renderer.SetTexture(texture, 0);
            renderer.SetPositionStream(geometry->vertices.Get());
            renderer.SetTexCoordStream(geometry->textureCoordinates[0].Get(), 0);
            renderer.SetIndices(geometry->indices.Get());
            return 0;
        };
    }
    // The texture stays stored after the draw. It is not owned here, so the caller keeps it alive
    // for as long as the quad may draw it.
    void Draw(BaseTexture* shown)
    {
        texture = shown;
        DrawWith(*pass, *geometry);
    }

    Pointer<TestGeometry> geometry;
    Pointer<TestPass> pass;
    Pointer<VertexShader> vertexShader;
    Pointer<PixelShader> pixelShader;
    BaseTexture* texture = nullptr;
};

// Every test starts with the cooperative level simulated as D3D_OK, identity transforms, the
// target cleared to blue and a scene begun. TearDown presents, closing the scene before the next
// SetUp begins one.
class D3D9RendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(GetRenderer(), nullptr);
        ASSERT_NE(Direct().GetDevice(), nullptr);
        // The device-loss tests change the simulated level. Setting it back here keeps them from
        // making the next test's BeginScene fail.
        Direct().SimulateCooperativeLevel(D3D_OK);
        SetIdentityTransforms(renderer);
        ASSERT_EQ(renderer.Clear(ClearColor | ClearDepth, clearBlue, 1.0f, 0), 0);
        ASSERT_EQ(renderer.BeginScene(), 0);
    }
    void TearDown() override
    {
        renderer.Present();
        // The renderer keeps no pointer to geometry that the test is about to destroy.
        renderer.SetCurrentGeometry(nullptr);
    }

    // Bound when the fixture is constructed, after the global environment has made the renderer.
    Renderer& renderer = *GetRenderer();
};

// --- Device -------------------------------------------------------------------------------

TEST_F(D3D9RendererTest, DeviceCreationLogsItsModeAndShaderLevelsInOrder)
{
    // Both shader levels come from the renderer itself, so only the wording and order of these
    // lines are under test.
    const std::vector<std::string> expected = {
        "INFO. Created HARDWARE VERTEXPROCESSING",
        "INFO. COLOR BPP 32",
        "INFO. Alpha BPP 8",
        "INFO. Depth BPP 24",
        "INFO. Stencil BPP 8",
        "INFO. Samples 1",
        "INFO. VERTEX SHADER " + std::to_string(renderer.GetVertexShaderLevel()),
        "INFO. PIXEL SHADER " + std::to_string(renderer.GetPixelShaderLevel()),
    };
    // Matching lines are kept in the log's order, so comparing with expected checks both that each
    // line is present and its order. Other lines in between are ignored, and a line logged twice
    // would appear twice and fail the check.
    std::vector<std::string> found;
    for (const std::string& line : creationLog)
        for (const std::string& wanted : expected)
            if (line == wanted)
                found.push_back(line);
    EXPECT_EQ(found, expected);
    // Wine's Direct3D on Mesa offers shader model 3.
    EXPECT_EQ(renderer.GetVertexShaderLevel(), ShaderLevel3);
    EXPECT_EQ(renderer.GetPixelShaderLevel(), ShaderLevel3);
    // Eight simultaneous textures matches the eight stages that the render-state test fills up to
    // stage 7.
    EXPECT_GE(renderer.GetMaxSimultaneousTextures(), 8);
    EXPECT_TRUE(renderer.HasCubeTextures());
    EXPECT_TRUE(renderer.HasPointSprites());
    EXPECT_FALSE(renderer.GetAdapterDescription().IsEmpty());
    EXPECT_FALSE(renderer.IsFullScreen());
}

TEST_F(D3D9RendererTest, ModeListHoldsFullScreenRecordsBeforeWindowedOnesAndFindsTheDesktop)
{
    ASSERT_GT(renderer.GetDisplayModeCount(), 0);
    const int32_t desktop = renderer.GetDesktopModeIndex();
    ASSERT_GE(desktop, 0);
    ASSERT_LT(desktop, renderer.GetDisplayModeCount());
    const DisplayMode& desktopMode = *renderer.GetDisplayMode(desktop);
    // The desktop record is a full-screen one at the screen's own size, as GetSystemMetrics
    // reports it.
    EXPECT_EQ(desktopMode.fullScreen, 1);
    EXPECT_EQ(desktopMode.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(desktopMode.height, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(desktopMode.colorBits, 32);

    // The first candidates the adapter accepts come first: an A8R8G8B8 back buffer on a
    // D24S8 depth buffer without multisampling, full screen.
    const DisplayMode& first = *renderer.GetDisplayMode(0);
    EXPECT_EQ(first.fullScreen, 1);
    EXPECT_EQ(first.colorBits, 32);
    EXPECT_EQ(first.alphaBits, 8);
    EXPECT_EQ(first.depthBits, 24);
    EXPECT_EQ(first.stencilBits, 8);
    EXPECT_EQ(first.multisampleIndex, 1);

    for (int32_t i = 0; i < renderer.GetDisplayModeCount(); ++i) {
        const DisplayMode& mode = *renderer.GetDisplayMode(i);
        // A full-screen record carries a size; a windowed one carries zero width and height, since
        // it takes the window's size.
        EXPECT_EQ(mode.fullScreen ? mode.width > 0 && mode.height > 0 : mode.width == 0 && mode.height == 0, true) << i;
        EXPECT_GE(mode.multisampleIndex, 1);
        EXPECT_LE(mode.multisampleIndex, 16);
    }

    // The first group: full-screen records per depth format, per sample count, per size,
    // then one windowed record per depth format and sample count, in the same order.
    struct Key {
        int32_t depth, stencil, samples;
        bool operator==(const Key& other) const
        {
            return depth == other.depth && stencil == other.stencil && samples == other.samples;
        }
    };
    std::vector<Key> fullScreenKeys, windowedKeys;
    // i carries over from the full-screen scan to the windowed one. The windowed keys are
    // therefore those of the run that directly follows the full-screen records, and any record
    // after that run is not examined.
    int32_t i = 0;
    for (; i < renderer.GetDisplayModeCount() && renderer.GetDisplayMode(i)->fullScreen; ++i) {
        const DisplayMode& mode = *renderer.GetDisplayMode(i);
        const Key key{ mode.depthBits, mode.stencilBits, mode.multisampleIndex };
        // A key equal to the previous one continues the same group, whose sizes must rise strictly
        // by width and then height. Any other key starts a new group. A key that returns later is
        // pushed again, and the rank check below then fails on it.
        if (!fullScreenKeys.empty() && fullScreenKeys.back() == key) {
            const DisplayMode& previous = *renderer.GetDisplayMode(i - 1);
            EXPECT_TRUE(previous.width < mode.width || (previous.width == mode.width && previous.height < mode.height))
                << "sizes out of order at " << i;
        } else {
            fullScreenKeys.push_back(key);
        }
    }
    for (; i < renderer.GetDisplayModeCount() && !renderer.GetDisplayMode(i)->fullScreen; ++i) {
        const DisplayMode& mode = *renderer.GetDisplayMode(i);
        windowedKeys.push_back(Key{ mode.depthBits, mode.stencilBits, mode.multisampleIndex });
    }
    ASSERT_FALSE(fullScreenKeys.empty());
    EXPECT_EQ(windowedKeys.size(), fullScreenKeys.size());
    // The windowed run must repeat the full-screen groups' keys one for one, in the same order.
    EXPECT_TRUE(windowedKeys == fullScreenKeys);
    // Depth formats in the order D24S8, D24X4S4, D15S1, D24X8, D32, D16.
    const Key depthOrder[] = { { 24, 8, 0 }, { 24, 4, 0 }, { 15, 1, 0 }, { 24, 0, 0 }, { 32, 0, 0 }, { 16, 0, 0 } };
    // Gives a key's place in depthOrder, or -1 for a format not listed, which would sort ahead of
    // every listed one.
    auto rank = [&](const Key& key) {
        for (int r = 0; r < 6; ++r)
            if (depthOrder[r].depth == key.depth && depthOrder[r].stencil == key.stencil)
                return r;
        return -1;
    };
    // Neighbours must rise in depth rank, or keep the rank and rise in sample count. For example,
    // keys (24, 8, 1), (24, 8, 2) and (24, 4, 1) rank 0, 0 and 1, so the first step passes on
    // samples (1 < 2) and the second on rank (0 < 1).
    for (size_t k = 1; k < fullScreenKeys.size(); ++k) {
        const int before = rank(fullScreenKeys[k - 1]);
        const int after = rank(fullScreenKeys[k]);
        EXPECT_TRUE(before < after || (before == after && fullScreenKeys[k - 1].samples < fullScreenKeys[k].samples))
            << "key " << k;
    }
}

TEST_F(D3D9RendererTest, ModuleEntryPointRefusesASecondRendererAndANullSlot)
{
    // A renderer already exists, so the entry point returns 1 and must leave the slot null.
    Renderer* slot = nullptr;
    EXPECT_EQ(CreateD3D9Renderer(&slot), 1);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(CreateD3D9Renderer(nullptr), 1);
}

// No device is needed: the status helper maps S_OK and S_FALSE to StatusOk and every other result
// to StatusFailed. It logs every failure with the call's name and result, except a lost device,
// which fails without a log line.
TEST(D3D9Status, AFailedCallIsLoggedWithItsHresultButALostDeviceIsNot)
{
    struct Case {
        HRESULT result;
        int status;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        { D3D_OK, StatusOk, {} },
        { S_FALSE, StatusOk, {} },
        { E_OUTOFMEMORY, StatusFailed, { "ERROR. Ошибка вызова Direct3D 9 [Probe]. HRESULT[0x8007000E]." } },
        { D3DERR_INVALIDCALL, StatusFailed, { "ERROR. Ошибка вызова Direct3D 9 [Probe]. HRESULT[0x8876086C]." } },
        { D3DERR_DEVICELOST, StatusFailed, {} },
    };
    for (const Case& test : cases) {
        // A fresh capture for each case keeps one case's lines out of the next case's comparison.
        LogCapture log;
        EXPECT_EQ(D3D9::Status(test.result, "Probe"), test.status) << std::hex << test.result;
        EXPECT_EQ(log.Lines(), test.lines) << std::hex << test.result;
    }
}

TEST_F(D3D9RendererTest, MatricesReachTheDeviceTransformSlots)
{
    const Matrix4 world = Translation(1.0f, 2.0f, 3.0f);
    const Matrix4 view = Scale(2.0f, 3.0f, 4.0f);
    // The projection is a product rather than a single factor, so its row 3 holds both the offset
    // and the scale. A byte comparison of all sixteen floats shows the matrix reaching the device
    // unchanged and in the same layout as D3DMATRIX.
    const Matrix4 projection = Translation(-1.0f, 0.5f, 0.25f) * Scale(0.5f, 0.5f, 0.5f);
    renderer.SetWorldMatrix(world);
    renderer.SetViewMatrix(view);
    renderer.SetProjectionMatrix(projection);
    D3DMATRIX slots[3];
    Device().GetTransform(D3DTS_WORLD, &slots[0]);
    Device().GetTransform(D3DTS_VIEW, &slots[1]);
    Device().GetTransform(D3DTS_PROJECTION, &slots[2]);
    const Matrix4* expected[] = { &world, &view, &projection };
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(std::memcmp(&slots[s], expected[s]->m, sizeof(D3DMATRIX)), 0) << "slot " << s;
    Matrix4 back;
    renderer.GetProjectionMatrix(back);
    EXPECT_EQ(std::memcmp(back.m, projection.m, sizeof back.m), 0);
}

TEST_F(D3D9RendererTest, TextureMatrixSwitchesTransformationOffOnlyForTheIdentity)
{
    struct Case {
        Matrix4 matrix;
        DWORD flags;
    };
    // Only an exact identity turns coordinate transformation off. Even a 1e-6 translation keeps
    // three transformed coordinates, so the identity check is exact, not a tolerance.
    const Case cases[] = {
        { Scale(2.0f, 1.0f, 1.0f), D3DTTFF_COUNT3 },
        { Matrix4(), D3DTTFF_DISABLE },
        { Translation(0.0f, 0.0f, 1e-6f), D3DTTFF_COUNT3 },
    };
    // Stage 3 as well as 0 shows the matrix and flags reach the stage that was named.
    for (int32_t stage : { 0, 3 }) {
        for (const Case& test : cases) {
            renderer.SetTextureMatrix(stage, test.matrix);
            // Starts at a value none of the cases expects, so a read that writes nothing fails the
            // check.
            DWORD flags = 0xDEAD;
            Device().GetTextureStageState(DWORD(stage), D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
            EXPECT_EQ(flags, test.flags) << "stage " << stage;
            Matrix4 back;
            renderer.GetTextureMatrix(stage, back);
            EXPECT_EQ(std::memcmp(back.m, test.matrix.m, sizeof back.m), 0);
        }
    }
}

TEST_F(D3D9RendererTest, GammaRampStartsAtTwoHundredPerStepAndClamps)
{
    struct Case {
        int32_t gamma;
        WORD first, second, last;
    };
    // The cases fit entry i = clamp(i × 256 + 200 × gamma, 0, 65535). At gamma 100 the first entry
    // is 20000, the second 20256, and the last 65280 + 20000 clamps to 65535. At gamma -200 the
    // first two clamp to 0 and the last is 65280 - 40000.
    const Case cases[] = {
        { 0, 0, 256, 65280 },
        { 100, 20000, 20256, 65535 },
        { -200, 0, 0, 65280 - 40000 },
    };
    for (const Case& test : cases) {
        renderer.SetGamma(test.gamma);
        const D3DGAMMARAMP& ramp = Direct().GetGammaRamp();
        EXPECT_EQ(ramp.red[0], test.first) << test.gamma;
        EXPECT_EQ(ramp.green[1], test.second) << test.gamma;
        EXPECT_EQ(ramp.blue[255], test.last) << test.gamma;
    }
    // Back to gamma 0 so that later tests see the linear ramp, which the loop then checks entry by
    // entry.
    renderer.SetGamma(0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(Direct().GetGammaRamp().red[i], i * 256) << i;
    // A display that keeps gamma ramps hands the linear ramp back; Xvfb keeps none, and
    // Wine then reports an empty ramp.
    D3DGAMMARAMP device{};
    Device().GetGammaRamp(0, &device);
    // The linear ramp's last entry is 255 × 256 = 65280, never 0, so a zero there marks the empty
    // ramp.
    if (device.red[255] != 0) {
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(device.red[i], i * 256) << i;
    }
}

TEST_F(D3D9RendererTest, ViewportTruncatesItsCornerAndSize)
{
    // Corner and size are truncated, not rounded: 3.9 gives 3, 4.2 gives 4, 20.7 gives 20 and 10.1
    // gives 10. The depth range stays 0 to 1.
    renderer.SetViewport(3.9f, 4.2f, 20.7f, 10.1f);
    D3DVIEWPORT9 viewport{};
    Device().GetViewport(&viewport);
    EXPECT_EQ(viewport.X, 3u);
    EXPECT_EQ(viewport.Y, 4u);
    EXPECT_EQ(renderer.GetViewportWidth(), 20);
    EXPECT_EQ(renderer.GetViewportHeight(), 10);
    EXPECT_EQ(viewport.MinZ, 0.0f);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
    // Restores the full window viewport for the tests that follow.
    renderer.SetViewport(0.0f, 0.0f, float(WindowSize), float(WindowSize));
}

// --- Drawing ------------------------------------------------------------------------------

TEST_F(D3D9RendererTest, TriangleLandsWhereWorldViewAndProjectionPutIt)
{
    renderer.SetWorldMatrix(Translation(0.25f, 0.0f, 0.0f));
    renderer.SetViewMatrix(Translation(0.0f, 0.0f, 0.5f));
    // The world shifts x by 0.25, the view shifts z by 0.5 and the projection halves y. The
    // corners (-0.5, -0.5), (0, 0.5) and (0.5, -0.5) therefore become (-0.25, -0.25), (0.25, 0.25)
    // and (0.75, -0.25). On the 64-pixel screen these are the corners given below.
    renderer.SetProjectionMatrix(Scale(1.0f, 0.5f, 1.0f));
    ColorTriangle triangle;
    triangle.Draw();
    const Picture picture = ReadTarget();
    ASSERT_EQ(picture.width, UINT(WindowSize));
    // Screen corners (24, 40), (40, 24), (56, 40).
    EXPECT_TRUE(Near(picture.At(40, 35), Green));
    EXPECT_TRUE(Near(picture.At(30, 38), Green));
    EXPECT_TRUE(Near(picture.At(2, 2), Blue));
    // Inside the triangle without the world translation, and without the projection's
    // vertical scale: both outside it.
    EXPECT_TRUE(Near(picture.At(20, 38), Blue));
    // (40, 19) lies above the scaled apex at y 24, but inside the unscaled triangle, whose apex is
    // at y 16.
    EXPECT_TRUE(Near(picture.At(40, 19), Blue));
    EXPECT_TRUE(Near(picture.At(40, 45), Blue));
}

// Only calls that reach the device count: a non-indexed draw of no primitives does not.
TEST_F(D3D9RendererTest, DrawCallsAreCountedFromOneBeginFrameToTheNext)
{
    ColorTriangle triangle;
    ASSERT_EQ(renderer.BeginFrame(), 0);
    // BeginFrame resets the count to zero.
    EXPECT_EQ(renderer.GetDrawCallCount(), 0);
    triangle.Draw();
    triangle.Draw();
    // Each Draw of the triangle sends one indexed draw.
    EXPECT_EQ(renderer.GetDrawCallCount(), 2);
    renderer.Draw(0);
    EXPECT_EQ(renderer.GetDrawCallCount(), 2);
    renderer.Draw(1);
    // A non-indexed draw with a primitive count of 1 does reach the device and counts.
    EXPECT_EQ(renderer.GetDrawCallCount(), 3);
    ASSERT_EQ(renderer.EndFrame(), 0);
    EXPECT_EQ(renderer.GetDrawCallCount(), 3) << "the count is the finished frame's until the next begins";
    ASSERT_EQ(renderer.BeginFrame(), 0);
    EXPECT_EQ(renderer.GetDrawCallCount(), 0);
    ASSERT_EQ(renderer.EndFrame(), 0);
}

TEST_F(D3D9RendererTest, ClearColourIsKeptAndFillsTheTarget)
{
    const Color grey(0.5f, 0.5f, 0.5f, 1.0f);
    ASSERT_EQ(renderer.Clear(ClearColor, grey, 1.0f, 0), 0);
    // Clear keeps the colour it was given, so the renderer reports it afterwards.
    EXPECT_EQ(renderer.GetClearColor().r, 0.5f);
    const Picture picture = ReadTarget();
    EXPECT_TRUE(Near(picture.At(0, 0), Grey, 1));
    EXPECT_TRUE(Near(picture.At(63, 63), Grey, 1));
    // A depth-only clear leaves the kept colour alone.
    ASSERT_EQ(renderer.Clear(ClearDepth, Color(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0), 0);
    EXPECT_EQ(renderer.GetClearColor().r, 0.5f);
    EXPECT_EQ(renderer.GetClearColor().g, 0.5f);
}

TEST_F(D3D9RendererTest, SecondDrawOfAPassReplaysItsRecordedStates)
{
    ColorTriangle triangle;
    // Taken before the first draw, so the increase counts only this pass's recording.
    const int32_t recorded = Direct().GetRecordedStateBlockCount();
    triangle.Draw();
    // The pass's first draw records its states into exactly one new block.
    EXPECT_EQ(Direct().GetRecordedStateBlockCount(), recorded + 1);
    // After that draw both the pass's render state block and the pass itself hold device objects:
    // a state block and a vertex declaration.
    ASSERT_NE(DeviceObject<IUnknown>(*triangle.pass->GetRenderStateBlock()), nullptr);
    ASSERT_NE(DeviceObject<IDirect3DVertexDeclaration9>(*triangle.pass), nullptr);
    // Recording clears the pass's changed flag, so later draws replay the block instead of
    // recording again.
    EXPECT_FALSE(triangle.pass->IsChanged());

    // States changed behind the renderer's back are put back by the replay once the
    // renderer is told that it no longer knows the device.
    Device().SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    Device().SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    Device().SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
    Direct().ForgetDeviceState();
    // Clearing again makes the picture check below see only the replayed draw.
    renderer.Clear(ClearColor | ClearDepth, clearBlue, 1.0f, 0);
    triangle.Draw();
    // The count has not risen: the second draw replayed the block it already had.
    EXPECT_EQ(Direct().GetRecordedStateBlockCount(), recorded + 1);
    DWORD value = 0;
    Device().GetRenderState(D3DRS_FILLMODE, &value);
    // Solid fill, counter-clockwise culling and less-or-equal depth are the pass's recorded
    // states. They replace the wireframe, clockwise culling and never-pass depth test set directly
    // on the device.
    EXPECT_EQ(value, DWORD(D3DFILL_SOLID));
    Device().GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_CCW));
    Device().GetRenderState(D3DRS_ZFUNC, &value);
    EXPECT_EQ(value, DWORD(D3DCMP_LESSEQUAL));
    // Filled, and not culled: the centre of the triangle is drawn.
    EXPECT_TRUE(Near(ReadTarget().At(32, 36), Green));
}

// What reaches the device: a second mesh of the same kind and the same vertices sets only
// its transform and constants, another texture exactly that texture; and the pictures are
// the same as when every call goes to the device.
TEST_F(D3D9RendererTest, StateCacheSendsOnlyWhatChanges)
{
    ColorTriangle first;
    ColorTriangle second;
    // The second pass's lambda reads geometry when it applies, so it streams the first triangle's
    // buffers. Its shaders are separate objects with the same text, and by the sharing test they
    // map to one device program.
    second.geometry = first.geometry;
    first.Draw();
    DeviceCallCounts before = Direct().GetDeviceCallCounts();
    renderer.SetWorldMatrix(Translation(0.25f, 0.0f, 0.0f));
    second.Draw();
    DeviceCallCounts sent = Direct().GetDeviceCallCounts() - before;
    // One transform for the changed world matrix, and one constant upload because c0 to c3 follow
    // the world matrix.
    EXPECT_EQ(sent.transforms, 1);
    EXPECT_EQ(sent.constants, 1);
    EXPECT_EQ(sent.draws, 1);
    EXPECT_EQ(sent.Total(), 3) << "nothing else: no state, binding or program";

    // Back to the identity, so the quad draws below change no transform or constants.
    renderer.SetWorldMatrix(Matrix4());
    Pointer<Image> white = new Image(String("white"), PixelRgb, 2, 2);
    std::memset(white->GetData(), 255, size_t(white->GetDataSize()));
    Pointer<Image> black = new Image(String("black"), PixelRgb, 2, 2);
    std::memset(black->GetData(), 0, size_t(black->GetDataSize()));
    Pointer<Texture> whiteTexture = new Texture(String("white"), white.Get());
    Pointer<Texture> blackTexture = new Texture(String("black"), black.Get());
    TexturedQuad quad;
    quad.Draw(whiteTexture.Get());
    quad.Draw(blackTexture.Get()); // makes and uploads the black texture
    // Drawing white again means the next switch to black is a bare rebind of a texture that is
    // already uploaded.
    quad.Draw(whiteTexture.Get());
    before = Direct().GetDeviceCallCounts();
    quad.Draw(blackTexture.Get());
    sent = Direct().GetDeviceCallCounts() - before;
    // Only the stage's texture binding and the draw reach the device.
    EXPECT_EQ(sent.textures, 1);
    EXPECT_EQ(sent.draws, 1);
    EXPECT_EQ(sent.Total(), 2);
}

TEST_F(D3D9RendererTest, PicturesAreTheSameWithAndWithoutTheStateCache)
{
    Pointer<Image> quarters = new Image(String("quarters"), PixelRgb, 2, 2);
    // Three bytes per pixel for four pixels: red, green, yellow and cyan.
    const uint8_t colours[12] = { 255, 0, 0, 0, 255, 0, 255, 255, 0, 0, 255, 255 };
    std::memcpy(quarters->GetData(), colours, sizeof colours);
    Pointer<Texture> texture = new Texture(String("quarters"), quarters.Get());
    TexturedQuad quad;
    ColorTriangle green;
    // Half alpha, so with blending on the red triangle mixes with whatever lies under it.
    ColorTriangle red(Color(1.0f, 0.0f, 0.0f, 0.5f));
    RenderStateBlock& blended = *red.pass->GetRenderStateBlock();
    blended.alphaBlend = true;
    blended.cull = false;
    // Refresh marks the pass as changed, so its next draw records a block with blending on and
    // culling off.
    red.pass->Refresh();
    // Interleaves textured and coloured draws, blended and opaque passes and several world
    // matrices. Many states change between draws, so a cache that held a wrong state would change
    // the picture.
    auto drawScene = [&] {
        renderer.Clear(ClearColor | ClearDepth, clearBlue, 1.0f, 0);
        renderer.SetWorldMatrix(Scale(0.75f, 0.75f, 1.0f));
        quad.Draw(texture.Get());
        renderer.SetWorldMatrix(Translation(-0.25f, 0.0f, -0.1f));
        green.Draw();
        renderer.SetWorldMatrix(Translation(0.25f, 0.1f, -0.2f));
        red.Draw();
        renderer.SetWorldMatrix(Scale(0.25f, 0.25f, 1.0f));
        quad.Draw(texture.Get());
        renderer.SetWorldMatrix(Matrix4());
        return ReadTarget();
    };
    const Picture cached = drawScene();
    // With the cache off every call reaches the device, giving the reference picture.
    Direct().SetStateCacheEnabled(false);
    const Picture direct = drawScene();
    Direct().SetStateCacheEnabled(true);
    // The two pictures must match byte for byte, not within a tolerance.
    EXPECT_EQ(cached.pixels, direct.pixels);
    // Scaled by 0.75 the first quad covers screen pixels 8 to 56, so (10, 10) lies on the texture.
    EXPECT_FALSE(Near(cached.At(10, 10), Blue)) << "the scene is drawn";
}

TEST_F(D3D9RendererTest, ChangedPassRecordsAgainWithItsNewStates)
{
    ColorTriangle triangle;
    triangle.Draw();
    const int32_t recorded = Direct().GetRecordedStateBlockCount();
    IDirect3DVertexDeclaration9* firstDeclaration = DeviceObject<IDirect3DVertexDeclaration9>(*triangle.pass);

    RenderStateBlock& block = *triangle.pass->GetRenderStateBlock();
    block.alphaBlend = true;
    // With source and destination both set to one, the triangle's colour is added to the target.
    block.sourceBlend = BlendOne;
    block.destinationBlend = BlendOne;
    block.cull = false;
    // Without Refresh the pass would keep replaying its old block and the new fields would not
    // reach the device.
    triangle.pass->Refresh();
    renderer.Clear(ClearColor | ClearDepth, clearBlue, 1.0f, 0);
    triangle.Draw();
    // Exactly one new block for the changed pass.
    EXPECT_EQ(Direct().GetRecordedStateBlockCount(), recorded + 1);
    EXPECT_FALSE(triangle.pass->IsChanged());
    EXPECT_NE(DeviceObject<IDirect3DVertexDeclaration9>(*triangle.pass), nullptr);
    (void)firstDeclaration;
    DWORD value = 0;
    Device().GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, DWORD(TRUE));
    Device().GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(value, DWORD(D3DBLEND_ONE));
    Device().GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_NONE));
    // Green added to the blue background.
    EXPECT_TRUE(Near(ReadTarget().At(32, 36), Cyan));
}

// Render states that hold floats, such as fog density and point size, carry the float's bit
// pattern in a DWORD. memcpy gives that pattern for the comparisons.
DWORD Bits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST_F(D3D9RendererTest, RenderStateBlockFieldsReachTheirDeviceStates)
{
    ColorTriangle triangle;
    RenderStateBlock& block = *triangle.pass->GetRenderStateBlock();
    block.alphaBlend = true;
    block.sourceBlend = BlendSourceColor;
    block.destinationBlend = BlendInverseDestinationAlpha;
    block.alphaTest = true;
    block.alphaFunction = CompareGreater;
    block.alphaReference = 128;
    // Cull order 0 appears on the device as clockwise culling, per the cases below.
    block.cullOrder = 0;
    block.fog = true;
    // With fogTable set, fog mode 2 becomes the EXP2 table mode and vertex fog is turned off.
    block.fogMode = 2;
    block.fogDensity = 0.25f;
    block.fogTable = true;
    block.fogColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
    block.materialDiffuse = Color(0.1f, 0.2f, 0.3f, 0.4f);
    block.specularPower = 8.0f;
    block.shadeMode = 0;
    block.stencil = true;
    block.stencilFunction = CompareEqual;
    block.stencilReference = 7;
    // Per the cases below, stencil operations 1, 4, 2 and 5 become ZERO, INCR, REPLACE and DECR.
    block.stencilFail = 1;
    block.stencilDepthFail = 4;
    block.stencilPass = 2;
    block.twoSidedStencil = true;
    block.backStencilFunction = CompareNotEqual;
    block.backStencilPass = 5;
    block.wireframe = true;
    block.depthWrite = false;
    block.depthFunction = CompareLess;
    TextureStage& custom = block.stages[1];
    // In custom mode each field reaches the stage directly. Per the cases below: colour operation
    // 5 is LERP; modifier 1 adds COMPLEMENT and modifier 2 adds ALPHAREPLICATE; alpha operation 0
    // selects argument 1; filters 0 and 3 give point sampling, the latter with linear mip
    // filtering; addresses 0 and 2 give clamp and border, and W stays wrap.
    custom.mode = TextureStage::ModeCustom;
    custom.colorOperation = 5;
    custom.colorArg1 = TextureStage::SourceDiffuse;
    custom.colorArg1Modifier = 1;
    custom.colorArg2 = TextureStage::SourceCurrent;
    custom.colorArg0 = TextureStage::SourceFactor;
    custom.colorArg0Modifier = 2;
    custom.alphaOperation = 0;
    custom.alphaArg1 = TextureStage::SourceTexture;
    custom.alphaArg1Modifier = 0;
    custom.magFilter = 0;
    custom.minFilter = 3;
    custom.addressU = 0;
    custom.addressV = 2;
    custom.borderColor = Color(0.0f, 0.0f, 1.0f, 1.0f);
    // Generation 2 takes camera-space normals as three coordinates. It also turns on normal
    // normalisation, as the cases show.
    custom.texCoordGeneration = 2;
    // Factor blend interpolates between the texture factor and the stage's texture using the
    // texture as the weight. Generation 5 marks the coordinates as projected.
    block.stages[2].mode = TextureStage::ModeFactorBlend;
    block.stages[2].texCoordGeneration = 5;
    // The device has a single texture factor, and the case below shows it taking stage 7's colour.
    block.stages[7].factorColor = Color(0.0f, 1.0f, 0.0f, 1.0f);
    // Point sprites also turn on point scaling, with a point size of 0.1 and a scale C of 1.
    block.pointSprites = true;
    triangle.Draw();

    // Picks which device getter reads each case: render, texture-stage or sampler state.
    enum Kind { RenderState, StageState, SamplerState };
    struct Case {
        Kind kind;
        DWORD stage;
        DWORD state;
        DWORD expected;
        const char* name;
    };
    const Case cases[] = {
        { RenderState, 0, D3DRS_ALPHABLENDENABLE, TRUE, "blending" },
        { RenderState, 0, D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR, "source blend" },
        { RenderState, 0, D3DRS_DESTBLEND, D3DBLEND_INVDESTALPHA, "destination blend" },
        { RenderState, 0, D3DRS_ALPHATESTENABLE, TRUE, "alpha test" },
        { RenderState, 0, D3DRS_ALPHAFUNC, D3DCMP_GREATER, "alpha function" },
        { RenderState, 0, D3DRS_ALPHAREF, 128, "alpha reference" },
        { RenderState, 0, D3DRS_CULLMODE, D3DCULL_CW, "cull order 0" },
        { RenderState, 0, D3DRS_FOGENABLE, TRUE, "fog" },
        { RenderState, 0, D3DRS_FOGTABLEMODE, D3DFOG_EXP2, "table fog" },
        { RenderState, 0, D3DRS_FOGVERTEXMODE, D3DFOG_NONE, "no vertex fog" },
        { RenderState, 0, D3DRS_FOGDENSITY, Bits(0.25f), "fog density" },
        { RenderState, 0, D3DRS_FOGCOLOR, 0xFFFF0000, "fog colour" },
        { RenderState, 0, D3DRS_SHADEMODE, D3DSHADE_FLAT, "flat shading" },
        { RenderState, 0, D3DRS_STENCILENABLE, TRUE, "stencil" },
        { RenderState, 0, D3DRS_STENCILFUNC, D3DCMP_EQUAL, "stencil function" },
        { RenderState, 0, D3DRS_STENCILREF, 7, "stencil reference" },
        { RenderState, 0, D3DRS_STENCILFAIL, D3DSTENCILOP_ZERO, "stencil fail" },
        { RenderState, 0, D3DRS_STENCILZFAIL, D3DSTENCILOP_INCR, "stencil depth fail" },
        { RenderState, 0, D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE, "stencil pass" },
        { RenderState, 0, D3DRS_TWOSIDEDSTENCILMODE, TRUE, "two-sided stencil" },
        { RenderState, 0, D3DRS_CCW_STENCILFUNC, D3DCMP_NOTEQUAL, "back stencil function" },
        { RenderState, 0, D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR, "back stencil pass" },
        { RenderState, 0, D3DRS_FILLMODE, D3DFILL_WIREFRAME, "wireframe" },
        { RenderState, 0, D3DRS_ZENABLE, D3DZB_TRUE, "depth test" },
        { RenderState, 0, D3DRS_ZWRITEENABLE, FALSE, "no depth writes" },
        { RenderState, 0, D3DRS_ZFUNC, D3DCMP_LESS, "depth function" },
        { RenderState, 0, D3DRS_TEXTUREFACTOR, 0xFF00FF00, "factor colour of the last stage" },
        { RenderState, 0, D3DRS_NORMALIZENORMALS, TRUE, "normalised normals for generated coordinates" },
        { RenderState, 0, D3DRS_POINTSPRITEENABLE, TRUE, "point sprites" },
        { RenderState, 0, D3DRS_POINTSCALEENABLE, TRUE, "point scaling" },
        { RenderState, 0, D3DRS_POINTSIZE, Bits(0.1f), "point size" },
        { RenderState, 0, D3DRS_POINTSCALE_C, Bits(1.0f), "point scale C" },
        { RenderState, 0, D3DRS_COLORVERTEX, TRUE, "vertex colours" },
        { RenderState, 0, D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL, "diffuse from the material" },
        { StageState, 0, D3DTSS_COLOROP, D3DTOP_MODULATE, "stage 0 modulates" },
        { StageState, 0, D3DTSS_TEXCOORDINDEX, 0, "stage 0 coordinates" },
        { StageState, 1, D3DTSS_COLOROP, D3DTOP_LERP, "custom interpolation" },
        { StageState, 1, D3DTSS_COLORARG1, D3DTA_DIFFUSE | D3DTA_COMPLEMENT, "custom argument 1" },
        { StageState, 1, D3DTSS_COLORARG2, D3DTA_CURRENT, "custom argument 2" },
        { StageState, 1, D3DTSS_COLORARG0, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE, "custom argument 0" },
        { StageState, 1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1, "custom alpha selects" },
        { StageState, 1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE, "custom alpha argument" },
        { StageState, 1, D3DTSS_TEXCOORDINDEX, 1 | D3DTSS_TCI_CAMERASPACENORMAL, "camera-space normals" },
        { StageState, 1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3, "three generated coordinates" },
        { StageState, 2, D3DTSS_COLOROP, D3DTOP_LERP, "factor blend" },
        { StageState, 2, D3DTSS_COLORARG1, D3DTA_TFACTOR, "factor blend argument 1" },
        { StageState, 2, D3DTSS_COLORARG0, D3DTA_TEXTURE, "factor blend weight" },
        { StageState, 2, D3DTSS_ALPHAOP, D3DTOP_MODULATE, "factor blend alpha" },
        { StageState, 2, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED, "projected coordinates" },
        { SamplerState, 0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR, "stage 0 trilinear" },
        { SamplerState, 0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR, "stage 0 mip filter" },
        { SamplerState, 1, D3DSAMP_MAGFILTER, D3DTEXF_POINT, "nearest magnification" },
        { SamplerState, 1, D3DSAMP_MINFILTER, D3DTEXF_POINT, "nearest minification" },
        { SamplerState, 1, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR, "linear mip" },
        { SamplerState, 1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP, "clamped u" },
        { SamplerState, 1, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER, "border v" },
        { SamplerState, 1, D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP, "wrapped w" },
        { SamplerState, 1, D3DSAMP_BORDERCOLOR, 0xFF0000FF, "border colour" },
    };
    for (const Case& test : cases) {
        // Starts at a value no case expects, so a read that writes nothing fails the check.
        DWORD value = 0xDEADBEEF;
        if (test.kind == RenderState)
            Device().GetRenderState(D3DRENDERSTATETYPE(test.state), &value);
        else if (test.kind == StageState)
            Device().GetTextureStageState(test.stage, D3DTEXTURESTAGESTATETYPE(test.state), &value);
        else
            Device().GetSamplerState(test.stage, D3DSAMPLERSTATETYPE(test.state), &value);
        EXPECT_EQ(value, test.expected) << test.name;
    }
    // The material set from the block, read back from the device.
    D3DMATERIAL9 material{};
    Device().GetMaterial(&material);
    EXPECT_FLOAT_EQ(material.Diffuse.g, 0.2f);
    EXPECT_FLOAT_EQ(material.Diffuse.a, 0.4f);
    EXPECT_FLOAT_EQ(material.Ambient.r, 0.2f);
    EXPECT_FLOAT_EQ(material.Power, 8.0f);
}

TEST_F(D3D9RendererTest, MirroredViewCullsTheOtherWinding)
{
    ColorTriangle triangle;
    // A mirrored view swaps the culled winding. The clockwise, front-facing triangle is then
    // culled, and the pixel check below finds blue.
    Direct().mirroredView = true;
    triangle.Draw();
    // Reset before the checks. The device keeps clockwise culling until the next draw, so the
    // render state can still be read after the flag is cleared.
    Direct().mirroredView = false;
    // The front-facing triangle is culled in the mirror.
    EXPECT_TRUE(Near(ReadTarget().At(32, 36), Blue));
    DWORD value = 0;
    Device().GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_CW));
    renderer.Clear(ClearColor | ClearDepth, clearBlue, 1.0f, 0);
    triangle.Draw();
    // With the flag cleared the next draw culls counter-clockwise again, and the triangle shows.
    EXPECT_TRUE(Near(ReadTarget().At(32, 36), Green));
}

TEST_F(D3D9RendererTest, ChangedVertexBufferIsUploadedAgainBeforeTheNextDraw)
{
    ColorTriangle triangle;
    triangle.Draw();
    IDirect3DVertexBuffer9* first = DeviceObject<IDirect3DVertexBuffer9>(*triangle.geometry->vertices);
    ASSERT_NE(first, nullptr);
    // The upload clears the buffer's changed flag.
    EXPECT_FALSE(triangle.geometry->vertices->IsChanged());
    // Move the triangle to the left half.
    for (int32_t i = 0; i < 3; ++i)
        static_cast<Vector3Buffer*>(triangle.geometry->vertices.Get())->GetElements()[i].x -= 0.5f;
    // Shifting every x by -0.5 puts the corners at screen (0, 48), (16, 16) and (32, 48). (16, 36)
    // falls inside that triangle and (40, 40) outside it.
    triangle.geometry->vertices->SetChanged(true);
    renderer.Clear(ClearColor | ClearDepth, clearBlue, 1.0f, 0);
    triangle.Draw();
    // The same device buffer is kept and its contents written again, rather than a new buffer
    // being made.
    EXPECT_EQ(DeviceObject<IDirect3DVertexBuffer9>(*triangle.geometry->vertices), first);
    EXPECT_FALSE(triangle.geometry->vertices->IsChanged());
    const Picture picture = ReadTarget();
    EXPECT_TRUE(Near(picture.At(16, 36), Green));
    EXPECT_TRUE(Near(picture.At(40, 40), Blue));
}

TEST_F(D3D9RendererTest, SixteenBitDevicesGetTheLowHalvesOfTheIndices)
{
    // A largest vertex index of 0xFFFF makes the renderer choose 16-bit index buffers.
    Direct().SetMaxVertexIndex(0xFFFF);
    // Every value fits in 16 bits, so keeping the low halves leaves them as they are.
    Pointer<IntBuffer> indices = MakeIndices({ 0, 1, 2, 2, 1, 0, 65535, 4660, 1, 2 });
    renderer.SetIndices(indices.Get());
    IDirect3DIndexBuffer9* indexBuffer = DeviceObject<IDirect3DIndexBuffer9>(*indices);
    ASSERT_NE(indexBuffer, nullptr);
    D3DINDEXBUFFER_DESC desc{};
    indexBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 40u);
    EXPECT_EQ(desc.Format, D3DFMT_INDEX16);
    void* data = nullptr;
    // A read-only lock reads back what was written to the device buffer.
    ASSERT_EQ(indexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    const uint16_t* stored = static_cast<const uint16_t*>(data);
    const std::vector<uint16_t> expected = { 0, 1, 2, 2, 1, 0, 65535, 4660, 1, 2 };
    EXPECT_EQ(std::vector<uint16_t>(stored, stored + 10), expected);
    indexBuffer->Unlock();

    // A triangle drawn with 16-bit indices still lands on the screen.
    ColorTriangle triangle;
    triangle.Draw();
    EXPECT_NE(DeviceObject<IDirect3DIndexBuffer9>(*triangle.geometry->indices), nullptr);
    EXPECT_TRUE(Near(ReadTarget().At(32, 36), Green));

    D3DCAPS9 caps{};
    Device().GetDeviceCaps(&caps);
    // Puts back the device's real limit so later tests get its usual index format.
    Direct().SetMaxVertexIndex(caps.MaxVertexIndex);
    // Only a device that addresses beyond 16 bits gets the 32-bit case. SetChanged makes the
    // renderer upload the buffer again and choose its format anew.
    if (caps.MaxVertexIndex > 0xFFFF) {
        indices->SetChanged(true);
        renderer.SetIndices(indices.Get());
        DeviceObject<IDirect3DIndexBuffer9>(*indices)->GetDesc(&desc);
        EXPECT_EQ(desc.Format, D3DFMT_INDEX32);
        EXPECT_EQ(desc.Size, 40u);
    }
}

// Geometry with more vertices than the device addresses is not drawn: its indices would
// reach the device beyond its range or, in 16-bit index buffers, cut to their low halves.
TEST_F(D3D9RendererTest, GeometryBeyondTheDevicesLargestVertexIndexIsNotDrawn)
{
    D3DCAPS9 caps{};
    Device().GetDeviceCaps(&caps);
    ColorTriangle triangle; // three vertices, indices up to 2
    const int32_t before = renderer.GetDrawCallCount();
    // A limit of 1 is below the triangle's largest index of 2, so the draw is dropped: the count
    // stays the same and the pixel stays blue.
    Direct().SetMaxVertexIndex(1);
    triangle.Draw();
    EXPECT_EQ(renderer.GetDrawCallCount(), before);
    EXPECT_TRUE(Near(ReadTarget().At(32, 36), Blue));
    // A limit of 2 covers index 2 exactly, so the triangle is drawn.
    Direct().SetMaxVertexIndex(2);
    triangle.Draw();
    EXPECT_EQ(renderer.GetDrawCallCount(), before + 1);
    EXPECT_TRUE(Near(ReadTarget().At(32, 36), Green));
    // Restores the device's own limit for the tests that follow.
    Direct().SetMaxVertexIndex(caps.MaxVertexIndex);
}

// --- Shaders ------------------------------------------------------------------------------

std::vector<std::string> shownMessages;

void RecordMessage(const String& text)
{
    // Copies the text by its length into the list the tests inspect.
    shownMessages.emplace_back(text.GetBuffer(), size_t(text.GetLength()));
}

TEST_F(D3D9RendererTest, ShaderWithASyntaxErrorIsReportedAtEveryAttemptAndTheDrawGoesOn)
{
    // The handler is swapped so that messages are recorded rather than shown. The previous handler
    // is put back at the end.
    const MessageBoxHandler previous = SetMessageBoxHandler(&RecordMessage);
    shownMessages.clear();
    ColorTriangle triangle;
    // An unknown instruction makes assembly fail.
    triangle.vertexShader->SetSource("vs_1_1\ndcl_position v0\nmovx oPos, v0\n");
    triangle.Draw();
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_FALSE(shownMessages[0].empty());
    // A program that failed to assemble leaves the shader without a renderer.
    EXPECT_EQ(triangle.vertexShader->GetResourceRenderer(), nullptr);
    // Without the vertex program the positions pass through the fixed-function
    // transforms (identity here) and the pixel program still colours them.
    EXPECT_TRUE(Near(ReadTarget().At(32, 36), Green));
    // The next draw tries to assemble again and reports again, so a failure is not remembered.
    triangle.Draw();
    EXPECT_EQ(shownMessages.size(), 2u);

    triangle.vertexShader->SetSource(colorVertexProgram);
    triangle.Draw();
    // Valid text assembles without a message, and the shader then has a renderer.
    EXPECT_EQ(shownMessages.size(), 2u);
    EXPECT_NE(triangle.vertexShader->GetResourceRenderer(), nullptr);
    SetMessageBoxHandler(previous);
}

TEST_F(D3D9RendererTest, ShaderWithoutSourceBindsNoShaderAndShowsNothing)
{
    const MessageBoxHandler previous = SetMessageBoxHandler(&RecordMessage);
    shownMessages.clear();
    Pointer<VertexShader> shader = new VertexShader();
    renderer.SetVertexShader(shader.Get());
    // Sends the bindings the renderer has held back, so the device read below shows its choice.
    Direct().SendPendingBindings();
    // Starts as a non-null placeholder, so a read that writes nothing fails the null check.
    IDirect3DVertexShader9* bound = reinterpret_cast<IDirect3DVertexShader9*>(1);
    Device().GetVertexShader(&bound);
    EXPECT_EQ(bound, nullptr);
    EXPECT_TRUE(shownMessages.empty());
    SetMessageBoxHandler(previous);
}

// Each pass of an effect class owns shaders with the same program text; the device must
// see one program for all of them (assembled once, never switched between their draws),
// keyed by the text itself rather than where it is stored, and kept while any owner is.
TEST_F(D3D9RendererTest, ShadersOfTheSameKindAndTextShareOneDeviceShader)
{
    // The same text at another address, showing the sharing goes by text, not by pointer.
    const std::string copy = colorVertexProgram;
    Pointer<VertexShader> first = new VertexShader();
    Pointer<VertexShader> second = new VertexShader();
    Pointer<VertexShader> other = new VertexShader();
    first->SetSource(colorVertexProgram);
    second->SetSource(copy.c_str());
    other->SetSource("vs_1_1\ndcl_position v0\nmov oPos, v0\n");
    // GetVertexShader adds a reference, which is given back at once. Only the address is compared
    // afterwards.
    auto bound = [&](VertexShader* shader) {
        renderer.SetVertexShader(shader);
        Direct().SendPendingBindings();
        IDirect3DVertexShader9* deviceShader = nullptr;
        Device().GetVertexShader(&deviceShader);
        if (deviceShader)
            deviceShader->Release();
        return deviceShader;
    };
    IDirect3DVertexShader9* const shared = bound(first.Get());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(bound(second.Get()), shared);
    EXPECT_NE(bound(other.Get()), shared);
    // Releasing first leaves second owning the same text, so the shared program must survive.
    first = nullptr;
    EXPECT_EQ(bound(second.Get()), shared);
    // Unbinds so that no shader from this test stays bound on the device.
    renderer.SetVertexShader(nullptr);
}

// --- Textures -----------------------------------------------------------------------------

// A 16 × 16 picture in four quarters; rows run from the bottom up.
constexpr int32_t QuarterSize = 16;
// imageRow 8 and up is the top half. Read the right way up, the picture has red at top left, green
// at top right, blue at bottom left and yellow at bottom right.
Rgb QuarterColor(int32_t x, int32_t imageRow)
{
    const bool top = imageRow >= QuarterSize / 2;
    const bool right = x >= QuarterSize / 2;
    return top ? (right ? Green : Red) : (right ? Yellow : Blue);
}

// An 18-byte TGA header: type 2 is uncompressed true colour. Width and height fit in the low bytes
// at offsets 12 and 14. 32 bits per pixel, and a descriptor of 8 alpha bits with the origin at the
// bottom left. Pixels follow as blue, green, red, alpha, with alpha 200.
std::vector<uint8_t> TgaFile()
{
    std::vector<uint8_t> file(18, 0);
    file[2] = 2; // raw true colour
    file[12] = QuarterSize;
    file[14] = QuarterSize;
    file[16] = 32;
    file[17] = 8; // eight alpha bits, rows bottom-up
    // File row 0 is the bottom row, so the row number is passed to QuarterColor unchanged.
    for (int32_t row = 0; row < QuarterSize; ++row)
        for (int32_t x = 0; x < QuarterSize; ++x) {
            const Rgb c = QuarterColor(x, row);
            file.insert(file.end(), { uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), 200 });
        }
    return file;
}

// JPEG rows run from the top down.
std::vector<uint8_t> JpegFile()
{
    // The standard libjpeg compression sequence into memory. Even at quality 100 JPEG changes
    // colours slightly, hence the JPEG case's tolerance of 40.
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &bytes, &size);
    compressor.image_width = QuarterSize;
    compressor.image_height = QuarterSize;
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, 100, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    std::vector<uint8_t> row(QuarterSize * 3);
    for (int32_t line = 0; line < QuarterSize; ++line) {
        for (int32_t x = 0; x < QuarterSize; ++x) {
            // Scanline 0 is the top, so the picture row is 15 - line; scanline 0 takes row 15, in
            // the top half.
            const Rgb c = QuarterColor(x, QuarterSize - 1 - line);
            row[x * 3] = uint8_t(c.r);
            row[x * 3 + 1] = uint8_t(c.g);
            row[x * 3 + 2] = uint8_t(c.b);
        }
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&compressor, rows, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    std::vector<uint8_t> file(bytes, bytes + size);
    // jpeg_mem_dest allocated the output with malloc, so it is freed once the bytes are copied.
    std::free(bytes);
    return file;
}

// The bytes are copied into a buffer handed to the in-memory file. The result is nullptr if the
// codec rejects the data, and the caller owns the returned image.
Image* DecodeImage(const char* name, const std::vector<uint8_t>& bytes)
{
    MemoryFile file{ String(name) };
    uint8_t* copy = new uint8_t[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    file.SetSourceData(copy, uint32_t(bytes.size()));
    Image* image = new Image();
    if (image->LoadFromFile(&file) != 0) {
        delete image;
        return nullptr;
    }
    return image;
}

// Reads one texel of a mip level laid out as 32 bits per pixel, with red in bits 16 to 23 and blue
// in the low byte. Pitch is the row stride in bytes. A failed lock gives -1 in every channel,
// which matches no colour.
Rgb LevelPixel(IDirect3DTexture9* texture, UINT level, UINT x, UINT y)
{
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
        return Rgb{ -1, -1, -1 };
    const uint32_t p =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch)[x];
    texture->UnlockRect(level);
    return Rgb{ int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF) };
}

TEST_F(D3D9RendererTest, TexturesFromTgaAndJpegFilesShowTheRightWayUpWithMipLevels)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        D3DFORMAT format;
        int tolerance;
    };
    // The TGA has alpha and becomes A8R8G8B8. The JPEG has none and becomes X8R8G8B8.
    const Case cases[] = {
        { "quarters.tga", TgaFile(), D3DFMT_A8R8G8B8, 2 },
        { "quarters.jpg", JpegFile(), D3DFMT_X8R8G8B8, 40 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Pointer<Image> image = DecodeImage(test.name, test.bytes);
        ASSERT_TRUE(image);
        Pointer<Texture> texture = new Texture(String(test.name), image.Get());
        TexturedQuad quad;
        renderer.Clear(ClearColor | ClearDepth, clearBlue, 1.0f, 0);
        quad.Draw(texture.Get());

        const Picture picture = ReadTarget();
        // Both files show red at the top left, although one stores rows bottom-up and the other
        // top-down.
        EXPECT_TRUE(Near(picture.At(16, 16), Red, test.tolerance));
        EXPECT_TRUE(Near(picture.At(48, 16), Green, test.tolerance));
        EXPECT_TRUE(Near(picture.At(16, 48), Blue, test.tolerance));
        EXPECT_TRUE(Near(picture.At(48, 48), Yellow, test.tolerance));

        // A full chain, filtered down from level 0: 16, 8, 4, 2, 1.
        EXPECT_EQ(texture->GetLevelCount(), 5);
        IDirect3DTexture9* deviceTexture =
            static_cast<IDirect3DTexture9*>(DeviceObject<IDirect3DBaseTexture9>(*texture));
        ASSERT_NE(deviceTexture, nullptr);
        D3DSURFACE_DESC desc{};
        deviceTexture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, test.format);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        // Level 2 is 4 by 4, so texel (0, 0) is the top-left quarter and (3, 3) the bottom-right
        // one.
        EXPECT_TRUE(Near(LevelPixel(deviceTexture, 2, 0, 0), Red, test.tolerance));
        EXPECT_TRUE(Near(LevelPixel(deviceTexture, 2, 3, 3), Yellow, test.tolerance));
        // The last level holds the box average, or one quarter's colour where the filter
        // samples points (Wine's D3DX does).
        const Rgb last = LevelPixel(deviceTexture, 4, 0, 0);
        // The box average of red, green, blue and yellow is (127.5, 127.5, 63.75), about (128,
        // 128, 64).
        EXPECT_TRUE(Near(last, Rgb{ 128, 128, 64 }, test.tolerance + 2) || Near(last, Red, test.tolerance) ||
                    Near(last, Green, test.tolerance) || Near(last, Blue, test.tolerance) ||
                    Near(last, Yellow, test.tolerance))
            << last.r << ", " << last.g << ", " << last.b;
        // Uploading clears the texture's changed flag.
        EXPECT_FALSE(texture->IsChanged());
    }
}

TEST_F(D3D9RendererTest, ImageChangesAreUploadedAndATextureWithoutPixelsLeavesTheStageUnbound)
{
    Pointer<Image> image = new Image(String("alpha"), PixelRgb, 4, 4);
    std::memset(image->GetData(), 0, size_t(image->GetDataSize()));
    // The last argument limits the texture to one level, as checked below.
    Pointer<Texture> texture = new Texture(String("changing"), image.Get(), 1);
    TexturedQuad quad;
    quad.Draw(texture.Get());
    EXPECT_TRUE(Near(ReadTarget().At(32, 32), Rgb{ 0, 0, 0 }));
    for (int32_t i = 0; i < 16; ++i) {
        // Each of the 16 RGB pixels becomes (255, 0, 255), magenta.
        image->GetData()[i * 3] = 255;
        image->GetData()[i * 3 + 1] = 0;
        image->GetData()[i * 3 + 2] = 255;
    }
    // Marks the texture so that the next bind uploads the new pixels.
    texture->SetChanged(true);
    quad.Draw(texture.Get());
    EXPECT_TRUE(Near(ReadTarget().At(32, 32), Magenta));
    EXPECT_EQ(texture->GetLevelCount(), 1);

    // A PixelNone image has no pixels. Binding it after a real texture must leave stage 1 empty,
    // not keep the earlier texture.
    Pointer<Texture> empty = new Texture(String("empty"), new Image(String("none"), PixelNone, 4, 4));
    renderer.SetTexture(texture.Get(), 1);
    renderer.SetTexture(empty.Get(), 1);
    Direct().SendPendingBindings();
    IDirect3DBaseTexture9* bound = nullptr;
    // GetTexture adds a reference, given back below.
    Device().GetTexture(1, &bound);
    EXPECT_EQ(bound, nullptr);
    if (bound)
        bound->Release();
    // The empty texture never gets a device object.
    EXPECT_EQ(empty->GetResourceRenderer(), nullptr);
}

// Six faces of one colour each, in the order +X, -X, +Y, -Y, +Z, -Z.
constexpr Rgb faceColors[6] = { Red, Cyan, Green, Magenta, Blue, Yellow };

// Six slices of one volume image serve as the six faces, in the Direct3D face order. Each slice is
// filled with its face's colour.
VolumeImage* CubeFaces(int32_t edge)
{
    VolumeImage* faces = new VolumeImage(String("faces"), PixelRgb, edge, edge, 6);
    for (int32_t face = 0; face < 6; ++face) {
        uint8_t* slice = faces->GetSlice(face);
        for (int32_t i = 0; i < edge * edge; ++i) {
            slice[i * 3] = uint8_t(faceColors[face].r);
            slice[i * 3 + 1] = uint8_t(faceColors[face].g);
            slice[i * 3 + 2] = uint8_t(faceColors[face].b);
        }
    }
    return faces;
}

TEST_F(D3D9RendererTest, CubeTextureShowsTheFaceOfEachDirection)
{
    Pointer<CubeTexture> cube = new CubeTexture(String("cube"), CubeFaces(8));
    TexturedQuad quad;
    // Swaps in the cube sampling program. The vertex program still passes coordinate set 0, now
    // three-component directions.
    quad.pixelShader->SetSource(cubePixelProgram);
    Vector3Buffer* directions = new Vector3Buffer(4);
    quad.geometry->textureCoordinates[0] = directions;
    const Vector3 axes[6] = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
    for (int32_t face = 0; face < 6; ++face) {
        // Every corner gets the same axis, so the whole quad samples one face.
        for (int32_t i = 0; i < 4; ++i)
            directions->GetElements()[i] = axes[face];
        // Marks the directions so that they are uploaded again before the draw.
        directions->SetChanged(true);
        quad.Draw(cube.Get());
        EXPECT_TRUE(Near(ReadTarget().At(32, 32), faceColors[face])) << "face " << face;
    }
    // An 8-pixel edge halves to 8, 4, 2 and 1, four levels, and level 3 is one pixel wide.
    EXPECT_EQ(cube->GetLevelCount(), 4);
    auto* deviceCube = static_cast<IDirect3DCubeTexture9*>(DeviceObject<IDirect3DBaseTexture9>(*cube));
    ASSERT_NE(deviceCube, nullptr);
    D3DSURFACE_DESC desc{};
    deviceCube->GetLevelDesc(3, &desc);
    EXPECT_EQ(desc.Width, 1u);
    // The cube lives in the default pool, unlike the managed two-dimensional textures decoded from
    // files.
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
}

// --- Render targets ----------------------------------------------------------------------

bool IsColorTarget(IDirect3DBaseTexture9* texture, int face = -1)
{
    // Compares render target 0 with level 0 of a 2D texture, or with one face of a cube texture
    // where the face numbers follow D3DCUBEMAP_FACES and 2 is +Y. Both Get calls add references,
    // which are given back before returning.
    IDirect3DSurface9* current = nullptr;
    IDirect3DSurface9* expected = nullptr;
    Device().GetRenderTarget(0, &current);
    if (face < 0)
        static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(0, &expected);
    else
        static_cast<IDirect3DCubeTexture9*>(texture)->GetCubeMapSurface(D3DCUBEMAP_FACES(face), 0, &expected);
    const bool same = current && current == expected;
    if (current)
        current->Release();
    if (expected)
        expected->Release();
    return same;
}

// True when render target 0 is the swap chain's back buffer; the references taken are given back.
bool IsBackBufferTarget()
{
    IDirect3DSurface9* current = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    Device().GetRenderTarget(0, &current);
    Device().GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    const bool same = current && current == backBuffer;
    if (current)
        current->Release();
    if (backBuffer)
        backBuffer->Release();
    return same;
}

TEST_F(D3D9RendererTest, RenderedTextureIsSampledAfterTheTargetIsRestored)
{
    Pointer<Texture> target = new Texture(String("target"), new Image(String("target"), PixelRgba, 32, 32));
    renderer.SetRenderTarget(target.Get());
    // The viewport follows the target's 32-pixel size.
    EXPECT_EQ(renderer.GetViewportWidth(), 32);
    EXPECT_EQ(renderer.GetViewportHeight(), 32);
    ASSERT_EQ(renderer.Clear(ClearColor | ClearDepth, Color(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0), 0);
    ColorTriangle triangle;
    // Drawn into the target with identity transforms, the triangle covers the same share of the
    // target as it does of the window.
    triangle.Draw();
    IDirect3DBaseTexture9* deviceTarget = DeviceObject<IDirect3DBaseTexture9>(*target);
    ASSERT_NE(deviceTarget, nullptr);
    EXPECT_TRUE(IsColorTarget(deviceTarget));
    // A render target has one level.
    EXPECT_EQ(target->GetLevelCount(), 1);

    // The target is not sampled while it is being drawn into.
    renderer.SetTexture(nullptr, 0);
    renderer.SetTexture(target.Get(), 0);
    Direct().SendPendingBindings();
    IDirect3DBaseTexture9* bound = nullptr;
    Device().GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    if (bound)
        bound->Release();

    renderer.SetRenderTarget(nullptr);
    EXPECT_TRUE(IsBackBufferTarget());
    // Restoring the back buffer also restores the window's viewport.
    EXPECT_EQ(renderer.GetViewportWidth(), WindowSize);
    renderer.Clear(ClearColor | ClearDepth, clearBlue, 1.0f, 0);
    TexturedQuad quad;
    quad.Draw(target.Get());
    const Picture picture = ReadTarget();
    EXPECT_TRUE(Near(picture.At(2, 2), Red));
    // The target shows the red clear at its corner and the green triangle at its centre, the right
    // way up.
    EXPECT_TRUE(Near(picture.At(32, 36), Green));
}

TEST_F(D3D9RendererTest, NestedTargetsAreRestoredInReverseOrder)
{
    Pointer<Texture> outer = new Texture(String("outer"), new Image(String("outer"), PixelRgb, 32, 32));
    Pointer<Texture> inner = new Texture(String("inner"), new Image(String("inner"), PixelRgba, 8, 8));
    Pointer<CubeTexture> cube = new CubeTexture(String("cube target"), new VolumeImage(String(), PixelRgba, 16, 16, 6));

    // Each target is pushed on top of the last, and the viewport follows the current one: 8 for
    // inner, 16 for the cube face.
    renderer.SetRenderTarget(outer.Get());
    renderer.SetRenderTarget(inner.Get());
    EXPECT_TRUE(IsColorTarget(DeviceObject<IDirect3DBaseTexture9>(*inner)));
    EXPECT_EQ(renderer.GetViewportWidth(), 8);
    renderer.SetCubeRenderTarget(2, cube.Get());
    EXPECT_TRUE(IsColorTarget(DeviceObject<IDirect3DBaseTexture9>(*cube), 2));
    EXPECT_EQ(renderer.GetViewportWidth(), 16);
    // Clears only the current target, face 2 of the cube.
    renderer.Clear(ClearColor | ClearDepth, Color(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);

    // Each restore pops one level: clearing the cube face goes back to inner, and the next nullptr
    // goes back to outer.
    renderer.SetCubeRenderTarget(2, nullptr);
    EXPECT_TRUE(IsColorTarget(DeviceObject<IDirect3DBaseTexture9>(*inner)));
    EXPECT_EQ(renderer.GetViewportWidth(), 8);
    renderer.SetRenderTarget(nullptr);
    EXPECT_TRUE(IsColorTarget(DeviceObject<IDirect3DBaseTexture9>(*outer)));
    EXPECT_EQ(renderer.GetViewportWidth(), 32);
    renderer.SetRenderTarget(nullptr);
    EXPECT_TRUE(IsBackBufferTarget());
    EXPECT_EQ(renderer.GetViewportWidth(), WindowSize);
    // A restore with nothing pushed changes nothing.
    renderer.SetRenderTarget(nullptr);
    EXPECT_TRUE(IsBackBufferTarget());

    // Only the +Y face was cleared.
    auto* deviceCube = static_cast<IDirect3DCubeTexture9*>(DeviceObject<IDirect3DBaseTexture9>(*cube));
    IDirect3DSurface9* face = nullptr;
    deviceCube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_Y, 0, &face);
    EXPECT_TRUE(Near(ReadSurface(face).At(5, 5), Green));
    face->Release();
}

TEST_F(D3D9RendererTest, TextureFirstBoundAsAnImageBecomesARenderTarget)
{
    // The image fills every byte with 255, white with full alpha.
    Pointer<Image> image = new Image(String("screen"), PixelRgba, 16, 16);
    std::memset(image->GetData(), 255, size_t(image->GetDataSize()));
    Pointer<Texture> texture = new Texture(String("screen"), image.Get());
    // Bound as a texture first, it is made as an ordinary texture without render-target usage.
    renderer.SetTexture(texture.Get(), 0);
    D3DSURFACE_DESC desc{};
    static_cast<IDirect3DTexture9*>(DeviceObject<IDirect3DBaseTexture9>(*texture))->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Usage & D3DUSAGE_RENDERTARGET, 0u);
    // Making it the target gives it a render-target device texture in the default pool.
    renderer.SetRenderTarget(texture.Get());
    static_cast<IDirect3DTexture9*>(DeviceObject<IDirect3DBaseTexture9>(*texture))->GetLevelDesc(0, &desc);
    EXPECT_NE(desc.Usage & D3DUSAGE_RENDERTARGET, 0u);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    // Pops the texture target back off, leaving the back buffer.
    renderer.SetRenderTarget(nullptr);
}

TEST_F(D3D9RendererTest, DepthTargetTakesTheViewportSizeAndTheScaledBias)
{
    Pointer<Texture> color = new Texture(String("shadow colour"), new Image(String(), PixelRgba, 32, 32));
    // A texture with no image. Made a depth target, it gets a PixelDepth image at the current
    // viewport's 32 by 32.
    Pointer<Texture> depth = new Texture(String("shadow map"));
    renderer.SetRenderTarget(color.Get());
    IDirect3DSurface9* colorDepth = nullptr;
    // The depth surface that goes with the colour target, kept to check that it is restored.
    Device().GetDepthStencilSurface(&colorDepth);
    // The constant bias is divided by 2^24, 16777216, so 2.0 becomes about 1.19e-7. The slope bias
    // of 1.5 reaches the device as given.
    renderer.SetDepthRenderTarget(depth.Get(), 2.0f, 1.5f);

    ASSERT_NE(depth->GetImage(), nullptr);
    EXPECT_EQ(depth->GetImage()->GetFormat(), PixelDepth);
    EXPECT_EQ(depth->GetImage()->GetWidth(), 32);
    EXPECT_EQ(depth->GetImage()->GetHeight(), 32);
    auto* deviceDepth = static_cast<IDirect3DTexture9*>(DeviceObject<IDirect3DBaseTexture9>(*depth));
    ASSERT_NE(deviceDepth, nullptr);
    D3DSURFACE_DESC desc{};
    deviceDepth->GetLevelDesc(0, &desc);
    EXPECT_NE(desc.Usage & D3DUSAGE_DEPTHSTENCIL, 0u);
    IDirect3DSurface9* level = nullptr;
    IDirect3DSurface9* current = nullptr;
    deviceDepth->GetSurfaceLevel(0, &level);
    Device().GetDepthStencilSurface(&current);
    EXPECT_EQ(current, level);
    EXPECT_TRUE(IsColorTarget(DeviceObject<IDirect3DBaseTexture9>(*color)));
    DWORD bias = 0, slope = 0;
    Device().GetRenderState(D3DRS_DEPTHBIAS, &bias);
    Device().GetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, &slope);
    float biasValue, slopeValue;
    std::memcpy(&biasValue, &bias, 4);
    std::memcpy(&slopeValue, &slope, 4);
    EXPECT_FLOAT_EQ(biasValue, 2.0f / 16777216.0f);
    EXPECT_FLOAT_EQ(slopeValue, 1.5f);
    // A depth-only clear reaches the depth texture.
    EXPECT_EQ(renderer.Clear(ClearDepth, clearBlue, 0.25f, 0), 0);
    // The texture is not sampled while it is the depth target.
    renderer.SetTexture(depth.Get(), 2);
    Direct().SendPendingBindings();
    IDirect3DBaseTexture9* bound = nullptr;
    Device().GetTexture(2, &bound);
    // A texture that is the depth target is not sampled, so stage 2 must not hold it.
    EXPECT_NE(bound, deviceDepth);
    if (bound)
        bound->Release();

    // Removing the depth target restores the surface that was in use before it and sets both
    // biases back to zero.
    renderer.SetDepthRenderTarget(nullptr, 0.0f, 1.0f);
    IDirect3DSurface9* restored = nullptr;
    Device().GetDepthStencilSurface(&restored);
    EXPECT_EQ(restored, colorDepth);
    Device().GetRenderState(D3DRS_DEPTHBIAS, &bias);
    Device().GetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, &slope);
    EXPECT_EQ(bias, 0u);
    EXPECT_EQ(slope, 0u);
    renderer.SetRenderTarget(nullptr);
    EXPECT_TRUE(IsBackBufferTarget());
    // Gives back the references that the Get calls added.
    for (IDirect3DSurface9* surface : { colorDepth, level, current, restored })
        if (surface)
            surface->Release();
}

// --- Queries ------------------------------------------------------------------------------

TEST_F(D3D9RendererTest, OcclusionQueryCountsTheVisiblePixelsOfAQuad)
{
    // A quad over screen pixels 16 to 47 in both directions.
    TexturedQuad quad;
    Pointer<Image> white = new Image(String("white"), PixelRgb, 2, 2);
    std::memset(white->GetData(), 255, size_t(white->GetDataSize()));
    Pointer<Texture> texture = new Texture(String("white"), white.Get());
    // Halved by the world matrix, the quad covers screen pixels 16 to 47 in each direction.
    renderer.SetWorldMatrix(Scale(0.5f, 0.5f, 1.0f));
    Pointer<TestQuery> query = new TestQuery();
    renderer.BeginQuery(query.Get());
    quad.Draw(texture.Get());
    renderer.EndQuery(query.Get());
    // Read straight after EndQuery, without waiting for the device.
    const int32_t reported = query->GetVisiblePixelCount();

    IDirect3DQuery9* deviceQuery = DeviceObject<IDirect3DQuery9>(*query);
    ASSERT_NE(deviceQuery, nullptr);
    DWORD visible = 0;
    HRESULT result = S_FALSE;
    // GetData with a flush returns S_FALSE while the result is pending. The loop retries up to
    // 1000 times, sleeping a millisecond each time.
    for (int attempt = 0; attempt < 1000 && result == S_FALSE; ++attempt) {
        result = deviceQuery->GetData(&visible, sizeof visible, D3DGETDATA_FLUSH);
        if (result == S_FALSE)
            Sleep(1);
    }
    ASSERT_EQ(result, S_OK);
    const Picture picture = ReadTarget();
    DWORD white_pixels = 0;
    // The quad is the only white on the blue picture, so counting white pixels gives the expected
    // sample count.
    for (UINT y = 0; y < picture.height; ++y)
        for (UINT x = 0; x < picture.width; ++x)
            if (Near(picture.At(x, y), Rgb{ 255, 255, 255 }))
                ++white_pixels;
    EXPECT_EQ(visible, white_pixels);
    // 32 × 32 = 1024 pixels.
    EXPECT_EQ(visible, 32u * 32u);
    // Read without waiting: the count, or 0 while the device is still busy.
    EXPECT_TRUE(reported == 0 || reported == int32_t(visible)) << reported;
}

// --- Device loss --------------------------------------------------------------------------

TEST_F(D3D9RendererTest, LostDeviceSkipsTheFrameAndEveryObjectIsMadeAgainAtItsNextUse)
{
    Pointer<Texture> texture = new Texture(String("quarters"), DecodeImage("quarters.tga", TgaFile()));
    TexturedQuad quad;
    quad.Draw(texture.Get());
    ASSERT_GT(Direct().GetRegisteredObjectCount(), 0);
    // One owner of each kind the quad made: texture, both shaders, the three buffers, the pass and
    // its render state block.
    const RendererResource* owners[] = { texture.Get(), quad.vertexShader.Get(), quad.pixelShader.Get(),
                                         quad.geometry->vertices.Get(), quad.geometry->indices.Get(),
                                         quad.geometry->textureCoordinates[0].Get(), quad.pass.Get(),
                                         quad.pass->GetRenderStateBlock() };
    for (const RendererResource* owner : owners)
        ASSERT_NE(owner->GetResourceRenderer(), nullptr);
    // Ends the scene, so the next BeginScene meets the simulated loss.
    renderer.Present();

    // While the device is lost, BeginScene returns 1 and drops every device object. Each owner
    // loses its renderer and is marked changed, so that it is made again.
    Direct().SimulateCooperativeLevel(D3DERR_DEVICELOST);
    EXPECT_EQ(renderer.BeginScene(), 1);
    EXPECT_EQ(Direct().GetRegisteredObjectCount(), 0);
    for (const RendererResource* owner : owners) {
        EXPECT_EQ(owner->GetResourceRenderer(), nullptr);
        EXPECT_TRUE(owner->IsChanged());
    }
    // Still lost, the next BeginScene fails again.
    EXPECT_EQ(renderer.BeginScene(), 1);

    Direct().SimulateCooperativeLevel(D3D_OK);
    ASSERT_EQ(renderer.BeginScene(), 0);
    const int32_t recorded = Direct().GetRecordedStateBlockCount();
    renderer.Clear(ClearColor | ClearDepth, clearBlue, 1.0f, 0);
    quad.Draw(texture.Get());
    // The pass records a new block, since its old one was dropped.
    EXPECT_EQ(Direct().GetRecordedStateBlockCount(), recorded + 1);
    for (const RendererResource* owner : owners)
        EXPECT_EQ(owner->GetResourceRenderer(), GetRenderer());
    const Picture picture = ReadTarget();
    // The decoded texture is uploaded again and still shows the right way up.
    EXPECT_TRUE(Near(picture.At(16, 16), Red));
    EXPECT_TRUE(Near(picture.At(48, 48), Yellow));
}

TEST_F(D3D9RendererTest, DeviceReadyForResetIsResetOnceNothingOfTheDefaultPoolIsLeft)
{
    Pointer<Texture> target = new Texture(String("target"), new Image(String(), PixelRgba, 16, 16));
    Pointer<CubeTexture> cube = new CubeTexture(String("cube"), CubeFaces(4));
    Pointer<Texture> depth = new Texture(String("depth"));
    // Makes default-pool objects: a render target, a depth texture and, by binding it, a cube. The
    // target and cube stay bound to stages 1 and 0.
    renderer.SetRenderTarget(target.Get());
    renderer.SetDepthRenderTarget(depth.Get(), 0.0f, 0.0f);
    renderer.SetDepthRenderTarget(nullptr, 0.0f, 0.0f);
    renderer.SetRenderTarget(nullptr);
    renderer.SetTexture(cube.Get(), 0);
    renderer.SetTexture(target.Get(), 1);
    renderer.Present();

    // A device ready for reset makes BeginScene return 1.
    Direct().SimulateCooperativeLevel(D3DERR_DEVICENOTRESET);
    EXPECT_EQ(renderer.BeginScene(), 1);
    Direct().SimulateCooperativeLevel(D3D_OK);
    // The device itself reports D3D_OK after that failed BeginScene.
    EXPECT_EQ(Device().TestCooperativeLevel(), D3D_OK);
    ASSERT_EQ(renderer.BeginScene(), 0);
    renderer.Clear(ClearColor | ClearDepth, clearBlue, 1.0f, 0);
    ColorTriangle triangle;
    triangle.Draw();
    EXPECT_TRUE(Near(ReadTarget().At(32, 36), Green));
    DWORD lighting = TRUE;
    Device().GetRenderState(D3DRS_LIGHTING, &lighting);
    // After the reset, lighting is off, the renderer's own state, even though a reset device
    // starts with lighting on.
    EXPECT_EQ(lighting, DWORD(FALSE));
}

} // namespace
