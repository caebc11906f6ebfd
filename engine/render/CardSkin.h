// What a skin controller hands the vertex programs that skin on the graphics card: the
// bone matrices and the bind-pose streams. The controller itself lives with the animation,
// above this layer; the geometry effects reach it through this interface.
#pragma once

#include <cstdint>

namespace Vorn {

struct Matrix4;
class Vector3Buffer;
class Vector4Buffer;

class CardSkin {
public:
    virtual ~CardSkin() = default;

    // Recomputes the bone matrices from the bones' current world transforms.
    virtual void ComputeSkinMatrices() = 0;
    virtual int32_t GetBoneCount() const = 0;
    // GetBoneCount() matrices in a row; null when there are none.
    virtual const Matrix4* GetSkinMatrices() const = 0;
    virtual Vector3Buffer* GetBindVertices() const = 0;
    virtual Vector4Buffer* GetWeights() const = 0;
    virtual Vector4Buffer* GetBoneIndices() const = 0;
    // Whether the streams may go to the card as they stand for a geometry of that many
    // vertices and a program that holds at most maxBones matrices: every stream holds the
    // vertices and every bone index names a bone. The card would read whatever lies past
    // its streams or its bone registers, so anything else skins on the processor, which
    // leaves such terms out.
    virtual bool FitsCard(int32_t vertexCount, int32_t maxBones) = 0;
};

} // namespace Vorn
