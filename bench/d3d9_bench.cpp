// Frames per second of 2,000 small textured meshes drawn through the engine's Direct3D 9
// renderer (a pass per mesh, each replaying its recorded state block) against a bare
// Direct3D 9 loop that draws the same meshes with the same programs on the same device,
// setting only what changes from mesh to mesh. Both pictures are compared at the end.
#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Platform.h"
#include "engine/render/Pass.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/d3d9/D3D9Module.h"
#include "engine/render/d3d9/D3D9Renderer.h"
#include "engine/resources/Buffer.h"
#include "engine/resources/Image.h"
#include "engine/resources/LinkedModules.h"
#include "engine/scene/GeometryNode.h"

using namespace Vorn;

namespace {

// The benchmark draws through the Direct3D 9 module only.
constexpr LinkedModule benchModules[] = {
    { "DirectX9", nullptr, &CreateD3D9Renderer },
};
[[maybe_unused]] const bool benchModulesRegistration = RegisterLinkedModules<benchModules>();

constexpr int32_t numMeshes = 2000;
constexpr int32_t numTextures = 16;
constexpr int32_t textureSize = 32;
constexpr int32_t gridSide = 4; // vertices per side: 9 quads, 18 triangles per mesh
constexpr int32_t numVertices = gridSide * gridSide;
constexpr int32_t numIndices = (gridSide - 1) * (gridSide - 1) * 6;
constexpr int32_t windowSize = 128;
constexpr int32_t framesPerRun = 30;
constexpr int32_t numPairs = 21;

const char* const vertexProgram =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_texcoord v1\n"
    "m4x4 oPos, v0, c0\n"
    "mov oT0, v1\n";

const char* const pixelProgram =
    "ps.1.1\n"
    "tex t0\n"
    "mov r0, t0\n";

class BenchGeometry : public GeometryNode {
public:
    int32_t GetPrimitiveType() const override { return PrimitiveTriangles; }
};

// Binds what a textured mesh needs, as the texture effects do.
class BenchPass : public Pass {
public:
    int Apply() override
    {
        Renderer& renderer = *GetRenderer();
        renderer.SetVertexShader(vertexShader);
        renderer.SetPixelShader(pixelShader);
        renderer.SetVertexShaderConstants(0, constants, 4);
        renderer.SetTexture(texture, 0);
        renderer.SetPositionStream(geometry->vertices.Get());
        renderer.SetTexCoordStream(geometry->textureCoordinates[0].Get(), 0);
        renderer.SetIndices(geometry->indices.Get());
        return 0;
    }

