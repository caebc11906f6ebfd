// The material effects: which technique a device's limits choose (shader levels, texture
// stages, cube textures), which program texts their shader passes take for the effect's
// options, the streams, textures and constants a pass binds, the coordinate-set clamps
// and hostile scene records (map links missing or of another class, coordinate sets out
// of range).
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Stream.h"
#include "engine/core/Matrix4.h"
#include "engine/render/GeometryShaderPass.h"
#include "engine/render/GlossReflectiveCubeTextureEffect.h"
#include "engine/render/GlossmapTextureEffect.h"
#include "engine/render/LightmapTextureEffect.h"
#include "engine/render/NormalmapLightmapTextureEffect.h"
#include "engine/render/NormalmapTextureEffect.h"
#include "engine/render/ParallaxTextureEffect.h"
#include "engine/render/ReflectiveCubeTextureEffect.h"
#include "engine/render/Technique.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Triangles.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/EffectTestParts.h"
#include "tests/support/RecordingRenderer.h"

using namespace Vorn;

namespace {

using Register = std::array<float, 4>;

// Adds nothing to the recording-renderer fixture. Each test reaches the recording renderer through
// `renderer` and sets its device limits before it builds an effect, because the effect is then
// asked which technique those limits allow.
class MaterialEffectTest : public RecordingRendererTest {};

// A device as the technique tables see it.
struct Device {
    // Used only in failure messages.
    const char* name;
    // Given to SetShaderLevels together with `pixelLevel`; ShaderNone stands for a device with no
    // programs of that kind.
    int32_t vertexLevel;
    int32_t pixelLevel;
    // Number of fixed-function texture stages; 0 is a device that can bind no texture at all.
    int32_t textures;
    bool cube;
};

// The position of each device is the index into every row's `chosen` array, so reordering devices
// means reordering every row. The last device differs from the third only by having two stages
// instead of one.
const Device devices[] = {
    { "vs 1.1, ps 1.4, 8 stages, cubes", ShaderLevel1, ShaderLevel1, 8, true },
    { "vs 3.0, ps 3.0, 2 stages, no cubes", ShaderLevel3, ShaderLevel3, 2, false },
    { "vs 2.0, ps 2.0, 1 stage, cubes", ShaderLevel2, ShaderLevel2, 1, true },
    { "no vertex programs, 8 stages, cubes", ShaderNone, ShaderLevel2, 8, true },
    { "no programs, 2 stages, no cubes", ShaderNone, ShaderNone, 2, false },
    { "no programs, 1 stage", ShaderNone, ShaderNone, 1, true },
    { "no programs, no stage", ShaderNone, ShaderNone, 0, true },
    { "vs 2.0, ps 2.0, 2 stages, cubes", ShaderLevel2, ShaderLevel2, 2, true },
};
// Sizes each row's `chosen` array. An aggregate with fewer listed indices is filled with zeros and
// still compiles, so a new device needs a value added by hand to every row.
constexpr size_t DeviceCount = sizeof devices / sizeof devices[0];

} // namespace

