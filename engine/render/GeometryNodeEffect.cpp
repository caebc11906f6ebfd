/*
 * Holds the behaviour every geometry effect shares. Update advances the sway clock and decides,
 * each frame, whether the skin controller or the vertex programs deform the mesh. The fog, wind
 * and skin-controller setters refresh the passes, since they change which programs are chosen.
 * Save and Load stream the shared settings in one fixed order that both must keep. Load clamps or
 * replaces values from a file that the device could not use.
 */
#include "engine/render/GeometryNodeEffect.h"

#include "engine/core/Controller.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/CardSkin.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/GeometryNode.h"
#include "engine/scene/SphereBoundingVolume.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(GeometryNodeEffect, Effect, "Vorn.GeometryNodeEffect")

namespace {

// The flags byte: the low four bits say blended, the high four bits say two-sided.
constexpr int32_t FlagBlended = 0x01;
// Load accepts any bit in a nibble. For example, a flags byte of 0x11 reads back as blended and
// two-sided.
constexpr int32_t FlagTwoSided = 0x10;

// A blend code no device knows would reach the renderer from a damaged file; such a record
// keeps ordinary alpha blending and says so.
void CheckBlendFactor(int32_t& factor, int32_t fallback, const GeometryNodeEffect& effect)
{
    // Valid codes run from 0 up to BlendFactorCount minus one. Anything else is logged and swapped
    // for the fallback.
    if (factor >= 0 && factor < BlendFactorCount)
        return;
    LogWarning("Неизвестный коэффициент смешивания [%d] заменён на [%d]. ID[%d] Имя[%s]", factor, fallback,
               effect.GetID(), effect.GetName().GetBuffer());
    factor = fallback;
}

} // namespace

GeometryNodeEffect::GeometryNodeEffect(const String& effectName) : Effect(effectName) {}

GeometryNodeEffect::~GeometryNodeEffect() = default;

void GeometryNodeEffect::Update(double elapsedSeconds)
{
    UpdateControllers(elapsedSeconds);
    // The clock advances even without a skin controller, so sway keeps moving.
    windTime += static_cast<float>(elapsedSeconds);
    Renderer* renderer = GetRenderer();
    if (!skinController || !renderer)
        return;
    const int32_t level = renderer->GetVertexShaderLevel();
    // Letting the controller go reactivates it for processor skinning. With the controller then
    // null, this check is never reached again.
    if (level != ShaderLevel2 && level != ShaderLevel3) {
        SetSkinController(nullptr);
        return;
    }
    CardSkin* skin = GetCardSkin();
    const GeometryNode* geometry = GetSkinnedGeometry();
    // Missing geometry or vertices give a count of 0, which rules out card skinning.
    const int32_t vertexCount = geometry && geometry->vertices ? geometry->vertices->GetCount() : 0;
    const bool onCard = skin && ProgramsSkin() && vertexCount > 0 && skin->FitsCard(vertexCount, MaxCardBones);
    // The controller runs exactly when the processor skins, so the mesh is never deformed twice.
    skinController->SetActive(!onCard);
    // Passes are rebuilt only when the decision flips, not every frame.
    if (onCard != skinningOnCard) {
        skinningOnCard = onCard;
        RefreshPasses();
    }
}

CardSkin* GeometryNodeEffect::GetCardSkin() const
{
    return dynamic_cast<CardSkin*>(skinController.Get());
}

GeometryNode* GeometryNodeEffect::GetSkinnedGeometry() const
{
    Object* controlled = skinController ? skinController->GetControlledObject() : nullptr;
    return controlled && controlled->IsKindOf(GeometryNode::TYPE) ? static_cast<GeometryNode*>(controlled) : nullptr;
}

void GeometryNodeEffect::SetFogEnabled(bool enable)
{
    fogEnabled = enable;
    RefreshPasses();
}

void GeometryNodeEffect::SetWindEnabled(bool enable)
{
    windEnabled = enable;
    RefreshPasses();
}

