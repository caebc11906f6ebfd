// Geometry effect passes: what Refresh copies from the effect into the render state
// block, which setters refresh the chosen technique's passes, technique choice by the
// renderer's shader levels, and who skins at each vertex shader level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/SkinController.h"
#include "engine/animation/TargetCameraController.h"
#include "engine/core/Stream.h"
#include "engine/render/GeometryNodeEffect.h"
#include "engine/render/GeometryNodeEffectPass.h"
#include "engine/render/Renderer.h"
#include "engine/render/Technique.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/SampleClasses.h"

using namespace Vorn;

namespace {

// A geometry effect with no techniques of its own.
class PlainEffect : public GeometryNodeEffect {
public:
    explicit PlainEffect(const String& effectName = String()) : GeometryNodeEffect(effectName) {}
    bool programsSkin = false; // what ProgramsSkin answers from vertex-shader level 2.0

protected:
    bool ProgramsSkin() const override { return programsSkin; }
};

class BlockPass : public GeometryNodeEffectPass {
public:
    explicit BlockPass(GeometryNodeEffect* owner) : GeometryNodeEffectPass(owner, String("block")) {}
    int Apply() override { return 0; }
    void Refresh() override
    {
        GeometryNodeEffectPass::Refresh();
        ++refreshes;
    }
    int refreshes = 0;
};

// Runs when the renderer's vertex shaders reach a level (ShaderNone: always).
class LevelTechnique : public Technique {
public:
    explicit LevelTechnique(int32_t level) : required(level) {}
    bool Validate() override
    {
        ++validations;
        const int32_t level = GetRenderer()->GetVertexShaderLevel();
        if (required != ShaderNone && (level == ShaderNone || level < required))
            return false;
        if (passes.GetCount() == 0)
            AddPass(new BlockPass(static_cast<GeometryNodeEffect*>(GetEffect())));
        return true;
    }
    BlockPass* GetBlockPass() const { return static_cast<BlockPass*>(GetPass(0)); }

    int32_t required;
    int validations = 0;
};

class EffectPassTest : public RecordingRendererTest {};

void ExpectColor(const Color& actual, const Color& expected, const char* label)
{
    EXPECT_EQ(actual.r, expected.r) << label;
    EXPECT_EQ(actual.g, expected.g) << label;
    EXPECT_EQ(actual.b, expected.b) << label;
    EXPECT_EQ(actual.a, expected.a) << label;
}

} // namespace

TEST_F(EffectPassTest, RefreshCopiesTheEffectSettingsIntoTheBlock)
{
    Pointer<PlainEffect> effect = new PlainEffect();
    effect->materialDiffuse = Color(0.1f, 0.2f, 0.3f, 0.4f);
    effect->materialAmbient = Color(0.5f, 0.6f, 0.7f, 0.8f);
    effect->materialSpecular = Color(0.9f, 0.8f, 0.7f, 0.6f);
    effect->materialEmissive = Color(0.05f, 0.15f, 0.25f, 0.35f);
    effect->specularPower = 12.5f;
    effect->wireframe = true;
    effect->alphaTest = true;
    effect->alphaReference = 200;
    effect->blended = true;
    effect->sourceBlend = BlendOne;
    effect->destinationBlend = BlendZero;
    effect->fogColor = Color(0.25f, 0.5f, 0.75f, 1.0f);
    effect->fogDensity = 0.02f;
    effect->cullBackFaces = false;
    effect->SetFogEnabled(true);

    Pointer<BlockPass> pass = new BlockPass(effect.Get());
    EXPECT_TRUE(pass->IsChanged());
    EXPECT_EQ(pass->GetEffect(), effect.Get());
    const RenderStateBlock* block = pass->GetRenderStateBlock();
    ASSERT_NE(block, nullptr);
    ExpectColor(block->materialDiffuse, effect->materialDiffuse, "diffuse");
    ExpectColor(block->materialAmbient, effect->materialAmbient, "ambient");
    ExpectColor(block->materialSpecular, effect->materialSpecular, "specular");
    ExpectColor(block->materialEmissive, effect->materialEmissive, "emissive");
    ExpectColor(block->fogColor, effect->fogColor, "fog colour");
    EXPECT_EQ(block->specularPower, 12.5f);
    EXPECT_TRUE(block->wireframe);
    EXPECT_TRUE(block->alphaTest);
    EXPECT_EQ(block->alphaReference, 200);
    EXPECT_EQ(block->alphaFunction, CompareGreaterEqual);
    EXPECT_TRUE(block->alphaBlend);
    EXPECT_EQ(block->sourceBlend, BlendOne);
    EXPECT_EQ(block->destinationBlend, BlendZero);
    EXPECT_EQ(block->fogDensity, 0.02f);
    EXPECT_TRUE(block->fog);
    EXPECT_FALSE(block->cull);

    // Later changes reach the block only through Refresh; fields the effect does not carry
    // keep what the pass set, except table fog, which is always per vertex.
    pass->SetChanged(false);
    pass->GetRenderStateBlock()->fogTable = true;
    pass->GetRenderStateBlock()->depthWrite = false;
    effect->cullBackFaces = true;
    effect->blended = false;
    EXPECT_FALSE(block->cull);
    pass->Refresh();
    EXPECT_TRUE(pass->IsChanged());
    EXPECT_TRUE(block->cull);
    EXPECT_FALSE(block->alphaBlend);
    EXPECT_FALSE(block->fogTable);
    EXPECT_FALSE(block->depthWrite);
}

