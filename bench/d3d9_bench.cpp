// Frames per second of 2,000 small textured meshes drawn through the engine against a bare
// Direct3D 9 loop that draws the same meshes with the same programs on the same device,
// setting only what changes from mesh to mesh. Two comparisons in one run:
//  - the renderer alone: a hand-made pass per mesh, each replaying its recorded state block;
//  - the whole scene graph: each mesh a Triangles node with a texture effect of its own
//    under a few groups, updated and drawn every frame as the saver draws its town.
// Both pairs of pictures are compared at the end, and the device calls of one frame of
// each loop are counted by kind.
#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "bench/DeviceCallKinds.h"
#include "engine/core/Engine.h"
#include "engine/core/Platform.h"
#include "engine/render/Pass.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureEffect.h"
#include "engine/render/d3d9/D3D9Module.h"
#include "engine/render/d3d9/D3D9Renderer.h"
#include "engine/resources/Buffer.h"
#include "engine/resources/Image.h"
#include "engine/resources/LinkedModules.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GeometryNode.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"

using namespace Vorn;

namespace {

// The benchmark draws through the Direct3D 9 module only.
constexpr LinkedModule benchModules[] = {
    { "DirectX9", nullptr, &CreateD3D9Renderer },
};
// Registration runs during static initialisation, before main, so that
// CreateRendererFromModule("DirectX9") in Run can find the module; nothing reads the flag itself.
[[maybe_unused]] const bool benchModulesRegistration = RegisterLinkedModules<benchModules>();

// 2000 meshes fill the 50-column by 40-row grid exactly, in BuildMesh and BuildEffectScene alike.
constexpr int32_t numMeshes = 2000;
constexpr int32_t numTextures = 16;
constexpr int32_t textureSize = 32;
constexpr int32_t gridSide = 4; // vertices per side: 9 quads, 18 triangles per mesh
// 4 × 4 = 16 vertices per mesh.
constexpr int32_t numVertices = gridSide * gridSide;
// 3 × 3 quads × 6 indices = 54 indices, that is 18 triangles per draw.
constexpr int32_t numIndices = (gridSide - 1) * (gridSide - 1) * 6;
// Capture reads this square, 128 × 128 = 16,384 pixels per picture.
constexpr int32_t windowSize = 128;
// Frames in each timed run; every pair times this many frames of each loop.
constexpr int32_t framesPerRun = 30;
// With 21 pairs, Quantile's median index is 0.5 × 20 + 0.5 = 10.5, truncated to 10, the middle
// pair. main replaces the count only with a positive number.
int32_t numPairs = 21; // the first argument may ask for another count

// Multiplies the position by the four constant registers from c0 (the matrix uploaded to register
// 0) and passes the texture coordinates through unchanged.
const char* const vertexProgram =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_texcoord v1\n"
    "m4x4 oPos, v0, c0\n"
    "mov oT0, v1\n";

// Samples stage 0 and writes the texel as it is, so a pixel depends only on the texture and the
// coordinates.
const char* const pixelProgram =
    "ps.1.1\n"
    "tex t0\n"
    "mov r0, t0\n";

// Reports the triangle-list kind, the same primitive that the bare loop's DrawIndexedPrimitive
// calls use.
class BenchGeometry : public GeometryNode {
public:
    int32_t GetPrimitiveType() const override { return PrimitiveTriangles; }
};

// Binds what a textured mesh needs, as the texture effects do.
class BenchPass : public Pass {
public:
    // Binds the programs, 4 constant registers from 0, texture stage 0, both streams and the
    // indices. It returns 0 in every case, and DrawThroughRenderer draws only on 0.
    int Apply() override
    {
        Renderer& renderer = *GetRenderer();
        renderer.SetVertexShader(vertexShader);
        renderer.SetPixelShader(pixelShader);
        // Four registers are the 16 floats of the mesh's transposed matrix, the c0 to c3 that the
        // vertex program's m4x4 reads.
        renderer.SetVertexShaderConstants(0, constants, 4);
        renderer.SetTexture(texture, 0);
        renderer.SetPositionStream(geometry->vertices.Get());
        renderer.SetTexCoordStream(geometry->textureCoordinates[0].Get(), 0);
        renderer.SetIndices(geometry->indices.Get());
        return 0;
    }

