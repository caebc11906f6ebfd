/*
 * Builds quaternions from an axis and angle or from a rotation matrix, interpolates them,
 * multiplies them and converts them to row-vector matrices. Rotating a vector goes through the 3x3
 * matrix rather than a sandwich product.
 */
#include "engine/core/Quaternion.h"

#include <cmath>

#include "engine/core/MathUtil.h"

namespace Vorn
{

// The half angle is used: a quarter turn about the unit z axis gives sin and cos of pi/4, which is
// (0, 0, 0.7071, 0.7071).
Quaternion Quaternion::FromAxisAngle(const Vector3& axis, float angle)
{
    const float halfSine = std::sin(angle * 0.5f);
    return Quaternion(axis.x * halfSine, axis.y * halfSine, axis.z * halfSine,
                      std::cos(angle * 0.5f));
}

Quaternion Quaternion::FromMatrix3(const Matrix3& rotation)
{
    const Matrix3& m = rotation;
    // For a unit quaternion the trace is 4w² - 1, so w = sqrt(trace + 1) / 2. The identity has
    // trace 3, which gives w = 1 and zero off-diagonal differences.
    const float trace = m(0, 0) + m(1, 1) + m(2, 2);
    Quaternion q;
    if (trace > 0.0f)
    {
        q.w = std::sqrt(trace + 1.0f) * 0.5f;
        const float denominator = 4.0f * q.w;
        q.x = (m(2, 1) - m(1, 2)) / denominator;
        q.y = (m(0, 2) - m(2, 0)) / denominator;
        q.z = (m(1, 0) - m(0, 1)) / denominator;
    }
    else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2))
    {
        q.x = std::sqrt(m(0, 0) - m(1, 1) - m(2, 2) + 1.0f) * 0.5f;
        const float denominator = 4.0f * q.x;
        q.y = (m(1, 0) + m(0, 1)) / denominator;
        q.z = (m(2, 0) + m(0, 2)) / denominator;
        q.w = (m(2, 1) - m(1, 2)) / denominator;
    }
    else if (m(1, 1) >= m(0, 0) && m(1, 1) > m(2, 2))
    {
        q.y = std::sqrt(m(1, 1) - m(0, 0) - m(2, 2) + 1.0f) * 0.5f;
        const float denominator = 4.0f * q.y;
        q.x = (m(1, 0) + m(0, 1)) / denominator;
        q.z = (m(2, 1) + m(1, 2)) / denominator;
        q.w = (m(0, 2) - m(2, 0)) / denominator;
    }
    else
    {
        q.z = std::sqrt(m(2, 2) - m(0, 0) - m(1, 1) + 1.0f) * 0.5f;
        const float denominator = 4.0f * q.z;
        q.x = (m(2, 0) + m(0, 2)) / denominator;
        q.y = (m(2, 1) + m(1, 2)) / denominator;
        q.w = (m(1, 0) - m(0, 1)) / denominator;
    }
    return q;
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t)
{
    float cosine = a.x * b.x + a.z * b.z + a.y * b.y + b.w * a.w;
    // The negated b is the same rotation; taking it keeps the arc under half a turn.
    const float sign = cosine < 0.0f ? -1.0f : 1.0f;
    cosine *= sign;
    // Also false for a NaN cosine, and for a cosine above 1 that acos cannot take.
    if (!(1.0f - cosine > Epsilon))
        return a;
    const float angle = std::acos(cosine);
    // After the sign flip the cosine lies in [0, 1 - Epsilon), so the angle is in (0, pi/2] and
    // its sine is not zero.
    const float inverseSine = 1.0f / std::sin(angle);
    const float s0 = std::sin(angle * (1.0f - t)) * inverseSine;
    // The sign weights b alone, which interpolates toward -b. For a the identity and b a quarter
    // turn about z at t = 0.5: the angle is pi/4 and s0 = s1 ≈ 0.5412, giving (0, 0, 0.383,
    // 0.924), an eighth turn.
    const float s1 = std::sin(t * angle) * inverseSine * sign;
    return Quaternion(s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z, s0 * a.w + s1 * b.w);
}

Quaternion Quaternion::operator*(const Quaternion& q) const
{
    const Quaternion& p = *this;
    return Quaternion(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                      p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                      p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
                      p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
}

void Quaternion::Normalize()
{
    const float squared = SquaredLength();
    // The test is on the squared length, so any length below sqrt(Epsilon) yields the all-zero
    // quaternion, which is no rotation.
    if (squared < Epsilon)
    {
        x = y = z = w = 0.0f;
        return;
    }
    const float inverse = 1.0f / std::sqrt(squared);
    x *= inverse;
    y *= inverse;
    z *= inverse;
    w *= inverse;
}

Matrix3 Quaternion::ToMatrix3() const
{
    // The layout is for row vectors: element (0,1) holds 2xy + 2zw's counterpart 2xy - 2zw, the
    // transpose of the column-vector form.
    return Matrix3(1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y - 2.0f * z * w,
                   2.0f * x * z + 2.0f * y * w,
                   2.0f * x * y + 2.0f * z * w, 1.0f - 2.0f * x * x - 2.0f * z * z,
                   2.0f * y * z - 2.0f * x * w,
                   2.0f * x * z - 2.0f * y * w, 2.0f * y * z + 2.0f * x * w,
                   1.0f - 2.0f * x * x - 2.0f * y * y);
}

Matrix4 Quaternion::ToMatrix4() const
{
    return Matrix4(ToMatrix3(), Vector3());
}

Vector3 Quaternion::Rotate(const Vector3& v) const
{
    // v stands on the left as a row vector, matching the matrix layout.
    return v * ToMatrix3();
}

} // namespace Vorn
