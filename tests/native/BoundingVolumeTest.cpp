// Sphere bounds: fitting, merging, carrying by a transform, plane sides, rays, and the
// volume every type code gives. Values that went bad (NaN, infinities) must only give
// bad answers, never a crash or a hang.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/core/Stream.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/SphereBoundingVolume.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"

using namespace Vorn;

namespace {

Pointer<Vector3Buffer> Points(const std::vector<Vector3>& points)
{
    Pointer<Vector3Buffer> buffer = new Vector3Buffer(int32_t(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        buffer->GetElements()[i] = points[i];
    return buffer;
}

void ExpectSphere(const SphereBoundingVolume& sphere, const Vector3& center, float radius, const char* label)
{
    EXPECT_NEAR(sphere.GetCenter().x, center.x, 1e-5f) << label;
    EXPECT_NEAR(sphere.GetCenter().y, center.y, 1e-5f) << label;
    EXPECT_NEAR(sphere.GetCenter().z, center.z, 1e-5f) << label;
    EXPECT_NEAR(sphere.GetRadius(), radius, 1e-5f) << label;
}

const float badNaN = std::numeric_limits<float>::quiet_NaN();
const float badInf = std::numeric_limits<float>::infinity();

} // namespace

TEST(BoundingVolume, FittingCentresTheSphereOnTheBox)
{
    struct Case {
        const char* label;
        std::vector<Vector3> points;
        Vector3 center;
        float radius;
    } cases[] = {
        { "one vertex", { { 1, 2, 3 } }, { 1, 2, 3 }, 0.0f },
        { "three vertices", { { 0, 0, 0 }, { 2, 0, 0 }, { 0, 4, 0 } }, { 1, 2, 0 }, std::sqrt(5.0f) },
        // The box centre, not the smallest sphere: (0,0,0)-(4,0,0) plus a point off-axis.
        { "box centre", { { 0, 0, 0 }, { 4, 0, 0 }, { 0, 1, 0 } }, { 2, 0.5f, 0 }, std::sqrt(4.25f) },
    };
    for (const Case& test : cases) {
        SphereBoundingVolume sphere;
        ASSERT_EQ(sphere.ComputeFromData(Points(test.points).Get()), 0) << test.label;
        ExpectSphere(sphere, test.center, test.radius, test.label);
    }
}

TEST(BoundingVolume, FittingRefusesMissingOrEmptyVertices)
{
    SphereBoundingVolume sphere(Vector3(1, 1, 1), 2.0f);
    LogCapture log;
    EXPECT_EQ(sphere.ComputeFromData(nullptr), 3);
    EXPECT_EQ(sphere.ComputeFromData(Points({}).Get()), 3);
    ExpectSphere(sphere, Vector3(1, 1, 1), 2.0f, "unchanged");
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].rfind("WARNING. Указатель на вершины равен 0 при генерации.", 0), 0u);
    EXPECT_EQ(log.Lines()[1].rfind("WARNING. Нет вершин в буффере при генерации объёма.", 0), 0u);
}

TEST(BoundingVolume, GrowingMergesOrCopiesTheLargerSphere)
{
    struct Case {
        const char* label;
        Vector3 center;
        float radius;
        Vector3 otherCenter;
        float otherRadius;
        Vector3 expectedCenter;
        float expectedRadius;
    } cases[] = {
        { "apart", { 0, 0, 0 }, 1, { 4, 0, 0 }, 1, { 2, 0, 0 }, 3 },
        { "other inside", { 0, 0, 0 }, 5, { 1, 0, 0 }, 1, { 0, 0, 0 }, 5 },
        { "this inside", { 1, 0, 0 }, 1, { 0, 0, 0 }, 5, { 0, 0, 0 }, 5 },
        { "same centre", { 3, 3, 3 }, 1, { 3, 3, 3 }, 2, { 3, 3, 3 }, 2 },
        { "unequal apart", { 0, 0, 0 }, 1, { 0, 10, 0 }, 3, { 0, 6, 0 }, 7 },
    };
    for (const Case& test : cases) {
        SphereBoundingVolume sphere(test.center, test.radius);
        const SphereBoundingVolume other(test.otherCenter, test.otherRadius);
        ASSERT_EQ(sphere.GrowToContain(&other), 0) << test.label;
        ExpectSphere(sphere, test.expectedCenter, test.expectedRadius, test.label);
    }
    SphereBoundingVolume sphere;
    LogCapture log;
    EXPECT_EQ(sphere.GrowToContain(nullptr), 3);
    EXPECT_EQ(sphere.CopyFrom(nullptr), 3);
    EXPECT_EQ(sphere.TransformBy(nullptr, Transform()), 3);
    EXPECT_EQ(log.Lines().size(), 3u);
}

