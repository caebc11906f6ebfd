// Shadows: the shadow camera's fitted and warped projections, the map's texture matrix,
// which receivers count towards the fitted sphere and which are drawn, the technique a
// device chooses, what the controller draws into which targets, maps of absurd sizes, and
// hostile records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/animation/RenderShadowmapEffectController.h"
#include "engine/animation/ShadowmapEffect.h"
#include "engine/animation/SkinController.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Stream.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/Technique.h"
#include "engine/resources/Image.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderer.h"

using namespace Vorn;

namespace {

// A flat square of side 2 around `at`, facing up, with a colour effect.
Triangles* Square(const char* name, const Vector3& at, float half = 1.0f)
{
    Triangles* square = new Triangles(String(name));
    square->SetVertices(new Vector3Buffer(4, new Vector3[4]{ Vector3(-half, 0, -half), Vector3(half, 0, -half),
                                                            Vector3(half, 0, half), Vector3(-half, 0, half) }));
    square->SetIndices(new IntBuffer(6, new int32_t[6]{ 0, 1, 2, 0, 2, 3 }));
    square->localTransform = Transform(at, Quaternion(), Vector3(1, 1, 1));
    square->UpdateModelState(true, false);
    square->SetEffect(new ColorEffect(String(name)));
    return square;
}

class ShadowmapTest : public RecordingRendererTest {
protected:
    ShadowmapTest() : RecordingRendererTest(640, 480) {}
    void SetUp() override
    {
        RecordingRendererTest::SetUp();
        renderer->SetViewport(0, 0, 640, 480);
        renderer->SetDepthTextures(true);
        eye = new Camera(String("Eye"));
        eye->UpdateGeometricState(0.0, true);
        renderer->SetCamera(eye.Get());
        ground = new SceneNode(String("Ground"));
        SceneAuthoring::AttachChild(*ground, Square("Street", Vector3(0, 0, 10), 5.0f));
        SceneAuthoring::AttachChild(*ground, Square("Crate", Vector3(2, 1, 10), 0.5f));
        shadows = new ShadowmapEffect(String("Shadows"));
        sun = new Light(LightDirectional, String("Sun"));
        shadows->SetLight(sun.Get());
        ground->AttachEffect(shadows.Get());
        ground->UpdateGeometricState(0.0, true);
        controller = new RenderShadowmapEffectController(String("Caster"));
        shadows->AttachController(controller.Get());
    }
    void TearDown() override
    {
        renderer->SetCamera(nullptr);
        renderer->SetCurrentGeometry(nullptr);
        RecordingRendererTest::TearDown();
    }
    // The light turned so that it shines along `direction`.
    void Shine(const Vector3& direction)
    {
        const Vector3 d = direction.Normalized();
        Vector3 side = Vector3(0, 1, 0).Cross(d);
        if (side.Length() < 1e-4f)
            side = Vector3(1, 0, 0);
        const Vector3 r = side.Normalized(), u = d.Cross(r);
        sun->localTransform.rotation = Quaternion::FromMatrix3(Matrix3(r, u, d, false));
        sun->UpdateGeometricState(0.0, true);
    }

    Pointer<Camera> eye;
    Pointer<SceneNode> ground;
    Pointer<ShadowmapEffect> shadows;
    Pointer<Light> sun;
    Pointer<RenderShadowmapEffectController> controller;
};

} // namespace

