// The controllers that draw the scene into textures before a frame: the cube's six face
// cameras, rendering once or every frame, and the mirrored view of a reflection with its
// culling camera, oblique near plane, band viewport and everything put back afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/RenderCubeTextureController.h"
#include "engine/animation/RenderScreenspaceReflectTextureController.h"
#include "engine/render/ColorEffect.h"
#include "engine/core/Matrix3.h"
#include "engine/render/Texture.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tests/support/RecordingRenderer.h"

using namespace Vorn;

namespace {

void ExpectNear(const Vector3& got, const Vector3& expected, const std::string& what)
{
    EXPECT_NEAR(got.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, expected.z, 1e-5f) << what;
}

// A square of side 2 centred at `at`, facing +z and -z (drawn from both sides).
Triangles* Square(const char* name, const Vector3& at)
{
    Triangles* square = new Triangles(String(name));
    square->SetVertices(new Vector3Buffer(4, new Vector3[4]{ at + Vector3(-1, -1, 0), at + Vector3(1, -1, 0),
                                                            at + Vector3(1, 1, 0), at + Vector3(-1, 1, 0) }));
    square->SetIndices(new IntBuffer(12, new int32_t[12]{ 0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2 }));
    square->UpdateModelState(true, false);
    square->SetEffect(new ColorEffect(String(name)));
    return square;
}

Vector4 Clip(const Vector3& p, const Matrix4& m)
{
    return Vector4(p.x, p.y, p.z, 1.0f) * m;
}

class RenderTextureControllerTest : public RecordingRendererTest {
protected:
    RenderTextureControllerTest() : RecordingRendererTest(1024, 768) {}
    void SetUp() override
    {
        RecordingRendererTest::SetUp();
        renderer->SetViewport(0, 0, 1024, 768);
        eye = new Camera(String("Eye"));
        scene = new SceneNode(String("Scene"));
    }
    void TearDown() override
    {
        renderer->SetCamera(nullptr);
        renderer->SetCurrentGeometry(nullptr);
        RecordingRendererTest::TearDown();
    }
    void Look(const Vector3& from, const Vector3& direction)
    {
        eye->localTransform = Transform(from, Quaternion(), Vector3(1, 1, 1));
        const Vector3 d = direction.Normalized(), r = Vector3(0, 1, 0).Cross(d).Normalized(), u = d.Cross(r);
        eye->localTransform.rotation = Quaternion::FromMatrix3(Matrix3(r, u, d, false));
        eye->UpdateGeometricState(0.0, true);
        renderer->SetCamera(eye.Get());
        scene->UpdateGeometricState(0.0, true);
    }

    Pointer<Camera> eye;
    Pointer<SceneNode> scene;
};

} // namespace

TEST_F(RenderTextureControllerTest, CubeFacesLookAlongTheAxesFromTheCentre)
{
    for (const bool centred : { false, true }) {
        SCOPED_TRACE(centred ? "centre at (5, 2, 0)" : "no centre");
        renderer->faceCameras.clear();
        renderer->screen.clear();
        Look(Vector3(0, 1, -10), Vector3(0, 0, 1));
        Pointer<CubeTexture> cube = new CubeTexture(String("Shine"), new VolumeImage(String("Shine"), PixelRgba, 64, 64, 6));
        Pointer<RenderCubeTextureController> shine = new RenderCubeTextureController(String("Shine"));
        cube->AttachController(shine.Get());
        Pointer<Node> centre = new SceneNode(String("Centre"));
        centre->localTransform = Transform(Vector3(5, 2, 0), Quaternion(), Vector3(1, 1, 1));
        centre->UpdateGeometricState(0.0, true);
        if (centred)
            shine->SetCenterNode(centre.Get());
        shine->nodes.Add(scene.Get());
        shine->PostUpdate();
        ASSERT_EQ(renderer->faceCameras.size(), 6u);
        for (int32_t face = 0; face < 6; ++face) {
            const RecordingRenderer::FaceCamera& c = renderer->faceCameras[size_t(face)];
            const std::string what = "face " + std::to_string(face);
            EXPECT_EQ(c.face, face);
            ExpectNear(c.position, centred ? Vector3(5, 2, 0) : Vector3(0, 0, 0), what);
            ExpectNear(c.direction, RenderCubeTextureController::Faces[face].direction, what);
            ExpectNear(c.up, RenderCubeTextureController::Faces[face].up, what);
            EXPECT_FLOAT_EQ(c.fieldOfView, 1.5707964f);
        }
        ExpectNear(renderer->faceCameras[2].direction, Vector3(0, 1, 0), "+Y");
        ExpectNear(renderer->faceCameras[2].up, Vector3(0, 0, -1), "+Y");
        // Each face: its target, a clear, the drawing, the target let go of; the main camera
        // current again at the end, the viewport the window's.
        EXPECT_EQ(renderer->screen.front(), "cube 0");
        EXPECT_EQ(renderer->screen[1], "clear");
        EXPECT_EQ(std::count(renderer->screen.begin(), renderer->screen.end(), "cube none"), 6);
        EXPECT_EQ(renderer->GetCamera(), eye.Get());
        EXPECT_TRUE(renderer->targets.empty());
    }
}

