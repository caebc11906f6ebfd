/*
 * Chooses and feeds the vertex and pixel programs of the geometry shader passes. Refresh picks one
 * program pair from the effect class's tables by the effect's options and the renderer's shader
 * levels. A subclass's Apply then binds its streams and textures and calls one of the
 * Apply…Constants helpers, which read the renderer's current geometry and camera. Those helpers
 * bind the vertex program, write the vertex constants and bind the pixel program last.
 */
#include "engine/render/GeometryShaderPass.h"

#include <cstring>

#include "engine/core/Matrix4.h"
#include "engine/core/Status.h"
#include "engine/resources/Buffer.h"
#include "engine/render/CardSkin.h"
#include "engine/render/GeometryNodeEffect.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

namespace {

// A level outside 0 to LevelCount - 1, such as a negative one, gives null, so the shader is left
// with no program text instead of reading past the table.
const char* ProgramAt(const char* const (&texts)[ShaderProgramPair::LevelCount], int32_t level)
{
    return level >= 0 && level < ShaderProgramPair::LevelCount ? texts[level] : nullptr;
}

} // namespace

bool RendererRunsPrograms()
{
    // With no renderer this returns false, so callers that test it first may dereference the
    // renderer afterwards.
    const Renderer* renderer = GetRenderer();
    return renderer && renderer->GetVertexShaderLevel() != ShaderNone && renderer->GetPixelShaderLevel() != ShaderNone;
}

// This constructor sets no program text. The shaders receive their texts at the first Refresh made
// after construction, because the base constructor ran only its own Refresh.
GeometryShaderPass::GeometryShaderPass(GeometryNodeEffect* owner, const ShaderProgramTables& programTables,
                                       const String& passName)
    : GeometryNodeEffectPass(owner, passName), tables(programTables), vertexShader(new VertexShader()),
      pixelShader(new PixelShader())
{
}

void GeometryShaderPass::Refresh()
{
    // The base part runs first, so the render state block already matches the effect before the
    // programs are chosen.
    GeometryNodeEffectPass::Refresh();
    const Renderer* renderer = GetRenderer();
    // Without a renderer there are no levels to index by, so the shaders keep the texts they had.
    if (!effect || !renderer || !vertexShader || !pixelShader)
        return;
    const ShaderProgramPair& programs = SelectPrograms();
    vertexShader->SetSource(ProgramAt(programs.vertex, renderer->GetVertexShaderLevel()));
    pixelShader->SetSource(ProgramAt(programs.pixel, renderer->GetPixelShaderLevel()));
}

const ShaderProgramPair& GeometryShaderPass::SelectPrograms() const
{
    // Wind is tested first, so an effect with wind and a skin controller still gets the sway
    // programs.
    if (effect->IsWindEnabled())
        return tables.sway;
    // The skinned programs read bone matrices and blend streams that only a fitting skin
    // controller supplies; otherwise it skins on the processor and the plain programs draw
    // its output.
    if (effect->GetSkinController() && SkinsOnCard())
        return tables.skinned;
    return tables.plain;
}

bool GeometryShaderPass::SkinsOnCard() const
{
    return effect && effect->IsSkinningOnCard();
}

void GeometryShaderPass::SetMatrixConstants(Renderer& renderer, int32_t firstRegister, const Matrix4& matrix)
{
    // Four registers, written as the 16 floats of the transposed matrix.
    renderer.SetVertexShaderConstants(firstRegister, matrix.Transposed().m, 4);
}

void GeometryShaderPass::SetVectorConstant(Renderer& renderer, int32_t reg, float x, float y, float z, float w)
{
    const float vector[4] = { x, y, z, w };
    renderer.SetVertexShaderConstants(reg, vector, 1);
}

int GeometryShaderPass::ApplyPlainConstants(Renderer& renderer, const Color& color)
{
    if (!effect)
        return StatusMissing;
    // Two registers: c8 holds r, g, b, a and c9 holds fog density, fog exponent, wind amplitude
    // and wind speed.
    const float vectors[8] = { color.r,           color.g,           color.b,                 color.a,
                               effect->fogDensity, effect->fogExponent, effect->windAmplitude, effect->windSpeed };
    return ApplyModelConstants(renderer, vectors, 2);
}