    VertexShader* vertexShader = nullptr;
    PixelShader* pixelShader = nullptr;
    Texture* texture = nullptr;
    GeometryNode* geometry = nullptr;
    const float* constants = nullptr;
};

struct Mesh {
    Pointer<BenchGeometry> geometry;
    Pointer<BenchPass> pass;
    float constants[16]; // world × view × projection, transposed for m4x4
    // The bare loop's own copies.
    IDirect3DVertexBuffer9* positions = nullptr;
    IDirect3DVertexBuffer9* coordinates = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
};

struct Scene {
    Pointer<VertexShader> vertexShader;
    Pointer<PixelShader> pixelShader;
    Pointer<Texture> textures[numTextures];
    std::vector<Mesh> meshes;
    // The bare loop's objects.
    IDirect3DVertexShader9* rawVertexShader = nullptr;
    IDirect3DPixelShader9* rawPixelShader = nullptr;
    IDirect3DVertexDeclaration9* rawDeclaration = nullptr;
    IDirect3DTexture9* rawTextures[numTextures] = {};
};

Image* MakePattern(int32_t seed)
{
    Image* image = new Image(String(), PixelRgb, textureSize, textureSize);
    uint8_t* pixels = image->GetData();
    for (int32_t i = 0; i < textureSize * textureSize; ++i) {
        pixels[i * 3] = uint8_t(i * 7 + seed * 40);
        pixels[i * 3 + 1] = uint8_t((i / textureSize) * 8 + seed * 13);
        pixels[i * 3 + 2] = uint8_t(seed * 16);
    }
    return image;
}

// Mesh i sits in a 50 × 40 grid over the window, slightly scaled and shifted in depth.
void BuildMesh(Scene& scene, Mesh& mesh, int32_t index)
{
    BenchGeometry* geometry = new BenchGeometry();
    mesh.geometry = geometry;
    Vector3Buffer* positions = new Vector3Buffer(numVertices);
    Vector2Buffer* coordinates = new Vector2Buffer(numVertices);
    for (int32_t y = 0; y < gridSide; ++y)
        for (int32_t x = 0; x < gridSide; ++x) {
            const float u = float(x) / (gridSide - 1);
            const float v = float(y) / (gridSide - 1);
            positions->GetElements()[y * gridSide + x] = Vector3(u, 1.0f - v, 0.0f);
            coordinates->GetElements()[y * gridSide + x] = Vector2(u, v);
        }
    IntBuffer* indices = new IntBuffer(numIndices);
    int32_t* out = indices->GetElements();
    for (int32_t y = 0; y + 1 < gridSide; ++y)
        for (int32_t x = 0; x + 1 < gridSide; ++x) {
            const int32_t corner = y * gridSide + x;
            // Clockwise as seen: top-left, top-right, bottom-right and so on.
            const int32_t quad[6] = { corner, corner + 1, corner + gridSide + 1, corner, corner + gridSide + 1,
                                      corner + gridSide };
            out = std::copy(quad, quad + 6, out);
        }
    geometry->vertices = positions;
    geometry->textureCoordinates[0] = coordinates;
    geometry->indices = indices;

    const int32_t column = index % 50;
    const int32_t row = index / 50;
    const float size = 2.0f / 50.0f;
    Matrix4 world;
    world(0, 0) = size * 1.5f;
    world(1, 1) = size * 1.5f;
    world(3, 0) = -1.0f + column * size;
    world(3, 1) = 1.0f - (row + 1.5f) * (2.0f / 40.0f);
    world(3, 2) = 0.1f + 0.8f * float(index) / numMeshes;
    const Matrix4 transposed = world.Transposed();
    std::memcpy(mesh.constants, transposed.m, sizeof mesh.constants);

    BenchPass* pass = new BenchPass();
    mesh.pass = pass;
    pass->vertexShader = scene.vertexShader.Get();
    pass->pixelShader = scene.pixelShader.Get();
    pass->texture = scene.textures[index % numTextures].Get();
    pass->geometry = geometry;
    pass->constants = mesh.constants;
}

// The same vertices and indices in buffers the bare loop owns.
bool BuildRawMesh(IDirect3DDevice9& device, Mesh& mesh)
{
    const BenchGeometry& geometry = *mesh.geometry;
    void* data = nullptr;
    if (FAILED(device.CreateVertexBuffer(numVertices * 12, 0, 0, D3DPOOL_MANAGED, &mesh.positions, nullptr)) ||
        FAILED(device.CreateVertexBuffer(numVertices * 8, 0, 0, D3DPOOL_MANAGED, &mesh.coordinates, nullptr)) ||
        FAILED(device.CreateIndexBuffer(numIndices * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &mesh.indices, nullptr)))
        return false;
    mesh.positions->Lock(0, 0, &data, 0);
    std::memcpy(data, geometry.vertices->GetData(), numVertices * 12);
    mesh.positions->Unlock();
    mesh.coordinates->Lock(0, 0, &data, 0);
    std::memcpy(data, geometry.textureCoordinates[0]->GetData(), numVertices * 8);
    mesh.coordinates->Unlock();
    mesh.indices->Lock(0, 0, &data, 0);
    std::memcpy(data, geometry.indices->GetData(), numIndices * 4);
    mesh.indices->Unlock();
    return true;
}

ID3DXBuffer* Assemble(const char* text)
{
    ID3DXBuffer* code = nullptr;
    if (FAILED(D3DXAssembleShader(text, UINT(std::strlen(text)), nullptr, nullptr, 0, &code, nullptr)))
        return nullptr;
    return code;
}

bool BuildRawScene(IDirect3DDevice9& device, Scene& scene)
{
    ID3DXBuffer* vertexCode = Assemble(vertexProgram);
    ID3DXBuffer* pixelCode = Assemble(pixelProgram);
    if (vertexCode)
        device.CreateVertexShader(static_cast<const DWORD*>(vertexCode->GetBufferPointer()), &scene.rawVertexShader);
    if (pixelCode)
        device.CreatePixelShader(static_cast<const DWORD*>(pixelCode->GetBufferPointer()), &scene.rawPixelShader);
    for (ID3DXBuffer* code : { vertexCode, pixelCode })
        if (code)
            code->Release();
    const D3DVERTEXELEMENT9 elements[] = {
        { 0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0 },
        { 1, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0 },
        D3DDECL_END(),
    };
    if (!scene.rawVertexShader || !scene.rawPixelShader ||
        FAILED(device.CreateVertexDeclaration(elements, &scene.rawDeclaration)))
        return false;
    for (int32_t t = 0; t < numTextures; ++t) {
        if (FAILED(device.CreateTexture(textureSize, textureSize, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                                        &scene.rawTextures[t], nullptr)))
            return false;
        const Image& image = *scene.textures[t]->GetImage();
        D3DLOCKED_RECT locked{};
        scene.rawTextures[t]->LockRect(0, &locked, nullptr, 0);
        for (int32_t row = 0; row < textureSize; ++row) {
            const uint8_t* in = image.GetData() + row * textureSize * 3;
            uint8_t* line = static_cast<uint8_t*>(locked.pBits) + (textureSize - 1 - row) * locked.Pitch;
            for (int32_t x = 0; x < textureSize; ++x) {
                line[x * 4] = in[x * 3 + 2];
                line[x * 4 + 1] = in[x * 3 + 1];
                line[x * 4 + 2] = in[x * 3];
                line[x * 4 + 3] = 255;
            }
        }
        scene.rawTextures[t]->UnlockRect(0);
        D3DXFilterTexture(scene.rawTextures[t], nullptr, 0, D3DX_DEFAULT);
    }
    for (Mesh& mesh : scene.meshes)
        if (!BuildRawMesh(device, mesh))
            return false;
    return true;
}

void ReleaseRawScene(Scene& scene)
{
    for (Mesh& mesh : scene.meshes) {
        mesh.positions->Release();
        mesh.coordinates->Release();
        mesh.indices->Release();
    }
    for (IDirect3DTexture9* texture : scene.rawTextures)
        texture->Release();
    scene.rawDeclaration->Release();
    scene.rawVertexShader->Release();
    scene.rawPixelShader->Release();
}

const Color background{ 0.1f, 0.1f, 0.2f, 1.0f };

void DrawThroughRenderer(Scene& scene)
{
    Renderer& renderer = *GetRenderer();
    for (Mesh& mesh : scene.meshes) {
        renderer.SetCurrentGeometry(mesh.geometry.Get());
        renderer.SetCurrentPass(mesh.pass.Get());
        renderer.SetPass(mesh.pass.Get());
        if (mesh.pass->Apply() == 0)
            renderer.DrawCurrentGeometry();
    }
}

// What a hand-written loop sets: the shared objects once, then per mesh only its texture,
// buffers and transform.
void DrawBare(IDirect3DDevice9& device, Scene& scene)
{
    device.SetVertexDeclaration(scene.rawDeclaration);
    device.SetVertexShader(scene.rawVertexShader);
    device.SetPixelShader(scene.rawPixelShader);
    // The engine's default sampling: trilinear, wrapped.
    device.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device.SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    for (int32_t i = 0; i < numMeshes; ++i) {
        const Mesh& mesh = scene.meshes[size_t(i)];
        device.SetTexture(0, scene.rawTextures[i % numTextures]);
        device.SetStreamSource(0, mesh.positions, 0, 12);
        device.SetStreamSource(1, mesh.coordinates, 0, 8);
        device.SetIndices(mesh.indices);
        device.SetVertexShaderConstantF(0, mesh.constants, 4);
        device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, numVertices, 0, numIndices / 3);
    }
}

