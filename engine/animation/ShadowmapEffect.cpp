/*
 * Shadows the owner's geometry by drawing it a second time in the shadow colour wherever a point
 * lies hidden from the light according to the depth texture held as the shadow map. The effect
 * offers two techniques: an unshadowed one that is always valid, and a shadow technique that is
 * valid only on a renderer with depth textures and that refreshes the list of receivers each time
 * it validates. In the shadow technique, the scene pass only binds the effect's quad, and the
 * receive pass then redraws every receiving geometry node itself with one of three vertex programs
 * (plain, wind-swayed or skinned) and a pixel program that scales the shadow colour's alpha by how
 * far the point is hidden. The constructor builds the quad, a 128 x 128 depth map and a colour
 * target of the same size. Save and Load write and read the light, the map, the shadow settings
 * and the casters in one fixed order.
 */
#include "engine/animation/ShadowmapEffect.h"

#include <cstdio>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/CardSkin.h"
#include "engine/render/GeometryNodeEffect.h"
#include "engine/render/GeometryShaderPass.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Technique.h"
#include "engine/resources/Buffer.h"
#include "engine/resources/Image.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GeometryNode.h"
#include "engine/scene/SceneNode.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(ShadowmapEffect, SceneNodeEffect, "Vorn.ShadowmapEffect")

