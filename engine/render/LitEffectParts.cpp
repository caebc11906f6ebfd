/*
 * Turns a Light and a geometry node into the constants the lit programs read, packing four floats
 * per register. It also holds the passes and technique the lit effects share. A LitShaderPass
 * binds the textured surface, then writes either the per-vertex layout or the eye and fog plus a
 * pixel layout, chosen by the vertex shader level. LitFixedPass pushes and enables the light for
 * the fixed pipeline, and LitLightmapPass multiplies the lightmap over what was drawn.
 * LitTechnique checks device limits and makes its passes once.
 */
#include "engine/render/LitEffectParts.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/LightmapTextureEffect.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/Image.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

namespace {

// Register `index` occupies floats 4*index to 4*index+3, so the array must hold at least
// 4*(index+1) floats.
void Put(float* registers, int32_t index, const Color& color)
{
    const float values[4] = { color.r, color.g, color.b, color.a };
    std::memcpy(registers + 4 * index, values, sizeof values);
}

void Put(float* registers, int32_t index, float x, float y, float z, float w)
{
    const float values[4] = { x, y, z, w };
    std::memcpy(registers + 4 * index, values, sizeof values);
}

void Put(float* registers, int32_t index, const float (&values)[4])
{
    std::memcpy(registers + 4 * index, values, sizeof values);
}

} // namespace

LightTerms LightTermsFor(const Light* light, const GeometryNode& geometry)
{
    LightTerms terms;
    if (!light)
        return terms;
    terms.ambient = light->ambient;
    terms.diffuse = light->diffuse;
    terms.specular = light->specular;
    const Vector3 world = light->GetWorldDirection();
    // The light shines along its world direction, so the vector towards it is that direction
    // negated, carried into model space by the inverse of the world transform.
    const Vector3 model =
        geometry.worldTransform.ToMatrix().Inverse().TransformVector(Vector3(-world.x, -world.y, -world.z));
    const float length = std::sqrt(model.x * model.x + model.y * model.y + model.z * model.z);
    // The vector is normalised when its length is positive and finite. For example, a world
    // direction (0, -2, 0) with an identity transform gives length 2 and towards (0, 1, 0, 0). A
    // zero or non-finite length gives (0, 0, 1, 0).
    const bool usable = length > 0.0f && std::isfinite(length);
    terms.towards[0] = usable ? model.x / length : 0.0f;
    terms.towards[1] = usable ? model.y / length : 0.0f;
    terms.towards[2] = usable ? model.z / length : 1.0f;
    terms.towards[3] = 0.0f;
    return terms;
}