// Techniques in the order tried; each row gives the index chosen on each device above.
// The texture effect's four (texture programs, texture stage, colour programs, colour
// fixed function) follow every material effect's own.
TEST_F(MaterialEffectTest, DeviceLimitsChooseTheTechnique)
{
    // One effect class per row, with the technique index expected on each device.
    const struct {
        const char* effect;
        // Returns a new effect that the loop takes into a Pointer. A fresh effect is made for
        // every device, after the limits are set.
        std::function<GeometryNodeEffect*()> make;
        // Asserted first, so a changed technique table stops the test before the indices are
        // compared against a layout that no longer holds.
        int32_t techniqueCount;
        // Example for the lightmap row. The single-stage vs 2.0 device gets 2, the texture
        // effect's texture programs, because the lightmap's own techniques need two stages. "No
        // vertex programs, 8 stages" gets 1, the two fixed-function stages. "No programs, 1 stage"
        // gets 3, the texture stage. "No stage" gets 5, colour by fixed function.
        std::array<int32_t, DeviceCount> chosen;
    } rows[] = {
        // 0 lightmap programs, 1 two fixed-function stages, then the texture effect's.
        { "lightmap", [] { return new LightmapTextureEffect(); }, 6, { 0, 0, 2, 1, 1, 3, 5, 0 } },
        { "normal map and lightmap", [] { return new NormalmapLightmapTextureEffect(); }, 6, { 0, 0, 2, 1, 1, 3, 5, 0 } },
        // Only the texture effect's.
        { "normal map", [] { return new NormalmapTextureEffect(); }, 4, { 0, 0, 0, 1, 1, 1, 3, 0 } },
        { "glossmap", [] { return new GlossmapTextureEffect(); }, 4, { 0, 0, 0, 1, 1, 1, 3, 0 } },
        { "parallax", [] { return new ParallaxTextureEffect(); }, 4, { 0, 0, 0, 1, 1, 1, 3, 0 } },
        // 0 reflection programs, 1 two fixed-function stages, both with cubes only.
        { "reflective", [] { return new ReflectiveCubeTextureEffect(); }, 6, { 0, 2, 2, 1, 3, 3, 5, 0 } },
        // 0 glossy reflection programs on three stages, then the reflective effect's six.
        { "glossy reflective", [] { return new GlossReflectiveCubeTextureEffect(); }, 7, { 0, 3, 3, 2, 4, 4, 6, 1 } },
    };
    // Every effect on every device. An ASSERT failure here returns from the whole test, not just
    // from the row.
    for (const auto& row : rows)
        for (size_t d = 0; d < DeviceCount; ++d) {
            const Device& device = devices[d];
            // The three limits are set before make(), which is why a new effect is built for each
            // device rather than reused.
            renderer->SetShaderLevels(device.vertexLevel, device.pixelLevel);
            renderer->SetMaxTextures(device.textures);
            renderer->SetCubeTextures(device.cube);
            Pointer<GeometryNodeEffect> effect = row.make();
            // Checks the technique count for this class and streams the effect name into the
            // failure message.
            ASSERT_EQ(effect->GetTechniqueCount(), row.techniqueCount) << row.effect;
            // Reflective examples. The vs 3.0, 2-stage device without cubes gets 2, since both
            // reflective techniques need cubes. For the glossy effect the vs 2.0, 2-stage device
            // with cubes gets 1, the plain reflection programs, because the glossy programs need
            // three stages.
            EXPECT_EQ(ChosenTechnique(*effect), row.chosen[d]) << row.effect << " on " << device.name;
            // Whichever technique is chosen, it draws in one pass.
            EXPECT_EQ(effect->GetCurrentTechnique()->GetPassCount(), 1) << row.effect << " on " << device.name;
        }
}

