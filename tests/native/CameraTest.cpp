// Cameras: the matrices and frustum planes against values worked out here by hand, the
// plane-mask culling, and the renderer's current camera at the start of a frame.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/MathUtil.h"
#include "engine/core/Stream.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/FPCamera.h"
#include "engine/scene/SphereBoundingVolume.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderer.h"

using namespace Vorn;

namespace {

// A sphere that counts how often it is asked for a side.
class CountingSphere : public SphereBoundingVolume {
public:
    CountingSphere(const Vector3& center, float radius) : SphereBoundingVolume(center, radius) {}
    int WhichSide(const Plane& plane) const override
    {
        ++asked;
        return SphereBoundingVolume::WhichSide(plane);
    }
    mutable int asked = 0;
};

void ExpectMatrix(const Matrix4& actual, const float (&expected)[16], float tolerance, const char* label)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected[i], tolerance) << label << " element " << i;
}

class CameraTest : public RecordingRendererTest {
protected:
    CameraTest() : RecordingRendererTest(800, 600) {}
};

} // namespace

TEST_F(CameraTest, DefaultCameraMatricesAndPlanes)
{
    Pointer<Camera> camera = new Camera();
    EXPECT_FLOAT_EQ(camera->GetFieldOfView(), Pi / 4);
    camera->UpdateGeometricState(0.0, true);

    const float ys = 1.0f / std::tan(Pi / 8);   // 2.4142136
    const float xs = ys / (800.0f / 600.0f);     // 1.8106602
    const float q = 10000.0f / (10000.0f - 0.1f);
    const float projection[16] = { xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -q * 0.1f, 0 };
    ExpectMatrix(camera->GetProjectionMatrix(), projection, 1e-6f, "projection");
    const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    ExpectMatrix(camera->GetViewMatrix(), identity, 0.0f, "view");
    ExpectMatrix(camera->GetViewProjectionMatrix(), projection, 1e-6f, "view-projection");

    struct Expected {
        Vector3 normal;
        float distance;
        float tolerance;
    } planes[Camera::PlaneCount] = {
        { { 0, 0, 1 }, 0.1f, 1e-5f },
        // Stored in a float, q puts the far plane where q * near / (q - 1) says: 9986.5.
        { { 0, 0, -1 }, float(-double(q) * 0.1f / (double(q) - 1.0)), 0.5f },
        // The side planes pass through the eye: x = -z / xs on the left, and so on.
        { Vector3(xs, 0, 1).Normalized(), 0.0f, 1e-3f },
        { Vector3(-xs, 0, 1).Normalized(), 0.0f, 1e-3f },
        { Vector3(0, -ys, 1).Normalized(), 0.0f, 1e-3f },
        { Vector3(0, ys, 1).Normalized(), 0.0f, 1e-3f },
    };
    for (int32_t i = 0; i < Camera::PlaneCount; ++i) {
        const Plane& plane = camera->GetFrustumPlane(i);
        EXPECT_NEAR(plane.normal.x, planes[i].normal.x, 1e-4f) << "plane " << i;
        EXPECT_NEAR(plane.normal.y, planes[i].normal.y, 1e-4f) << "plane " << i;
        EXPECT_NEAR(plane.normal.z, planes[i].normal.z, 1e-4f) << "plane " << i;
        EXPECT_NEAR(plane.distance, planes[i].distance, planes[i].tolerance) << "plane " << i;
    }
}

