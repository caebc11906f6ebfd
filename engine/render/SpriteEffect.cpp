#include "engine/render/SpriteEffect.h"

#include "engine/core/Log.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/GeometryNodeEffectPass.h"
#include "engine/render/Renderer.h"
#include "engine/render/Technique.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GeometryNode.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(SpriteEffect, GeometryNodeEffect, "Vorn.SpriteEffect")

namespace {

class SpritePass : public GeometryNodeEffectPass {
public:
    explicit SpritePass(SpriteEffect* owner) : GeometryNodeEffectPass(owner), spriteEffect(*owner)
    {
        SpritePass::Refresh();
    }

    void Refresh() override
    {
        GeometryNodeEffectPass::Refresh();
        if (RenderStateBlock* block = renderStateBlock.Get()) {
            block->pointSprites = true;
            // Blended sprites test depth but leave it to what stands behind them.
            block->depthWrite = !block->alphaBlend;
        }
    }

    // Stage 0 keeps its default combine mode, modulate: texture times vertex colour. The
    // vertices are world positions, so the world matrix is the identity. Colours, point
    // sizes and coordinates are bound only when the geometry has them (a flare's quad has
    // no point sizes): a layout element that no buffer feeds would read whatever an
    // earlier draw left bound there. The indices are bound for geometry drawn indexed,
    // which a scene file may give a sprite effect too; points and flares draw without.
    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        GeometryNode* geometry = renderer ? renderer->GetCurrentGeometry() : nullptr;
        const Camera* camera = renderer ? renderer->GetCamera() : nullptr;
        if (!geometry || !camera)
            return StatusMissing;
        if (geometry->colors)
            renderer->SetColorStream(geometry->colors.Get());
        if (geometry->pointSizes)
            renderer->SetPointSizeStream(geometry->pointSizes.Get());
        renderer->SetPositionStream(geometry->vertices.Get());
        if (Buffer* coordinates = geometry->GetTextureCoordinates(0))
            renderer->SetTexCoordStream(coordinates, 0);
        renderer->SetIndices(geometry->indices.Get());
        renderer->SetTexture(spriteEffect.GetTexture(), 0);
        renderer->SetProjectionMatrix(camera->GetProjectionMatrix());
        renderer->SetViewMatrix(camera->GetViewMatrix());
        renderer->SetWorldMatrix(Matrix4::Identity());
        return StatusOk;
    }

private:
    SpriteEffect& spriteEffect;
};

// Any card that binds one texture.
class SpriteTechnique : public Technique {
public:
    explicit SpriteTechnique(SpriteEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        const Renderer* renderer = GetRenderer();
        if (!renderer || renderer->GetMaxSimultaneousTextures() < 1)
            return false;
        return passes.GetCount() > 0 || AddPass(new SpritePass(static_cast<SpriteEffect*>(effect))) == 0;
    }
};

} // namespace

SpriteEffect::SpriteEffect(const String& effectName) : GeometryNodeEffect(effectName)
{
    AddTechnique(new SpriteTechnique(this));
    sourceBlend = BlendSourceAlpha;
    RefreshPasses();
    destinationBlend = BlendOne;
    RefreshPasses();
}

Object* SpriteEffect::GetObjectByName(const String& wanted)
{
    if (Object* found = GeometryNodeEffect::GetObjectByName(wanted))
        return found;
    return texture ? texture->GetObjectByName(wanted) : nullptr;
}

void SpriteEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    GeometryNodeEffect::CollectObjectsByType(type, found);
    if (texture)
        texture->CollectObjectsByType(type, found);
}

int SpriteEffect::Save(Stream& stream)
{
    if (GeometryNodeEffect::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteObject(texture.Get()) != 0) {
        LogError("Невозможно сохранить текстуру. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int SpriteEffect::Load(Stream& stream)
{
    if (GeometryNodeEffect::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    BaseTexture* loaded = nullptr;
    if (stream.ReadOwnedObject(loaded) != 0) {
        LogError("Невозможно загрузить текстуру. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    SetTexture(loaded);
    return StatusOk;
}

} // namespace Vorn