    // BuildMesh sets these fields. The pass holds raw pointers, and the Scene's and Mesh's Pointer
    // members keep the objects alive.
    VertexShader* vertexShader = nullptr;
    PixelShader* pixelShader = nullptr;
    Texture* texture = nullptr;
    GeometryNode* geometry = nullptr;
    // Points into Mesh::constants, so the Mesh must stay at its address after BuildMesh. Run
    // resizes scene.meshes before building and never grows it afterwards.
    const float* constants = nullptr;
};

// The bare loop's own copies of a mesh's vertices and indices.
struct RawMesh {
    // Managed-pool buffers created by BuildRawMesh and released by ReleaseRawMesh; null until
    // created.
    IDirect3DVertexBuffer9* positions = nullptr;
    IDirect3DVertexBuffer9* coordinates = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
};

// One mesh of the renderer comparison: the engine's geometry and pass for the engine loop, and raw
// buffers holding the same data for the bare loop.
struct Mesh {
    Pointer<BenchGeometry> geometry;
    Pointer<BenchPass> pass;
    float constants[16]; // world × view × projection, transposed for m4x4
    RawMesh raw;
};

// Objects shared by both loops of the renderer comparison. The engine textures are also the source
// that BuildRawScene copies into rawTextures.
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

// A 32 × 32 RGB image at 3 bytes per pixel. For example, seed 2 and pixel 5 (row 0) give red 5·7 +
// 80 = 115, green 0·8 + 26 = 26 and blue 32.
Image* MakePattern(int32_t seed)
{
    Image* image = new Image(String(), PixelRgb, textureSize, textureSize);
    uint8_t* pixels = image->GetData();
    for (int32_t i = 0; i < textureSize * textureSize; ++i) {
        // The uint8_t cast wraps modulo 256. For example, i = 100 with seed 0 gives 700, which
        // stores 188.
        pixels[i * 3] = uint8_t(i * 7 + seed * 40);
        pixels[i * 3 + 1] = uint8_t((i / textureSize) * 8 + seed * 13);
        pixels[i * 3 + 2] = uint8_t(seed * 16);
    }
    return image;
}

// A square of (gridSide - 1)² quads from (0, 0) to (1, 1), texture coordinates across it.
void FillGrid(GeometryNode& geometry)
{
    // The buffers are created here and handed to the geometry's members at the end of the
    // function.
    Vector3Buffer* positions = new Vector3Buffer(numVertices);
    Vector2Buffer* coordinates = new Vector2Buffer(numVertices);
    for (int32_t y = 0; y < gridSide; ++y)
        for (int32_t x = 0; x < gridSide; ++x) {
            // u and v step by 1/3 from 0 to 1. The position's y is 1 - v, so grid row 0 is the top
            // edge, while texture v is 0 there.
            const float u = float(x) / (gridSide - 1);
            const float v = float(y) / (gridSide - 1);
            positions->GetElements()[y * gridSide + x] = Vector3(u, 1.0f - v, 0.0f);
            coordinates->GetElements()[y * gridSide + x] = Vector2(u, v);
        }
    IntBuffer* indices = new IntBuffer(numIndices);
    int32_t* out = indices->GetElements();
    for (int32_t y = 0; y + 1 < gridSide; ++y)
        for (int32_t x = 0; x + 1 < gridSide; ++x) {
            // Top-left vertex of the quad. For example, x = 1 and y = 2 give corner 9, so the quad
            // is {9, 10, 14, 9, 14, 13}.
            const int32_t corner = y * gridSide + x;
            // Clockwise as seen: top-left, top-right, bottom-right and so on.
            const int32_t quad[6] = { corner, corner + 1, corner + gridSide + 1, corner, corner + gridSide + 1,
                                      corner + gridSide };
            // std::copy returns the new end, so out advances six entries per quad; after nine
            // quads it has written all 54 indices.
            out = std::copy(quad, quad + 6, out);
        }
    geometry.vertices = positions;
    geometry.textureCoordinates[0] = coordinates;
    geometry.indices = indices;
}

// Mesh i sits in a 50 × 40 grid over the window, slightly scaled and shifted in depth.
void BuildMesh(Scene& scene, Mesh& mesh, int32_t index)
{
    // The Mesh's Pointer keeps the geometry; FillGrid gives every mesh the same 16 vertices.
    BenchGeometry* geometry = new BenchGeometry();
    mesh.geometry = geometry;
    FillGrid(*geometry);

    // Mesh 137 lands in column 37, row 2.
    const int32_t column = index % 50;
    const int32_t row = index / 50;
    // One column is 0.04 clip units wide, so 50 columns span -1 to 1.
    const float size = 2.0f / 50.0f;
    Matrix4 world;
    // The 1.5 factor makes each mesh 0.06 units wide, so a mesh overlaps its neighbour in the next
    // column.
    world(0, 0) = size * 1.5f;
    world(1, 1) = size * 1.5f;
    // Row 3 holds the translation, because a row vector is multiplied on the left. Column 37 gives
    // x = -1 + 1.48 = 0.48.
    world(3, 0) = -1.0f + column * size;
    // Row 2 gives y = 1 - 3.5 × 0.05 = 0.825 at the mesh's local origin.
    world(3, 1) = 1.0f - (row + 1.5f) * (2.0f / 40.0f);
    // Depth runs from 0.1 up to just under 0.9 by index. Mesh 1000 sits at 0.5, so later meshes
    // are deeper.
    world(3, 2) = 0.1f + 0.8f * float(index) / numMeshes;
    const Matrix4 transposed = world.Transposed();
    std::memcpy(mesh.constants, transposed.m, sizeof mesh.constants);

    // Every pass shares the two programs and takes texture index mod 16 (mesh 137 uses texture 9).
    // Its matrix comes from the mesh's own constants.
    BenchPass* pass = new BenchPass();
    mesh.pass = pass;
    pass->vertexShader = scene.vertexShader.Get();
    pass->pixelShader = scene.pixelShader.Get();
    pass->texture = scene.textures[index % numTextures].Get();
    pass->geometry = geometry;
    pass->constants = mesh.constants;
}

// The same vertices and indices in buffers the bare loop owns.
bool BuildRawMesh(IDirect3DDevice9& device, const GeometryNode& geometry, RawMesh& mesh)
{
    void* data = nullptr;
    // Sizes follow the memcpy calls below: 16 vertices × 12 bytes (three floats), 16 × 8 bytes
    // (two floats), and 54 × 4-byte indices of D3DFMT_INDEX32. On failure, any buffer already
    // created stays in mesh.
    if (FAILED(device.CreateVertexBuffer(numVertices * 12, 0, 0, D3DPOOL_MANAGED, &mesh.positions, nullptr)) ||
        FAILED(device.CreateVertexBuffer(numVertices * 8, 0, 0, D3DPOOL_MANAGED, &mesh.coordinates, nullptr)) ||
        FAILED(device.CreateIndexBuffer(numIndices * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &mesh.indices, nullptr)))
        return false;
    // Offset 0 and size 0 lock the whole buffer. The engine geometry's bytes are copied as they
    // are, so they must already be packed floats and 32-bit ints.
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

// Returns the assembled bytecode, or null if assembly fails; the caller releases the buffer.
ID3DXBuffer* Assemble(const char* text)
{
    ID3DXBuffer* code = nullptr;
    if (FAILED(D3DXAssembleShader(text, UINT(std::strlen(text)), nullptr, nullptr, 0, &code, nullptr)))
        return nullptr;
    return code;
}

bool BuildRawScene(IDirect3DDevice9& device, Scene& scene)
{
    // Assembles the same program texts that the engine shaders were given, so both loops run the
    // same code.
    ID3DXBuffer* vertexCode = Assemble(vertexProgram);
    ID3DXBuffer* pixelCode = Assemble(pixelProgram);
    if (vertexCode)
        device.CreateVertexShader(static_cast<const DWORD*>(vertexCode->GetBufferPointer()), &scene.rawVertexShader);
    if (pixelCode)
        device.CreatePixelShader(static_cast<const DWORD*>(pixelCode->GetBufferPointer()), &scene.rawPixelShader);
    // The shaders are created by this point, and the bytecode buffers are released whether or not
    // creation worked; the null checks after this decide success.
    for (ID3DXBuffer* code : { vertexCode, pixelCode })
        if (code)
            code->Release();
    // Stream 0 carries a float3 position and stream 1 a float2 texture coordinate, matching the
    // strides of 12 and 8 that DrawBare passes to SetStreamSource.
    const D3DVERTEXELEMENT9 elements[] = {
        { 0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0 },
        { 1, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0 },
        D3DDECL_END(),
    };
    if (!scene.rawVertexShader || !scene.rawPixelShader ||
        FAILED(device.CreateVertexDeclaration(elements, &scene.rawDeclaration)))
        return false;
    for (int32_t t = 0; t < numTextures; ++t) {
        // Zero levels asks Direct3D for a full mip chain, six levels for a 32-pixel texture.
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
                // X8R8G8B8 stores blue, green, red, then an unused byte in memory, so the image's
                // RGB bytes go in reverse order.
                line[x * 4] = in[x * 3 + 2];
                line[x * 4 + 1] = in[x * 3 + 1];
                line[x * 4 + 2] = in[x * 3];
                line[x * 4 + 3] = 255;
            }
        }
        scene.rawTextures[t]->UnlockRect(0);
        // Builds the lower mip levels from level 0; the linear mip filter set by
        // SetDefaultSampling samples them.
        D3DXFilterTexture(scene.rawTextures[t], nullptr, 0, D3DX_DEFAULT);
    }
    // Copies each engine mesh's buffers, so the bare loop draws the same vertices and indices.
    for (Mesh& mesh : scene.meshes)
        if (!BuildRawMesh(device, *mesh.geometry, mesh.raw))
            return false;
    return true;
}