TEST(BoundingVolume, WhichSideTouchingCountsAsOutside)
{
    const SphereBoundingVolume sphere(Vector3(0, 0, 0), 1.0f);
    struct Case {
        float distance;
        int side;
    } cases[] = { { 1.0f, -1 }, { 0.5f, 0 }, { -1.0f, 1 }, { 3.0f, -1 }, { -0.99f, 0 } };
    for (const Case& test : cases)
        EXPECT_EQ(sphere.WhichSide(Plane(Vector3(1, 0, 0), test.distance)), test.side) << test.distance;
}

TEST(BoundingVolume, RaysAndSphereIntersections)
{
    const SphereBoundingVolume sphere(Vector3(0, 0, 0), 1.0f);
    float t0 = -7.0f, t1 = -7.0f;
    EXPECT_TRUE(sphere.TestRayIntersection(Ray{ { 0, 0, -5 }, { 0, 0, 1 } }, t0, t1));
    EXPECT_FLOAT_EQ(t0, 6.0f);
    EXPECT_FLOAT_EQ(t1, 4.0f);
    t0 = t1 = -7.0f;
    EXPECT_FALSE(sphere.TestRayIntersection(Ray{ { 0, 2, -5 }, { 0, 0, 1 } }, t0, t1));
    EXPECT_EQ(t0, -7.0f);
    EXPECT_EQ(t1, -7.0f);

    const SphereBoundingVolume touching(Vector3(2, 0, 0), 1.0f);
    const SphereBoundingVolume apart(Vector3(2.5f, 0, 0), 1.0f);
    EXPECT_TRUE(sphere.TestIntersection(&touching));
    EXPECT_FALSE(sphere.TestIntersection(&apart));
    EXPECT_FALSE(sphere.TestIntersection(nullptr));
}

TEST(BoundingVolume, TransformScalesTheRadiusByTheXScale)
{
    const SphereBoundingVolume sphere(Vector3(1, 0, 0), 2.0f);
    SphereBoundingVolume carried;
    const Transform transform(Vector3(0, 0, 5), Quaternion::FromAxisAngle(Vector3(0, 1, 0), HalfPi),
                              Vector3(3, 10, 10));
    ASSERT_EQ(sphere.TransformBy(&carried, transform), 0);
    // (1,0,0) scaled to (3,0,0), turned to (0,0,3), moved to (0,0,8); radius 2 * 3.
    ExpectSphere(carried, Vector3(0, 0, 8), 6.0f, "carried");
}

TEST(BoundingVolume, EveryTypeCodeGivesASphere)
{
    for (int32_t code : { 0, 7, -1 }) {
        const Pointer<BoundingVolume> volume = CreateBoundingVolume(code);
        ASSERT_TRUE(volume);
        EXPECT_EQ(&volume->GetType(), &SphereBoundingVolume::TYPE);
        EXPECT_EQ(volume->GetBoundType(), 0);
    }
}

