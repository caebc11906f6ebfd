// The colour and texture effects: which technique a device's shader levels choose, which
// program texts a shader pass takes for the effect's options, the constants it writes,
// the fixed-function colour fill, the coordinate-set clamp and hostile scene records.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/core/Stream.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/GeometryShaderPass.h"
#include "engine/render/Technique.h"
#include "engine/render/TextureEffect.h"
#include "engine/scene/Triangles.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/EffectTestParts.h"
#include "tests/support/RecordingRenderer.h"

using namespace Vorn;

namespace {

class GeometryEffectTest : public RecordingRendererTest {};

// A triangle drawn with the effect.
Pointer<Triangles> TriangleWith(GeometryNodeEffect* effect)
{
    Pointer<Triangles> mesh = new Triangles(String("mesh"));
    Vector3Buffer* positions = new Vector3Buffer(3);
    positions->GetElements()[1] = Vector3(1, 0, 0);
    positions->GetElements()[2] = Vector3(0, 1, 0);
    IntBuffer* indices = new IntBuffer(3);
    for (int32_t i = 0; i < 3; ++i)
        indices->GetElements()[i] = i;
    mesh->SetVertices(positions);
    mesh->SetIndices(indices);
    mesh->SetEffect(effect);
    return mesh;
}

// A mesh of the given corners and indices, drawn with the effect.
Pointer<Triangles> MeshWith(const char* name, std::vector<Vector3> corners, std::vector<int32_t> order,
                            GeometryNodeEffect* effect)
{
    Pointer<Triangles> mesh = new Triangles(String(name));
    Vector3Buffer* positions = new Vector3Buffer(int32_t(corners.size()));
    for (size_t i = 0; i < corners.size(); ++i)
        positions->GetElements()[i] = corners[i];
    IntBuffer* indices = new IntBuffer(int32_t(order.size()));
    for (size_t i = 0; i < order.size(); ++i)
        indices->GetElements()[i] = order[i];
    mesh->SetVertices(positions);
    mesh->SetIndices(indices);
    mesh->SetEffect(effect);
    return mesh;
}

} // namespace

// Techniques of a texture effect, in the order tried: 0 texture programs, 1 texture stage,
// 2 colour programs, 3 colour fixed function. A colour effect has only the last two.
TEST_F(GeometryEffectTest, ShaderLevelsAndTextureStagesChooseTheTechnique)
{
    struct Case {
        const char* device;
        int32_t vertexLevel;
        int32_t pixelLevel;
        int32_t textures;
        int32_t textureTechnique;
        int32_t colorTechnique;
    } cases[] = {
        { "vs 1.1, ps 1.4", ShaderLevel1, ShaderLevel1, 8, 0, 0 },
        { "vs 3.0, ps 3.0", ShaderLevel3, ShaderLevel3, 8, 0, 0 },
        { "ps 2.0 without vertex programs", ShaderNone, ShaderLevel2, 8, 1, 1 },
        { "vs 2.0 without pixel programs", ShaderLevel2, ShaderNone, 4, 1, 1 },
        { "no programs, no texture stage", ShaderNone, ShaderNone, 0, 3, 1 },
    };
    for (const Case& c : cases) {
        renderer->SetShaderLevels(c.vertexLevel, c.pixelLevel);
        renderer->SetMaxTextures(c.textures);
        Pointer<TextureEffect> texture = new TextureEffect();
        Pointer<ColorEffect> color = new ColorEffect();
        ASSERT_EQ(texture->GetTechniqueCount(), 4);
        EXPECT_EQ(ChosenTechnique(*texture), c.textureTechnique) << c.device;
        EXPECT_EQ(ChosenTechnique(*color), c.colorTechnique) << c.device;
        EXPECT_EQ(texture->GetCurrentTechnique()->GetPassCount(), 1) << c.device;
    }
}

