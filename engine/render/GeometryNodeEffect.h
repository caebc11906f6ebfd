// The effect that decides how one geometry node looks. It carries the settings every
// concrete geometry effect shares: material, alpha test, blending, fog, vertex sway
// ("wind") and skinning. Blended geometry is not drawn in place: it goes through the
// renderer's sorted list and is drawn nearest first at the next flush.
#pragma once

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Pointer.h"
#include "engine/render/Effect.h"
#include "engine/render/RenderStateBlock.h"

namespace Vorn {

class CardSkin;
class Controller;
class GeometryNode;

class GeometryNodeEffect : public Effect {
    VORN_DECLARE_CLASS(GeometryNodeEffect)
public:
    // The class a loaded skin controller must be of (or derive from). It lives with the
    // animation, above this layer, so the load checks it by the name of its type record.
    static constexpr const char* SkinControllerType = "Vorn.SkinController";

    ~GeometryNodeEffect() override;

    // Streaming, after Object's part: wireframe, the four material colours, specular
    // power, alpha test and reference, a flags byte (bit 0 blended, bit 4 two-sided),
    // the blend factors, fog (flag, colour, density, exponent), wind (flag, amplitude,
    // speed) and the skin controller. windTime is not stored. A skin controller of another
    // class fails the load: the effect would switch off whatever that controller drives.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Controllers; advances windTime; hands skinning to the vertex shader or back to the
    // processor. Below vertex-shader level 2.0 the controller is let go and skins on the
    // processor for good. From 2.0 the card skins (the controller is switched off and only
    // computes bone matrices) while this effect's programs skin, the controller is a
    // CardSkin, it has no more bones than MaxCardBones and its streams fit the geometry;
    // otherwise the processor skins that mesh. The passes are refreshed when that changes.
    void Update(double elapsedSeconds) override;

    // Most bones the skinned vertex programs hold: four registers each from c8, below the
    // colour at c208.
    static constexpr int32_t MaxCardBones = 50;
    // Whether the card skins the owner now (as decided by the last Update).
    bool IsSkinningOnCard() const { return skinningOnCard; }
    // The skin controller as the card sees it, or null.
    CardSkin* GetCardSkin() const;
    // The geometry the skin controller deforms, or null.
    GeometryNode* GetSkinnedGeometry() const;

    // Settings that choose shader programs refresh the passes.
    void SetFogEnabled(bool enable);
    void SetWindEnabled(bool enable);
    // The old controller skins on the processor again; a new one is made active, and the
    // node it controls gets a bound that is never culled, since its vertices move on the
    // graphics card.
    void SetSkinController(Controller* controller);
    Controller* GetSkinController() const { return skinController.Get(); }
    bool IsFogEnabled() const { return fogEnabled; }
    bool IsWindEnabled() const { return windEnabled; }

    // The node that set this effect last. Several nodes may share one effect, so a pass
    // draws the renderer's current geometry, never the owner.
    GeometryNode* GetOwner() const { return owner; }
    void SetOwner(GeometryNode* node) { owner = node; }

    bool wireframe = false;
    Color materialDiffuse = Color(0.7f, 0.7f, 0.7f, 1.0f);
    Color materialAmbient = Color(0.2f, 0.2f, 0.2f, 1.0f);
    Color materialSpecular = Color(0.0f, 0.0f, 0.0f, 1.0f);
    Color materialEmissive = Color(0.0f, 0.0f, 0.0f, 1.0f);
    float specularPower = 1.0f;
    bool alphaTest = false;
    int32_t alphaReference = 1;                // 0 to 255
    bool blended = false;                      // alpha-blended, drawn through the sorted list
    int32_t sourceBlend = BlendSourceAlpha;    // a BlendFactor
    int32_t destinationBlend = BlendInverseSourceAlpha;
    Color fogColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    float fogDensity = 0.001f;
    float fogExponent = 2.0f;                  // 2 and above: squared exponential fog without programs
    // Consecutive, so that one shader constant register takes them as (x, y, z).
    float windAmplitude = 0.05f;
    float windSpeed = 1.0f;
    float windTime = 0.0f;                     // seconds, advanced by Update; not stored
    bool cullBackFaces = true;                 // false draws both sides

protected:
    explicit GeometryNodeEffect(const String& effectName = String());

    // Whether this effect's shader programs skin from bind-pose streams at the renderer's
    // current vertex-shader level; none do unless a derived effect says so.
    virtual bool ProgramsSkin() const { return false; }

    bool fogEnabled = false;
    bool windEnabled = false;
    Pointer<Controller> skinController; // null; skins the owner on the processor when active
    GeometryNode* owner = nullptr;      // raw: set by the geometry node's SetEffect
    bool skinningOnCard = false;        // the skinned programs are selected
};

VORN_REGISTER_CLASS(GeometryNodeEffect)

} // namespace Vorn
