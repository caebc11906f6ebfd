/*
 * Implements the two skin blend forms and the once-per-process choice between them. Both walk
 * every vertex, skip each term SkinBoneIndex rejects and always write the output, so a vertex
 * whose terms are all left out becomes (0, 0, 0). The vector form is compiled only when the build
 * targets SSE or 64-bit x86 with MSVC. ChosenSkinBlend caches its pick in a static, so every later
 * call returns the same pointer.
 */
#include "engine/animation/SkinBlend.h"

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define VORN_SKIN_VECTOR 1
#endif

namespace Vorn {

namespace {

// Row-vector point transform of the homogeneous (x, y, z, 1), divided by its w when the
// matrix gives one other than 0.
Vector3 TransformPointDividing(const Matrix4& m, const Vector3& p)
{
    // Translation sits in elements 12 to 14, so the point multiplies as a row vector. Example: w =
    // 2 gives (x/2, y/2, z/2); w = 0 skips the division instead of dividing by zero.
    const float* e = m.m;
    const float x = p.x * e[0] + p.y * e[4] + p.z * e[8] + e[12];
    const float y = p.x * e[1] + p.y * e[5] + p.z * e[9] + e[13];
    const float z = p.x * e[2] + p.y * e[6] + p.z * e[10] + e[14];
    const float w = p.x * e[3] + p.y * e[7] + p.z * e[11] + e[15];
    if (w == 1.0f || w == 0.0f)
        return Vector3(x, y, z);
    const float inverse = 1.0f / w;
    return Vector3(x * inverse, y * inverse, z * inverse);
}

#ifdef VORN_SKIN_VECTOR

// x * row0 + y * row1 + z * row2 + row3: the first three lanes are the transformed point.
inline __m128 TransformPointVector(const Matrix4& m, __m128 x, __m128 y, __m128 z)
{
    const float* e = m.m;
    // Each row is four floats loaded with _mm_loadu_ps, which accepts any address. The fourth lane
    // carries w and the caller drops it, so this form never divides.
    __m128 sum = _mm_add_ps(_mm_mul_ps(x, _mm_loadu_ps(e)), _mm_loadu_ps(e + 12));
    sum = _mm_add_ps(sum, _mm_mul_ps(y, _mm_loadu_ps(e + 4)));
    return _mm_add_ps(sum, _mm_mul_ps(z, _mm_loadu_ps(e + 8)));
}

void BlendSkinVector(const SkinBlendInput& input, Vector3* out)
{
    for (int32_t v = 0; v < input.vertexCount; ++v) {
        const Vector3& p = input.bindVertices[v];
        const float weights[4] = { input.weights[v].x, input.weights[v].y, input.weights[v].z, input.weights[v].w };
        const float indices[4] = { input.boneIndices[v].x, input.boneIndices[v].y, input.boneIndices[v].z,
                                   input.boneIndices[v].w };
        const __m128 x = _mm_set1_ps(p.x);
        const __m128 y = _mm_set1_ps(p.y);
        const __m128 z = _mm_set1_ps(p.z);
        __m128 sum = _mm_setzero_ps();
        for (int k = 0; k < 4; ++k) {
            // !(weight > 0) also skips NaN and negative weights; the first term is always tried.
            if (k > 0 && !(weights[k] > 0.0f))
                continue;
            const int32_t bone = SkinBoneIndex(indices[k], input.boneCount);
            if (bone < 0)
                continue;
            const __m128 point = TransformPointVector(input.matrices[bone], x, y, z);
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weights[k]), point));
        }
        // _mm_store_ps needs a 16-byte aligned address, hence the alignas.
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, sum);
        out[v] = Vector3(lanes[0], lanes[1], lanes[2]);
    }
}

#endif

} // namespace

void BlendSkinScalar(const SkinBlendInput& input, Vector3* out)
{
    for (int32_t v = 0; v < input.vertexCount; ++v) {
        const Vector3& p = input.bindVertices[v];
        const float weights[4] = { input.weights[v].x, input.weights[v].y, input.weights[v].z, input.weights[v].w };
        const float indices[4] = { input.boneIndices[v].x, input.boneIndices[v].y, input.boneIndices[v].z,
                                   input.boneIndices[v].w };
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        for (int k = 0; k < 4; ++k) {
            if (k > 0 && !(weights[k] > 0.0f))
                continue;
            const int32_t bone = SkinBoneIndex(indices[k], input.boneCount);
            if (bone < 0)
                continue;
            const Vector3 point = TransformPointDividing(input.matrices[bone], p);
            x += weights[k] * point.x;
            y += weights[k] * point.y;
            z += weights[k] * point.z;
        }
        out[v] = Vector3(x, y, z);
    }
}

SkinBlendFunction VectorSkinBlend()
{
#ifdef VORN_SKIN_VECTOR
    return &BlendSkinVector;
#else
    return nullptr;
#endif
}

SkinBlendFunction ChosenSkinBlend()
{
    // Every x86-64 processor runs the vector instructions; a 32-bit build compiled for them
    // asks the processor once.
    static const SkinBlendFunction chosen = [] {
        SkinBlendFunction vector = VectorSkinBlend();
#if defined(VORN_SKIN_VECTOR) && defined(__i386__)
        // __builtin_cpu_supports is the GCC/Clang runtime query; without SSE the scalar form is
        // chosen.
        if (!__builtin_cpu_supports("sse"))
            vector = nullptr;
#endif
        return vector ? vector : &BlendSkinScalar;
    }();
    return chosen;
}

} // namespace Vorn