TEST_F(GeometryEffectTest, ShaderPassesTakeTheProgramsForTheOptionsAndLevels)
{
    renderer->SetShaderLevels(ShaderLevel2, ShaderLevel1);
    Pointer<TextureEffect> texture = new TextureEffect();
    Pointer<ColorEffect> color = new ColorEffect();
    GeometryShaderPass* texturePass = ShaderPassOf(*texture);
    GeometryShaderPass* colorPass = ShaderPassOf(*color);
    ASSERT_NE(texturePass, nullptr);
    ASSERT_NE(colorPass, nullptr);
    const ShaderProgramTables& textures = TextureEffect::GetProgramTables();
    const ShaderProgramTables& colors = ColorEffect::GetProgramTables();

    EXPECT_STREQ(texturePass->GetPixelShader()->GetSource(), "ps.1.1\ntex t0\nmul r0, v0, t0\n");
    EXPECT_STREQ(colorPass->GetPixelShader()->GetSource(), "ps.1.1\nmov r0, v0\n");
    EXPECT_EQ(texturePass->GetVertexShader()->GetSource(), textures.plain.vertex[ShaderLevel2]);
    EXPECT_EQ(colorPass->GetVertexShader()->GetSource(), colors.plain.vertex[ShaderLevel2]);

    texture->SetWindEnabled(true);
    color->SetWindEnabled(true);
    EXPECT_EQ(texturePass->GetVertexShader()->GetSource(), textures.sway.vertex[ShaderLevel2]);
    EXPECT_EQ(colorPass->GetVertexShader()->GetSource(), colors.sway.vertex[ShaderLevel2]);
    EXPECT_NE(textures.sway.vertex[0], textures.plain.vertex[0]);

    texture->SetWindEnabled(false);
    EXPECT_EQ(texturePass->GetVertexShader()->GetSource(), textures.plain.vertex[ShaderLevel2]);
    // Every program of every table starts with its version line.
    for (const ShaderProgramTables* tables : { &colors, &textures })
        for (const ShaderProgramPair* pair : { &tables->sway, &tables->skinned, &tables->plain })
            for (int32_t level = 0; level < ShaderProgramPair::LevelCount; ++level) {
                EXPECT_TRUE(std::strncmp(pair->vertex[level], "vs_", 3) == 0) << pair->vertex[level];
                EXPECT_TRUE(std::strncmp(pair->pixel[level], "ps.1.1\n", 7) == 0) << pair->pixel[level];
            }
}

TEST_F(GeometryEffectTest, ShaderPassWritesColourFogAndSwayConstants)
{
    renderer->SetShaderLevels(ShaderLevel1, ShaderLevel1);
    ASSERT_EQ(renderer->BeginFrame(), 0);
    Pointer<ColorEffect> effect = new ColorEffect();
    const Pointer<Triangles> mesh = TriangleWith(effect.Get());
    effect->color = Color(0.1f, 0.2f, 0.3f, 0.4f);
    effect->fogDensity = 0.002f;
    effect->fogExponent = 1.5f;
    effect->windAmplitude = 0.25f;
    effect->windSpeed = 2.0f;
    ASSERT_EQ(effect->GetPassCount(), 1);

    // A pass draws the geometry being drawn, which the node makes current first.
    renderer->SetCurrentGeometry(mesh.Get());
    ASSERT_EQ(effect->ApplyPass(0, *renderer), 0);
    using Register = std::array<float, 4>;
    EXPECT_EQ(renderer->vertexConstants[8], (Register{ 0.1f, 0.2f, 0.3f, 0.4f }));
    EXPECT_EQ(renderer->vertexConstants[9], (Register{ 0.002f, 1.5f, 0.25f, 2.0f }));
    EXPECT_EQ(renderer->vertexConstants.count(10), 0u) << "the sway register is written only with wind on";

    effect->SetWindEnabled(true);
    effect->Update(0.5);
    effect->Update(0.25);
    ASSERT_EQ(effect->ApplyPass(0, *renderer), 0);
    EXPECT_EQ(renderer->vertexConstants[10], (Register{ 0.25f, 2.0f, 0.75f, 0.0f }));
    renderer->EndFrame();
}

// Two meshes share one effect, as a scene file may give them (a clock's two hands): each
// draw binds the mesh being drawn, not the effect's owner (the mesh that took it last),
// through the programs and the fixed function, in place and through the sorted list.
TEST_F(GeometryEffectTest, SharedEffectDrawsTheGeometryBeingDrawn)
{
    const struct {
        const char* label;
        int32_t level;
        bool blended;
    } cases[] = { { "programs", ShaderLevel1, false },
                  { "fixed function", ShaderNone, false },
                  { "programs, sorted", ShaderLevel1, true },
                  { "fixed function, sorted", ShaderNone, true } };
    for (const auto& c : cases) {
        renderer->SetShaderLevels(c.level, c.level);
        renderer->SetMaxTextures(8);
        ASSERT_EQ(renderer->BeginFrame(), 0);
        Pointer<TextureEffect> shared = new TextureEffect();
        shared->blended = c.blended;
        const Pointer<Triangles> hour = MeshWith("hour", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }, { 0, 1, 2 }, shared.Get());
        const Pointer<Triangles> minute =
            MeshWith("minute", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 2, 0 }, { 1, 2, 0 } }, { 0, 2, 3, 0, 3, 1 }, shared.Get());
        hour->localTransform.translation = Vector3(-5, 0, 10);
        minute->localTransform.translation = Vector3(5, 0, 10);
        for (Triangles* hand : { hour.Get(), minute.Get() })
            hand->UpdateGeometricState(0.0, true);
        ASSERT_EQ(shared->GetOwner(), minute.Get());
        renderer->overreachingDraws.clear();
        renderer->events.clear();
        hour->Draw(*renderer);
        minute->Draw(*renderer);
        renderer->FlushSortedGeometry();
        EXPECT_EQ(std::count(renderer->events.begin(), renderer->events.end(), "draw hour"), 1) << c.label;
        EXPECT_EQ(std::count(renderer->events.begin(), renderer->events.end(), "draw minute"), 1) << c.label;
        EXPECT_TRUE(renderer->overreachingDraws.empty()) << c.label;
        // The fixed function paints the colours of the mesh it draws.
        if (c.level == ShaderNone) {
            ASSERT_NE(hour->colors, nullptr) << c.label;
            EXPECT_EQ(hour->colors->GetCount(), 3) << c.label;
        }
        renderer->EndFrame();
    }
}