TEST(ShadowProjection, FittedAroundASphereFromTheLightsSide)
{
    Matrix4 view, projection;
    RenderShadowmapEffectController::FittedProjection(Vector3(0, 0, 0), 10.0f, Vector3(0, 0, 1), view, projection);
    // Eye at (0, 0, -10) with X = (1, 0, 0), Y = (0, 1, 0): the centre at (0, 0, 10) ahead.
    const Vector3 centre = view.TransformPoint(Vector3(0, 0, 0));
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.z, 10.0f, 1e-5f);
    EXPECT_NEAR(view.TransformVector(Vector3(1, 0, 0)).x, 1.0f, 1e-6f);
    EXPECT_NEAR(view.TransformVector(Vector3(0, 1, 0)).y, 1.0f, 1e-6f);
    // -10 to 10 across and up, near 0.1, far 20.
    EXPECT_NEAR(projection(0, 0), 0.1f, 1e-6f);
    EXPECT_NEAR(projection(1, 1), 0.1f, 1e-6f);
    EXPECT_NEAR(projection(2, 2), 1.0f / 19.9f, 1e-6f);
    EXPECT_NEAR(projection(3, 2), 0.1f / (0.1f - 20.0f), 1e-6f);
    EXPECT_NEAR(projection(3, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(projection(3, 1), 0.0f, 1e-6f);
    EXPECT_EQ(projection(3, 3), 1.0f);

    // Straight down the y axis there is no side from y: the view still has a basis.
    RenderShadowmapEffectController::FittedProjection(Vector3(1, 2, 3), 5.0f, Vector3(0, -1, 0), view, projection);
    for (float value : view.m)
        EXPECT_TRUE(std::isfinite(value));
    const Vector3 below = view.TransformPoint(Vector3(1, 2, 3));
    EXPECT_NEAR(below.z, 5.0f, 1e-4f);
    EXPECT_NEAR(below.x, 0.0f, 1e-4f);
}

TEST(ShadowProjection, TextureMatrixCentresTheTexels)
{
    const Matrix4 t = RenderShadowmapEffectController::TextureMatrix(256, 256);
    EXPECT_EQ(t(3, 0), 0.501953125f);
    EXPECT_EQ(t(3, 1), 0.501953125f);
    EXPECT_EQ(t(0, 0), 0.5f);
    EXPECT_EQ(t(1, 1), -0.5f);
    const Matrix4 wide = RenderShadowmapEffectController::TextureMatrix(1024, 2048);
    EXPECT_EQ(wide(3, 0), 0.5f + 0.5f / 1024.0f);
    EXPECT_EQ(wide(3, 1), 0.5f + 0.5f / 2048.0f);
}

// Without depth textures the unshadowed technique draws the subtree once; with them the
// shadow technique gathers every geometry node under the owner and draws the subtree, then
// lays the shadow over each receiver without drawing the subtree again.
TEST_F(ShadowmapTest, DepthTexturesChooseTheShadowTechniqueAndItsReceivers)
{
    renderer->SetDepthTextures(false);
    Pointer<ShadowmapEffect> plain = new ShadowmapEffect();
    ASSERT_EQ(plain->GetPassCount(), 1);
    EXPECT_EQ(plain->GetCurrentTechnique(), plain->GetTechnique(1));
    EXPECT_EQ(plain->receivers.GetCount(), 0);

    renderer->SetDepthTextures(true);
    ASSERT_EQ(shadows->GetPassCount(), 2);
    EXPECT_EQ(shadows->GetCurrentTechnique(), shadows->GetTechnique(0));
    ASSERT_EQ(shadows->receivers.GetCount(), 2);
    EXPECT_STREQ(shadows->receivers.Get(0)->GetName().GetBuffer(), "Street");
    const RenderStateBlock* receive = shadows->GetCurrentTechnique()->GetPass(1)->GetRenderStateBlock();
    EXPECT_TRUE(receive->alphaBlend);
    EXPECT_FALSE(receive->depthWrite);
    EXPECT_EQ(receive->depthFunction, CompareLessEqual);
    EXPECT_EQ(receive->stages[1].texCoordGeneration, TextureStage::CoordinatesProjected);
    EXPECT_EQ(receive->stages[1].addressU, TextureStage::AddressClamp);

    renderer->screen.clear();
    ground->OnDraw(*renderer);
    renderer->FlushSortedGeometry();
    int streets = 0, shaded = 0;
    for (const std::string& line : renderer->screen) {
        streets += line == "geometry Street";
        shaded += line == "streams Street" || line == "streams Crate";
    }
    EXPECT_EQ(streets, 1) << "the subtree is drawn once";
    EXPECT_EQ(shaded, 2) << "each receiver once more in the shadow";
}

// The map drawn from the casters between its targets, the eye's camera put back; the
// warped projection only when allowed and the light is off the view's axis.
TEST_F(ShadowmapTest, ControllerDrawsTheCastersIntoTheMapAndChoosesTheProjection)
{
    shadows->GetPassCount();
    shadows->casters.Add(ground->GetChild(1));
    shadows->depthBias = 0.001f;
    Shine(Vector3(0, -0.6f, 0.8f)); // d = 0.8 with the eye looking along +z
    renderer->screen.clear();
    controller->PostUpdate();
    const std::string map = shadows->GetShadowMap()->GetName().GetBuffer();
    ASSERT_GE(renderer->screen.size(), 5u);
    EXPECT_EQ(renderer->screen[0], "target ");
    EXPECT_EQ(renderer->screen[1].rfind("depth " + map + " 0.001", 0), 0u) << renderer->screen[1];
    EXPECT_EQ(renderer->screen[2], "clear");
    EXPECT_EQ(renderer->screen[renderer->screen.size() - 2], "depth none");
    EXPECT_EQ(renderer->screen.back(), "target none");
    EXPECT_EQ(std::count(renderer->screen.begin(), renderer->screen.end(), "geometry Crate"), 1);
    EXPECT_EQ(renderer->GetCamera(), eye.Get());
    // Fitted: the shadow camera's view is not the eye's.
    const Matrix4 fitted = controller->GetShadowCamera()->GetViewMatrix();
    EXPECT_GT(std::fabs(fitted(2, 2) - eye->GetViewMatrix()(2, 2)), 0.1f);
    // The receivers' sphere holds both squares.
    EXPECT_GE(shadows->GetReceiversBound().GetRadius(), 5.0f);

    shadows->perspectiveWarp = true;
    controller->PostUpdate();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(controller->GetShadowCamera()->GetViewMatrix().m[i], eye->GetViewMatrix().m[i]) << i;
    for (float value : controller->GetShadowCamera()->GetProjectionMatrix().m)
        EXPECT_TRUE(std::isfinite(value));
    // Nearly along the view (|d| = 0.96, above the threshold): fitted again.
    Shine(Vector3(0, -0.28f, 0.96f));
    controller->PostUpdate();
    EXPECT_NE(controller->GetShadowCamera()->GetViewMatrix().m[10], eye->GetViewMatrix().m[10]);
    // The matrix into the map carries the receivers' centre into the map's middle.
    shadows->perspectiveWarp = false;
    controller->PostUpdate();
    const Vector3 centre = shadows->GetReceiversBound().GetCenter();
    const Vector4 inMap = Vector4(centre.x, centre.y, centre.z, 1.0f) * shadows->shadowMatrix;
    EXPECT_NEAR(inMap.x / inMap.w, 0.5f + 0.5f / 128.0f, 1e-4f);
    EXPECT_NEAR(inMap.y / inMap.w, 0.5f + 0.5f / 128.0f, 1e-4f);
}

TEST_F(ShadowmapTest, WithoutALightNothingIsDrawnAndTheMatrixStays)
{
    shadows->SetLight(nullptr);
    renderer->screen.clear();
    controller->PostUpdate();
    EXPECT_TRUE(renderer->screen.empty());
    const Matrix4 unit;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(shadows->shadowMatrix.m[i], unit.m[i]);
    // The effect still draws its subtree and its receive pass.
    ground->OnDraw(*renderer);
    EXPECT_EQ(std::count(renderer->screen.begin(), renderer->screen.end(), "geometry Street"), 1);
}

// A skinned mesh (its bound the largest float, never culled) takes the shadow through its
// skin on the card but leaves the fitted sphere to the others.
TEST_F(ShadowmapTest, SkinnedReceiverIsShadowedButDoesNotStretchTheSphere)
{
    shadows->GetPassCount();
    shadows->ComputeReceiversBound();
    const float radius = shadows->GetReceiversBound().GetRadius();
    const Vector3 centre = shadows->GetReceiversBound().GetCenter();
    Triangles* arm = Square("Arm", Vector3(40, 0, 40));
    SceneAuthoring::AttachChild(*ground, arm);
    ground->UpdateGeometricState(0.0, true);
    static_cast<SphereBoundingVolume*>(arm->GetWorldBound())->Set(Vector3(40, 0, 40), 3.40282347e38f);
    shadows->CollectReceivers();
    ASSERT_EQ(shadows->receivers.GetCount(), 3);
    shadows->ComputeReceiversBound();
    EXPECT_EQ(shadows->GetReceiversBound().GetRadius(), radius);
    EXPECT_EQ(shadows->GetReceiversBound().GetCenter().x, centre.x);
    renderer->screen.clear();
    ASSERT_EQ(shadows->ApplyPass(1, *renderer), PassSkipChildren);
    EXPECT_EQ(std::count(renderer->screen.begin(), renderer->screen.end(), "streams Arm"), 1);
}

// Maps of no texels or more than a device holds are drawn at a size within 1 to 4096, once
// warned about.
TEST_F(ShadowmapTest, MapsOfAbsurdSizesAreClampedWithAWarning)
{
    const struct {
        int32_t width, height, fitWidth, fitHeight;
    } cases[] = { { 0, 0, 1, 1 }, { 65536, 64, 4096, 64 }, { 2048, 2048, 2048, 2048 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        shadows->SetShadowMap(new Texture(String("Map"), new Image(String(), PixelNone, c.width, c.height)));
        Pointer<RenderShadowmapEffectController> fresh = new RenderShadowmapEffectController();
        shadows->AttachController(fresh.Get());
        LogCapture log;
        fresh->PostUpdate();
        fresh->PostUpdate();
        EXPECT_EQ(shadows->GetShadowMap()->GetImage()->GetWidth(), c.fitWidth);
        EXPECT_EQ(shadows->GetShadowMap()->GetImage()->GetHeight(), c.fitHeight);
        EXPECT_EQ(shadows->GetColorTarget()->GetImage()->GetWidth(), c.fitWidth);
        const bool clamped = c.fitWidth != c.width || c.fitHeight != c.height;
        const std::string warning = "WARNING. Размер карты теней";
        EXPECT_EQ(std::count_if(log.Lines().begin(), log.Lines().end(),
                                [&](const std::string& line) { return line.rfind(warning, 0) == 0; }),
                  clamped ? 1 : 0);
    }
}

namespace {

std::vector<uint8_t> RecordWith(ShadowmapEffect& effect, const std::function<void(Stream&)>& rest)
{
    Stream out(0, 512);
    EXPECT_EQ(effect.Object::Save(out), 0);
    rest(out);
    return WrittenBytes(out);
}

} // namespace

TEST_F(ShadowmapTest, HostileRecordsFailWithTheirLine)
{
    const struct {
        const char* record;
        std::function<void(Stream&)> write;
        const char* logged; // with the effect's name and ID in its order
        bool nameFirst;
    } rows[] = {
        { "a camera for the light",
          [](Stream& s) {
              Pointer<Camera> camera = new Camera();
              s.WriteObject(camera.Get());
          },
          "ERROR. Невозможно загрузить источник света. Имя[%s] ID[%d]", true },
        { "a light for the map",
          [](Stream& s) {
              Pointer<Light> lamp = new Light();
              s.WriteObject(nullptr);
              s.WriteObject(lamp.Get());
          },
          "ERROR. Невозможно загрузить карту теней. ID[%d] Имя[%s]", false },
        { "the record ends in the biases",
          [](Stream& s) {
              s.WriteObject(nullptr);
              s.WriteObject(nullptr);
              s.WriteColor(Color(0, 0, 0, 0.5f));
              s.WriteBool(false);
              s.WriteFloat(0.0f);
          },
          "ERROR. Невозможно загрузить цвет тени. Имя[%s] ID[%d]", true },
        { "a caster count beyond the data",
          [](Stream& s) {
              s.WriteObject(nullptr);
              s.WriteObject(nullptr);
              s.WriteColor(Color(0, 0, 0, 0.5f));
              s.WriteBool(false);
              s.WriteFloat(0.0f);
              s.WriteFloat(3.0f);
              s.WriteFloat(0.95f);
              s.WriteInt32(0x7FFFFFFF);
          },
          "ERROR. Невозможно загрузить узлы. Имя[%s] ID[%d]", true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.record);
        Pointer<ShadowmapEffect> saved = new ShadowmapEffect(String("Sky"));
        ByteStream in(RecordWith(*saved, row.write));
        Pointer<ShadowmapEffect> loaded = new ShadowmapEffect(String("Sky"));
        LogCapture log;
        EXPECT_EQ(loaded->Load(in), 1);
        char line[160];
        if (row.nameFirst)
            std::snprintf(line, sizeof line, row.logged, "Sky", int(loaded->GetID()));
        else
            std::snprintf(line, sizeof line, row.logged, int(loaded->GetID()), "Sky");
        EXPECT_TRUE(log.Contains(line)) << line;
    }
}