// Sway when the wind is on, else the skinned pair with a skin controller, else plain; the
// lightmap's skinned pair is its plain one, since its programs do not skin.
TEST_F(MaterialEffectTest, ShaderPassesTakeTheProgramsForTheOptions)
{
    // Only the effects whose shader pass picks its vertex program from tables by the effect's
    // options.
    const struct {
        const char* effect;
        std::function<GeometryNodeEffect*()> make;
        // Binds to the static tables the class returns, so the test compares against the same
        // entries the pass draws from.
        const ShaderProgramTables& tables;
        // The one pixel text expected for every level of the plain pair.
        const char* pixel;
    } rows[] = {
        { "lightmap", [] { return new LightmapTextureEffect(); }, LightmapTextureEffect::GetProgramTables(),
          "ps.1.1\ntex t0\ntex t1\nmul t0, v0, t0\nmul r0, t0, t1\n" },
        { "reflective", [] { return new ReflectiveCubeTextureEffect(); },
          ReflectiveCubeTextureEffect::GetProgramTables(), "ps.1.1\ntex t0\ntex t1\nmul t0, t0, v0\nmul r0, t0, t1\n" },
        { "glossy reflective", [] { return new GlossReflectiveCubeTextureEffect(); },
          GlossReflectiveCubeTextureEffect::GetProgramTables(),
          "ps.1.1\ndef c0, 1, 1, 1, 1\ntex t0\ntex t1\ntex t2\nmul t0, t0, v0\nlrp r1, t1, t2, c0\nmul r0, t0, r1\n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.effect);
        // Vertex level 2.0 with pixel level 1, so every vertex source is compared against the
        // ShaderLevel2 column of the tables.
        renderer->SetShaderLevels(ShaderLevel2, ShaderLevel1);
        // Eight stages with cubes leave every effect free to take its first technique, the
        // programs.
        renderer->SetMaxTextures(8);
        renderer->SetCubeTextures(true);
        Pointer<GeometryNodeEffect> effect = row.make();
        // Null would mean no shader pass was chosen; the ASSERT then ends the whole test.
        GeometryShaderPass* pass = ShaderPassOf(*effect);
        ASSERT_NE(pass, nullptr);
        EXPECT_STREQ(pass->GetPixelShader()->GetSource(), row.pixel);
        EXPECT_EQ(pass->GetVertexShader()->GetSource(), row.tables.plain.vertex[ShaderLevel2]);
        // Turning the wind on switches the vertex program of the same pass to the sway entry;
        // turning it off brings back the plain one.
        effect->SetWindEnabled(true);
        EXPECT_EQ(pass->GetVertexShader()->GetSource(), row.tables.sway.vertex[ShaderLevel2]);
        // Without this, identical sway and plain texts would let the toggling checks above pass
        // while proving nothing.
        EXPECT_NE(row.tables.sway.vertex[ShaderLevel2], row.tables.plain.vertex[ShaderLevel2]);
        effect->SetWindEnabled(false);
        EXPECT_EQ(pass->GetVertexShader()->GetSource(), row.tables.plain.vertex[ShaderLevel2]);
        // At every level the skinned vertex text equals the plain one. The plain pixel text is the
        // same at every level. Each of the three vertex programs starts with "vs_".
        for (int32_t level = 0; level < ShaderProgramPair::LevelCount; ++level) {
            EXPECT_STREQ(row.tables.skinned.vertex[level], row.tables.plain.vertex[level]) << level;
            EXPECT_STREQ(row.tables.plain.pixel[level], row.pixel) << level;
            for (const ShaderProgramPair* pair : { &row.tables.sway, &row.tables.skinned, &row.tables.plain })
                EXPECT_TRUE(std::strncmp(pair->vertex[level], "vs_", 3) == 0) << pair->vertex[level];
        }
    }
}

// The lightmap's shader pass: the texture on stage 0 from its set, the lightmap on stage 1
// from its own, the plain constant layout with the wind register only while the wind is on.
// The fixed-function pass binds the same stages and paints the colour into the vertices.
TEST_F(MaterialEffectTest, LightmapPassesBindBothMapsFromTheirOwnSetsAndThePlainConstants)
{
    // Once with level-1 programs and once with no programs of either kind, which selects technique
    // 0 and technique 1 respectively.
    for (const int32_t level : { ShaderLevel1, ShaderNone }) {
        SCOPED_TRACE(level == ShaderNone ? "fixed function" : "programs");
        renderer->SetShaderLevels(level, level);
        // Two stages are exactly what the two-stage fixed-function technique needs, so the
        // ShaderNone run takes index 1 and not the texture effect's single stage.
        renderer->SetMaxTextures(2);
        // The program run writes constants first. Without this clear, the emptiness check in the
        // later fixed-function run would see them.
        renderer->vertexConstants.clear();
        Pointer<Camera> camera = new Camera();
        renderer->SetCamera(camera.Get());
        Pointer<LightmapTextureEffect> effect = new LightmapTextureEffect();
        // The mesh is built after the effect exists so it is made with that effect.
        const Pointer<Triangles> mesh = SquareWith(effect.Get());
        Pointer<Texture> planks = new Texture(String("planks"));
        Pointer<Texture> light = new Texture(String("light"));
        effect->SetTexture(planks.Get());
        effect->SetLightmap(light.Get());
        // Sets 2 and 3 differ from the stage numbers 0 and 1, so the stream checks can tell a set
        // index from a stage index.
        effect->SetTextureCoordinateSet(2);
        effect->SetLightmapCoordinateSet(3);
        // In the fixed-function run this colour lands in the mesh's vertex colours; in the program
        // run it lands in c8.
        effect->color = Color(0.25f, 0.5f, 0.75f, 1.0f);
        effect->fogDensity = 0.004f;
        effect->fogExponent = 1.0f;
        effect->windAmplitude = 0.5f;
        effect->windSpeed = 3.0f;
        ASSERT_EQ(ChosenTechnique(*effect), level == ShaderNone ? 1 : 0);
        renderer->SetCurrentGeometry(mesh.Get());
        // ApplyPass returns 0 on success.
        ASSERT_EQ(effect->ApplyPass(0, *renderer), 0);
        EXPECT_EQ(renderer->textures[0], planks.Get());
        EXPECT_EQ(renderer->textures[1], light.Get());
        // Stage 0 reads coordinate set 2 and stage 1 reads set 3, so each map follows its own set.
        EXPECT_EQ(renderer->coordinateStreams[0], mesh->GetTextureCoordinates(2));
        EXPECT_EQ(renderer->coordinateStreams[1], mesh->GetTextureCoordinates(3));
        EXPECT_EQ(renderer->boundPositions, mesh->vertices.Get());
        EXPECT_EQ(renderer->boundIndices, mesh->indices.Get());
        const RenderStateBlock* block = effect->GetCurrentTechnique()->GetPass(0)->GetRenderStateBlock();
        // Stage 1 modulates in both techniques, so the lightmap multiplies the textured colour.
        EXPECT_EQ(block->stages[1].mode, TextureStage::ModeModulate);
        if (level == ShaderNone) {
            // Only fixed function fills vertex colours. The fourth vertex's blue equals the effect
            // colour's 0.75, and no constants are written.
            ASSERT_NE(mesh->colors, nullptr);
            EXPECT_EQ(mesh->colors->GetElements()[3].b, 0.75f);
            EXPECT_TRUE(renderer->vertexConstants.empty());
            continue;
        }
        // c8 holds the colour.
        EXPECT_EQ(renderer->vertexConstants[8], (Register{ 0.25f, 0.5f, 0.75f, 1.0f }));
        // c9 packs fog density, fog exponent, wind amplitude and wind speed in that order.
        EXPECT_EQ(renderer->vertexConstants[9], (Register{ 0.004f, 1.0f, 0.5f, 3.0f }));
        // c10, the wind register, is not written while the wind is off.
        EXPECT_EQ(renderer->vertexConstants.count(10), 0u);
        effect->SetWindEnabled(true);
        // After a single Update of 0.5 on a fresh effect, the third component of c10 reads 0.5,
        // next to amplitude 0.5 and speed 3.
        effect->Update(0.5);
        ASSERT_EQ(effect->ApplyPass(0, *renderer), 0);
        EXPECT_EQ(renderer->vertexConstants[10], (Register{ 0.5f, 3.0f, 0.5f, 0.0f }));
        // Clears the renderer's camera before the Pointer holding it goes out of scope.
        renderer->SetCamera(nullptr);
    }
}

// Every coordinate-set setter stores values between 0 and 7 inclusive.
TEST_F(MaterialEffectTest, CoordinateSetsAreClampedToTheEightSets)
{
    // `asked` is handed to the setter; `stored` is what the getter must return afterwards.
    const struct {
        int32_t asked;
        int32_t stored;
    } cases[] = { { 0, 0 }, { 7, 7 }, { 8, 7 }, { 12, 7 }, { INT_MAX, 7 }, { -1, 0 }, { INT_MIN, 0 } };
    // A setter and a getter for one class's map set, reached through casts from the common effect
    // type.
    const struct {
        const char* setter;
        std::function<GeometryNodeEffect*()> make;
        std::function<void(GeometryNodeEffect&, int32_t)> set;
        std::function<int32_t(GeometryNodeEffect&)> get;
    } setters[] = {
        { "lightmap", [] { return new LightmapTextureEffect(); },
          [](GeometryNodeEffect& e, int32_t n) { static_cast<LightmapTextureEffect&>(e).SetLightmapCoordinateSet(n); },
          [](GeometryNodeEffect& e) { return static_cast<LightmapTextureEffect&>(e).GetLightmapCoordinateSet(); } },
        { "normal map", [] { return new ParallaxTextureEffect(); },
          [](GeometryNodeEffect& e, int32_t n) { static_cast<NormalmapTextureEffect&>(e).SetNormalmapCoordinateSet(n); },
          [](GeometryNodeEffect& e) { return static_cast<NormalmapTextureEffect&>(e).GetNormalmapCoordinateSet(); } },
        { "glossmap", [] { return new GlossmapTextureEffect(); },
          [](GeometryNodeEffect& e, int32_t n) { static_cast<GlossmapTextureEffect&>(e).SetGlossmapCoordinateSet(n); },
          [](GeometryNodeEffect& e) { return static_cast<GlossmapTextureEffect&>(e).GetGlossmapCoordinateSet(); } },
        { "normal map beside a lightmap", [] { return new NormalmapLightmapTextureEffect(); },
          [](GeometryNodeEffect& e, int32_t n) { static_cast<NormalmapLightmapTextureEffect&>(e).SetNormalmapCoordinateSet(n); },
          [](GeometryNodeEffect& e) { return static_cast<NormalmapLightmapTextureEffect&>(e).GetNormalmapCoordinateSet(); } },
        { "glossmap of a reflection", [] { return new GlossReflectiveCubeTextureEffect(); },
          [](GeometryNodeEffect& e, int32_t n) { static_cast<GlossReflectiveCubeTextureEffect&>(e).SetGlossmapCoordinateSet(n); },
          [](GeometryNodeEffect& e) { return static_cast<GlossReflectiveCubeTextureEffect&>(e).GetGlossmapCoordinateSet(); } },
    };
    // One effect per setter, reused across all cases, so each case overwrites the value the case
    // before it left.
    for (const auto& setter : setters) {
        Pointer<GeometryNodeEffect> effect = setter.make();
        for (const auto& c : cases) {
            // Above 7 stores 7 and below 0 stores 0, up to INT_MAX and down to INT_MIN; in-range
            // values stay unchanged.
            setter.set(*effect, c.asked);
            EXPECT_EQ(setter.get(*effect), c.stored) << setter.setter << " " << c.asked;
        }
    }
}

// The parent's objects first, then each map the class adds, in the order the class adds them.
TEST_F(MaterialEffectTest, MapsAreFoundAfterTheTextureInTheOrderTheClassesAddThem)
{
    // Builds a named texture. The setters receive it as a raw pointer, and lookups find it later
    // by that name.
    const auto texture = [](const char* name) { return new Texture(String(name)); };
    const struct {
        const char* effect;
        std::function<TextureEffect*()> make;
        // Texture names in the order CollectObjectsByType must report them.
        std::vector<const char*> order;
    } rows[] = {
        { "lightmap",
          [&] {
              auto* e = new LightmapTextureEffect();
              e->SetLightmap(texture("light"));
              return e;
          },
          { "planks", "light" } },
        { "normal map and lightmap",
          [&] {
              auto* e = new NormalmapLightmapTextureEffect();
              // The normal map is set before the lightmap, yet the lightmap comes first in the
              // expected order: the order follows the classes, not the order of the set calls.
              e->SetNormalmap(texture("bumps"));
              e->SetLightmap(texture("light"));
              return e;
          },
          { "planks", "light", "bumps" } },
        { "parallax",
          [&] {
              auto* e = new ParallaxTextureEffect();
              e->SetNormalmap(texture("relief"));
              return e;
          },
          { "planks", "relief" } },
        { "glossmap",
          [&] {
              auto* e = new GlossmapTextureEffect();
              e->SetGlossmap(texture("shine"));
              return e;
          },
          { "planks", "shine" } },
        { "glossy reflective",
          [&] {
              auto* e = new GlossReflectiveCubeTextureEffect();
              e->SetGlossmap(texture("shine"));
              // The cube from the reflective part comes before the glossmap, which the glossy
              // class adds on top.
              e->SetCubeTexture(new CubeTexture(String("sky")));
              return e;
          },
          { "planks", "sky", "shine" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.effect);
        Pointer<TextureEffect> effect = row.make();
        // The texture is set last, after make(), yet it is always found first because it belongs
        // to the parent part.
        effect->SetTexture(texture("planks"));
        Array<Object*> found(0, 4);
        // Asked for BaseTexture, the collection also returns the cube texture "sky" in the glossy
        // row.
        effect->CollectObjectsByType(BaseTexture::TYPE, found);
        ASSERT_EQ(found.GetCount(), int32_t(row.order.size()));
        for (size_t i = 0; i < row.order.size(); ++i) {
            EXPECT_EQ(found[int32_t(i)]->GetName(), String(row.order[i])) << i;
            // Looking each name up returns the very object the collection found at that position.
            EXPECT_EQ(effect->GetObjectByName(String(row.order[i])), found[int32_t(i)]) << i;
        }
    }
}

// The map carriers draw as a texture effect: the texture programs (skinned on the card
// from level 2.0, as the texture effect's), the texture alone on stage 0, their map unused.
TEST_F(MaterialEffectTest, MapCarriersDrawExactlyAsATextureEffect)
{
    // The three classes that carry a map that draw calls leave out. Each one is given its map so
    // that "unused" is really tested.
    const std::function<TextureEffect*()> carriers[] = {
        [] {
            auto* e = new NormalmapTextureEffect();
            e->SetNormalmap(new Texture(String("map")));
            return e;
        },
        [] {
            auto* e = new GlossmapTextureEffect();
            e->SetGlossmap(new Texture(String("map")));
            return e;
        },
        [] {
            auto* e = new ParallaxTextureEffect();
            e->SetNormalmap(new Texture(String("map")));
            return e;
        },
    };
    // Both program levels and fixed function. At level 2.0 the texture effect's skinned programs
    // apply, and the carriers must match them.
    for (const int32_t level : { ShaderLevel1, ShaderLevel2, ShaderNone })
        for (const auto& make : carriers) {
            renderer->SetShaderLevels(level, level);
            renderer->SetMaxTextures(8);
            // Clears stage bindings from the previous iteration so the stage-1 check below sees
            // only this draw.
            renderer->textures.clear();
            Pointer<Camera> camera = new Camera();
            renderer->SetCamera(camera.Get());
            Pointer<TextureEffect> carrier = make();
            // A plain texture effect built under the same limits serves as the reference.
            Pointer<TextureEffect> plain = new TextureEffect();
            SCOPED_TRACE(carrier->GetType().GetName().GetBuffer());
            // Same technique index under these limits.
            EXPECT_EQ(ChosenTechnique(*carrier), ChosenTechnique(*plain)) << level;
            if (level != ShaderNone) {
                // With programs, the same vertex and pixel sources as the plain effect.
                EXPECT_EQ(ShaderPassOf(*carrier)->GetVertexShader()->GetSource(),
                          ShaderPassOf(*plain)->GetVertexShader()->GetSource());
                EXPECT_EQ(ShaderPassOf(*carrier)->GetPixelShader()->GetSource(),
                          ShaderPassOf(*plain)->GetPixelShader()->GetSource());
            }
            Pointer<Texture> planks = new Texture(String("planks"));
            // The texture is set after the technique is chosen, then bound on stage 0 while stage
            // 1 stays empty.
            carrier->SetTexture(planks.Get());
            const Pointer<Triangles> mesh = SquareWith(carrier.Get());
            renderer->SetCurrentGeometry(mesh.Get());
            ASSERT_EQ(carrier->ApplyPass(0, *renderer), 0);
            EXPECT_EQ(renderer->textures[0], planks.Get());
            EXPECT_EQ(renderer->textures.count(1), 0u);
            renderer->SetCamera(nullptr);
        }
}

// The reflective passes: c8 colour, c9 the eye in model space, c10 fog and sway factors,
// c11 the wind only with wind on; normals bound; the cube on stage 1, or with a glossmap
// the glossmap on stage 1 from its own set and the cube on stage 2.
TEST_F(MaterialEffectTest, ReflectivePassesWriteTheEyeInModelSpaceAndBindTheCube)
{
    // The plain reflection, then the glossy one, which adds a glossmap stage before the cube.
    for (const bool glossy : { false, true }) {
        SCOPED_TRACE(glossy ? "glossy" : "plain");
        renderer->SetShaderLevels(ShaderLevel2, ShaderLevel2);
        // Four stages cover the glossy programs' three, so both variants take technique 0.
        renderer->SetMaxTextures(4);
        renderer->SetCubeTextures(true);
        renderer->vertexConstants.clear();
        renderer->textures.clear();
        Pointer<Camera> camera = new Camera();
        // The camera's world transform is updated so the eye position is its translation.
        camera->localTransform.translation = Vector3(1, 2, -3);
        camera->UpdateGeometricState(0.0, true);
        renderer->SetCamera(camera.Get());
        // The glossy effect is held through the reflective pointer and cast back to reach its
        // glossmap setters.
        Pointer<ReflectiveCubeTextureEffect> effect =
            glossy ? new GlossReflectiveCubeTextureEffect() : new ReflectiveCubeTextureEffect();
        Pointer<Texture> shine = new Texture(String("shine"));
        if (glossy) {
            static_cast<GlossReflectiveCubeTextureEffect&>(*effect).SetGlossmap(shine.Get());
            static_cast<GlossReflectiveCubeTextureEffect&>(*effect).SetGlossmapCoordinateSet(3);
        }
        Pointer<CubeTexture> sky = new CubeTexture(String("sky"));
        effect->SetCubeTexture(sky.Get());
        effect->color = Color(1.0f, 0.5f, 0.25f, 1.0f);
        effect->fogDensity = 0.01f;
        effect->fogExponent = 2.0f;
        effect->windAmplitude = 0.125f;
        effect->windSpeed = 4.0f;
        const Pointer<Triangles> mesh = SquareWith(effect.Get());
        // Placed at (5, 0, 10) and scaled by 2: the eye at (1, 2, -3) is (-2, 1, -6.5) to it.
        mesh->localTransform.translation = Vector3(5, 0, 10);
        // Uniform scale 2, so the model-space eye is the world offset divided by 2.
        mesh->localTransform.scale = Vector3(2, 2, 2);
        // Updating the geometric state gives the mesh the world transform the pass inverts.
        mesh->UpdateGeometricState(0.0, true);
        ASSERT_EQ(ChosenTechnique(*effect), 0);
        renderer->SetCurrentGeometry(mesh.Get());
        ASSERT_EQ(effect->ApplyPass(0, *renderer), 0);
        EXPECT_EQ(renderer->vertexConstants[8], (Register{ 1.0f, 0.5f, 0.25f, 1.0f }));
        // (1, 2, -3) minus (5, 0, 10) is (-4, 2, -13); divided by the scale of 2 that gives (-2,
        // 1, -6.5).
        const Register eye = renderer->vertexConstants[9];
        EXPECT_NEAR(eye[0], -2.0f, 1e-5f);
        EXPECT_NEAR(eye[1], 1.0f, 1e-5f);
        EXPECT_NEAR(eye[2], -6.5f, 1e-5f);
        // w is 1 because the eye is a point.
        EXPECT_EQ(eye[3], 1.0f);
        // c10 packs fog density, fog exponent, wind amplitude and wind speed.
        EXPECT_EQ(renderer->vertexConstants[10], (Register{ 0.01f, 2.0f, 0.125f, 4.0f }));
        // c11, the wind register, is absent while the wind is off.
        EXPECT_EQ(renderer->vertexConstants.count(11), 0u);
        EXPECT_EQ(renderer->boundNormals, mesh->normals.Get());
        // Guards the check above: two null pointers would also compare equal.
        EXPECT_NE(mesh->normals, nullptr);
        // The cube is on stage 2 when the glossmap takes stage 1, and on stage 1 otherwise.
        EXPECT_EQ(renderer->textures[glossy ? 2 : 1], sky.Get());
        if (glossy) {
            EXPECT_EQ(renderer->textures[1], shine.Get());
            // The glossmap on stage 1 reads coordinate set 3, not set 0.
            EXPECT_EQ(renderer->coordinateStreams[1], mesh->GetTextureCoordinates(3));
        }
        effect->SetWindEnabled(true);
        // After one Update of 0.25, the third component of c11 reads 0.25, next to amplitude 0.125
        // and speed 4.
        effect->Update(0.25);
        ASSERT_EQ(effect->ApplyPass(0, *renderer), 0);
        // c10 is unchanged when the wind is turned on; only c11 is added.
        EXPECT_EQ(renderer->vertexConstants[10], (Register{ 0.01f, 2.0f, 0.125f, 4.0f }));
        EXPECT_EQ(renderer->vertexConstants[11], (Register{ 0.125f, 4.0f, 0.25f, 0.0f }));
        renderer->SetCamera(nullptr);
    }
}

// Without programs the pipeline reflects in camera space; the stage's texture matrix takes
// that direction to the mesh's model space, where the programs look the cube up.
TEST_F(MaterialEffectTest, FixedFunctionReflectionIsTakenIntoModelSpace)
{
    // No programs, two stages and cubes select technique 1, the fixed-function reflection.
    renderer->SetShaderLevels(ShaderNone, ShaderNone);
    renderer->SetMaxTextures(2);
    renderer->SetCubeTextures(true);
    Pointer<Camera> camera = new Camera();
    // Both the camera and the mesh are rotated, about different axes, so the matrix cannot pass
    // the check by being the identity or just one of the two rotations.
    camera->localTransform.rotation = Quaternion::FromAxisAngle(Vector3(1, 0, 0), 0.4f);
    camera->UpdateGeometricState(0.0, true);
    renderer->SetCamera(camera.Get());
    Pointer<ReflectiveCubeTextureEffect> effect = new ReflectiveCubeTextureEffect();
    const Pointer<Triangles> mesh = SquareWith(effect.Get());
    mesh->localTransform.rotation = Quaternion::FromAxisAngle(Vector3(0, 1, 0), 1.2f);
    mesh->localTransform.translation = Vector3(4, 5, 6);
    mesh->UpdateGeometricState(0.0, true);
    ASSERT_EQ(ChosenTechnique(*effect), 1);
    // Stage 1 generates reflection vectors as its coordinates.
    EXPECT_EQ(effect->GetCurrentTechnique()->GetPass(0)->GetRenderStateBlock()->stages[1].texCoordGeneration,
              TextureStage::CoordinatesReflectionVector);
    renderer->SetCurrentGeometry(mesh.Get());
    ASSERT_EQ(effect->ApplyPass(0, *renderer), 0);
    // Exactly one texture matrix is recorded, and it is for stage 1.
    ASSERT_EQ(renderer->textureMatrices.count(1), 1u);
    const Matrix4& toModel = renderer->textureMatrices[1];
    // Model space to camera space: the mesh's world matrix followed by the camera's view.
    const Matrix4 modelToCamera = mesh->worldTransform.ToMatrix() * camera->GetViewMatrix();
    for (const Vector3& direction : { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.3f, -0.5f, 0.8f) }) {
        // Applying the stage matrix and then model-to-camera must give back each direction, so the
        // stage matrix undoes that rotation for directions.
        const Vector3 back = modelToCamera.TransformVector(toModel.TransformVector(direction));
        EXPECT_NEAR(back.x, direction.x, 1e-5f);
        EXPECT_NEAR(back.y, direction.y, 1e-5f);
        EXPECT_NEAR(back.z, direction.z, 1e-5f);
    }
    // A direction, not a place: no translation.
    EXPECT_EQ(toModel(3, 0), 0.0f);
    // The rest of the translation row is also zero, so a reflection vector is only turned and
    // never shifted.
    EXPECT_EQ(toModel(3, 1), 0.0f);
    EXPECT_EQ(toModel(3, 2), 0.0f);
    renderer->SetCamera(nullptr);
}

namespace {

// Saves the effect's parent part as it stands, then whatever `rest` writes in place of the
// class's own fields, as a damaged or hostile file would hold them.
template <class Parent>
std::vector<uint8_t> RecordWith(Parent& parentPart, const std::function<void(Stream&)>& rest)
{
    // Output stream the record is built in.
    Stream out(0, 512);
    // The qualified call runs only the parent's Save, so none of the class's own fields are
    // written; `rest` writes what stands in their place.
    EXPECT_EQ(parentPart.Parent::Save(out), 0);
    rest(out);
    // The bytes written, to be read back by a ByteStream.
    return WrittenBytes(out);
}

} // namespace

// Each row writes the lightmap's part of a record in its own way and says what the load
// makes of it: the status, whether a lightmap was taken, the coordinate set, the line logged.
TEST_F(MaterialEffectTest, HostileLightmapRecordsFailOrClampWithoutTakingTheWrongObject)
{
    // One shape of the lightmap part per row, with its expected outcome.
    const struct {
        const char* record;
        std::function<void(Stream&)> write;
        // Expected result of Load: 0 on success, 1 on failure.
        int status;
        bool lightmap;
        // The set the loaded effect reports afterwards; failed rows expect 0.
        int32_t set;
        // The start of the message expected in the log, or null when nothing is checked.
        const char* logged;
    } rows[] = {
        { "a texture and set 2",
          [](Stream& s) {
              Pointer<Texture> map = new Texture(String("light"));
              s.WriteObject(map.Get());
              s.WriteInt32(2);
          },
          0, true, 2, nullptr },
        { "no lightmap, set 99",
          [](Stream& s) {
              s.WriteObject(nullptr);
              s.WriteInt32(99);
          },
          0, false, 7, nullptr },
        { "no lightmap, set -3",
          [](Stream& s) {
              s.WriteObject(nullptr);
              s.WriteInt32(-3);
          },
          0, false, 0, nullptr },
        { "a camera for a lightmap",
          [](Stream& s) {
              Pointer<Camera> camera = new Camera();
              s.WriteObject(camera.Get());
              s.WriteInt32(1);
          },
          1, false, 0, "ERROR. Невозможно загрузить текстуру. ID[" },
        { "a link to an object the file never holds",
          [](Stream& s) {
              // A bare integer stands where the object link goes, naming an object the stream
              // never holds.
              s.WriteInt32(987654);
              s.WriteInt32(1);
          },
          1, false, 0, "ERROR. Невозможно загрузить текстуру. ID[" },
        { "the record ends before the set",
          [](Stream& s) { s.WriteObject(nullptr); },
          1, false, 0, "ERROR. Невозможно загрузить номер набора текстурных координат. ID[" },
        { "the record ends before the lightmap", [](Stream&) {}, 1, false, 0,
          "ERROR. Невозможно загрузить текстуру. ID[" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.record);
        // The saved and the loaded effect share the name "wall", which the logged line must carry.
        Pointer<LightmapTextureEffect> saved = new LightmapTextureEffect(String("wall"));
        // The record holds the parent part written by `saved`, followed by the row's bytes.
        ByteStream in(RecordWith<TextureEffect>(*saved, row.write));
        Pointer<LightmapTextureEffect> loaded = new LightmapTextureEffect(String("wall"));
        // Captures the log lines written while it is in scope, so only this load's messages are
        // searched.
        LogCapture log;
        // A camera in the map's place fails, and the written set 1 is not taken either: the set
        // stays 0.
        EXPECT_EQ(loaded->Load(in), row.status);
        // No row may end with a lightmap that is not a texture; the two rows with no link take
        // none.
        EXPECT_EQ(loaded->GetLightmap() != nullptr, row.lightmap);
        EXPECT_EQ(loaded->GetLightmapCoordinateSet(), row.set);
        // Checks the kind of object that was taken as the lightmap.
        if (row.lightmap) {
            EXPECT_TRUE(loaded->GetLightmap()->IsKindOf(BaseTexture::TYPE));
        }
        if (row.logged) {
            // The expected message is followed by the loaded effect's ID and its name.
            EXPECT_TRUE(log.Contains(row.logged + std::to_string(loaded->GetID()) + "] Имя[wall]"));
        }
    }
}