int GeometryShaderPass::ApplyModelConstants(Renderer& renderer, const float* vectors, int32_t vectorCount,
                                            bool withWind)
{
    const GeometryNode* geometry = renderer.GetCurrentGeometry();
    const Camera* camera = renderer.GetCamera();
    // The count check keeps the copy within `constants`. That array has room for 8 matrix
    // registers plus MaxModelVectors vector registers, which is 80 floats.
    if (!effect || !geometry || !camera || vectorCount < 0 || vectorCount > MaxModelVectors)
        return StatusMissing;
    renderer.SetVertexShader(vertexShader.Get());
    // The matrices and the vectors after them are consecutive, so they go to the device in
    // one call per draw.
    const Matrix4 worldView = geometry->worldTransform.ToMatrix() * camera->GetViewMatrix();
    // The first matrix carries vertices from model space to clip space, and the second from model
    // space to eye space. Both are transposed, just as SetMatrixConstants transposes.
    const Matrix4 matrices[2] = { (worldView * camera->GetProjectionMatrix()).Transposed(), worldView.Transposed() };
    float constants[4 * (8 + MaxModelVectors)];
    std::memcpy(constants, matrices[0].m, sizeof matrices[0].m);
    std::memcpy(constants + 16, matrices[1].m, sizeof matrices[1].m);
    if (vectorCount > 0)
        std::memcpy(constants + 32, vectors, sizeof(float) * 4 * size_t(vectorCount));
    // For example, with vectorCount 3, c0 to c10 go to the device in one call. When wind is on,
    // the sway register follows at c11.
    renderer.SetVertexShaderConstants(0, constants, 8 + vectorCount);
    if (withWind && effect->IsWindEnabled())
        SetVectorConstant(renderer, 8 + vectorCount, effect->windAmplitude, effect->windSpeed, effect->windTime, 0.0f);
    renderer.SetPixelShader(pixelShader.Get());
    return StatusOk;
}

Vector4 GeometryShaderPass::EyeInModelSpace(const Renderer& renderer)
{
    const GeometryNode* geometry = renderer.GetCurrentGeometry();
    const Camera* camera = renderer.GetCamera();
    if (!geometry || !camera)
        return Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    // The inverse of the world transform carries the camera's world position back into model
    // space.
    const Vector3 eye = geometry->worldTransform.ToMatrix().Inverse().TransformPoint(camera->GetWorldPosition());
    return Vector4(eye.x, eye.y, eye.z, 1.0f);
}

int GeometryShaderPass::ApplySkinnedConstants(Renderer& renderer, const Color& color)
{
    const GeometryNode* geometry = renderer.GetCurrentGeometry();
    const Camera* camera = renderer.GetCamera();
    CardSkin* skin = effect ? effect->GetCardSkin() : nullptr;
    // All of these checks run before anything is bound, so a failure leaves the renderer's streams
    // and programs unchanged.
    if (!geometry || !camera || !skin || !geometry->vertices)
        return StatusMissing;
    // The streams were checked at the effect's update; code may have swapped them since.
    if (!skin->FitsCard(geometry->vertices->GetCount(), GeometryNodeEffect::MaxCardBones))
        return StatusFailed;
    // The skin matrices are computed before they are read below and before the bind-pose streams
    // are bound.
    skin->ComputeSkinMatrices();
    renderer.SetPositionStream(skin->GetBindVertices());
    renderer.SetBlendWeightStream(skin->GetWeights());
    renderer.SetBlendIndexStream(skin->GetBoneIndices());
    renderer.SetVertexShader(vertexShader.Get());

    // The bones start right after the eight matrix registers, four registers each. The colour
    // follows the full MaxCardBones range whatever the actual bone count, so its register stays
    // fixed.
    constexpr int32_t FirstBoneRegister = 8;
    constexpr int32_t ColorRegister = FirstBoneRegister + 4 * GeometryNodeEffect::MaxCardBones;
    const Matrix4& view = camera->GetViewMatrix();
    // Unlike the plain layout, these matrices hold no world transform of the geometry, only view
    // and projection.
    const Matrix4 matrices[2] = { (view * camera->GetProjectionMatrix()).Transposed(), view.Transposed() };
    float constants[4 * 8];
    std::memcpy(constants, matrices[0].m, sizeof matrices[0].m);
    std::memcpy(constants + 16, matrices[1].m, sizeof matrices[1].m);
    renderer.SetVertexShaderConstants(0, constants, 8);
    const int32_t boneCount = skin->GetBoneCount();
    const Matrix4* bones = skin->GetSkinMatrices();
    float boneConstants[16 * GeometryNodeEffect::MaxCardBones];
    for (int32_t i = 0; i < boneCount && bones; ++i) {
        const Matrix4 transposed = bones[i].Transposed();
        std::memcpy(boneConstants + 16 * i, transposed.m, sizeof transposed.m);
    }
    // The bone registers are sent in one call of 4 x boneCount registers. With no bones, or no
    // matrices, that call is skipped.
    if (boneCount > 0 && bones)
        renderer.SetVertexShaderConstants(FirstBoneRegister, boneConstants, 4 * boneCount);
    const float vectors[8] = { color.r,           color.g,           color.b,                 color.a,
                               effect->fogDensity, effect->fogExponent, effect->windAmplitude, effect->windSpeed };
    renderer.SetVertexShaderConstants(ColorRegister, vectors, 2);
    renderer.SetPixelShader(pixelShader.Get());
    return StatusOk;
}

} // namespace Vorn