double Seconds()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

double CpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto toSeconds = [](const FILETIME& t) {
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
    };
    return toSeconds(kernel) + toSeconds(user);
}

struct Timing {
    double fps;
    double cpuPerFrame; // seconds of the whole process (all threads) per frame
};

// Wall-clock frames per second, and the process's processor time per frame: the machine
// may be shared, and the processor time tells the two loops' work apart even then.
template <class DrawFrame>
Timing Measure(DrawFrame drawFrame, int32_t frames)
{
    Renderer& renderer = *GetRenderer();
    const double cpuStart = CpuSeconds();
    const double start = Seconds();
    for (int32_t f = 0; f < frames; ++f) {
        PumpMessages();
        renderer.Clear(ClearColor | ClearDepth, background, 1.0f, 0);
        renderer.BeginScene();
        drawFrame();
        renderer.Present();
    }
    return Timing{ frames / (Seconds() - start), (CpuSeconds() - cpuStart) / frames };
}

// The back buffer of one frame, read before it is presented.
template <class DrawFrame>
std::vector<uint32_t> Capture(IDirect3DDevice9& device, DrawFrame drawFrame)
{
    Renderer& renderer = *GetRenderer();
    renderer.Clear(ClearColor | ClearDepth, background, 1.0f, 0);
    renderer.BeginScene();
    drawFrame();
    std::vector<uint32_t> pixels;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    device.GetRenderTarget(0, &target);
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    if (SUCCEEDED(device.CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                     nullptr)) &&
        SUCCEEDED(device.GetRenderTargetData(target, copy))) {
        D3DLOCKED_RECT locked{};
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        for (UINT y = 0; y < desc.Height; ++y) {
            const uint32_t* row =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < desc.Width; ++x)
                pixels.push_back(row[x] & 0x00FFFFFF);
        }
        copy->UnlockRect();
    }
    if (copy)
        copy->Release();
    target->Release();
    renderer.Present();
    return pixels;
}

