/*
 * Deforms a geometry node's vertices from bind pose by a list of bones. Each bone has a node, a
 * bind transform and a cached skin matrix, kept in three parallel arrays of equal length. Update
 * recomputes the matrices from the bones' world transforms, then blends the bind vertices, weights
 * and indices into the node's Vector3 vertex buffer through the form ChosenSkinBlend picks. The
 * result is in world space, so the node's world transform is reset and its bound widened to cover
 * everything. FitsCard reports whether the bone count is within a limit and the streams and
 * indices agree, with the index scan cached.
 */
#include "engine/animation/SkinController.h"

#include "engine/animation/SkinBlend.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/scene/GeometryNode.h"
#include "engine/scene/SphereBoundingVolume.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(SkinController, Controller, "Vorn.SkinController")

namespace {

// A bone's record: a reference of at least 4 bytes and a transform of ten floats.
constexpr int32_t MinimumBoneBytes = 4 + 10 * 4;

} // namespace

SkinController::SkinController(const String& controllerName)
    : Controller(controllerName), bones(1, 1), bindTransforms(1, 1), skinMatrices(1, 1)
{
}

int SkinController::AddBone(Node* bone, const Transform& bindTransform)
{
    // The three arrays grow together, so that each holds one element per bone.
    if (!bones.Reserve(bones.GetCount() + 1) || !bindTransforms.Reserve(bindTransforms.GetCount() + 1) ||
        !skinMatrices.Reserve(skinMatrices.GetCount() + 1))
        return StatusNoMemory;
    // A null bone is kept; ComputeSkinMatrices gives it a default Matrix4.
    bones.Append(Pointer<Node>(bone));
    bindTransforms.Append(bindTransform);
    skinMatrices.Append(Matrix4());
    return StatusOk;
}

void SkinController::ComputeSkinMatrices()
{
    // Matrix i is bind transform i composed with bone i's current world transform, recomputed for
    // every bone on each call.
    for (int32_t i = 0; i < bones.GetCount(); ++i)
        skinMatrices[i] =
            bones[i] ? Transform::Compose(bindTransforms[i], bones[i]->worldTransform).ToMatrix() : Matrix4();
}

const Matrix4* SkinController::GetSkinMatrices() const
{
    // Null when there are no bones; otherwise the matrices are contiguous, one per bone in bone
    // order.
    return skinMatrices.GetCount() > 0 ? &skinMatrices[0] : nullptr;
}

bool SkinController::StreamsHold(int32_t vertexCount) const
{
    // Each stream must exist and hold exactly vertexCount elements, since the blend reads
    // vertexCount entries from each.
    return bindVertices && weights && boneIndices && bindVertices->GetCount() == vertexCount &&
           weights->GetCount() == vertexCount && boneIndices->GetCount() == vertexCount;
}

bool SkinController::IndicesNameBones()
{
    const int32_t indexCount = boneIndices ? boneIndices->GetCount() : 0;
    // The result is cached on the bone count and the index count, and rescanned when either
    // changes or after Load clears streamsChecked. Example: with 3 bones, an index of 3.0 makes
    // SkinBoneIndex return -1, so the result is false.
    if (streamsChecked && checkedBoneCount == bones.GetCount() && checkedIndexCount == indexCount)
        return indicesNameBones;
    streamsChecked = true;
    checkedBoneCount = bones.GetCount();
    checkedIndexCount = indexCount;
    indicesNameBones = true;
    const Vector4* indices = boneIndices ? boneIndices->GetElements() : nullptr;
    // The loop stops at the first vertex with an out-of-range index, so only that vertex is
    // logged.
    for (int32_t v = 0; v < indexCount && indicesNameBones; ++v) {
        const Vector4& i = indices[v];
        indicesNameBones = SkinBoneIndex(i.x, checkedBoneCount) >= 0 && SkinBoneIndex(i.y, checkedBoneCount) >= 0 &&
                           SkinBoneIndex(i.z, checkedBoneCount) >= 0 && SkinBoneIndex(i.w, checkedBoneCount) >= 0;
        if (!indicesNameBones)
            LogWarning("Индекс кости вершины [%d] вне списка костей [%d]: кожа считается процессором. Имя[%s] ID[%d]",
                       v, checkedBoneCount, name.GetBuffer(), GetID());
    }
    return indicesNameBones;
}

bool SkinController::FitsCard(int32_t vertexCount, int32_t maxBones)
{
    // By short-circuit order, the index scan runs only when the bone count is within maxBones and
    // the streams hold vertexCount elements.
    return bones.GetCount() <= maxBones && StreamsHold(vertexCount) && IndicesNameBones();
}