// The programs raise density x depth to the exponent; without them the pipeline has the
// powers 1 and 2, and the default exponent 2 must fog alike on both.
TEST_F(EffectPassTest, FogExponentOfTwoAndAboveChoosesSquaredExponentialFog)
{
    const struct {
        float exponent;
        int32_t mode;
    } cases[] = { { 1.0f, FogExponential },        { 1.5f, FogExponential }, { 2.0f, FogSquaredExponential },
                  { 2.5f, FogSquaredExponential } };
    for (const auto& c : cases) {
        Pointer<PlainEffect> effect = new PlainEffect();
        effect->fogExponent = c.exponent;
        const Pointer<BlockPass> pass = new BlockPass(effect.Get());
        EXPECT_EQ(pass->GetRenderStateBlock()->fogMode, c.mode) << c.exponent;
    }
}

TEST_F(EffectPassTest, SettersRefreshThePassesOfTheChosenTechnique)
{
    Pointer<PlainEffect> effect = new PlainEffect(String("e"));
    LevelTechnique* technique = new LevelTechnique(ShaderNone);
    effect->AddTechnique(technique);
    // Before the choice there are no passes; the fog setting is taken when it is made.
    effect->SetFogEnabled(true);
    ASSERT_EQ(effect->GetPassCount(), 1);
    ASSERT_EQ(effect->GetCurrentTechnique(), technique);
    BlockPass* pass = technique->GetBlockPass();
    EXPECT_TRUE(pass->GetRenderStateBlock()->fog);
    const int chosen = pass->refreshes;

    pass->SetChanged(false);
    effect->SetFogEnabled(false);
    EXPECT_TRUE(pass->IsChanged());
    EXPECT_FALSE(pass->GetRenderStateBlock()->fog);
    effect->SetWindEnabled(true);
    effect->SetSkinController(nullptr);
    EXPECT_EQ(pass->refreshes, chosen + 3);
}

TEST_F(EffectPassTest, TechniqueChoiceFollowsShaderLevelsOnceAndRetriesWhileNoneRuns)
{
    Pointer<Triangles> node = new Triangles(String("mesh"));
    PlainEffect* effect = new PlainEffect(String("e"));
    LevelTechnique* modest = new LevelTechnique(ShaderLevel1);
    LevelTechnique* demanding = new LevelTechnique(ShaderLevel3);
    effect->AddTechnique(modest);
    effect->AddTechnique(demanding);
    node->SetEffect(effect);

    // No vertex shaders: nothing runs, nothing is drawn or logged, and each draw searches again.
    LogCapture log;
    renderer->SetShaderLevels(ShaderNone, ShaderNone);
    node->Draw(*renderer);
    node->Draw(*renderer);
    EXPECT_TRUE(renderer->events.empty());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(effect->GetCurrentTechnique(), nullptr);
    EXPECT_EQ(demanding->validations, 2);
    EXPECT_EQ(modest->validations, 2);

    renderer->SetShaderLevels(ShaderLevel2, ShaderLevel2);
    EXPECT_EQ(effect->GetPassCount(), 1);
    EXPECT_EQ(effect->GetCurrentTechnique(), modest);
    EXPECT_EQ(demanding->validations, 3);

    // A better device later does not change the choice.
    renderer->SetShaderLevels(ShaderLevel3, ShaderLevel3);
    node->Draw(*renderer);
    EXPECT_EQ(effect->GetCurrentTechnique(), modest);
    EXPECT_EQ(demanding->validations, 3);
    EXPECT_EQ(modest->validations, 3);
    EXPECT_EQ(renderer->events, (std::vector<std::string>{ "pass block", "draw mesh" }));
}