void GeometryNodeEffect::SetSkinController(Controller* controller)
{
    // The outgoing controller is switched back on before it is replaced.
    if (skinController)
        skinController->SetActive(true);
    skinController = controller;
    // The next Update decides again whether the card skins.
    skinningOnCard = false;
    RefreshPasses();
    if (!controller)
        return;
    controller->SetActive(true);
    Object* controlled = controller->GetControlledObject();
    if (controlled && controlled->IsKindOf(Node::TYPE)) {
        Node* node = static_cast<Node*>(controlled);
        if (BoundingVolume* bound = node->GetWorldBound()) {
            // A sphere at the origin with a radius of MaxFloat contains everything, so culling
            // never rejects the node.
            const SphereBoundingVolume everywhere(Vector3(), MaxFloat);
            bound->CopyFrom(&everywhere);
        }
        node->worldBoundUpdate = false;
    }
}

int GeometryNodeEffect::Save(Stream& stream)
{
    // A nonzero result from the base part stops the save before any field is written.
    if (Object::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    stream.WriteBool(wireframe);
    stream.WriteColor(materialDiffuse);
    stream.WriteColor(materialAmbient);
    stream.WriteColor(materialSpecular);
    stream.WriteColor(materialEmissive);
    stream.WriteFloat(specularPower);
    stream.WriteBool(alphaTest);
    stream.WriteInt32(alphaReference);
    // Two-sided geometry sets the high nibble. For example, blended with both faces drawn writes
    // 0x11.
    stream.WriteInt8((blended ? FlagBlended : 0) | (cullBackFaces ? 0 : FlagTwoSided));
    stream.WriteInt32(sourceBlend);
    stream.WriteInt32(destinationBlend);
    stream.WriteBool(fogEnabled);
    stream.WriteColor(fogColor);
    stream.WriteFloat(fogDensity);
    stream.WriteFloat(fogExponent);
    stream.WriteBool(windEnabled);
    stream.WriteFloat(windAmplitude);
    stream.WriteFloat(windSpeed);
    stream.WriteObject(skinController.Get());
    // A failed write is not success: the caller would otherwise report a broken file saved.
    return stream.GetStatus() == StatusOk ? StatusOk : StatusFailed;
}

int GeometryNodeEffect::Load(Stream& stream)
{
    if (Object::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    // Fields are read in the same order Save writes them. Where a read's result is checked, the
    // value is only validated or applied if the read returned 0.
    stream.ReadBool(wireframe);
    stream.ReadColor(materialDiffuse);
    stream.ReadColor(materialAmbient);
    stream.ReadColor(materialSpecular);
    stream.ReadColor(materialEmissive);
    stream.ReadFloat(specularPower);
    stream.ReadBool(alphaTest);
    // The alpha test compares against 0 to 255.
    if (stream.ReadInt32(alphaReference) == 0)
        alphaReference = alphaReference < 0 ? 0 : alphaReference > 255 ? 255 : alphaReference;
    int8_t flags = 0;
    // Without a successful read, blended and cullBackFaces keep their current values.
    if (stream.ReadInt8(flags) == 0) {
        blended = (flags & 0x0F) != 0;
        cullBackFaces = (flags & 0xF0) == 0;
    }
    if (stream.ReadInt32(sourceBlend) == 0)
        CheckBlendFactor(sourceBlend, BlendSourceAlpha, *this);
    if (stream.ReadInt32(destinationBlend) == 0)
        CheckBlendFactor(destinationBlend, BlendInverseSourceAlpha, *this);
    bool fog = false;
    // Fog and wind go through their setters, so the passes match the loaded flags.
    if (stream.ReadBool(fog) == 0)
        SetFogEnabled(fog);
    stream.ReadColor(fogColor);
    stream.ReadFloat(fogDensity);
    stream.ReadFloat(fogExponent);
    bool wind = false;
    if (stream.ReadBool(wind) == 0)
        SetWindEnabled(wind);
    stream.ReadFloat(windAmplitude);
    stream.ReadFloat(windSpeed);
    Controller* controller = nullptr;
    // A controller is installed only when it was read and its type matches SkinControllerType.
    if (stream.ReadOwnedObject(controller) == 0 && stream.CheckObjectType(controller, String(SkinControllerType)) == 0)
        SetSkinController(controller);
    // Any earlier read failure shows in the stream status and fails the whole load.
    return stream.GetStatus() == StatusOk ? StatusOk : StatusFailed;
}

} // namespace Vorn