int SaveLightAfterFirstBase(int firstBaseStatus, Stream& stream, const Object& effect, LightHolder& holder)
{
    if (firstBaseStatus != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", effect.GetName().GetBuffer(), effect.GetID());
        return StatusFailed;
    }
    // The qualified call reaches the holder's own Save; a plain virtual call would dispatch to the
    // effect's override, which calls this helper again.
    if (holder.LightHolder::Save(stream) != 0) {
        LogError("Невозможно сохранить источник света. Имя[%s] ID[%d]", effect.GetName().GetBuffer(), effect.GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int LoadLightAfterFirstBase(int firstBaseStatus, Stream& stream, const Object& effect, LightHolder& holder)
{
    if (firstBaseStatus != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", effect.GetID());
        return StatusFailed;
    }
    if (holder.LightHolder::Load(stream) != 0) {
        LogError("Невозможно загрузить источник света. ID[%d] Имя[%s]", effect.GetID(), effect.GetName().GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

Buffer* TangentsOf(GeometryNode& geometry, int32_t coordinateSet)
{
    // Tangents that already exist are returned as they are, whatever set they were made from; the
    // set is used only to make missing ones.
    if (!geometry.tangents)
        geometry.UpdateModelTangents(coordinateSet);
    return geometry.tangents.Get();
}

LitShaderPass::LitShaderPass(TextureEffect* owner, LightHolder& lightHolder, const ShaderProgramTables& programTables)
    : GeometryShaderPass(owner, programTables), textured(*owner), holder(lightHolder)
{
}

bool LitShaderPass::LightsPerVertex(const Renderer& renderer)
{
    // Only exactly level 1 lights per vertex; every other level takes the per-pixel path.
    return renderer.GetVertexShaderLevel() == ShaderLevel1;
}

void LitShaderPass::BindTexturedSurface(Renderer& renderer, const GeometryNode& geometry) const
{
    renderer.SetIndices(geometry.indices.Get());
    renderer.SetTexCoordStream(geometry.GetTextureCoordinates(textured.GetTextureCoordinateSet()), 0);
    renderer.SetTexture(textured.GetTexture(), 0);
    renderer.SetPositionStream(geometry.vertices.Get());
    renderer.SetNormalStream(geometry.normals.Get());
}

int LitShaderPass::ApplyPerVertexLight(Renderer& renderer, const LightTerms& terms, bool withWind)
{
    const RenderStateBlock* block = renderStateBlock.Get();
    if (!block)
        return StatusMissing;
    // The eye is written as a point (w = 1). Register index 0 here is the header's c8, and the
    // last vector packs fog density, fog exponent, wind amplitude and wind speed.
    const Vector4 eye = EyeInModelSpace(renderer);
    float vectors[4 * 11];
    Put(vectors, 0, block->materialAmbient);
    Put(vectors, 1, block->materialDiffuse);
    Put(vectors, 2, block->materialSpecular);
    Put(vectors, 3, block->materialEmissive);
    Put(vectors, 4, block->specularPower, 0.0f, 0.0f, 0.0f);
    Put(vectors, 5, terms.ambient);
    Put(vectors, 6, terms.diffuse);
    Put(vectors, 7, terms.specular);
    Put(vectors, 8, terms.towards);
    Put(vectors, 9, eye.x, eye.y, eye.z, 1.0f);
    Put(vectors, 10, textured.fogDensity, textured.fogExponent, textured.windAmplitude, textured.windSpeed);
    return ApplyModelConstants(renderer, vectors, 11, withWind);
}

int LitShaderPass::ApplyEyeAndFog(Renderer& renderer, bool withWind)
{
    // Writes two registers: the eye as a point, then one vector holding fog density and exponent
    // with the wind's amplitude and speed.
    const Vector4 eye = EyeInModelSpace(renderer);
    float vectors[4 * 2];
    Put(vectors, 0, eye.x, eye.y, eye.z, 1.0f);
    Put(vectors, 1, textured.fogDensity, textured.fogExponent, textured.windAmplitude, textured.windSpeed);
    return ApplyModelConstants(renderer, vectors, 2, withWind);
}

int LitShaderPass::ApplyEyeLightAndFog(Renderer& renderer, const LightTerms& terms)
{
    const Vector4 eye = EyeInModelSpace(renderer);
    float vectors[4 * 3];
    Put(vectors, 0, eye.x, eye.y, eye.z, 1.0f);
    // The light's direction sits between the eye and the fog vector, which puts the fog one
    // register later than in ApplyEyeAndFog.
    Put(vectors, 1, terms.towards);
    Put(vectors, 2, textured.fogDensity, textured.fogExponent, textured.windAmplitude, textured.windSpeed);
    return ApplyModelConstants(renderer, vectors, 3);
}

void LitShaderPass::SetPixelLight(Renderer& renderer, const LightTerms& terms) const
{
    const RenderStateBlock* block = renderStateBlock.Get();
    // Without a state block nothing is written and no status tells the caller; the registers keep
    // what they held.
    if (!block)
        return;
    float pixel[4 * 10];
    Put(pixel, 0, terms.specular);
    Put(pixel, 1, block->materialSpecular);
    Put(pixel, 2, terms.towards);
    Put(pixel, 3, 0.0f, 0.0f, 0.0f, 0.0f);
    Put(pixel, 4, block->specularPower, 0.0f, 0.0f, 0.0f);
    Put(pixel, 5, block->materialAmbient);
    Put(pixel, 6, terms.ambient);
    Put(pixel, 7, block->materialDiffuse);
    Put(pixel, 8, terms.diffuse);
    Put(pixel, 9, block->materialEmissive);
    renderer.SetPixelShaderConstants(0, pixel, 10);
}

void LitShaderPass::SetBumpPixelLight(Renderer& renderer, const LightTerms& terms, int32_t first) const
{
    const RenderStateBlock* block = renderStateBlock.Get();
    if (!block)
        return;
    float pixel[4 * 9];
    Put(pixel, 0, block->materialAmbient);
    Put(pixel, 1, terms.ambient);
    Put(pixel, 2, block->materialDiffuse);
    Put(pixel, 3, terms.diffuse);
    Put(pixel, 4, 0.5f, 2.0f, 0.0f, 0.0f);
    Put(pixel, 5, terms.specular);
    Put(pixel, 6, block->materialSpecular);
    Put(pixel, 7, block->specularPower, 0.0f, 0.0f, 0.0f);
    Put(pixel, 8, block->materialEmissive);
    renderer.SetPixelShaderConstants(first, pixel, 9);
}

LitFixedPass::LitFixedPass(TextureEffect* owner, LightHolder& lightHolder)
    : GeometryNodeEffectPass(owner), textured(*owner), holder(lightHolder)
{
}

int LitFixedPass::Apply()
{
    Renderer* renderer = GetRenderer();
    const GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
    const Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    // A current geometry and a camera are both required; without either, nothing is bound.
    if (!geometry || !camera)
        return StatusMissing;
    renderer->SetPositionStream(geometry->vertices.Get());
    renderer->SetNormalStream(geometry->normals.Get());
    renderer->SetIndices(geometry->indices.Get());
    renderer->SetTexCoordStream(geometry->GetTextureCoordinates(textured.GetTextureCoordinateSet()), 0);
    // With no light, a white texel replaces the texture so the lit vertex colour shows alone;
    // White may answer null when the texel cannot be made.
    renderer->SetTexture(holder.GetLight() ? textured.GetTexture() : White(), 0);
    renderer->SetProjectionMatrix(camera->GetProjectionMatrix());
    renderer->SetViewMatrix(camera->GetViewMatrix());
    renderer->SetWorldMatrix(geometry->worldTransform.ToMatrix());
    // The light, even a null one, is pushed before it is enabled; a failed push answers
    // StatusNoMemory and leaves the light not enabled.
    if (renderer->GetEnabledLights().Append(holder.GetLight()) != 0)
        return StatusNoMemory;
    renderer->EnableLight(holder.GetLight());
    return StatusOk;
}

Texture* LitFixedPass::White()
{
    // The texel is made on first need and kept. If the image cannot be made, nothing is kept and
    // the next call tries again. The three bytes set are the single RGB texel.
    if (!white) {
        const Pointer<Image> texel = new (std::nothrow) Image(String("white"), PixelRgb, 1, 1);
        if (!texel || !texel->GetData())
            return nullptr;
        std::memset(texel->GetData(), 255, 3);
        white = new (std::nothrow) Texture(String("white"), texel.Get());
    }
    return white.Get();
}

LitLightmapPass::LitLightmapPass(LightmapTextureEffect* owner) : GeometryNodeEffectPass(owner), lightmapped(*owner)
{
    // The qualified call runs this class's Refresh at construction, so the blend and depth
    // settings hold from the start.
    LitLightmapPass::Refresh();
}

void LitLightmapPass::Refresh()
{
    GeometryNodeEffectPass::Refresh();
    if (RenderStateBlock* block = renderStateBlock.Get()) {
        block->alphaBlend = true;
        // Set after the base refresh each time. The result is destination x source + destination x
        // 0, that is, the frame buffer times the lightmap; CompareEqual limits it to pixels whose
        // depth matches what the lit pass left.
        block->sourceBlend = BlendDestinationColor;
        block->destinationBlend = BlendZero;
        block->depthFunction = CompareEqual;
    }
}

int LitLightmapPass::Apply()
{
    Renderer* renderer = GetRenderer();
    const GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
    const Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    if (!geometry || !camera)
        return StatusMissing;
    renderer->SetPositionStream(geometry->vertices.Get());
    renderer->SetIndices(geometry->indices.Get());
    // The lightmap is the only texture, on stage 0 with its own coordinate set; no normals are
    // bound.
    renderer->SetTexCoordStream(geometry->GetTextureCoordinates(lightmapped.GetLightmapCoordinateSet()), 0);
    renderer->SetTexture(lightmapped.GetLightmap(), 0);
    renderer->SetProjectionMatrix(camera->GetProjectionMatrix());
    renderer->SetViewMatrix(camera->GetViewMatrix());
    renderer->SetWorldMatrix(geometry->worldTransform.ToMatrix());
    return StatusOk;
}

LitTechnique::LitTechnique(Effect* owner, const Needs& techniqueNeeds, MakePass first, MakePass second)
    : Technique(owner), needs(techniqueNeeds), makers{ first, second }
{
}

bool LitTechnique::Validate()
{
    const Renderer* renderer = GetRenderer();
    // Fails without a renderer, without programs when they are needed, or with fewer texture
    // stages or active lights than the technique asks for.
    if (!renderer || (needs.programs && !RendererRunsPrograms()) ||
        renderer->GetMaxSimultaneousTextures() < needs.textures || renderer->GetMaxActiveLights() < needs.lights)
        return false;
    if (passes.GetCount() > 0)
        return true;
    for (MakePass make : makers)
        if (make && effect && AddPass(make(*effect)) != 0) {
            passes.Clear();
            return false;
        }
    return passes.GetCount() > 0;
}

} // namespace Vorn