TEST_F(RenderTextureControllerTest, CubeRendersOnceUntilItsDeviceTextureIsLetGo)
{
    Look(Vector3(0, 1, -10), Vector3(0, 0, 1));
    Pointer<CubeTexture> cube = new CubeTexture(String("Shine"), new VolumeImage(String("Shine"), PixelRgba, 16, 16, 6));
    Pointer<RenderCubeTextureController> shine = new RenderCubeTextureController();
    cube->AttachController(shine.Get());
    auto faces = [&] {
        renderer->faceCameras.clear();
        shine->PostUpdate();
        return renderer->faceCameras.size();
    };
    EXPECT_EQ(faces(), 6u);
    EXPECT_TRUE(shine->IsRendered());
    // Still no device texture: a renderer that made none gets the faces again.
    EXPECT_EQ(faces(), 6u);
    const int32_t made = 1;
    cube->StoreDeviceObject(&made, sizeof made, renderer);
    EXPECT_EQ(faces(), 0u);
    cube->ResetDeviceObject();
    EXPECT_EQ(faces(), 6u);
    cube->StoreDeviceObject(&made, sizeof made, renderer);
    shine->regenerate = true;
    EXPECT_EQ(faces(), 6u);
    cube->ResetDeviceObject();

    // On anything but a cube texture it draws nothing.
    Pointer<Texture> flat = new Texture(String("Flat"), new Image(String("Flat"), PixelRgba, 4, 4));
    Pointer<RenderCubeTextureController> astray = new RenderCubeTextureController();
    flat->AttachController(astray.Get());
    renderer->faceCameras.clear();
    astray->PostUpdate();
    EXPECT_TRUE(renderer->faceCameras.empty());
}

TEST_F(RenderTextureControllerTest, ReflectionCullsFromTheMirroredEyeAndPutsTheCameraBack)
{
    // The plane at h = 1, the eye at (0, 5, 0) looking along (0, -0.6, 0.8).
    SceneAuthoring::AttachChild(*scene, Square("Post", Vector3(0, 3, 8)));
    Look(Vector3(0, 5, 0), Vector3(0, -0.6f, 0.8f));
    Pointer<Texture> water = new Texture(String("Water"), new Image(String("Water"), PixelRgba, 512, 256));
    Pointer<RenderScreenspaceReflectTextureController> mirror = new RenderScreenspaceReflectTextureController();
    water->AttachController(mirror.Get());
    Pointer<Node> surface = new SceneNode(String("Surface"));
    surface->localTransform = Transform(Vector3(0, 1, 0), Quaternion(), Vector3(1, 1, 1));
    surface->UpdateGeometricState(0.0, true);
    mirror->SetPlaneNode(surface.Get());
    mirror->nodes.Add(scene.Get());

    const Matrix4 view = eye->GetViewMatrix(), projection = eye->GetProjectionMatrix(),
                  both = eye->GetViewProjectionMatrix();
    int draws = 0;
    renderer->onDraw = [&] {
        ++draws;
        EXPECT_TRUE(renderer->mirroredView);
        // The culling camera sits at (0, -3, 0) looking along (0, 0.6, 0.8): its near plane
        // faces that way, 0.1 in front of it.
        const Plane& near = eye->GetFrustumPlane(Camera::PlaneNear);
        ExpectNear(near.normal, Vector3(0, 0.6f, 0.8f), "near plane");
        EXPECT_NEAR(near.SignedDistance(Vector3(0, -3, 0) + Vector3(0, 0.6f, 0.8f) * eye->GetNearDistance()), 0.0f, 1e-3f);
        // The drawing view is the mirror before the eye's own view.
        const Matrix4 expected = RenderScreenspaceReflectTextureController::MirrorMatrix(1.0f) * view;
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(eye->GetViewMatrix().m[i], expected.m[i], 1e-5f) << i;
    };
    renderer->screen.clear();
    mirror->PostUpdate();
    renderer->onDraw = nullptr;
    EXPECT_GE(draws, 1);
    const Matrix4 m = RenderScreenspaceReflectTextureController::MirrorMatrix(1.0f);
    EXPECT_EQ(m(3, 1), 2.0f);
    EXPECT_EQ(m(1, 1), -1.0f);
    EXPECT_EQ(renderer->screen.front(), "target Water");
    EXPECT_EQ(renderer->screen.back(), "target none");
    EXPECT_FALSE(renderer->mirroredView);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(eye->GetViewMatrix().m[i], view.m[i]) << i;
        EXPECT_EQ(eye->GetProjectionMatrix().m[i], projection.m[i]) << i;
        EXPECT_EQ(eye->GetViewProjectionMatrix().m[i], both.m[i]) << i;
    }
    // The frustum is the eye's own again.
    EXPECT_GT(eye->GetFrustumPlane(Camera::PlaneNear).normal.Dot(Vector3(0, -0.6f, 0.8f)), 0.99f);
}