// The value below which the given share of the values lie (0.5: the median).
double Quantile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[size_t(share * double(values.size() - 1) + 0.5)];
}

double Median(const std::vector<double>& values)
{
    return Quantile(values, 0.5);
}

int32_t FindWindowedMode(const Renderer& renderer)
{
    for (int32_t i = 0; i < renderer.GetDisplayModeCount(); ++i) {
        const DisplayMode& mode = *renderer.GetDisplayMode(i);
        if (!mode.fullScreen && mode.colorBits == 32 && mode.depthBits == 24 && mode.multisampleIndex == 1)
            return i;
    }
    return -1;
}

int Run()
{
    if (CreateRendererFromModule(String("DirectX9")) != 0) {
        std::fprintf(stderr, "d3d9_bench: no Direct3D 9 renderer\n");
        return 1;
    }
    Renderer& renderer = *GetRenderer();
    const int32_t mode = FindWindowedMode(renderer);
    if (mode < 0 || renderer.OpenWindow(mode, String("d3d9_bench"), nullptr, 0, 0, windowSize, windowSize) != 0) {
        std::fprintf(stderr, "d3d9_bench: cannot open a %dx%d window\n", windowSize, windowSize);
        return 1;
    }
    IDirect3DDevice9& device = *static_cast<D3D9Renderer&>(renderer).GetDevice();

    Scene scene;
    scene.vertexShader = new VertexShader();
    scene.vertexShader->SetSource(vertexProgram);
    scene.pixelShader = new PixelShader();
    scene.pixelShader->SetSource(pixelProgram);
    for (int32_t t = 0; t < numTextures; ++t)
        scene.textures[t] = new Texture(String(), MakePattern(t));
    scene.meshes.resize(numMeshes);
    for (int32_t i = 0; i < numMeshes; ++i)
        BuildMesh(scene, scene.meshes[size_t(i)], i);
    if (!BuildRawScene(device, scene)) {
        std::fprintf(stderr, "d3d9_bench: cannot create the bare loop's objects\n");
        return 1;
    }

    auto engineFrame = [&] { DrawThroughRenderer(scene); };
    auto bareFrame = [&] { DrawBare(device, scene); };
    // The first engine frame records the passes and uploads everything; both loops then
    // warm up before the timed runs, which alternate so that drift hits both alike.
    const std::vector<uint32_t> enginePicture = Capture(device, engineFrame);
    const std::vector<uint32_t> barePicture = Capture(device, bareFrame);
    Measure(engineFrame, 5);
    Measure(bareFrame, 5);
    // Each pair times both loops back to back, in alternating order, so that a change in
    // the machine's load falls on both; the ratio is the median of the pairs' ratios.
    std::vector<double> engineRuns, bareRuns, engineCpu, bareCpu, ratios, cpuRatios;
    for (int32_t pair = 0; pair < numPairs; ++pair) {
        Timing engine, bare;
        if (pair % 2 == 0) {
            engine = Measure(engineFrame, framesPerRun);
            bare = Measure(bareFrame, framesPerRun);
        } else {
            bare = Measure(bareFrame, framesPerRun);
            engine = Measure(engineFrame, framesPerRun);
        }
        engineRuns.push_back(engine.fps);
        engineCpu.push_back(engine.cpuPerFrame);
        bareRuns.push_back(bare.fps);
        bareCpu.push_back(bare.cpuPerFrame);
        ratios.push_back(engine.fps / bare.fps);
        cpuRatios.push_back(bare.cpuPerFrame / engine.cpuPerFrame);
    }
    const double engineFps = Median(engineRuns);
    const double bareFps = Median(bareRuns);
    const double engineMs = 1000.0 * Median(engineCpu);
    const double bareMs = 1000.0 * Median(bareCpu);
    size_t differing = 0;
    for (size_t i = 0; i < enginePicture.size() && i < barePicture.size(); ++i)
        differing += enginePicture[i] != barePicture[i];

    std::printf("d3d9_bench: %d textured meshes of %d triangles per frame, %dx%d window, %d state blocks recorded\n",
                numMeshes, numIndices / 3, windowSize, windowSize,
                static_cast<D3D9Renderer&>(renderer).GetRecordedStateBlockCount());
    std::printf("  engine renderer (passes replaying state blocks): %8.1f fps  (median of %d runs of %d frames)\n",
                engineFps, numPairs, framesPerRun);
    std::printf("  bare Direct3D 9 loop:                            %8.1f fps\n", bareFps);
    std::printf("  ratio engine / bare:                             %8.1f %%  (median of the pairs' ratios; "
                "quartiles %.1f %% and %.1f %%)\n",
                100.0 * Median(ratios), 100.0 * Quantile(ratios, 0.25), 100.0 * Quantile(ratios, 0.75));
    std::printf("  processor time per frame: engine %.1f ms, bare %.1f ms (bare / engine %.1f %%)\n", engineMs,
                bareMs, 100.0 * Median(cpuRatios));
    std::printf("  pictures: %zu pixels, %zu differ\n", enginePicture.size(), differing);

    ReleaseRawScene(scene);
    scene.meshes.clear();
    renderer.CloseWindow();
    return 0;
}

} // namespace

int main()
{
    if (Engine::Initialize() != 0) {
        std::fprintf(stderr, "d3d9_bench: engine initialisation failed\n");
        return 1;
    }
    const int status = Run();
    DestroyRenderer();
    Engine::Shutdown();
    return status;
}