namespace {

// The receive pass's programs. The vertex programs write the shadow colour to the diffuse
// output and the projective shadow-map coordinates to texture coordinate set 1, which
// stage 1 samples with projected coordinates: the card compares the point's depth from the
// light with the map's and answers 1 where the point is lit.

// c0-c3 world x view x projection, c4-c7 world x shadow matrix, c8 the shadow colour.
const char PlainReceiveProgram[] = "vs_1_1\n"
                                   "dcl_position v0\n"
                                   "\tmov oD0, c8\n"
                                   "\tmul r0, v0.y, c1\n"
                                   "\tmad r0, v0.x, c0, r0\n"
                                   "\tmad r0, v0.z, c2, r0\n"
                                   "\tmad oPos, v0.w, c3, r0\n"
                                   "\tmul r0, v0.y, c5\n"
                                   "\tmad r0, v0.x, c4, r0\n"
                                   "\tmad r0, v0.z, c6, r0\n"
                                   "\tmad oT1, v0.w, c7, r0\n";

// c0-c3 view x projection, the bones from c4 (four registers each, the index times four
// selecting them), c204-c207 the shadow matrix, c208 the shadow colour. The four weights
// are used as they come; the skinned position is in world space.
const char SkinnedReceiveProgram[] = "vs_2_0\n"
                                     "def c209, 4, 1, 0, 0\n"
                                     "dcl_blendindices v2\n"
                                     "dcl_blendweight v1\n"
                                     "dcl_position v0\n"
                                     "\tmov oD0, c208\n"
                                     "\tfrc r0, v2\n"
                                     "\tadd r0, v2, -r0\n"
                                     "\tmul r2, r0, c209.x\n"
                                     "\tmova a0.x, r2.w\n"
                                     "\tmul r0, v0.y, c[a0.x + 5]\n"
                                     "\tmad r0, v0.x, c[a0.x + 4], r0\n"
                                     "\tmad r0, v0.z, c[a0.x + 6], r0\n"
                                     "\tmad r1, v0.w, c[a0.x + 7], r0\n"
                                     "\tmova a0.y, r2.z\n"
                                     "\tmul r0, v0.y, c[a0.y + 5]\n"
                                     "\tmad r0, v0.x, c[a0.y + 4], r0\n"
                                     "\tmad r0, v0.z, c[a0.y + 6], r0\n"
                                     "\tmad r0, v0.w, c[a0.y + 7], r0\n"
                                     "\tmova a0.z, r2.x\n"
                                     "\tmul r3, v0.y, c[a0.z + 5]\n"
                                     "\tmad r3, v0.x, c[a0.z + 4], r3\n"
                                     "\tmad r3, v0.z, c[a0.z + 6], r3\n"
                                     "\tmad r4, v0.w, c[a0.z + 7], r3\n"
                                     "\tmova a0.w, r2.y\n"
                                     "\tmul r3, v0.y, c[a0.w + 5]\n"
                                     "\tmad r3, v0.x, c[a0.w + 4], r3\n"
                                     "\tmad r3, v0.z, c[a0.w + 6], r3\n"
                                     "\tmad r2, v0.w, c[a0.w + 7], r3\n"
                                     "\tmul r2, r2, v1.y\n"
                                     "\tmad r2, r4, v1.x, r2\n"
                                     "\tmad r0, r0, v1.z, r2\n"
                                     "\tmad r2, r1, v1.w, r0\n"
                                     "\tmov r1.xyz, r2.xyzz\n"
                                     "\tmov r1.w, c209.y\n"
                                     "\tmul r0, r1.y, c1\n"
                                     "\tmad r0, r1.x, c0, r0\n"
                                     "\tmad r0, r1.z, c2, r0\n"
                                     "\tmad oPos, r1.w, c3, r0\n"
                                     "\tmul r0, r2.y, c205\n"
                                     "\tmad r0, r2.x, c204, r0\n"
                                     "\tmad r0, r2.z, c206, r0\n"
                                     "\tmad oT1, r2.w, c207, r0\n";

// The plain program's registers with the wind (amplitude, speed, time) in c9: the position
// swayed as the geometry effects sway it, the shadow-map coordinates from the unswayed one.
const char SwayReceiveProgram[] = "vs_1_1\n"
                                  "def c10, 0.50770003, 0.421, 1.31415, 0.30000001\n"
                                  "def c12, 0, 0.5, 1, 0\n"
                                  "def c13, 0.25, -9, 0.75, 0.15915494\n"
                                  "def c14, 24.980804, -24.980804, -60.145809, 60.145809\n"
                                  "def c15, 85.453789, -85.453789, -64.939354, 64.939354\n"
                                  "def c16, 19.739208, -19.739208, -1, 1\n"
                                  "def c11, 0.6, 0, 0, 0\n"
                                  "dcl_position v0\n"
                                  "\tmov oD0, c8\n"
                                  "\tmov r1.xyz, c9\n"
                                  "\tmul r0.x, c10.x, v0.x\n"
                                  "\tmad r0.x, r1.y, r1.z, r0.x\n"
                                  "\tmad r0.x, -c10.y, v0.z, r0.x\n"
                                  "\tmad r4.xy, c13.w, r0.x, -c13.x\n"
                                  "\texpp r4.y, r4.x\n"
                                  "\tadd r0.xyz, c12.xyz, -r4.y\n"
                                  "\tmul r3.xyz, r0.xyz, r0.xyz\n"
                                  "\tslt r2.x, r4.y, c13.x\n"
                                  "\tsge r0.xyw, r4.y, c13.yz\n"
                                  "\tmov r2.yz, r0.xxyw\n"
                                  "\tdp3 r2.y, r2.xyz, c16.zwz\n"
                                  "\tmad r0.xyz, c14.xyx, r3.xyz, c14.zwz\n"
                                  "\tmad r0.xyz, r0.xyz, r3.xyz, c15.xyx\n"
                                  "\tmad r0.xyz, r0.xyz, r3.xyz, c15.zwz\n"
                                  "\tmad r0.xyz, r0.xyz, r3.xyz, c16.xyx\n"
                                  "\tmad r0.xyz, r0.xyz, r3.xyz, c16.zwz\n"
                                  "\tdp3 r3.x, r0.xyz, -r2.xyz\n"
                                  "\tmul r0.x, r3.x, r1.x\n"
                                  "\tmul r2.x, c10.z, r1.y\n"
                                  "\tmul r1.w, c10.w, v0.y\n"
                                  "\tmad r1.w, r2.x, r1.z, r1.w\n"
                                  "\tmad r1.w, -c11.x, v0.z, r1.w\n"
                                  "\tmul r5.xy, c13.w, r1.w\n"
                                  "\texpp r5.y, r5.x\n"
                                  "\tadd r2.xyz, c12.xyz, -r5.y\n"
                                  "\tmul r4.xyz, r2.xyz, r2.xyz\n"
                                  "\tslt r3.x, r5.y, c13.x\n"
                                  "\tsge r2.xyw, r5.y, c13.yz\n"
                                  "\tmov r3.yz, r2.xxyw\n"
                                  "\tdp3 r3.y, r3.xyz, c16.zwz\n"
                                  "\tmad r2.xyz, c14.xyx, r4.xyz, c14.zwz\n"
                                  "\tmad r2.xyz, r2.xyz, r4.xyz, c15.xyx\n"
                                  "\tmad r2.xyz, r2.xyz, r4.xyz, c15.zwz\n"
                                  "\tmad r2.xyz, r2.xyz, r4.xyz, c16.xyx\n"
                                  "\tmad r2.xyz, r2.xyz, r4.xyz, c16.zwz\n"
                                  "\tdp3 r4.x, r2.xyz, -r3.xyz\n"
                                  "\tmul r0.z, r4.x, r1.x\n"
                                  "\tmov r0.yw, c12.x\n"
                                  "\tmad r1, r0, v0.y, v0\n"
                                  "\tmul r0, r1.y, c1\n"
                                  "\tmad r0, r1.x, c0, r0\n"
                                  "\tmad r0, r1.z, c2, r0\n"
                                  "\tmad oPos, r1.w, c3, r0\n"
                                  "\tmul r0, v0.y, c5\n"
                                  "\tmad r0, v0.x, c4, r0\n"
                                  "\tmad r0, v0.z, c6, r0\n"
                                  "\tmad oT1, v0.w, c7, r0\n";

// The shadow colour, its alpha scaled by how far the point is hidden from the light.
const char ReceivePixelProgram[] = "ps.1.1\n"
                                   "def c0, 1.000000, 0.000000, 0.000000, 0.000000\n"
                                   "tex t1\n"
                                   "dp3 t0.rgb, c0, t1\n"
                                   "mov_sat t0.a, t0.b\n"
                                   "mul r0.rgb, v0, 1-t0.a\n"
                                   "+ mul r0.a, v0.a, 1-t0.a\n";

// Bones the skinned program holds: its registers from c4 stop below the shadow matrix at c204.
constexpr int32_t MaxReceiveBones = 50;

// The quad as the current geometry with its streams bound, drawn with no primitives: the
// renderer builds the pass's layout and recorded states from it.
void BindQuad(Renderer& renderer, Triangles& quad)
{
    renderer.SetCurrentGeometry(&quad);
    renderer.SetIndices(quad.indices.Get());
    renderer.SetPositionStream(quad.vertices.Get());
}

// The receive programs carry a point through a matrix one row at a time (x times the first
// row, plus y times the second, ...): the rows go in as they are, not transposed.
void SetMatrix(Renderer& renderer, int32_t firstRegister, const Matrix4& matrix)
{
    renderer.SetVertexShaderConstants(firstRegister, matrix.m, 4);
}

// First pass of the shadow technique: it binds the quad and draws no primitives, returning
// PassDraw as the unshadowed pass does, or StatusMissing when there is no renderer or the quad
// could not be built.
class ScenePass : public Pass {
public:
    explicit ScenePass(ShadowmapEffect& owner) : effect(owner) {}

    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        Triangles* quad = effect.GetQuad();
        if (!renderer || !quad)
            return StatusMissing;
        BindQuad(*renderer, *quad);
        renderer->Draw(0);
        return PassDraw;
    }

private:
    ShadowmapEffect& effect;
};