// Releases only what exists, then resets the handles to null, so a second call does nothing.
void ReleaseRawMesh(RawMesh& mesh)
{
    for (IUnknown* object : { static_cast<IUnknown*>(mesh.positions), static_cast<IUnknown*>(mesh.coordinates),
                              static_cast<IUnknown*>(mesh.indices) })
        if (object)
            object->Release();
    mesh = RawMesh();
}

// Releases every raw object without null checks, so it expects all of them to exist, as they do
// after a successful BuildRawScene.
void ReleaseRawScene(Scene& scene)
{
    for (Mesh& mesh : scene.meshes)
        ReleaseRawMesh(mesh.raw);
    for (IDirect3DTexture9* texture : scene.rawTextures)
        texture->Release();
    scene.rawDeclaration->Release();
    scene.rawVertexShader->Release();
    scene.rawPixelShader->Release();
}

// Every loop clears to this colour, so differences between the captured pictures come only from
// the drawing.
const Color background{ 0.1f, 0.1f, 0.2f, 1.0f };

// The bare loops' device, counting their calls by kind as the renderer counts its own.
struct CountingDevice {
    // Each wrapper adds one to its counter and then forwards the call. Vertex and pixel shaders
    // share the programs counter.
    IDirect3DDevice9& device;
    // Running totals since construction; countFrame subtracts an earlier copy to get the count for
    // one frame.
    DeviceCallCounts counts;