TEST_F(CameraTest, TurnedCameraLooksAlongItsLocalZ)
{
    // A quarter turn about +y carries row vectors x -> (0,0,1), y -> (0,1,0), z -> (-1,0,0).
    Pointer<Camera> camera = new Camera();
    camera->localTransform = Transform(Vector3(1, 2, 3), Quaternion::FromAxisAngle(Vector3(0, 1, 0), HalfPi),
                                       Vector3(1, 1, 1));
    camera->UpdateGeometricState(0.0, true);
    const Vector3 direction = camera->GetWorldDirection();
    EXPECT_NEAR(direction.x, -1.0f, 1e-6f);
    EXPECT_NEAR(direction.z, 0.0f, 1e-6f);
    const Vector3 right = camera->GetWorldRight();
    EXPECT_NEAR(right.z, 1.0f, 1e-6f);
    // The frame agrees with the transform that places the camera's children: a point ten
    // units along its local z is in the middle of the picture at depth 10, one along its
    // local x is to the right.
    const Vector3 ahead = camera->worldTransform.ApplyToPoint(Vector3(0, 0, 10));
    EXPECT_NEAR(ahead.x, -9.0f, 1e-5f);
    const Vector3 viewAhead = camera->GetViewMatrix().TransformPoint(ahead);
    EXPECT_NEAR(viewAhead.x, 0.0f, 1e-5f);
    EXPECT_NEAR(viewAhead.y, 0.0f, 1e-5f);
    EXPECT_NEAR(viewAhead.z, 10.0f, 1e-5f);
    const Vector3 side = camera->GetViewMatrix().TransformPoint(camera->worldTransform.ApplyToPoint(Vector3(1, 0, 0)));
    EXPECT_NEAR(side.x, 1.0f, 1e-5f);
    EXPECT_NEAR(side.z, 0.0f, 1e-5f);
    const SphereBoundingVolume before(ahead, 1.0f);
    const SphereBoundingVolume behind(Vector3(11, 2, 3), 1.0f);
    camera->planeState = Camera::AllPlanes;
    EXPECT_FALSE(camera->Cull(before));
    camera->planeState = Camera::AllPlanes;
    EXPECT_TRUE(camera->Cull(behind));
}

TEST_F(CameraTest, CullingClearsThePlanesABoundIsInside)
{
    Pointer<Camera> camera = new Camera();
    camera->UpdateGeometricState(0.0, true);
    struct Case {
        const char* label;
        Vector3 center;
        float radius;
        bool culled;
        int32_t mask; // of the six plane bits afterwards
        int asked;
    } cases[] = {
        { "inside", { 0, 0, 50 }, 1, false, 0, 6 },
        { "straddling the left plane", { -100 / 1.8106602f, 0, 100 }, 5, false, 8, 6 },
        { "behind: the near plane answers first", { 0, 0, -50 }, 1, true, 63, 1 },
        { "beyond the far plane", { 0, 0, 20000 }, 1, true, 16 | 15, 2 },
    };
    for (const Case& test : cases) {
        camera->planeState = Camera::AllPlanes;
        const CountingSphere sphere(test.center, test.radius);
        EXPECT_EQ(camera->Cull(sphere), test.culled) << test.label;
        EXPECT_EQ(camera->planeState & 63, test.mask) << test.label;
        EXPECT_EQ(sphere.asked, test.asked) << test.label;
    }
    camera->planeState = 0;
    const CountingSphere anywhere(Vector3(0, 0, -50), 1);
    EXPECT_FALSE(camera->Cull(anywhere));
    EXPECT_EQ(anywhere.asked, 0);
}

TEST_F(CameraTest, BeginFrameMakesAndUpdatesTheCurrentCamera)
{
    EXPECT_EQ(renderer->GetCamera(), nullptr);
    ASSERT_EQ(renderer->BeginFrame(), 0);
    Camera* made = renderer->GetCamera();
    ASSERT_NE(made, nullptr);
    Matrix4 projection;
    renderer->GetProjectionMatrix(projection);
    EXPECT_NEAR(projection(1, 1), 2.4142136f, 1e-6f);

    Pointer<Camera> camera = new Camera();
    camera->localTransform = Transform(Vector3(0, 0, -5), Quaternion(), Vector3(1, 1, 1));
    renderer->SetCamera(camera.Get());
    camera->planeState = 0;
    ASSERT_EQ(renderer->BeginFrame(), 0);
    EXPECT_EQ(camera->planeState, Camera::AllPlanes);
    Matrix4 view;
    renderer->GetViewMatrix(view);
    EXPECT_FLOAT_EQ(view(3, 2), 5.0f);
    renderer->SetCamera(nullptr);
}