// Second pass: owns the receive programs and a one-element buffer, and draws each receiver itself.
// Members that failed to allocate stay null, and Apply then returns StatusMissing instead of
// drawing.
class ReceivePass : public Pass {
public:
    explicit ReceivePass(ShadowmapEffect& owner)
        : effect(owner), plain(new (std::nothrow) VertexShader()), sway(new (std::nothrow) VertexShader()),
          skinned(new (std::nothrow) VertexShader()), pixel(new (std::nothrow) PixelShader()),
          placeholder(new (std::nothrow) Vector4Buffer(1))
    {
        if (plain)
            plain->SetSource(PlainReceiveProgram);
        if (sway)
            sway->SetSource(SwayReceiveProgram);
        if (skinned)
            skinned->SetSource(SkinnedReceiveProgram);
        if (pixel)
            pixel->SetSource(ReceivePixelProgram);
        // Blending puts the shadow colour over the lit surface, and with depth writes off the
        // overlay leaves the depth buffer as the scene pass left it.
        if (RenderStateBlock* block = renderStateBlock.Get()) {
            block->alphaBlend = true;
            block->depthWrite = false;
            // At or in front of what the scene pass left: the receivers' own programs and
            // these reach the same depth by other instructions, and a card need not round
            // them alike, so an equal test misses most of the surface.
            block->depthFunction = CompareLessEqual;
            // Clamping keeps coordinates just past the map's edge from wrapping onto texels of the
            // opposite side, and projected coordinates divide the oT1 output by its w, as the
            // shadow matrix needs.
            TextureStage& stage = block->stages[1];
            stage.addressU = stage.addressV = stage.addressW = TextureStage::AddressClamp;
            stage.texCoordGeneration = TextureStage::CoordinatesProjected;
        }
    }

    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        Triangles* quad = effect.GetQuad();
        // Every program is needed, because any receiver may take the plain, swayed or skinned
        // path.
        if (!renderer || !quad || !plain || !sway || !skinned || !pixel || !placeholder)
            return StatusMissing;
        BindQuad(*renderer, *quad);
        // The placeholder stands as both blend-weight and blend-index stream for this
        // zero-primitive draw; skinned receivers bind their own weights and indices when they are
        // drawn.
        renderer->SetBlendWeightStream(placeholder.Get());
        renderer->SetBlendIndexStream(placeholder.Get());
        renderer->Draw(0);
        // Stage 1 is the stage whose state was set in the constructor and the one the pixel
        // program samples as t1.
        renderer->SetTexture(effect.GetShadowMap(), 1);
        renderer->SetPixelShader(pixel.Get());
        const Camera* camera = renderer->GetCamera();
        // Without a camera there is no matrix to place receivers with; PassSkipChildren is still
        // returned, so nothing else is drawn for this pass.
        if (!camera)
            return PassSkipChildren;
        // Despite its name this holds view x projection; the plain path multiplies the world
        // matrix in front of it, while the skinned path uses it alone.
        const Matrix4& view = camera->GetViewProjectionMatrix();
        const Color& shade = effect.shadowColor;
        // Receivers are gathered at validation, so a node added since then is not shadowed until
        // the technique validates again; null entries and nodes that are not geometry are skipped.
        for (int32_t i = 0; i < effect.receivers.GetCount(); ++i) {
            Node* node = effect.receivers.Get(i);
            if (!node || !node->IsKindOf(GeometryNode::TYPE))
                continue;
            GeometryNode& receiver = static_cast<GeometryNode&>(*node);
            // A node without an effect is drawn as an unswayed, unskinned mesh.
            GeometryNodeEffect* own = receiver.GetEffect();
            CardSkin* skin = own ? own->GetCardSkin() : nullptr;
            Buffer* positions = receiver.vertices.Get();
            // The skinned program is used only when the skin has bones and fits the card's limit
            // of MaxReceiveBones (50); any other skin falls through to the plain or swayed path
            // with the node's own vertices.
            if (skin && positions && skin->GetBoneCount() > 0 &&
                skin->FitsCard(positions->GetCount(), MaxReceiveBones)) {
                // The skin matrices must be brought up to date before GetSkinMatrices is read
                // below.
                skin->ComputeSkinMatrices();
                renderer->SetVertexShader(skinned.Get());
                renderer->SetCurrentGeometry(&receiver);
                // Skinned positions come out in world space, so only view x projection goes in
                // c0-c3, with no world matrix.
                SetMatrix(*renderer, 0, view);
                const Matrix4* bones = skin->GetSkinMatrices();
                for (int32_t bone = 0; bones && bone < skin->GetBoneCount(); ++bone)
                    SetMatrix(*renderer, 4 + 4 * bone, bones[bone]);
                // Again without a world matrix, because the skinned point is already in world
                // space.
                SetMatrix(*renderer, 204, effect.shadowMatrix);
                GeometryShaderPass::SetVectorConstant(*renderer, 208, shade.r, shade.g, shade.b, shade.a);
                // The skin's bind vertices, weights and bone indices are drawn instead of the
                // node's own position buffer.
                renderer->DrawIndexedStreams(skin->GetBindVertices(), receiver.indices.Get(), skin->GetWeights(),
                                             skin->GetBoneIndices());
                // Keeps a skinned receiver from also being drawn by the unskinned path below.
                continue;
            }
            // Rows go in untransposed and a point multiplies them as a row vector, so world x view
            // applies the world transform first.
            const Matrix4 world = receiver.worldTransform.ToMatrix();
            // Swaying needs the node's effect to exist and to have its wind on; otherwise the
            // plain program, with the same registers minus c9, is used.
            const bool swaying = own && own->IsWindEnabled();
            renderer->SetVertexShader(swaying ? sway.Get() : plain.Get());
            renderer->SetCurrentGeometry(&receiver);
            SetMatrix(*renderer, 0, world * view);
            SetMatrix(*renderer, 4, world * effect.shadowMatrix);
            GeometryShaderPass::SetVectorConstant(*renderer, 8, shade.r, shade.g, shade.b, shade.a);
            // c9 holds x amplitude, y speed and z time, with w unused, as the sway program reads
            // them.
            if (swaying)
                GeometryShaderPass::SetVectorConstant(*renderer, 9, own->windAmplitude, own->windSpeed, own->windTime,
                                                      0.0f);
            // Unskinned draws pass no weight or index streams.
            renderer->DrawIndexedStreams(positions, receiver.indices.Get(), nullptr, nullptr);
        }
        // The receivers have been drawn here, so the pass's children are not drawn again.
        return PassSkipChildren;
    }

    VertexShader* GetPlainProgram() const { return plain.Get(); }