TEST_F(GeometryEffectTest, FixedFunctionPassPaintsEveryVertexInTheEffectColour)
{
    renderer->SetShaderLevels(ShaderNone, ShaderNone);
    renderer->SetMaxTextures(8);
    ASSERT_EQ(renderer->BeginFrame(), 0);
    Pointer<TextureEffect> effect = new TextureEffect();
    effect->color = Color(1.0f, 0.5f, 0.0f, 1.0f);
    const Pointer<Triangles> mesh = TriangleWith(effect.Get());
    // A colour buffer shorter than the vertices would let the device read past it.
    mesh->SetColors(new ColorBuffer(1));
    ASSERT_EQ(effect->GetPassCount(), 1);
    renderer->SetCurrentGeometry(mesh.Get());
    ASSERT_EQ(effect->ApplyPass(0, *renderer), 0);
    ASSERT_NE(mesh->colors, nullptr);
    ASSERT_EQ(mesh->colors->GetCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh->colors->GetElements()[i].g, 0.5f) << i;
        EXPECT_EQ(mesh->colors->GetElements()[i].b, 0.0f) << i;
    }
    EXPECT_TRUE(mesh->colors->IsChanged());

    // Without vertices there is nothing to paint or draw.
    mesh->SetVertices(nullptr);
    EXPECT_NE(effect->ApplyPass(0, *renderer), 0);
    renderer->EndFrame();
}

TEST_F(GeometryEffectTest, CoordinateSetIsClampedToTheEightSets)
{
    const struct {
        int32_t asked;
        int32_t stored;
    } cases[] = { { 0, 0 }, { 7, 7 }, { 8, 7 }, { 9, 7 }, { INT_MAX, 7 }, { -1, 0 }, { INT_MIN, 0 } };
    Pointer<TextureEffect> effect = new TextureEffect();
    for (const auto& c : cases) {
        effect->SetTextureCoordinateSet(c.asked);
        EXPECT_EQ(effect->GetTextureCoordinateSet(), c.stored) << c.asked;
    }
}

// A scene record whose coordinate set no geometry has is clamped, not trusted.
TEST_F(GeometryEffectTest, LoadedCoordinateSetOutOfRangeIsClamped)
{
    for (const int32_t stored : { 99, -5 }) {
        Pointer<TextureEffect> saved = new TextureEffect(String("bark"));
        Stream out(0, 256);
        ASSERT_EQ(saved->Save(out), 0);
        std::vector<uint8_t> bytes = WrittenBytes(out);
        // The set is the record's last four bytes.
        ASSERT_GE(bytes.size(), 4u);
        std::memcpy(&bytes[bytes.size() - 4], &stored, 4);
        ByteStream in(bytes);
        Pointer<TextureEffect> loaded = new TextureEffect();
        ASSERT_EQ(loaded->Load(in), 0);
        EXPECT_EQ(loaded->GetTextureCoordinateSet(), stored > 0 ? 7 : 0);
    }
}

// Blend codes and an alpha reference that no device takes, as a damaged file holds them.
TEST_F(GeometryEffectTest, LoadedBlendCodesAndAlphaReferenceOutOfRangeAreReplaced)
{
    Pointer<ColorEffect> saved = new ColorEffect(String("sign"));
    saved->sourceBlend = 77;
    saved->destinationBlend = -3;
    saved->alphaReference = 4000;
    Stream out(0, 256);
    ASSERT_EQ(saved->Save(out), 0);
    ByteStream in(WrittenBytes(out));
    Pointer<ColorEffect> loaded = new ColorEffect();
    LogCapture log;
    ASSERT_EQ(loaded->Load(in), 0);
    EXPECT_EQ(loaded->sourceBlend, BlendSourceAlpha);
    EXPECT_EQ(loaded->destinationBlend, BlendInverseSourceAlpha);
    EXPECT_EQ(loaded->alphaReference, 255);
    EXPECT_TRUE(log.Contains("WARNING. Неизвестный коэффициент смешивания [77] заменён на [4]. ID[" +
                             std::to_string(loaded->GetID()) + "] Имя[sign]"));
}