TEST_F(EffectPassTest, UpdateLeavesSkinningToVertexShadersFromLevelTwo)
{
    // A three-vertex mesh skinned by two bones; the cases change one thing each.
    const struct {
        const char* name;
        int32_t level;
        bool programsSkin;
        int32_t bones;
        int32_t weightCount;
        float lastIndex;
        bool kept;
        bool onCard;
    } cases[] = {
        { "level 1", ShaderLevel1, true, 2, 3, 1.0f, false, false },
        { "level 2", ShaderLevel2, true, 2, 3, 1.0f, true, true },
        { "level 3", ShaderLevel3, true, 2, 3, 1.0f, true, true },
        { "programs without skinning", ShaderLevel2, false, 2, 3, 1.0f, true, false },
        { "more bones than registers", ShaderLevel2, true, GeometryNodeEffect::MaxCardBones + 1, 3, 1.0f, true, false },
        { "short weights", ShaderLevel2, true, 2, 2, 1.0f, true, false },
        { "index past the bones", ShaderLevel2, true, 2, 3, 2.0f, true, false },
        { "negative index", ShaderLevel2, true, 2, 3, -1.0f, true, false },
        { "index not a number", ShaderLevel2, true, 2, 3, std::nanf(""), true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->SetShaderLevels(c.level, c.level);
        Pointer<Triangles> mesh = new Triangles();
        mesh->vertices = new Vector3Buffer(3);
        Pointer<SkinController> skin = new SkinController();
        for (int32_t i = 0; i < c.bones; ++i)
            skin->AddBone(new SceneNode(), Transform());
        skin->SetBindVertices(new Vector3Buffer(3));
        skin->SetWeights(new Vector4Buffer(c.weightCount));
        Vector4Buffer* indices = new Vector4Buffer(3);
        indices->GetElements()[2] = Vector4(0.0f, 0.0f, 0.0f, c.lastIndex);
        skin->SetBoneIndices(indices);
        mesh->AttachController(skin.Get());
        Pointer<PlainEffect> effect = new PlainEffect();
        effect->programsSkin = c.programsSkin;
        effect->SetSkinController(skin.Get());
        ASSERT_TRUE(skin->IsActive());
        LogCapture log;
        effect->Update(0.25);
        EXPECT_EQ(effect->GetSkinController() == skin.Get(), c.kept);
        EXPECT_EQ(effect->IsSkinningOnCard(), c.onCard);
        // On the card the controller only computes bones; otherwise the processor skins.
        EXPECT_EQ(skin->IsActive(), !c.onCard);
    }
}

TEST_F(EffectPassTest, LoadRefusesASkinControllerOfAnotherClass)
{
    // A skin controller is switched off while the card skins, so a reference to any other
    // controller (here the one aiming a camera) would freeze what it drives.
    renderer->SetShaderLevels(ShaderLevel2, ShaderLevel2);
    const struct {
        Pointer<Controller> skin;
        bool refused;
    } cases[] = { { new TargetCameraController(String("aim")), true },
                  { new SkinController(String("skin")), false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin->GetType().GetName().GetBuffer());
        Pointer<SceneNode> root = new SceneNode(String("root"));
        Camera* camera = new Camera();
        camera->AttachController(c.skin.Get());
        SceneAuthoring::AttachChild(*root, camera);
        SampleGeometryEffect* effect = new SampleGeometryEffect();
        effect->SetSkinController(c.skin.Get());
        Triangles* mesh = new Triangles(String("mesh"));
        mesh->SetEffect(effect);
        SceneAuthoring::AttachChild(*root, mesh);
        Stream written(0, 1024);
        ASSERT_EQ(WriteScene(written, root.Get()), 0);

        // Read as the scene file is, keeping what the read hands out even when it fails.
        ByteStream reader(WrittenBytes(written));
        LogCapture log;
        EngineVersion version;
        ASSERT_EQ(reader.ReadVersion(version), 0);
        Object* read = nullptr;
        EXPECT_EQ(reader.ReadObject(read) != 0, c.refused);
        const Pointer<Object> loaded(read);
        ASSERT_TRUE(loaded && loaded->IsKindOf(SceneNode::TYPE));
        const std::string expected = std::string("ERROR. Неверный тип объекта. RTTI[") +
                                     c.skin->GetType().GetName().GetBuffer() + "] ID[";
        bool named = false;
        for (const std::string& line : log.Lines())
            named = named || (line.rfind(expected, 0) == 0 &&
                              line.find("Ожидается[Vorn.SkinController]") != std::string::npos);
        EXPECT_EQ(named, c.refused);

        SceneNode& scene = static_cast<SceneNode&>(*loaded);
        ASSERT_GE(scene.GetChildCount(), 1);
        const Pointer<Controller> skin = scene.GetChild(0)->GetController(0);
        ASSERT_TRUE(skin);
        scene.UpdateGeometricState(0.1, true);
        // Refused: the camera's controller runs on. Accepted: the mesh's effect holds it
        // (and, with a camera to deform instead of a geometry, leaves it to the processor).
        EXPECT_TRUE(skin->IsActive());
        if (!c.refused) {
            ASSERT_EQ(scene.GetChildCount(), 2);
            const GeometryNodeEffect* loadedEffect = static_cast<GeometryNode*>(scene.GetChild(1))->GetEffect();
            ASSERT_NE(loadedEffect, nullptr);
            EXPECT_EQ(loadedEffect->GetSkinController(), skin.Get());
        }
    }
}