// Each answer worked out by hand with IEEE arithmetic (inf - inf, inf * 0 and anything with
// a NaN give NaN; fmin and fmax pass over a NaN; a comparison with a NaN is false). The
// sphere S starts at (v, 0, 0) with radius 1, the other O at (0, v, 0) with radius v.
TEST(BoundingVolume, BadFloatsGiveAnswersWithoutFailing)
{
    const float nan = badNaN;
    const float inf = badInf;
    const struct {
        float value;
        Vector3 grownCenter; // S after growing to contain O
        float grownRadius;
        bool meets;           // S (grown) meets O
        Vector3 fittedCenter; // fitted to (v, 0, 0) and (1, v, 2)
        float fittedRadius;
    } cases[] = {
        // Growing: everything NaN. Fitting: fmin and fmax skip the NaNs, so the box is
        // (1, 0, 0)-(1, 0, 2), centre (1, 0, 1); both distances are NaN, which fmax skips.
        { nan, { nan, nan, nan }, nan, false, { 1, 0, 1 }, 0.0f },
        // Growing: dr = inf and the squared distance inf, dr * dr >= inf, so O (larger)
        // replaces S. O's centre minus S's has inf - inf in y: no meeting. Fitting: the box
        // (1, 0, 0)-(inf, inf, 2), centre (inf, inf, 1); the distances hold inf - inf.
        { inf, { 0, inf, 0 }, inf, false, { inf, inf, 1 }, 0.0f },
        // Growing: dr = -inf, dr * dr = inf >= inf, and S stays as it is. Meeting: the
        // squared distance inf <= (-inf + 1)^2 = inf. Fitting: the box (-inf, -inf, 0)-
        // (1, 0, 2), centre (-inf, -inf, 1).
        { -inf, { -inf, 0, 0 }, 1.0f, true, { -inf, -inf, 1 }, 0.0f },
    };
    const auto expectSame = [](float found, float expected, const char* what, float value) {
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(found)) << what << " at " << value << ": " << found;
        else
            EXPECT_EQ(found, expected) << what << " at " << value;
    };
    const auto expectSameVector = [&](const Vector3& found, const Vector3& expected, const char* what, float value) {
        expectSame(found.x, expected.x, what, value);
        expectSame(found.y, expected.y, what, value);
        expectSame(found.z, expected.z, what, value);
    };
    for (const auto& c : cases) {
        const float value = c.value;
        SphereBoundingVolume sphere(Vector3(value, 0, 0), 1.0f);
        const SphereBoundingVolume other(Vector3(0, value, 0), value);
        EXPECT_EQ(sphere.GrowToContain(&other), 0);
        expectSameVector(sphere.GetCenter(), c.grownCenter, "grown centre", value);
        expectSame(sphere.GetRadius(), c.grownRadius, "grown radius", value);
        // The signed distance is NaN in every case: NaN; 0 * inf in the dot product;
        // -inf - -inf.
        EXPECT_EQ(sphere.WhichSide(Plane(Vector3(1, 0, 0), value)), 0) << value;
        // b = d . (0, 0, 1) meets NaN, inf * 0 or -inf - -inf: no hit, and t0, t1 untouched.
        float t0 = 7, t1 = 8;
        EXPECT_FALSE(sphere.TestRayIntersection(Ray{ { value, 0, 0 }, { 0, 0, 1 } }, t0, t1)) << value;
        EXPECT_EQ(t0, 7);
        EXPECT_EQ(t1, 8);
        EXPECT_EQ(sphere.TestIntersection(&other), c.meets) << value;
        SphereBoundingVolume fitted;
        EXPECT_EQ(fitted.ComputeFromData(Points({ { value, 0, 0 }, { 1, value, 2 } }).Get()), 0);
        expectSameVector(fitted.GetCenter(), c.fittedCenter, "fitted centre", value);
        expectSame(fitted.GetRadius(), c.fittedRadius, "fitted radius", value);
        // Carrying by a scale (v, 1, 1): the rotation (the identity, applied as a matrix)
        // multiplies a non-finite coordinate by 0 into every coordinate, so centre and
        // radius are NaN in every case.
        SphereBoundingVolume carried;
        EXPECT_EQ(sphere.TransformBy(&carried, Transform(Vector3(value, 0, 0), Quaternion(), Vector3(value, 1, 1))), 0);
        expectSameVector(carried.GetCenter(), Vector3(nan, nan, nan), "carried centre", value);
        expectSame(carried.GetRadius(), nan, "carried radius", value);
    }
}

TEST(BoundingVolume, SavesCentreAndRadiusAfterTheObjectPart)
{
    SphereBoundingVolume sphere(Vector3(1, 2, 3), 4.5f);
    Stream stream(0, 64);
    ASSERT_EQ(sphere.Save(stream), 0);
    // name (4 bytes of length), controller count, centre, radius
    ASSERT_EQ(stream.GetPosition(), 4 + 4 + 12 + 4);
    float radius = 0;
    std::memcpy(&radius, stream.GetBuffer() + 20, 4);
    EXPECT_EQ(radius, 4.5f);

    std::vector<uint8_t> bytes = WrittenBytes(stream);
    bytes.pop_back();
    ByteStream reader(bytes);
    SphereBoundingVolume loaded;
    LogCapture log;
    EXPECT_EQ(loaded.Load(reader), 1);
    EXPECT_TRUE(log.Contains("ERROR. Невозможно загрузить данные окружающего объёма. ID[" +
                             std::to_string(loaded.GetID()) + "] Имя[]"));
}
