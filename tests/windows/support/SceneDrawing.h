// What the Windows tests that draw scenes on a real Direct3D 9 device share: an
// environment that opens the renderer's window, an effect that draws its geometry in one
// flat colour (or with the device's fixed-function lighting) and counts its applies, and
// small builders for groups and meshes. Expected pixels are worked out by each test.
#pragma once

#include <gtest/gtest.h>

#include <d3d9.h>

#include <initializer_list>

#include "engine/core/Engine.h"
#include "engine/render/GeometryNodeEffect.h"
#include "engine/render/Pass.h"
#include "engine/render/Shader.h"
#include "engine/render/Technique.h"
#include "engine/render/d3d9/D3D9Renderer.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"

namespace Vorn {

// Starts the engine and the Direct3D 9 renderer and opens a windowed 32-bit window with a
// 24-bit depth buffer of the given size for the whole test program.
class SceneWindowEnvironment : public ::testing::Environment {
public:
    SceneWindowEnvironment(const char* windowTitle, int32_t windowWidth, int32_t windowHeight)
        : title(windowTitle), width(windowWidth), height(windowHeight)
    {
    }

    void SetUp() override
    {
        ASSERT_EQ(Engine::Initialize(), 0);
        ASSERT_EQ(CreateRendererFromModule(String("DirectX9")), 0);
        Renderer& renderer = *GetRenderer();
        int32_t mode = -1;
        for (int32_t i = 0; i < renderer.GetDisplayModeCount() && mode < 0; ++i) {
            const DisplayMode& candidate = *renderer.GetDisplayMode(i);
            if (!candidate.fullScreen && candidate.colorBits == 32 && candidate.depthBits == 24 &&
                candidate.multisampleIndex == 1)
                mode = i;
        }
        ASSERT_GE(mode, 0) << "no windowed 32-bit mode with a 24-bit depth buffer";
        ASSERT_EQ(renderer.OpenWindow(mode, String(title), nullptr, 0, 0, width, height), 0);
    }

    void TearDown() override
    {
        if (Renderer* renderer = GetRenderer()) {
            EXPECT_EQ(renderer->CloseWindow(), 0);
        }
        DestroyRenderer();
        EXPECT_EQ(Engine::Shutdown(), 0);
    }

private:
    const char* title;
    int32_t width;
    int32_t height;
};

inline IDirect3DDevice9& Device()
{
    return *static_cast<D3D9Renderer*>(GetRenderer())->GetDevice();
}

// --- An effect for the tests -----------------------------------------------------------------

// Draws its geometry either in one flat colour through a small vertex and pixel program,
// or, when it has a light, with the device's fixed-function lighting: positions and
// normals, a white diffuse material, and the light pushed and enabled as lit passes do.
// It counts how often it is applied, which is how often its geometry is submitted.
class TestEffect : public GeometryNodeEffect {
public:
    explicit TestEffect(const Color& flatColor, Light* light = nullptr);

    Color color;
    Pointer<Light> light;
    int applies = 0;
    Pointer<VertexShader> vertexShader;
    Pointer<PixelShader> pixelShader;
};

class TestPass : public Pass {
public:
    explicit TestPass(TestEffect& owner) : effect(owner)
    {
        RenderStateBlock& block = *renderStateBlock;
        block.cull = false;
        block.materialDiffuse = Color(1.0f, 1.0f, 1.0f, 1.0f);
        block.materialAmbient = Color(0.0f, 0.0f, 0.0f, 1.0f);
        // Without a texture the stages pass the lit (or flat) colour through.
        for (int32_t stage = 0; stage < RenderStateBlock::StageCount; ++stage) {
            TextureStage& settings = block.stages[stage];
            settings.mode = TextureStage::ModeCustom;
            settings.colorOperation = settings.alphaOperation = TextureStage::OperationSelectArg1;
            settings.colorArg1 = settings.alphaArg1 = stage == 0 ? TextureStage::SourceDiffuse : TextureStage::SourceCurrent;
            settings.alphaArg1Modifier = TextureStage::ModifierNone;
        }
    }