    void SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
    {
        ++counts.renderStates;
        device.SetRenderState(state, value);
    }
    void SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE state, DWORD value)
    {
        ++counts.samplerStates;
        device.SetSamplerState(sampler, state, value);
    }
    void SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
    {
        ++counts.textures;
        device.SetTexture(stage, texture);
    }
    void SetVertexShader(IDirect3DVertexShader9* shader)
    {
        ++counts.programs;
        device.SetVertexShader(shader);
    }
    void SetPixelShader(IDirect3DPixelShader9* shader)
    {
        ++counts.programs;
        device.SetPixelShader(shader);
    }
    void SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
    {
        ++counts.declarations;
        device.SetVertexDeclaration(declaration);
    }
    void SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
    {
        ++counts.streams;
        device.SetStreamSource(stream, buffer, offset, stride);
    }
    void SetIndices(IDirect3DIndexBuffer9* buffer)
    {
        ++counts.indices;
        device.SetIndices(buffer);
    }
    void SetVertexShaderConstantF(UINT first, const float* data, UINT count)
    {
        ++counts.constants;
        device.SetVertexShaderConstantF(first, data, count);
    }
    void DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT vertices, UINT start, UINT count)
    {
        ++counts.draws;
        device.DrawIndexedPrimitive(type, base, minIndex, vertices, start, count);
    }
};

// The scene-graph comparison -------------------------------------------------------------

constexpr int32_t numGroups = 8;  // five rows of the grid each
// Time step passed to UpdateGeometricState on every scene-graph frame.
constexpr double frameStep = 1.0 / 60.0;
// Set on every effect and sent as register c8 by DrawBareEffects, so both loops modulate by the
// same colour.
const Color effectColor{ 1.0f, 0.75f, 0.5f, 1.0f };

// The town's shape in small: a root, a few groups under it, the meshes under those, each
// with a texture effect of its own.
struct EffectScene {
    Pointer<SceneNode> root;
    Pointer<Camera> camera;
    std::vector<Pointer<Triangles>> meshes; // in drawing order
    // The bare loop's objects: the effect's own program texts, assembled here.
    std::vector<RawMesh> raw;
    // Filled once in BuildEffectScene; the bare loop never recomputes them.
    std::vector<Matrix4> worlds; // each mesh's world matrix, read after the first update
    IDirect3DVertexShader9* rawVertexShader = nullptr;
    IDirect3DPixelShader9* rawPixelShader = nullptr;
    IDirect3DVertexDeclaration9* rawDeclaration = nullptr;
};

// The same 50 × 40 grid as the renderer comparison, 10 units in front of the camera
// (which sits at the origin looking along +z), so every mesh is inside the view.
void BuildEffectScene(Scene& scene, EffectScene& effects)
{
    // The camera keeps its defaults. The comment above places it at the origin, looking along +z.
    effects.root = new SceneNode(String("Root"));
    effects.camera = new Camera();
    // A cell is 0.16 units wide and a row 0.2 high, so 50 columns span 8 units and 8 groups × 5
    // rows make 40 rows.
    const float cell = 8.0f / 50.0f;
    const float rowHeight = 8.0f / 40.0f;
    const int32_t rowsPerGroup = 40 / numGroups;
    for (int32_t g = 0; g < numGroups; ++g) {
        SceneNode* group = new SceneNode();
        // Group g is placed at y = 4 - g and z = 10. For example, group 3 sits at y = 1.
        group->localTransform =
            Transform(Vector3(0.0f, 4.0f - float(g * rowsPerGroup) * rowHeight, 10.0f), Quaternion(), Vector3(1, 1, 1));
        SceneAuthoring::AttachChild(*effects.root, group);
        // Group g holds meshes 250g to 250g + 249, which keeps the meshes in the same index order
        // as the renderer comparison.
        for (int32_t i = g * rowsPerGroup * 50; i < (g + 1) * rowsPerGroup * 50; ++i) {
            const int32_t column = i % 50;
            const int32_t rowInGroup = i / 50 - g * rowsPerGroup;
            Triangles* mesh = new Triangles();
            FillGrid(*mesh);
            // Mesh 137 (group 0, column 37, row 2) sits at x = -4 + 5.92 = 1.92, y = -3.2 × 0.2 =
            // -0.64 and z = 0.8 × 137 / 2000 ≈ 0.055, scaled by 0.24.
            mesh->localTransform = Transform(
                Vector3(-4.0f + float(column) * cell, -(float(rowInGroup) + 1.2f) * rowHeight, 0.8f * float(i) / numMeshes),
                Quaternion(), Vector3(cell * 1.5f, cell * 1.5f, cell * 1.5f));
            mesh->UpdateModelState(false, false);
            TextureEffect* effect = new TextureEffect();
            // Uses the same texture index mod 16 as the renderer comparison.
            effect->SetTexture(scene.textures[i % numTextures].Get());
            effect->color = effectColor;
            mesh->SetEffect(effect);
            SceneAuthoring::AttachChild(*group, mesh);
            effects.meshes.push_back(mesh);
        }
    }
    // Computes every world transform once, with time 0, before the world matrices are read below.
    effects.root->UpdateGeometricState(0.0, true);
    for (const Pointer<Triangles>& mesh : effects.meshes)
        effects.worlds.push_back(mesh->worldTransform.ToMatrix());
}

