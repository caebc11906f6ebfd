// A renderer that accepts every call and draws nothing: the engine runs on it without a
// graphics device (tools, native tests), made by name from the linked-in module "Null".
// It has no display modes, so no window opens on it; devices it is asked to create
// succeed without one.
#pragma once

#include "engine/core/Status.h"
#include "engine/render/Renderer.h"

namespace Vorn {

class NullRenderer : public Renderer {
public:
    NullRenderer() = default;

    int CreateDevice(int32_t, const String&, WindowHandle, int32_t, int32_t, int32_t, int32_t) override { return StatusOk; }
    int ReleaseDevice() override { return StatusOk; }
    void ReleaseBuffer(Buffer*) override {}
    void ReleaseTexture(BaseTexture*) override {}
    void ReleaseShader(Shader*) override {}
    void ReleasePass(Pass*) override {}
    void ReleaseQuery(OcclusionQuery*) override {}
    void BeginQuery(OcclusionQuery*) override {}
    void EndQuery(OcclusionQuery*) override {}
    void SetTexture(BaseTexture*, int32_t) override {}
    void SetVertexShader(VertexShader*) override {}
    void SetVertexShaderConstants(int32_t, const float*, int32_t) override {}
    void SetPixelShader(PixelShader*) override {}
    void SetPixelShaderConstants(int32_t, const float*, int32_t) override {}
    void SetTexCoordStream(Buffer*, int32_t) override {}
    void SetColorStream(ColorBuffer*) override {}
    void SetPositionStream(Buffer*) override {}
    void SetPointSizeStream(FloatBuffer*) override {}
    void SetNormalStream(Vector3Buffer*) override {}
    void SetBlendWeightStream(Vector4Buffer*) override {}
    void SetBlendIndexStream(Vector4Buffer*) override {}
    void SetIndices(IntBuffer*) override {}
    void SetPass(Pass*) override {}
    void DrawCurrentGeometry() override {}
    void DrawIndexedStreams(Buffer*, IntBuffer*, Vector4Buffer*, Vector4Buffer*) override {}
    void Draw(int32_t) override {}
    int Clear(int32_t flags, const Color& color, float, int32_t) override
    {
        if (flags & ClearColor)
            clearColor = color;
        return StatusOk;
    }
    int BeginScene() override { return StatusOk; }
    int Present() override { return StatusOk; }
    void GetWorldMatrix(Matrix4& matrix) override { matrix = world; }
    void SetWorldMatrix(const Matrix4& matrix) override { world = matrix; }
    void GetViewMatrix(Matrix4& matrix) override { matrix = view; }
    void SetViewMatrix(const Matrix4& matrix) override { view = matrix; }
    void GetProjectionMatrix(Matrix4& matrix) override { matrix = projection; }
    void SetProjectionMatrix(const Matrix4& matrix) override { projection = matrix; }
    void GetTextureMatrix(int32_t, Matrix4& matrix) override { matrix = Matrix4(); }
    void SetTextureMatrix(int32_t, const Matrix4&) override {}
    void EnableLight(Light*) override {}
    void DisableLight() override {}
    void SetCubeRenderTarget(int32_t, CubeTexture*) override {}
    void SetRenderTarget(Texture*) override {}
    void SetDepthRenderTarget(Texture*, float, float) override {}
    int32_t GetViewportWidth() override { return 0; }
    int32_t GetViewportHeight() override { return 0; }
    void SetViewport(float, float, float, float) override {}
    void SetGamma(int32_t) override {}

private:
    Matrix4 world;
    Matrix4 view;
    Matrix4 projection;
};

// The "Null" module's "CreateRenderer": StatusFailed when a current renderer already
// exists, when the slot is null or when memory runs out; otherwise a new null renderer is
// stored in the slot and the result is StatusOk.
int CreateNullRenderer(Renderer** slot);

} // namespace Vorn