    int Apply() override
    {
        ++effect.applies;
        Renderer& renderer = *GetRenderer();
        GeometryNode& geometry = *renderer.GetCurrentGeometry();
        renderer.SetWorldMatrix(geometry.worldTransform.ToMatrix());
        if (effect.light) {
            renderer.SetPositionStream(geometry.vertices.Get());
            renderer.SetNormalStream(geometry.normals.Get());
            renderer.SetIndices(geometry.indices.Get());
            renderer.GetEnabledLights().Append(effect.light.Get());
            renderer.EnableLight(effect.light.Get());
            return 0;
        }
        renderer.SetVertexShader(effect.vertexShader.Get());
        renderer.SetPixelShader(effect.pixelShader.Get());
        // The world matrix is not read back from the device: on a pass's first draw the
        // device records the transform into the pass's state block and still answers with
        // the previous geometry's. m4x4 takes the columns of the matrix as its rows.
        const Camera& camera = *renderer.GetCamera();
        const Matrix4 transform =
            (geometry.worldTransform.ToMatrix() * camera.GetViewMatrix() * camera.GetProjectionMatrix()).Transposed();
        renderer.SetVertexShaderConstants(0, transform.m, 4);
        const float flat[4] = { effect.color.r, effect.color.g, effect.color.b, effect.color.a };
        renderer.SetVertexShaderConstants(4, flat, 1);
        renderer.SetPositionStream(geometry.vertices.Get());
        renderer.SetIndices(geometry.indices.Get());
        return 0;
    }

private:
    TestEffect& effect;
};

class TestTechnique : public Technique {
public:
    explicit TestTechnique(TestEffect& owner) : Technique(&owner), owner(owner) {}
    bool Validate() override
    {
        if (passes.GetCount() == 0)
            AddPass(new TestPass(owner));
        return true;
    }

private:
    TestEffect& owner;
};

inline TestEffect::TestEffect(const Color& flatColor, Light* light)
    : color(flatColor), light(light), vertexShader(new VertexShader()), pixelShader(new PixelShader())
{
    vertexShader->SetSource("vs_1_1\n"
                            "dcl_position v0\n"
                            "m4x4 oPos, v0, c0\n"
                            "mov oD0, c4\n");
    pixelShader->SetSource("ps.1.1\n"
                           "mov r0, v0\n");
    AddTechnique(new TestTechnique(*this));
}

// --- Scene building ----------------------------------------------------------------------------

inline Transform At(const Vector3& translation, const Quaternion& rotation = Quaternion())
{
    return Transform(translation, rotation, Vector3(1.0f, 1.0f, 1.0f));
}

inline SceneNode* Group(SceneNode& parent, const Transform& local)
{
    SceneNode* group = new SceneNode();
    group->localTransform = local;
    EXPECT_EQ(SceneAuthoring::AttachChild(parent, group), 0);
    return group;
}

inline Triangles* Mesh(SceneNode& parent, const Transform& local, std::initializer_list<Vector3> points,
                       std::initializer_list<int32_t> triangles, TestEffect* effect)
{
    Triangles* mesh = new Triangles();
    mesh->localTransform = local;
    Vector3Buffer* positions = new Vector3Buffer(int32_t(points.size()));
    int32_t i = 0;
    for (const Vector3& point : points)
        positions->GetElements()[i++] = point;
    IntBuffer* indices = new IntBuffer(int32_t(triangles.size()));
    i = 0;
    for (int32_t index : triangles)
        indices->GetElements()[i++] = index;
    mesh->SetVertices(positions);
    mesh->SetIndices(indices);
    mesh->UpdateModelState(true, false);
    mesh->SetEffect(effect);
    EXPECT_EQ(SceneAuthoring::AttachChild(parent, mesh), 0);
    return mesh;
}

// A cube of half size `half` (1 unless given) around the node's origin: the same from
// every side.
inline Triangles* Cube(SceneNode& parent, const Transform& local, TestEffect* effect, float half = 1.0f)
{
    return Mesh(parent, local,
                { { -half, -half, -half }, { half, -half, -half }, { half, half, -half }, { -half, half, -half },
                  { -half, -half, half }, { half, -half, half }, { half, half, half }, { -half, half, half } },
                { 0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                  3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5 },
                effect);
}

} // namespace Vorn