bool BuildRawEffectScene(IDirect3DDevice9& device, EffectScene& effects)
{
    // Assembles entry 0 of the TextureEffect's plain program pair, so the bare loop runs that
    // effect's own program texts.
    const ShaderProgramPair& programs = TextureEffect::GetProgramTables().plain;
    ID3DXBuffer* vertexCode = Assemble(programs.vertex[0]);
    ID3DXBuffer* pixelCode = Assemble(programs.pixel[0]);
    if (vertexCode)
        device.CreateVertexShader(static_cast<const DWORD*>(vertexCode->GetBufferPointer()), &effects.rawVertexShader);
    if (pixelCode)
        device.CreatePixelShader(static_cast<const DWORD*>(pixelCode->GetBufferPointer()), &effects.rawPixelShader);
    for (ID3DXBuffer* code : { vertexCode, pixelCode })
        if (code)
            code->Release();
    const D3DVERTEXELEMENT9 elements[] = {
        { 0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0 },
        { 1, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0 },
        D3DDECL_END(),
    };
    if (!effects.rawVertexShader || !effects.rawPixelShader ||
        FAILED(device.CreateVertexDeclaration(elements, &effects.rawDeclaration)))
        return false;
    // One RawMesh per mesh, in the same order, so DrawBareEffects can index raw, worlds and meshes
    // with the same i.
    effects.raw.resize(effects.meshes.size());
    for (size_t i = 0; i < effects.meshes.size(); ++i)
        if (!BuildRawMesh(device, *effects.meshes[i], effects.raw[i]))
            return false;
    return true;
}

// Each object is null-checked, so this also works after BuildRawEffectScene stopped partway.
void ReleaseRawEffectScene(EffectScene& effects)
{
    for (RawMesh& mesh : effects.raw)
        ReleaseRawMesh(mesh);
    for (IUnknown* object : { static_cast<IUnknown*>(effects.rawDeclaration),
                              static_cast<IUnknown*>(effects.rawVertexShader),
                              static_cast<IUnknown*>(effects.rawPixelShader) })
        if (object)
            object->Release();
}

// The engine's default sampling: trilinear, wrapped.
void SetDefaultSampling(CountingDevice& device)
{
    // Five sampler calls, which each bare frame counts under samplerStates.
    device.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device.SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
}

// What a hand-written loop of a scene with a moving camera does: the shared programs,
// states, colour and fog factors once, then per mesh its matrices (the constant layout of
// the effect's programs), texture, buffers and the draw; in the scene's order, or with the
// meshes of each texture together and the texture set once for them.
void DrawBareEffects(CountingDevice& device, Scene& scene, EffectScene& effects, bool byTexture = false)
{
    // The view and projection are read again every frame. The world matrices, though, are the ones
    // saved in BuildEffectScene.
    const Camera& camera = *effects.camera;
    const Matrix4& view = camera.GetViewMatrix();
    const Matrix4& projection = camera.GetProjectionMatrix();
    device.SetVertexDeclaration(effects.rawDeclaration);
    device.SetVertexShader(effects.rawVertexShader);
    device.SetPixelShader(effects.rawPixelShader);
    SetDefaultSampling(device);
    device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device.SetRenderState(D3DRS_FOGENABLE, FALSE);
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device.SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    // Takes the fog and wind values from the first mesh's effect for every mesh, which assumes at
    // least one mesh and identical effects.
    const TextureEffect& first = static_cast<const TextureEffect&>(*effects.meshes[0]->GetEffect());
    const float shared[8] = { effectColor.r,       effectColor.g,        effectColor.b,        effectColor.a,
                              first.fogDensity, first.fogExponent, first.windAmplitude, first.windSpeed };
    // Two registers from c8: the colour in c8, and fog density, fog exponent, wind amplitude and
    // wind speed in c9.
    device.SetVertexShaderConstantF(8, shared, 2);
    const size_t count = effects.raw.size();
    for (size_t n = 0; n < count; ++n) {
        // By texture: every numTextures-th mesh from 0, then from 1, and so on.
        const size_t perTexture = (count + numTextures - 1) / numTextures;
        // By texture, n = 0 to 124 give i = 0, 16, …, 1984 (texture 0), and n = 125 gives i = 1.
        // The skip below catches indices past the end when the count is not a multiple of 16; with
        // 2000 meshes none occur.
        const size_t i = byTexture ? (n % perTexture) * numTextures + n / perTexture : n;
        if (i >= count)
            continue;
        const RawMesh& mesh = effects.raw[i];
        // Row-vector order: world, then view, then projection. The transposes suit the m4x4 rows
        // read by the programs.
        const Matrix4 worldView = effects.worlds[i] * view;
        const Matrix4 matrices[2] = { (worldView * projection).Transposed(), worldView.Transposed() };
        // Eight registers: world-view-projection in c0 to c3 and world-view in c4 to c7. This
        // reads 32 floats from matrices[0].m, so it relies on the two matrices being contiguous
        // and 16 floats each.
        device.SetVertexShaderConstantF(0, matrices[0].m, 8);
        // By texture, the texture is set only at the start of each run of 125 meshes, 16 times per
        // frame instead of 2000.
        if (!byTexture || n % perTexture == 0)
            device.SetTexture(0, scene.rawTextures[i % numTextures]);
        device.SetStreamSource(0, mesh.positions, 0, 12);
        device.SetStreamSource(1, mesh.coordinates, 0, 8);
        device.SetIndices(mesh.indices);
        // 16 vertices and 54 / 3 = 18 triangles, the same draw as DrawBare.
        device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, numVertices, 0, numIndices / 3);
    }
}

