// The shape every shader pass of the geometry effects shares: one vertex and one pixel
// program whose texts come from the effect class's program tables. Refresh picks the texts
// for the renderer's shader levels and the effect's options (sway, skinning); the shaders
// assemble them the next time they are bound.
#pragma once

#include <cstdint>

#include "engine/core/Pointer.h"
#include "engine/render/GeometryNodeEffectPass.h"
#include "engine/render/Shader.h"

namespace Vorn {

struct Matrix4;
struct Vector4;
class Renderer;

// Program texts of one variant, indexed by ShaderLevel (0 for 1.x, 1 for 2.0, 2 for 3.0).
struct ShaderProgramPair {
    static constexpr int32_t LevelCount = 3;
    const char* vertex[LevelCount];
    const char* pixel[LevelCount];
};

// The three variants of an effect class: sway when wind is on, else skinned when a skin
// controller is set, else plain.
struct ShaderProgramTables {
    ShaderProgramPair sway;
    ShaderProgramPair skinned;
    ShaderProgramPair plain;
};

// Whether the current renderer runs vertex and pixel programs at all: what every shader
// technique of the geometry effects asks before it validates.
bool RendererRunsPrograms();

class GeometryShaderPass : public GeometryNodeEffectPass {
public:
    // The tables live for the whole run; the pass does not copy them.
    GeometryShaderPass(GeometryNodeEffect* owner, const ShaderProgramTables& programTables,
                       const String& passName = String());

    // Copies the effect's settings and gives each shader its program for the current
    // renderer; a level the tables do not cover leaves the shader without a program.
    void Refresh() override;

    VertexShader* GetVertexShader() const { return vertexShader.Get(); }
    PixelShader* GetPixelShader() const { return pixelShader.Get(); }

    // Vertex constants shared by the shader passes. Matrices go in transposed, four
    // registers each, since the programs multiply a row vector by the registers' rows.
    static void SetMatrixConstants(Renderer& renderer, int32_t firstRegister, const Matrix4& matrix);
    static void SetVectorConstant(Renderer& renderer, int32_t reg, float x, float y, float z, float w);
    // The eye (the camera's world position) in the current geometry's model space, w = 1;
    // the origin when there is no geometry or camera.
    static Vector4 EyeInModelSpace(const Renderer& renderer);

protected:
    // The variant for the effect's options; sway wins over skinning.
    const ShaderProgramPair& SelectPrograms() const;
    // Whether the effect's skin controller hands bone matrices and blend streams to the
    // vertex program (the effect decides it at its update).
    bool SkinsOnCard() const;
    // Binds the vertex program, writes the plain constant layout (c0-c3 world x view x
    // projection, c4-c7 world x view, c8 colour, c9 fog and sway factors, c10 the sway
    // state when wind is on) for the current geometry and camera, then binds the pixel
    // program. Non-zero when there is no geometry or camera to draw with.
    int ApplyPlainConstants(Renderer& renderer, const Color& color);
    // The same shape with other registers after the matrices: binds the vertex program,
    // writes c0-c3 world x view x projection, c4-c7 world x view and `vectorCount`
    // registers from c8, then (amplitude, speed, time, 0) in the register after them when
    // wind is on (unless `withWind` is false, for programs that do not sway), and binds the
    // pixel program. At most MaxModelVectors registers.
    static constexpr int32_t MaxModelVectors = 12;
    int ApplyModelConstants(Renderer& renderer, const float* vectors, int32_t vectorCount, bool withWind = true);
    // The skinned counterpart: binds the skin's bind-pose vertices, weights and bone
    // indices as the position and blend streams (after any streams the pass bound before),
    // the vertex program, c0-c3 view x projection, c4-c7 view, the skin matrices from c8
    // (four registers each), c208 colour, c209 the fog factors, then the pixel program.
    // Non-zero, binding nothing, when there is no geometry, camera or fitting skin.
    int ApplySkinnedConstants(Renderer& renderer, const Color& color);

    const ShaderProgramTables& tables;
    Pointer<VertexShader> vertexShader;
    Pointer<PixelShader> pixelShader;
};

} // namespace Vorn