private:
    ShadowmapEffect& effect;
    Pointer<VertexShader> plain;
    Pointer<VertexShader> sway;
    Pointer<VertexShader> skinned;
    Pointer<PixelShader> pixel;
    Pointer<Vector4Buffer> placeholder;
};

// Valid only when the renderer offers depth textures, since the map is a depth texture that stage
// 1 compares against.
class ShadowTechnique : public Technique {
public:
    explicit ShadowTechnique(ShadowmapEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        const Renderer* renderer = GetRenderer();
        if (!renderer || !renderer->HasDepthTextures())
            return false;
        // The owner handed to the constructor is the ShadowmapEffect, so the cast holds for this
        // technique.
        ShadowmapEffect& shadows = *static_cast<ShadowmapEffect*>(effect);
        // Passes are added only on the first validation, in the order scene pass then receive
        // pass; a failed add makes the technique invalid.
        if (passes.GetCount() == 0 && (AddPass(new (std::nothrow) ScenePass(shadows)) != 0 ||
                                       AddPass(new (std::nothrow) ReceivePass(shadows)) != 0))
            return false;
        // The receiver list is rebuilt on every validation, not only on the first.
        shadows.CollectReceivers();
        return true;
    }
};

// The only pass of the unshadowed technique: it sets the quad as current geometry and draws no
// primitives, binding no streams.
class UnshadowedPass : public Pass {
public:
    explicit UnshadowedPass(ShadowmapEffect& owner) : effect(owner) {}

    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        if (!renderer || !effect.GetQuad())
            return StatusMissing;
        renderer->SetCurrentGeometry(effect.GetQuad());
        renderer->Draw(0);
        return PassDraw;
    }