TEST_F(RenderTextureControllerTest, ObliqueNearPlaneKeepsWhatStandsAboveTheWater)
{
    // Eyes above the water looking down at it, level and up: in the mirrored drawing,
    // points above the plane stay in front of the near plane and points under it fall
    // behind, so that nothing below the water shows in its reflection.
    const float h = 1.0f;
    const struct {
        Vector3 from, direction;
    } eyes[] = { { Vector3(0, 5, 0), Vector3(0, -0.6f, 0.8f) },
                 { Vector3(2, 2, -3), Vector3(0.3f, 0, 1) },
                 { Vector3(0, 1.6f, 0), Vector3(0, 0.2f, 1) } };
    for (const auto& e : eyes) {
        SCOPED_TRACE(testing::Message() << "eye at " << e.from.x << " " << e.from.y << " " << e.from.z);
        Look(e.from, e.direction);
        const Matrix4 view = eye->GetViewMatrix(), projection = eye->GetProjectionMatrix();
        const Matrix4 oblique = RenderScreenspaceReflectTextureController::ObliqueProjection(
            projection, eye->GetViewProjectionMatrix().Inverse().Transposed(), h);
        const Matrix4 drawn = RenderScreenspaceReflectTextureController::MirrorMatrix(h) * view * oblique;
        for (const float x : { -2.0f, 0.0f, 3.0f })
            for (const float z : { 6.0f, 15.0f, 40.0f }) {
                const Vector3 above(e.from.x + x, h + 0.5f, e.from.z + z), below(e.from.x + x, h - 0.5f, e.from.z + z);
                const Vector4 a = Clip(above, drawn), b = Clip(below, drawn);
                EXPECT_GE(a.z / a.w, 0.0f) << "above at " << x << " " << z;
                EXPECT_LT(b.z / b.w, 0.0f) << "below at " << x << " " << z;
            }
    }
}

TEST_F(RenderTextureControllerTest, ReflectionUnderTheFilmBandUsesTheBandAndRestoresTheViewport)
{
    Look(Vector3(0, 5, 0), Vector3(0, -0.6f, 0.8f));
    Pointer<Texture> water = new Texture(String("Water"), new Image(String("Water"), PixelRgba, 512, 256));
    Pointer<RenderScreenspaceReflectTextureController> mirror = new RenderScreenspaceReflectTextureController();
    water->AttachController(mirror.Get());
    renderer->letterboxActive = true;
    renderer->screen.clear();
    mirror->PostUpdate();
    renderer->letterboxActive = false;
    ASSERT_GE(renderer->screen.size(), 2u);
    EXPECT_EQ(renderer->screen.front(), "viewport 0 96 1024 576");
    EXPECT_EQ(renderer->screen.back(), "viewport 0 0 1024 768");
    // The camera keeps the band's projection: its aspect 1024 : 576, not the window's.
    EXPECT_NEAR(eye->GetProjectionMatrix()(0, 0) / eye->GetProjectionMatrix()(1, 1), 576.0f / 1024.0f, 1e-3f);

    // Without a camera, or on something that is no texture, nothing is drawn.
    renderer->SetCamera(nullptr);
    renderer->screen.clear();
    mirror->PostUpdate();
    EXPECT_TRUE(renderer->screen.empty());
}

// A pond behind the eye is not mirrored; once the eye turns to it, it is, that same frame.
TEST_F(RenderTextureControllerTest, ReflectionOfWaterOutOfSightIsNotDrawn)
{
    SceneAuthoring::AttachChild(*scene, Square("Post", Vector3(0, 3, 8)));
    Pointer<Triangles> pond = Square("Pond", Vector3(0, 0, 0));
    pond->localTransform = Transform(Vector3(0, 0, 10), Quaternion::FromAxisAngle(Vector3(1, 0, 0), 1.5707964f),
                                     Vector3(1, 1, 1));
    pond->UpdateGeometricState(0.0, true);
    Pointer<Texture> water = new Texture(String("Water"), new Image(String("Water"), PixelRgba, 512, 256));
    Pointer<RenderScreenspaceReflectTextureController> mirror = new RenderScreenspaceReflectTextureController();
    water->AttachController(mirror.Get());
    mirror->SetPlaneNode(pond.Get());
    mirror->nodes.Add(scene.Get());
    for (const bool facing : { false, true }) {
        Look(Vector3(0, 2, 0), Vector3(0, -0.2f, facing ? 1.0f : -1.0f));
        const int32_t planes = eye->planeState;
        renderer->screen.clear();
        mirror->PostUpdate();
        EXPECT_EQ(std::count(renderer->screen.begin(), renderer->screen.end(), "target Water"), facing ? 1 : 0)
            << (facing ? "facing the pond" : "turned away");
        EXPECT_EQ(eye->planeState, planes);
    }
}
