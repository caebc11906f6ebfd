// The per-vertex blend of a skin: each output position is the weighted sum of up to four
// bone matrices applied to the vertex's bind-pose position. The first weight always takes
// part (a zero first weight contributes nothing); the other three only when positive. A
// bone index that is not a number, negative or not below the bone count is never used to
// read a matrix: its term is left out. Two forms exist: one four wide on the processor's
// vector unit, and a scalar one that also divides by each transformed point's w (1 for the
// matrices a transform builds, so they agree). The skin controller picks one per process.
#pragma once

#include <cstdint>

#include "engine/core/Matrix4.h"
#include "engine/core/Vector3.h"
#include "engine/core/Vector4.h"

namespace Vorn {

struct SkinBlendInput {
    const Vector3* bindVertices = nullptr;
    const Vector4* weights = nullptr;     // four per vertex
    const Vector4* boneIndices = nullptr; // four per vertex, as floats, truncated
    int32_t vertexCount = 0;              // every stream above and the output hold this many
    const Matrix4* matrices = nullptr;
    int32_t boneCount = 0;
};

using SkinBlendFunction = void (*)(const SkinBlendInput& input, Vector3* out);

void BlendSkinScalar(const SkinBlendInput& input, Vector3* out);
// Null where the build has no vector form.
SkinBlendFunction VectorSkinBlend();
// The form this process uses, chosen on the first call: the vector one when there is one
// and the processor runs it, else the scalar one.
SkinBlendFunction ChosenSkinBlend();

// The bone an index names, or -1 when it names none (see the header note).
inline int32_t SkinBoneIndex(float index, int32_t boneCount)
{
    if (!(index >= 0.0f && index < static_cast<float>(boneCount)))
        return -1;
    const int32_t bone = static_cast<int32_t>(index);
    return bone < boneCount ? bone : -1;
}

} // namespace Vorn