private:
    ShadowmapEffect& effect;
};

// Valid whenever it holds its pass, whatever the renderer supports.
class UnshadowedTechnique : public Technique {
public:
    explicit UnshadowedTechnique(ShadowmapEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        return passes.GetCount() > 0 ||
               AddPass(new (std::nothrow) UnshadowedPass(*static_cast<ShadowmapEffect*>(effect))) == 0;
    }
};

// The smallest positive normal float: an empty sphere that any receiver's replaces.
constexpr float TinyRadius = 1.17549435e-38f;
// The radius a skinned mesh's bound carries: it is never culled, and never fitted.
constexpr float EndlessRadius = 3.40282347e38f;

} // namespace

// The receivers' bound starts as a sphere of TinyRadius at the origin, so it stays in place until
// ComputeReceiversBound finds a usable receiver.
ShadowmapEffect::ShadowmapEffect(const String& effectName)
    : SceneNodeEffect(effectName), receiversBound(new (std::nothrow) SphereBoundingVolume(Vector3(0, 0, 0), TinyRadius))
{
    // The quad is six indexed vertices making two triangles that cover -1 to 1 in x and y at z 0.
    // If any part fails to allocate, all three parts are freed and the quad stays empty, so every
    // pass reports StatusMissing.
    Triangles* square = new (std::nothrow) Triangles();
    Vector3Buffer* corners = new (std::nothrow) Vector3Buffer(6);
    IntBuffer* order = new (std::nothrow) IntBuffer(6);
    if (square && corners && order && corners->GetElements() && order->GetElements()) {
        // Triangles (-1,-1) (1,1) (1,-1) and (-1,-1) (-1,1) (1,1), indexed 0 to 5 in order.
        const Vector3 points[6] = { { -1, -1, 0 }, { 1, 1, 0 }, { 1, -1, 0 }, { -1, -1, 0 }, { -1, 1, 0 }, { 1, 1, 0 } };
        for (int32_t i = 0; i < 6; ++i) {
            corners->GetElements()[i] = points[i];
            order->GetElements()[i] = i;
        }
        square->SetVertices(corners);
        square->SetIndices(order);
        quad = square;
    } else {
        delete square;
        delete corners;
        delete order;
        LogError("Недостаточно памяти для создания эффекта теней. ID[%d]", GetID());
    }
    // The default map is a 128 x 128 PixelNone image in a texture. If the texture fails, the image
    // is freed and the effect is left with no map.
    Image* depth = new (std::nothrow) Image(String(), PixelNone, 128, 128);
    Texture* map = depth ? new (std::nothrow) Texture(String(), depth, 0) : nullptr;
    if (map) {
        SetShadowMap(map);
        char mapName[32];
        // The name is "Shadowmap " followed by the texture's ID; snprintf cuts it to 31 characters
        // and always ends it with a null.
        std::snprintf(mapName, sizeof mapName, "Shadowmap %d", static_cast<int>(map->GetID()));
        map->SetName(String(mapName));
    } else {
        delete depth;
    }
    // The unshadowed technique is added before the shadow technique.
    AddTechnique(new (std::nothrow) UnshadowedTechnique(this));
    AddTechnique(new (std::nothrow) ShadowTechnique(this));
}

