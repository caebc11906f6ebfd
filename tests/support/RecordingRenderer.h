// A null renderer that notes which device objects it was asked to release, made current
// through a linked-in module of its own, the way the saver makes its renderer current.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Matrix4.h"
#include "engine/core/Object.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/OcclusionQuery.h"
#include "engine/render/Pass.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/resources/Image.h"
#include "engine/resources/Buffer.h"
#include "engine/resources/ModuleManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

class RecordingRenderer : public NullRenderer {
public:
    void ReleaseBuffer(Buffer* buffer) override { Note("buffer", buffer); }
    void ReleaseTexture(BaseTexture* texture) override { Note("texture", texture); }
    void ReleaseShader(Shader* shader) override { Note("shader", shader); }
    void ReleasePass(Pass* pass) override { Note("pass", pass); }
    void ReleaseQuery(OcclusionQuery* query) override { Note("query", query); }
    int BeginScene() override { return lost ? 1 : 0; }
    int Present() override
    {
        ++presents;
        return 0;
    }
    // Drawing is noted as "pass NAME", "draw NAME" (the current geometry) and "light off".
    void SetPass(Pass* pass) override
    {
        events.push_back("pass " + std::string(pass->GetName().GetBuffer()));
        boundPositions = nullptr;
        boundIndices = nullptr;
    }
    void DrawCurrentGeometry() override
    {
        const GeometryNode* node = GetCurrentGeometry();
        events.push_back("draw " + std::string(node ? node->GetName().GetBuffer() : "?"));
        screen.push_back("geometry " + std::string(node ? node->GetName().GetBuffer() : "?"));
        if (node && !DrawStaysInside(*node))
            overreachingDraws.push_back(node->GetName().GetBuffer());
        if (onDraw)
            onDraw();
    }
    // Called at every draw of the current geometry, to look at the state it is drawn in.
    std::function<void()> onDraw;
    // The streams and indices the pass being applied binds for its draws.
    void SetPositionStream(Buffer* buffer) override { boundPositions = buffer; }
    void SetIndices(IntBuffer* buffer) override { boundIndices = buffer; }
    void DisableLight() override { events.push_back("light off"); }
    // As a device with a window of this size would report it.
    void SetWindowSize(int32_t width, int32_t height)
    {
        windowWidth = width;
        windowHeight = height;
    }
    // As a device of these shader models would report them (ShaderLevel codes).
    void SetShaderLevels(int32_t vertexLevel, int32_t pixelLevel)
    {
        vertexShaderLevel = vertexLevel;
        pixelShaderLevel = pixelLevel;
    }
    void SetMaxTextures(int32_t count) { maxSimultaneousTextures = count; }
    void SetMaxLights(int32_t count) { maxActiveLights = count; }
    void SetCubeTextures(bool supported) { cubeTextures = supported; }
    // As a device whose largest point size is above 1 (true) or not would report it.
    void SetDevicePointSprites(bool supported)
    {
        devicePointSprites = supported;
        ApplyPointSpriteLimit();
    }
    // The last values written to each vertex program register.
    void SetVertexShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount) override
    {
        for (int32_t i = 0; i < registerCount; ++i)
            vertexConstants[firstRegister + i] = { data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3] };
    }

    // Screen-level calls, in order, as "viewport X Y W H", "target NAME" / "target none",
    // "clear", "draw N" (Draw) and "geometry NAME" (DrawCurrentGeometry). The viewport is
    // tracked as a device would: 0 × 0 until set, the whole target after a target change.
    void SetViewport(float x, float y, float viewportWidth, float viewportHeight) override
    {
        viewport = { x, y, viewportWidth, viewportHeight };
        screen.push_back("viewport " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " +
                         std::to_string(int(viewportWidth)) + " " + std::to_string(int(viewportHeight)));
    }
    int32_t GetViewportWidth() override { return int32_t(viewport[2]); }
    int32_t GetViewportHeight() override { return int32_t(viewport[3]); }
    void SetRenderTarget(Texture* texture) override
    {
        if (texture) {
            const Image* image = texture->GetImage();
            targets.push_back({ image ? float(image->GetWidth()) : 0.0f, image ? float(image->GetHeight()) : 0.0f });
            screen.push_back("target " + std::string(texture->GetName().GetBuffer()));
        } else {
            if (!targets.empty())
                targets.pop_back();
            screen.push_back("target none");
        }
        const std::array<float, 2> size =
            targets.empty() ? std::array<float, 2>{ float(windowWidth), float(windowHeight) } : targets.back();
        viewport = { 0, 0, size[0], size[1] };
    }
    // A cube face as target: "cube FACE" / "cube none", sized as the cube's image. When a
    // face is let go of, the camera it was drawn with is noted in faceCameras.
    void SetCubeRenderTarget(int32_t face, CubeTexture* texture) override
    {
        if (texture) {
            const Image* image = texture->GetImage();
            targets.push_back({ image ? float(image->GetWidth()) : 0.0f, image ? float(image->GetHeight()) : 0.0f });
            screen.push_back("cube " + std::to_string(face));
        } else {
            if (!targets.empty())
                targets.pop_back();
            screen.push_back("cube none");
            if (const Camera* camera = GetCamera())
                faceCameras.push_back({ face, camera->GetWorldPosition(), camera->GetWorldDirection(),
                                        camera->GetWorldUp(), camera->GetFieldOfView() });
        }
        const std::array<float, 2> size =
            targets.empty() ? std::array<float, 2>{ float(windowWidth), float(windowHeight) } : targets.back();
        viewport = { 0, 0, size[0], size[1] };
    }
    // A depth target: "depth NAME BIAS SLOPE" / "depth none".
    void SetDepthRenderTarget(Texture* texture, float depthBias, float slopeScaledBias) override
    {
        screen.push_back(texture ? "depth " + std::string(texture->GetName().GetBuffer()) + " " +
                                       std::to_string(depthBias) + " " + std::to_string(slopeScaledBias)
                                 : std::string("depth none"));
    }
    // "streams NODE" for the current geometry, with the positions drawn noted.
    void DrawIndexedStreams(Buffer* positions, IntBuffer*, Vector4Buffer* stream1, Vector4Buffer*) override
    {
        const GeometryNode* node = GetCurrentGeometry();
        screen.push_back("streams " + std::string(node ? node->GetName().GetBuffer() : "?") +
                         (stream1 ? " skinned" : ""));
        streamPositions.push_back(positions);
    }
    std::vector<Buffer*> streamPositions;
    void SetDepthTextures(bool supported) { depthTextures = supported; }
    struct FaceCamera {
        int32_t face;
        Vector3 position, direction, up;
        float fieldOfView;
    };
    std::vector<FaceCamera> faceCameras;
    int Clear(int32_t flags, const Color& color, float depth, int32_t stencil) override
    {
        screen.push_back("clear");
        return NullRenderer::Clear(flags, color, depth, stencil);
    }
    void Draw(int32_t primitiveCount) override { screen.push_back("draw " + std::to_string(primitiveCount)); }
    void SetTexture(BaseTexture* texture, int32_t stage) override { textures[stage] = texture; }
    void SetTexCoordStream(Buffer* buffer, int32_t set) override { coordinateStreams[set] = buffer; }
    void SetNormalStream(Vector3Buffer* buffer) override { boundNormals = buffer; }
    void SetTextureMatrix(int32_t stage, const Matrix4& matrix) override { textureMatrices[stage] = matrix; }
    // The last values written to each pixel program register.
    void SetPixelShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount) override
    {
        for (int32_t i = 0; i < registerCount; ++i)
            pixelConstants[firstRegister + i] = { data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3] };
    }

    // A device draws the current geometry's vertex and index counts from the bound
    // positions and indices: the names of the draws that would read past the bound
    // indices, or take an index outside the bound positions or the stated vertex count.
    std::vector<std::string> overreachingDraws;
    Buffer* boundPositions = nullptr;
    IntBuffer* boundIndices = nullptr;

    // "kind ID" per release, in call order.
    std::vector<std::string> released;
    std::vector<std::string> events;
    std::map<int32_t, std::array<float, 4>> vertexConstants;
    std::vector<std::string> screen;
    std::array<float, 4> viewport{}; // x, y, width, height
    std::vector<std::array<float, 2>> targets; // sizes of the targets set, the window below them
    std::map<int32_t, BaseTexture*> textures;  // the last texture bound on each stage
    std::map<int32_t, Buffer*> coordinateStreams; // the last coordinate buffer bound on each stage
    std::map<int32_t, Matrix4> textureMatrices;   // the last texture matrix set on each stage
    std::map<int32_t, std::array<float, 4>> pixelConstants;
    Vector3Buffer* boundNormals = nullptr;
    bool lost = false;
    int presents = 0;