// The same number as field of view, near distance, x of the position and of the rotation.
// The projection follows the formulas: ys = 1 / tan(fov / 2), xs = ys * 600 / 800,
// q = 10000 / (10000 - near), and -q * near. Where a NaN reaches the matrices, the frustum
// planes are NaN, which answer "neither side", so nothing is culled and the mask stays. At
// 0 the view is the identity and the projection holds infinities; its determinant meets
// inf * 0 and is NaN, and so is its inverse. At -1 the rotation (-1, 0, 0, 1) has the rows
// r (1, 0, 0), u (0, -1, 2), d (0, -2, -1), and both the projection's flip and the near
// plane behind the eye (view depth -1) keep the usual winding: the sphere's centre lies at
// view depth d . (0, 0, 5) - d . (-1, 0, 0) = -5, that is 4 / |d| = 1.79 behind the near
// plane, more than its radius, and the first plane culls it.
TEST_F(CameraTest, BadParametersNeverFail)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const struct {
        float value;
        float xs, ys, q, nearTerm; // projection (0, 0), (1, 1), (2, 2) and (3, 2)
        bool culled;
        int asked;
    } cases[] = {
        { 0.0f, inf, inf, 1.0f, 0.0f, false, 6 },
        { nan, nan, nan, nan, nan, false, 6 },
        { inf, nan, nan, -0.0f, nan, false, 6 }, // tan(inf) is NaN; 10000 / -inf is -0, times inf NaN
        { -1.0f, -1.3728658f, -1.8304877f, 0.99990001f, 0.99990001f, true, 1 },
    };
    for (const auto& c : cases) {
        Pointer<FPCamera> camera = new FPCamera();
        camera->SetFieldOfView(c.value);
        camera->SetNearDistance(c.value);
        camera->localTransform = Transform(Vector3(c.value, 0, 0), Quaternion(c.value, 0, 0, 1), Vector3(1, 1, 1));
        camera->UpdateGeometricState(0.0, true);
        const Matrix4& projection = camera->GetProjectionMatrix();
        const float found[4] = { projection(0, 0), projection(1, 1), projection(2, 2), projection(3, 2) };
        const float expected[4] = { c.xs, c.ys, c.q, c.nearTerm };
        for (int i = 0; i < 4; ++i) {
            if (std::isnan(expected[i]))
                EXPECT_TRUE(std::isnan(found[i])) << c.value << " entry " << i << ": " << found[i];
            else
                EXPECT_FLOAT_EQ(found[i], expected[i]) << c.value << " entry " << i;
        }
        const CountingSphere sphere(Vector3(0, 0, 5), 1);
        EXPECT_EQ(camera->Cull(sphere), c.culled) << c.value;
        EXPECT_EQ(sphere.asked, c.asked) << c.value;
        EXPECT_EQ(camera->planeState, Camera::AllPlanes) << c.value;
    }
    renderer->SetWindowSize(0, 0);
    Pointer<Camera> camera = new Camera();
    camera->UpdateGeometricState(0.0, true);
    EXPECT_NEAR(camera->GetProjectionMatrix()(0, 0), 2.4142136f, 1e-6f); // square without a window
}

TEST_F(CameraTest, SavesItsThreeParametersAndFailsOnShortData)
{
    Pointer<FPCamera> camera = new FPCamera(String("eye"));
    Stream stream(0, 128);
    ASSERT_EQ(stream.WriteObject(camera.Get()), 0);
    std::vector<uint8_t> bytes = WrittenBytes(stream);
    bytes.pop_back(); // the flag
    ByteStream reader(bytes);
    LogCapture log;
    Object* object = nullptr;
    EXPECT_NE(reader.ReadObject(object), 0);
    bool found = false;
    for (const std::string& line : log.Lines())
        found = found || line.rfind("ERROR. Невозможно загрузить данные камеры. ID[", 0) == 0;
    EXPECT_TRUE(found);
}

// Matrices set directly (2D drawing) hold until the next update rebuilds them.
TEST_F(CameraTest, SetMatricesHoldsUntilTheNextUpdate)
{
    Pointer<Camera> camera = new Camera();
    const float viewElements[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1 };
    const float projectionElements[16] = { 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1 };
    camera->SetMatrices(Matrix4(viewElements), Matrix4(projectionElements));
    ExpectMatrix(camera->GetViewMatrix(), viewElements, 0.0f, "view");
    ExpectMatrix(camera->GetProjectionMatrix(), projectionElements, 0.0f, "projection");
    const float combined[16] = { 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 5, 7, 5, 1 };
    ExpectMatrix(camera->GetViewProjectionMatrix(), combined, 0.0f, "view-projection");

    camera->UpdateGeometricState(0.0, true);
    const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    ExpectMatrix(camera->GetViewMatrix(), identity, 0.0f, "view after the update");
    EXPECT_NE(camera->GetProjectionMatrix().m[0], 2.0f) << "the perspective is back";
}