// The renderer comparison ------------------------------------------------------------------

void DrawThroughRenderer(Scene& scene)
{
    // For each mesh, the current geometry and pass are set before Apply binds the pass's objects;
    // the draw happens only when Apply returns 0.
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
void DrawBare(CountingDevice& device, Scene& scene)
{
    // Sets no render states. The bare loop draws under whatever states the device already has when
    // the frame starts.
    device.SetVertexDeclaration(scene.rawDeclaration);
    device.SetVertexShader(scene.rawVertexShader);
    device.SetPixelShader(scene.rawPixelShader);
    SetDefaultSampling(device);
    for (int32_t i = 0; i < numMeshes; ++i) {
        const Mesh& mesh = scene.meshes[size_t(i)];
        // The texture is set for each mesh even though there are only 16, just as each BenchPass
        // sets its own.
        device.SetTexture(0, scene.rawTextures[i % numTextures]);
        device.SetStreamSource(0, mesh.raw.positions, 0, 12);
        device.SetStreamSource(1, mesh.raw.coordinates, 0, 8);
        device.SetIndices(mesh.raw.indices);
        // Four registers hold the mesh's transposed world matrix alone; BuildMesh places meshes
        // directly in clip space, so there is no view or projection.
        device.SetVertexShaderConstantF(0, mesh.constants, 4);
        device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, numVertices, 0, numIndices / 3);
    }
}

// Timing ---------------------------------------------------------------------------------

double Seconds()
{
    // The static initialiser runs only on the first call, so the counter frequency is queried
    // once.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

// FILETIME counts 100-nanosecond units, hence × 1e-7. Kernel and user time together cover all of
// the process's threads.
double CpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto toSeconds = [](const FILETIME& t) {
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
    };
    return toSeconds(kernel) + toSeconds(user);
}

// One loop's frame in three steps: begin (update, clear, begin the scene), draw, and end
// (present). A captured frame reads the target between draw and end.
struct FrameLoop {
    // Three steps, so that Capture can read the target between draw and end.
    std::function<void()> begin;
    std::function<void()> draw;
    std::function<void()> end;
};

// Frames drawn straight into the renderer's scene, without the scene graph's frame calls.
FrameLoop SceneFrame(std::function<void()> draw)
{
    // Clears colour and depth to the background, then begins the scene; end only presents.
    return FrameLoop{ [] {
                         GetRenderer()->Clear(ClearColor | ClearDepth, background, 1.0f, 0);
                         GetRenderer()->BeginScene();
                     },
                      std::move(draw), [] { GetRenderer()->Present(); } };
}

struct Timing {
    double fps;
    double cpuPerFrame; // seconds of the whole process (all threads) per frame
};

// Wall-clock frames per second, and the process's processor time per frame: the machine
// may be shared, and the processor time tells the two loops' work apart even then.
Timing Measure(const FrameLoop& loop, int32_t frames)
{
    // Messages are pumped every frame so the window keeps responding. For example, 30 frames in
    // 0.25 s give 120 fps.
    const double cpuStart = CpuSeconds();
    const double start = Seconds();
    for (int32_t f = 0; f < frames; ++f) {
        PumpMessages();
        loop.begin();
        loop.draw();
        loop.end();
    }
    return Timing{ frames / (Seconds() - start), (CpuSeconds() - cpuStart) / frames };
}

// The back buffer of one frame, read before it is presented.
std::vector<uint32_t> Capture(IDirect3DDevice9& device, const FrameLoop& loop)
{
    // Draws a frame and copies the render target into a system-memory surface of the same size and
    // format, since GetRenderTargetData needs one. If creating or copying fails, the result is
    // empty.
    loop.begin();
    loop.draw();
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
    // Ends the frame only after reading, so the read comes before the present.
    loop.end();
    return pixels;
}

// The value below which the given share of the values lie (0.5: the median).
double Quantile(std::vector<double> values, double share)
{
    // The vector is taken by value, so sorting leaves the caller's copy unchanged. The index
    // rounds to nearest; with 21 values, 0.25 gives 5.5, truncated to 5, and 0.75 gives 15.5,
    // truncated to 15.
    std::sort(values.begin(), values.end());
    return values[size_t(share * double(values.size() - 1) + 0.5)];
}

double Median(const std::vector<double>& values)
{
    return Quantile(values, 0.5);
}

// Aggregates of one comparison, as Compare fills them and Report prints them.
struct Comparison {
    double engineFps, bareFps;
    double ratio, lowerRatio, upperRatio; // median and quartiles of the pairs' ratios
    double engineMs, bareMs, cpuRatio;    // processor time per frame
    size_t pixels, differing;
};