ShadowmapEffect::~ShadowmapEffect() = default;

// The colour target is always dropped and remade at the new map's size, for example an RGBA target
// of 512 x 512 for a 512 x 512 map. A texture without an image gives a 0 x 0 target. A null
// texture, or a failed allocation, leaves no colour target.
void ShadowmapEffect::SetShadowMap(Texture* texture)
{
    if (texture != shadowMap.Get())
        shadowMap = texture;
    colorTarget = nullptr;
    if (!texture)
        return;
    const Image* image = texture->GetImage();
    const int32_t width = image ? image->GetWidth() : 0, height = image ? image->GetHeight() : 0;
    Image* colors = new (std::nothrow) Image(String(), PixelRgba, width, height);
    Texture* target = colors ? new (std::nothrow) Texture(String(), colors, 0) : nullptr;
    if (!target) {
        delete colors;
        LogError("Недостаточно памяти для создания цели отрисовки теней. ID[%d]", GetID());
        return;
    }
    colorTarget = target;
}

// Adds the shadow map's objects of the type to those that Object's own collection finds.
void ShadowmapEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    Object::CollectObjectsByType(type, found);
    if (shadowMap)
        shadowMap->CollectObjectsByType(type, found);
}

// The list is cleared first, so it is empty when the effect has no owner. The cast holds because
// only GeometryNode objects are requested from the owner.
void ShadowmapEffect::CollectReceivers()
{
    receivers.Clear();
    if (!owner)
        return;
    Array<Object*> found(0, 64);
    owner->CollectObjectsByType(GeometryNode::TYPE, found);
    for (int32_t i = 0; i < found.GetCount(); ++i)
        receivers.Add(static_cast<Node*>(found[i]));
}