void SkinController::Update(double)
{
    // Only an active controller on a GeometryNode that has bind vertices does any work.
    if (!active || !controlledObject || !controlledObject->IsKindOf(GeometryNode::TYPE) || !bindVertices)
        return;
    GeometryNode& geometry = static_cast<GeometryNode&>(*controlledObject);
    Buffer* target = geometry.vertices.Get();
    if (!target || !target->IsKindOf(Vector3Buffer::TYPE))
        return;
    const int32_t vertexCount = target->GetCount();
    // The warning is logged only the first time; later mismatching updates return silently.
    if (!StreamsHold(vertexCount)) {
        if (!mismatchLogged)
            LogWarning("Число вершин [%d] не совпадает с вершинами[%d], весами[%d] или индексами[%d] кожи. Имя[%s] ID[%d]",
                       vertexCount, bindVertices->GetCount(), weights ? weights->GetCount() : -1,
                       boneIndices ? boneIndices->GetCount() : -1, name.GetBuffer(), GetID());
        mismatchLogged = true;
        return;
    }
    ComputeSkinMatrices();
    target->SetChanged(true);
    SkinBlendInput input;
    input.bindVertices = bindVertices->GetElements();
    input.weights = weights->GetElements();
    input.boneIndices = boneIndices->GetElements();
    input.vertexCount = vertexCount;
    input.matrices = GetSkinMatrices();
    input.boneCount = bones.GetCount();
    // The blend writes straight into the node's vertex buffer, one output position per vertex.
    ChosenSkinBlend()(input, static_cast<Vector3Buffer*>(target)->GetElements());

    // The vertices are in world space now, and may lie anywhere.
    geometry.worldTransform = Transform();
    geometry.worldTransformUpdate = false;
    if (BoundingVolume* bound = geometry.GetWorldBound()) {
        // A sphere of radius MaxFloat at the origin, the largest-float bound that
        // ShadowmapEffect's receiver bound leaves out for skinned nodes.
        const SphereBoundingVolume everywhere(Vector3(), MaxFloat);
        bound->CopyFrom(&everywhere);
    }
    geometry.worldBoundUpdate = false;
}

int SkinController::Save(Stream& stream)
{
    if (Controller::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    // Layout: bone count, each bone reference, then each bind transform in the same order, then
    // the five buffer references; Load reads them back in this order.
    if (stream.WriteInt32(bones.GetCount()) != 0) {
        LogError("Невозможно сохранить количество костей. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    for (int32_t i = 0; i < bones.GetCount(); ++i) {
        if (stream.WriteObject(bones[i].Get()) != 0) {
            LogError("Невозможно сохранить кость. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
            return StatusFailed;
        }
    }
    for (int32_t i = 0; i < bindTransforms.GetCount(); ++i) {
        if (stream.WriteTransform(bindTransforms[i]) != 0) {
            LogError("Невозможно сохранить кость. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
            return StatusFailed;
        }
    }
    const struct {
        Object* buffer;
        const char* failure;
    } references[] = {
        { weights.Get(), "Невозможно сохранить веса. Имя[%s] ID[%d]" },
        { boneIndices.Get(), "Невозможно сохранить индексы. Имя[%s] ID[%d]" },
        { bindVertices.Get(), "Невозможно сохранить вершины. Имя[%s] ID[%d]" },
        { bindNormals.Get(), "Невозможно сохранить нормали. Имя[%s] ID[%d]" },
        { bindTangents.Get(), "Невозможно сохранить тангенсы. Имя[%s] ID[%d]" },
    };
    for (const auto& reference : references) {
        if (stream.WriteObject(reference.buffer) != 0) {
            LogError(reference.failure, name.GetBuffer(), GetID());
            return StatusFailed;
        }
    }
    return StatusOk;
}

int SkinController::Load(Stream& stream)
{
    if (Controller::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    int32_t count = 0;
    // The count is bounded by the data left before any room is made for the bones; the
    // bind transforms follow the bones, one each, so a count that disagrees with them reads
    // into the references after them and fails there or at the data's end.
    if (stream.ReadInt32(count) != 0 || stream.CheckCount(count, MinimumBoneBytes) != 0 || !bones.Reserve(count) ||
        !bindTransforms.Reserve(count) || !skinMatrices.Reserve(count)) {
        LogError("Невозможно загрузить количество костей. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    // Null bones are accepted; one warning is logged after the loop instead of one per bone.
    bool missingBone = false;
    for (int32_t i = 0; i < count; ++i) {
        Node* bone = nullptr;
        if (stream.ReadOwnedObject(bone) != 0) {
            LogError("Невозможно загрузить кость. ID[%d]", GetID());
            return StatusFailed;
        }
        missingBone = missingBone || !bone;
        bones.Append(Pointer<Node>(bone));
    }
    for (int32_t i = 0; i < count; ++i) {
        Transform bind;
        if (stream.ReadTransform(bind) != 0) {
            LogError("Невозможно загрузить кость. ID[%d]", GetID());
            return StatusFailed;
        }
        bindTransforms.Append(bind);
        // One fresh matrix per bone keeps skinMatrices the same length as bones; Update fills it.
        skinMatrices.Append(Matrix4());
    }
    if (missingBone)
        LogWarning("Кость без узла: её вершины остаются в позе привязки. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
    // Each buffer is read into a local and assigned only after the read succeeds, so a failed read
    // leaves that member as it was.
    Vector4Buffer* readWeights = nullptr;
    if (stream.ReadOwnedObject(readWeights) != 0) {
        LogError("Невозможно загрузить веса. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    weights = readWeights;
    Vector4Buffer* readIndices = nullptr;
    if (stream.ReadOwnedObject(readIndices) != 0) {
        LogError("Невозможно загрузить индексы. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    boneIndices = readIndices;
    Vector3Buffer* readVertices = nullptr;
    if (stream.ReadOwnedObject(readVertices) != 0) {
        LogError("Невозможно загрузить вершины. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    bindVertices = readVertices;
    Vector3Buffer* readNormals = nullptr;
    if (stream.ReadOwnedObject(readNormals) != 0) {
        LogError("Невозможно загрузить нормали. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    bindNormals = readNormals;
    Vector3Buffer* readTangents = nullptr;
    if (stream.ReadOwnedObject(readTangents) != 0) {
        LogError("Невозможно загрузить тангенсы. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    bindTangents = readTangents;
    // Clears the index-check cache so that IndicesNameBones rescans the loaded indices even when
    // the counts match the old ones.
    streamsChecked = false;
    return StatusOk;
}

} // namespace Vorn