// Both loops warm up, then time in pairs back to back, in alternating order, so that a
// change in the machine's load falls on both; the ratio is the median of the pairs'
// ratios. The pictures are the first frames, which also make and upload everything.
Comparison Compare(IDirect3DDevice9& device, const FrameLoop& engineLoop, const FrameLoop& bareLoop)
{
    const double start = Seconds();
    // The engine frame goes first, and as the first frame it also records the engine's state
    // blocks and uploads everything; its time is in the printed first-frame time, not in the timed
    // runs.
    const std::vector<uint32_t> enginePicture = Capture(device, engineLoop);
    const std::vector<uint32_t> barePicture = Capture(device, bareLoop);
    std::fprintf(stderr, "d3d9_bench: first frames (making and uploading everything) took %.1f s\n", Seconds() - start);
    // Five frames of each loop as a warm-up; the timings are discarded.
    Measure(engineLoop, 5);
    Measure(bareLoop, 5);
    std::vector<double> engineRuns, bareRuns, engineCpu, bareCpu, ratios, cpuRatios;
    for (int32_t pair = 0; pair < numPairs; ++pair) {
        Timing engine, bare;
        // Even pairs time the engine first and odd pairs the bare loop first, so a drift in load
        // affects both orders.
        if (pair % 2 == 0) {
            engine = Measure(engineLoop, framesPerRun);
            bare = Measure(bareLoop, framesPerRun);
        } else {
            bare = Measure(bareLoop, framesPerRun);
            engine = Measure(engineLoop, framesPerRun);
        }
        engineRuns.push_back(engine.fps);
        engineCpu.push_back(engine.cpuPerFrame);
        bareRuns.push_back(bare.fps);
        bareCpu.push_back(bare.cpuPerFrame);
        // Above 1 means the engine is faster. The processor ratio is bare over engine, so it
        // points the same way.
        ratios.push_back(engine.fps / bare.fps);
        cpuRatios.push_back(bare.cpuPerFrame / engine.cpuPerFrame);
    }
    Comparison result{};
    result.engineFps = Median(engineRuns);
    result.bareFps = Median(bareRuns);
    result.ratio = Median(ratios);
    result.lowerRatio = Quantile(ratios, 0.25);
    result.upperRatio = Quantile(ratios, 0.75);
    result.engineMs = 1000.0 * Median(engineCpu);
    result.bareMs = 1000.0 * Median(bareCpu);
    result.cpuRatio = Median(cpuRatios);
    result.pixels = enginePicture.size();
    for (size_t i = 0; i < enginePicture.size() && i < barePicture.size(); ++i)
        result.differing += enginePicture[i] != barePicture[i];
    // If the sizes differ or the capture is empty, every pixel counts as different (at least 1),
    // so a failed capture never reads as a match.
    if (enginePicture.size() != barePicture.size() || enginePicture.empty())
        result.differing = result.pixels ? result.pixels : 1;
    return result;
}

void Report(const Comparison& c, const char* engineLabel, const char* ratioLabel)
{
    std::printf("  %-48s %8.1f fps  (median of %d runs of %d frames)\n", engineLabel, c.engineFps, numPairs,
                framesPerRun);
    std::printf("  %-48s %8.1f fps\n", "bare Direct3D 9 loop:", c.bareFps);
    std::printf("  %-48s %8.1f %%  (median of the pairs' ratios; quartiles %.1f %% and %.1f %%)\n", ratioLabel,
                100.0 * c.ratio, 100.0 * c.lowerRatio, 100.0 * c.upperRatio);
    std::printf("  processor time per frame: engine %.1f ms, bare %.1f ms (bare / engine %.1f %%)\n", c.engineMs,
                c.bareMs, 100.0 * c.cpuRatio);
    std::printf("  pictures: %zu pixels, %zu differ\n", c.pixels, c.differing);
}

