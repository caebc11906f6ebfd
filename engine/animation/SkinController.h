// Deforms the geometry node it is attached to by a skeleton of bone nodes. Every vertex of
// the bind pose is blended from up to four bones (see SkinBlend.h) and written, in world
// space, into the geometry's own vertex buffer; the geometry's world transform becomes the
// identity and its bound covers everything, since its vertices now move anywhere.
//
// The active flag also chooses where the skinning happens: a geometry effect that runs
// skinned vertex programs clears it and skins on the graphics card from the bind-pose
// streams and ComputeSkinMatrices; while it is clear Update leaves the geometry alone.
#pragma once

#include <cstdint>

#include "engine/animation/Controller.h"
#include "engine/core/Array.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Pointer.h"
#include "engine/core/Transform.h"
#include "engine/render/CardSkin.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/Node.h"

namespace Vorn {

class SkinController : public Controller, public CardSkin {
    VORN_DECLARE_CLASS(SkinController)
public:
    explicit SkinController(const String& controllerName = String());

    // Controller's part, the bone count, each bone's reference, each bind transform, then
    // the references to weights, bone indices, bind vertices, bind normals and bind
    // tangents. The skin matrices are not stored: a loaded controller starts with identities.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Skins the controlled geometry on the processor (see the header note). Nothing happens
    // while inactive, for anything but a geometry node with a Vector3Buffer of vertices, or
    // when the bind vertices, weights or bone indices hold fewer or other than the
    // geometry's vertex count (logged once per controller).
    void Update(double elapsedSeconds) override;

    // Bones --------------------------------------------------------------------------------
    // The bind transform takes a bind-pose vertex into the bone's space. A null bone's
    // matrix is the identity. StatusOk or StatusNoMemory (nothing added then).
    int AddBone(Node* bone, const Transform& bindTransform);
    Node* GetBone(int32_t index) const { return bones[index].Get(); }
    const Transform& GetBindTransform(int32_t index) const { return bindTransforms[index]; }
    const Matrix4& GetSkinMatrix(int32_t index) const { return skinMatrices[index]; }

    // Streams: four weights and four bone indices (floats, truncated) per vertex.
    void SetWeights(Vector4Buffer* buffer) { weights = buffer; streamsChecked = false; }
    void SetBoneIndices(Vector4Buffer* buffer) { boneIndices = buffer; streamsChecked = false; }
    void SetBindVertices(Vector3Buffer* buffer) { bindVertices = buffer; streamsChecked = false; }
    void SetBindNormals(Vector3Buffer* buffer) { bindNormals = buffer; }
    void SetBindTangents(Vector3Buffer* buffer) { bindTangents = buffer; }
    Vector3Buffer* GetBindNormals() const { return bindNormals.Get(); }
    Vector3Buffer* GetBindTangents() const { return bindTangents.Get(); }

    // CardSkin: skinMatrices[i] = (bindTransforms[i] composed with bone i's world
    // transform) as a matrix, active or not.
    void ComputeSkinMatrices() override;
    int32_t GetBoneCount() const override { return bones.GetCount(); }
    const Matrix4* GetSkinMatrices() const override;
    Vector3Buffer* GetBindVertices() const override { return bindVertices.Get(); }
    Vector4Buffer* GetWeights() const override { return weights.Get(); }
    Vector4Buffer* GetBoneIndices() const override { return boneIndices.Get(); }
    bool FitsCard(int32_t vertexCount, int32_t maxBones) override;

private:
    // Whether the three blend streams exist and hold exactly that many vertices.
    bool StreamsHold(int32_t vertexCount) const;
    // Whether every bone index names a bone; the answer is kept until a stream or the bone
    // count changes (the first refusal is logged).
    bool IndicesNameBones();

    Array<Pointer<Node>> bones;
    Array<Transform> bindTransforms; // one per bone
    Array<Matrix4> skinMatrices;     // one per bone; not stored
    Pointer<Vector4Buffer> weights;
    Pointer<Vector4Buffer> boneIndices;
    Pointer<Vector3Buffer> bindVertices;
    Pointer<Vector3Buffer> bindNormals;  // kept for the file; the skinning does not use them
    Pointer<Vector3Buffer> bindTangents;
    bool streamsChecked = false;  // the answer below is current
    bool indicesNameBones = false;
    int32_t checkedBoneCount = -1;
    int32_t checkedIndexCount = -1;
    bool mismatchLogged = false;  // the stream-count warning of Update, once
};

VORN_REGISTER_CLASS(SkinController)

} // namespace Vorn