// Only sphere bounds count. The first usable one is copied and later ones grow the bound to
// contain them; if no receiver qualifies, the bound keeps its previous value.
void ShadowmapEffect::ComputeReceiversBound()
{
    if (!receiversBound)
        return;
    bool first = true;
    for (int32_t i = 0; i < receivers.GetCount(); ++i) {
        const Node* node = receivers.Get(i);
        const BoundingVolume* bound = node ? node->GetWorldBound() : nullptr;
        if (!bound || bound->GetBoundType() != BoundSphere)
            continue;
        // The negated test also skips a NaN radius along with EndlessRadius, since neither
        // compares below EndlessRadius.
        if (!(static_cast<const SphereBoundingVolume*>(bound)->GetRadius() < EndlessRadius))
            continue;
        if (first)
            receiversBound->CopyFrom(bound);
        else
            receiversBound->GrowToContain(bound);
        first = false;
    }
}

// Written in this order: the Object part, light, map, colour, warp flag, depth bias, slope-scaled
// bias, warp threshold, then casters. Load reads the same order, so both must change together.
int ShadowmapEffect::Save(Stream& stream)
{
    const char* name = GetName().GetBuffer();
    if (Object::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    if (stream.WriteObject(light.Get()) != 0) {
        LogError("Невозможно сохранить источник света. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    if (stream.WriteObject(shadowMap.Get()) != 0) {
        LogError("Невозможно сохранить шадамап. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    // These five writes are not checked one by one; the stream's status is read once after them.
    stream.WriteColor(shadowColor);
    stream.WriteBool(perspectiveWarp);
    stream.WriteFloat(depthBias);
    stream.WriteFloat(slopeScaledBias);
    stream.WriteFloat(warpThreshold);
    if (stream.GetStatus() != 0) {
        LogError("Невозможно сохранить источник света. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    if (casters.Save(stream) != 0) {
        LogError("Невозможно сохранить узлы. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    return StatusOk;
}

// Reads the fields in Save's order; the light and map are set through SetLight and SetShadowMap,
// so the colour target is rebuilt at the loaded map's size.
int ShadowmapEffect::Load(Stream& stream)
{
    if (Object::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    const char* name = GetName().GetBuffer();
    Light* loadedLight = nullptr;
    if (stream.ReadOwnedObject(loadedLight) != 0) {
        LogError("Невозможно загрузить источник света. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    SetLight(loadedLight);
    Texture* loadedMap = nullptr;
    if (stream.ReadOwnedObject(loadedMap) != 0) {
        LogError("Невозможно загрузить карту теней. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    // A null loaded map leaves the effect with no map and no colour target.
    SetShadowMap(loadedMap);
    stream.ReadColor(shadowColor);
    stream.ReadBool(perspectiveWarp);
    stream.ReadFloat(depthBias);
    stream.ReadFloat(slopeScaledBias);
    stream.ReadFloat(warpThreshold);
    // One status check covers the colour, the flag and the three floats; on failure, fields
    // already read keep their loaded values.
    if (stream.GetStatus() != 0) {
        LogError("Невозможно загрузить цвет тени. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    if (casters.Load(stream) != 0) {
        LogError("Невозможно загрузить узлы. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    return StatusOk;
}

} // namespace Vorn