private:
    bool DrawStaysInside(const GeometryNode& node) const
    {
        if (!node.vertices || !node.indices)
            return true; // a device draws nothing
        if (!boundPositions || !boundIndices || boundIndices->GetCount() < node.indices->GetCount())
            return false;
        const int32_t numVertices = std::min(node.vertices->GetCount(), boundPositions->GetCount());
        for (int32_t i = 0; i < node.indices->GetCount(); ++i) {
            const int32_t index = boundIndices->GetElements()[i];
            if (index < 0 || index >= numVertices)
                return false;
        }
        return true;
    }

    template <class Owner>
    void Note(const char* kind, Owner* owner)
    {
        released.push_back(std::string(kind) + " " + std::to_string(static_cast<Object*>(owner)->GetID()));
        owner->ResetDeviceObject();
    }
};

// Makes a new RecordingRenderer the current renderer, registering its module whenever the
// module manager does not know it (an engine restart in another test empties the manager).
inline RecordingRenderer* MakeRecordingRendererCurrent()
{
    static RecordingRenderer* created = nullptr;
    const String moduleName("RecordingRenderer");
    if (!ModuleManager::FindModule(moduleName)) {
        StaticModule* module = new StaticModule(moduleName);
        const Pointer<Module> hold(module);
        module->AddFunction(String("CreateRenderer"), +[](Renderer** slot) {
            created = new RecordingRenderer();
            *slot = created;
            return 0;
        });
        if (ModuleManager::RegisterModule(module) != 0)
            return nullptr;
    }
    if (CreateRendererFromModule(moduleName) != 0)
        return nullptr;
    return created;
}

// A fixture whose tests each draw into a RecordingRenderer made current for the test and
// let go of after it; a derived fixture that needs a window size passes it on.
class RecordingRendererTest : public ::testing::Test {
protected:
    explicit RecordingRendererTest(int32_t width = 0, int32_t height = 0) : windowWidth(width), windowHeight(height) {}
    void SetUp() override
    {
        renderer = MakeRecordingRendererCurrent();
        ASSERT_NE(renderer, nullptr);
        if (windowWidth > 0)
            renderer->SetWindowSize(windowWidth, windowHeight);
    }
    void TearDown() override { DestroyRenderer(); }

    RecordingRenderer* renderer = nullptr;

private:
    int32_t windowWidth;
    int32_t windowHeight;
};

} // namespace Vorn