// Returns the first windowed mode with 32-bit colour, 24-bit depth and multisample index 1, or -1
// when there is none.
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
    // Finds the module registered by benchModulesRegistration.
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
    // The cast holds because the renderer was just created from the Direct3D 9 module.
    D3D9Renderer& d3d9 = static_cast<D3D9Renderer&>(renderer);
    IDirect3DDevice9& device = *d3d9.GetDevice();
    if (renderer.GetVertexShaderLevel() == ShaderNone || renderer.GetPixelShaderLevel() == ShaderNone) {
        std::fprintf(stderr, "d3d9_bench: the device runs no vertex and pixel programs\n");
        return 1;
    }

    Scene scene;
    scene.vertexShader = new VertexShader();
    scene.vertexShader->SetSource(vertexProgram);
    scene.pixelShader = new PixelShader();
    scene.pixelShader->SetSource(pixelProgram);
    for (int32_t t = 0; t < numTextures; ++t)
        scene.textures[t] = new Texture(String(), MakePattern(t));
    // Resized before any BuildMesh, so the Mesh addresses that the passes point into stay fixed.
    scene.meshes.resize(numMeshes);
    for (int32_t i = 0; i < numMeshes; ++i)
        BuildMesh(scene, scene.meshes[size_t(i)], i);
    EffectScene effects;
    // Needs scene.textures, built above.
    BuildEffectScene(scene, effects);
    // BuildRawScene reads the engine textures' images and the meshes' geometry, so it must run
    // after both are built.
    if (!BuildRawScene(device, scene) || !BuildRawEffectScene(device, effects)) {
        std::fprintf(stderr, "d3d9_bench: cannot create the bare loop's objects\n");
        return 1;
    }

    // Shared by every bare loop, so its counts add up across them; countFrame uses differences.
    CountingDevice bareDevice{ device, DeviceCallCounts() };
    // The renderer alone: the first frame records the passes and uploads everything.
    const int32_t blocksBefore = d3d9.GetRecordedStateBlockCount();
    const Comparison passes = Compare(device, SceneFrame([&] { DrawThroughRenderer(scene); }),
                                      SceneFrame([&] { DrawBare(bareDevice, scene); }));
    const int32_t passBlocks = d3d9.GetRecordedStateBlockCount() - blocksBefore;

    // The scene graph, framed as the saver frames it.
    const FrameLoop graphLoop{ [&] {
                                  // Update, camera, clear and BeginFrame, in this order, before
                                  // each frame's drawing.
                                  effects.root->UpdateGeometricState(frameStep, true);
                                  renderer.SetCamera(effects.camera.Get());
                                  renderer.Clear(ClearColor | ClearDepth, background, 1.0f, 0);
                                  renderer.BeginFrame();
                              },
                               [&] {
                                   effects.root->OnDraw(renderer);
                                   renderer.FlushSortedGeometry();
                               },
                               [&] { renderer.EndFrame(); } };
    // Uses the renderer's clear, begin and present, so the two loops' frames differ only in their
    // drawing.
    const FrameLoop bareEffectLoop{ [&] {
                                       renderer.Clear(ClearColor | ClearDepth, background, 1.0f, 0);
                                       renderer.BeginScene();
                                   },
                                    [&] { DrawBareEffects(bareDevice, scene, effects); },
                                    [&] { renderer.Present(); } };
    const FrameLoop bareSortedLoop{ [&] {
                                       renderer.Clear(ClearColor | ClearDepth, background, 1.0f, 0);
                                       renderer.BeginScene();
                                   },
                                    [&] { DrawBareEffects(bareDevice, scene, effects, true); },
                                    [&] { renderer.Present(); } };
    // Covers both scene-graph comparisons; blocks recorded during the first one are not recorded
    // again in the second.
    const int32_t graphBlocksBefore = d3d9.GetRecordedStateBlockCount();
    const Comparison graph = Compare(device, graphLoop, bareEffectLoop);
    const Comparison graphSorted = Compare(device, graphLoop, bareSortedLoop);
    const int32_t graphBlocks = d3d9.GetRecordedStateBlockCount() - graphBlocksBefore;

    // One more frame of each loop, its device calls counted: the renderer's own and, for
    // the bare loops, theirs beside the renderer's clear and present.
    auto countFrame = [&](const FrameLoop& loop) {
        // Adds the renderer's counts to the bare device's, since a bare frame's clear and present
        // go through the renderer.
        const DeviceCallCounts engineBefore = d3d9.GetDeviceCallCounts();
        const DeviceCallCounts bareBefore = bareDevice.counts;
        loop.begin();
        loop.draw();
        loop.end();
        return (d3d9.GetDeviceCallCounts() - engineBefore) + (bareDevice.counts - bareBefore);
    };
    // In the order of the table's columns printed below.
    const DeviceCallCounts calls[5] = {
        countFrame(SceneFrame([&] { DrawThroughRenderer(scene); })),
        countFrame(SceneFrame([&] { DrawBare(bareDevice, scene); })),
        countFrame(graphLoop),
        countFrame(bareEffectLoop),
        countFrame(bareSortedLoop),
    };

    std::printf("d3d9_bench: %d textured meshes of %d triangles per frame, %d textures, %dx%d window\n", numMeshes,
                numIndices / 3, numTextures, windowSize, windowSize);
    std::printf("renderer alone (a hand-made pass per mesh, %d passes recorded):\n", passBlocks);
    Report(passes, "engine renderer (passes applying recorded states):", "ratio engine / bare:");
    std::printf("scene graph (%d groups, a texture effect per mesh, colour modulated; %d passes recorded):\n",
                numGroups, graphBlocks);
    Report(graph, "scene graph (update, draw, flush):", "ratio scene graph / bare:");
    std::printf("scene graph against a bare loop that draws the meshes of each texture together:\n");
    Report(graphSorted, "scene graph (update, draw, flush):", "ratio scene graph / bare by texture:");
    std::printf("device calls of one frame, by kind:\n  %-28s %10s %10s %12s %10s %10s\n", "", "renderer", "bare",
                "scene graph", "bare", "by texture");
    for (const DeviceCallKind& kind : deviceCallKinds) {
        std::printf("  %-28s", kind.name);
        for (const DeviceCallCounts& frame : calls)
            std::printf(" %10lld", (long long)(frame.*kind.count));
        std::printf("\n");
    }
    std::printf("  %-28s", "all");
    for (const DeviceCallCounts& frame : calls)
        std::printf(" %10lld", (long long)frame.Total());
    std::printf("\n");

    // The raw objects are released while the device still exists, and the engine objects are
    // dropped and the camera cleared before the window closes.
    ReleaseRawEffectScene(effects);
    ReleaseRawScene(scene);
    scene.meshes.clear();
    renderer.SetCamera(nullptr);
    effects = EffectScene();
    renderer.CloseWindow();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, so only a positive count replaces the default.
    if (argc > 1 && std::atoi(argv[1]) > 0)
        numPairs = std::atoi(argv[1]);
    if (Engine::Initialize() != 0) {
        std::fprintf(stderr, "d3d9_bench: engine initialisation failed\n");
        return 1;
    }
    const int status = Run();
    // Runs after Run whether it succeeded or returned early with 1.
    DestroyRenderer();
    Engine::Shutdown();
    return status;
}
