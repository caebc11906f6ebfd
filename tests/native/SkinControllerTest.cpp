// Skinning on the processor: the blend of up to four bones per vertex and its weight
// rules, the two blend forms against each other, what an update does to the geometry,
// the streams and files it refuses, and the skeleton player that runs its bones' players.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/animation/NodeAnimation.h"
#include "engine/animation/NodeAnimationController.h"
#include "engine/animation/NodeKeyframe.h"
#include "engine/animation/SkeletonAnimationController.h"
#include "engine/animation/SkinBlend.h"
#include "engine/animation/SkinController.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Stream.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SphereBoundingVolume.h"
#include "engine/scene/Triangles.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"

using namespace Vorn;

namespace {

// Builds a transform that only translates, with no rotation and unit scale; it serves both for the
// bones' world transforms and for the bind transforms passed to AddBone.
Transform Moved(float x, float y, float z)
{
    return Transform(Vector3(x, y, z), Quaternion(), Vector3(1, 1, 1));
}

// A mesh of one vertex at bind position (1, 0, 0), skinned by two bones: bone 0 moved by
// (0, 10, 0), bone 1 turned a quarter about z (so that, rotations being the engine's
// row-vector ones, the vertex goes to (0, 1, 0)).
struct OneVertexSkin {
    // Sets up the mesh, both bones, one bind vertex and one-element weight and index buffers, then
    // attaches the skin to the mesh. Each case calls Set afterwards to fill in the weights and
    // indices.
    OneVertexSkin()
    {
        // The skin writes the blended position into this one-vertex buffer, and Skinned() reads it
        // back from here.
        mesh->vertices = new Vector3Buffer(1);
        bones[0]->worldTransform = Moved(0, 10, 0);
        // A turn of -HalfPi about z carries the bind vertex (1, 0, 0) to (0, 1, 0). The case "the
        // other bone exactly" expects exactly that.
        bones[1]->worldTransform =
            Transform(Vector3(), Quaternion::FromAxisAngle(Vector3(0, 0, 1), -HalfPi), Vector3(1, 1, 1));
        // With identity bind transforms, each bone's world transform acts on the bind vertex
        // directly. Bone 0 gives (1, 10, 0) and bone 1 gives (0, 1, 0); every expected value below
        // mixes these two points.
        skin->AddBone(bones[0].Get(), Transform());
        skin->AddBone(bones[1].Get(), Transform());
        Vector3Buffer* bind = new Vector3Buffer(1);
        bind->GetElements()[0] = Vector3(1, 0, 0);
        skin->SetBindVertices(bind);
        skin->SetWeights(new Vector4Buffer(1));
        skin->SetBoneIndices(new Vector4Buffer(1));
        mesh->AttachController(skin.Get());
    }
    // Overwrites the weights and bone indices of the single vertex in place, so the skin reads
    // them on its next update.
    void Set(const Vector4& weights, const Vector4& indices)
    {
        skin->GetWeights()->GetElements()[0] = weights;
        skin->GetBoneIndices()->GetElements()[0] = indices;
    }
    // Runs the controller directly at time 0 instead of going through the mesh's geometric update,
    // then returns the first vertex of the mesh's buffer.
    Vector3 Skinned()
    {
        skin->Update(0.0);
        return static_cast<Vector3Buffer*>(mesh->vertices.Get())->GetElements()[0];
    }

    Pointer<Triangles> mesh = new Triangles(String("mesh"));
    Pointer<Node> bones[2] = { new SceneNode(String("b0")), new SceneNode(String("b1")) };
    Pointer<SkinController> skin = new SkinController(String("skin"));
};

TEST(SkinController, BlendFollowsTheWeightRules)
{
    const float nan = std::nanf("");
    // Expected points are weighted sums of bone 0's (1, 10, 0) and bone 1's (0, 1, 0), over the
    // terms that are kept. For example, "fourth bone" gives 0.25·(1, 10, 0) + 0.75·(0, 1, 0) =
    // (0.25, 3.25, 0). In "index at the bone count", only the half-weighted bone 0 term survives,
    // which gives (0.5, 5, 0).
    const struct {
        const char* name;
        Vector4 weights;
        Vector4 indices;
        Vector3 expected;
    } cases[] = {
        { "one bone exactly", { 1, 0, 0, 0 }, { 0, 1, 1, 1 }, { 1, 10, 0 } },
        { "the other bone exactly", { 1, 0, 0, 0 }, { 1, 0, 0, 0 }, { 0, 1, 0 } },
        { "half-way", { 0.5f, 0.5f, 0, 0 }, { 0, 1, 0, 0 }, { 0.5f, 5.5f, 0 } },
        { "zero first weight adds nothing", { 0, 1, 0, 0 }, { 0, 1, 0, 0 }, { 0, 1, 0 } },
        { "negative later weight left out", { 1, -1, 0, 0 }, { 0, 1, 0, 0 }, { 1, 10, 0 } },
        { "indices truncate", { 1, 0, 0, 0 }, { 1.75f, 0, 0, 0 }, { 0, 1, 0 } },
        { "fourth bone", { 0.25f, 0, 0, 0.75f }, { 0, 0, 0, 1 }, { 0.25f, 3.25f, 0 } },
        // An index that names no bone never reads a matrix: its term is left out.
        { "index at the bone count", { 0.5f, 0.5f, 0, 0 }, { 2, 0, 0, 0 }, { 0.5f, 5, 0 } },
        { "negative index", { 0.5f, 0.5f, 0, 0 }, { 0, -1, 0, 0 }, { 0.5f, 5, 0 } },
        { "index not a number", { 0.5f, 0.5f, 0, 0 }, { 0, nan, 0, 0 }, { 0.5f, 5, 0 } },
        { "huge index", { 0.5f, 0.5f, 0, 0 }, { 3e9f, 0, 0, 0 }, { 0.5f, 5, 0 } },
    };
    // Each case builds a fresh fixture, so no weights, indices or output from an earlier case
    // carry over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OneVertexSkin fixture;
        fixture.Set(c.weights, c.indices);
        const Vector3 out = fixture.Skinned();
        EXPECT_NEAR(out.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(out.z, c.expected.z, 1e-5f);
    }
}

TEST(SkinController, BindTransformGoesFirst)
{
    OneVertexSkin fixture;
    // A second skin with its own single bone. Assigning it to fixture.skin makes Skinned() update
    // this skin and not the one the fixture built.
    Pointer<SkinController> skin = new SkinController();
    // Bind: shift by (-1, 0, 0) into the bone's space; bone: turned a quarter about z and
    // moved by (5, 0, 0). (1, 0, 0) -> (0, 0, 0) -> (0, 0, 0) -> (5, 0, 0).
    Pointer<Node> bone = new SceneNode();
    bone->worldTransform = Transform(Vector3(5, 0, 0), Quaternion::FromAxisAngle(Vector3(0, 0, 1), HalfPi),
                                     Vector3(1, 1, 1));
    fixture.skin = skin;
    // The bind transform Moved(-1, 0, 0) is applied before the bone's world transform. Reversing
    // that order would give (5, 1, 0) - 1 in x, not the expected (5, 0, 0).
    skin->AddBone(bone.Get(), Moved(-1, 0, 0));
    Vector3Buffer* bind = new Vector3Buffer(1);
    bind->GetElements()[0] = Vector3(1, 0, 0);
    skin->SetBindVertices(bind);
    skin->SetWeights(new Vector4Buffer(1, new Vector4[1]{ Vector4(1, 0, 0, 0) }));
    // No index is set here, so the case relies on the fresh index buffer selecting bone 0, the
    // skin's only bone.
    skin->SetBoneIndices(new Vector4Buffer(1));
    fixture.mesh->AttachController(skin.Get());
    const Vector3 out = fixture.Skinned();
    EXPECT_NEAR(out.x, 5.0f, 1e-5f);
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
}

TEST(SkinController, UpdateLeavesWorldSpaceVerticesThatAreNeverCulled)
{
    OneVertexSkin fixture;
    fixture.Set(Vector4(1, 0, 0, 0), Vector4(0, 0, 0, 0));
    // The local move of 100 in x must not reach the skinned vertex. The blended vertices are
    // already in world space, which is why the world transform checked below stays the identity.
    fixture.mesh->localTransform = Moved(100, 0, 0);
    fixture.mesh->UpdateGeometricState(0.1, true);
    EXPECT_TRUE(fixture.mesh->vertices->IsChanged());
    EXPECT_TRUE(fixture.mesh->worldTransform.isIdentity);
    // Neither the world transform nor the world bound is left pending for the usual recomputation.
    // The skin has already set both.
    EXPECT_FALSE(fixture.mesh->worldTransformUpdate);
    EXPECT_FALSE(fixture.mesh->worldBoundUpdate);
    const auto* bound = static_cast<const SphereBoundingVolume*>(fixture.mesh->GetWorldBound());
    // A radius of the largest float with its centre at the origin means every culling test keeps
    // the mesh.
    EXPECT_EQ(bound->GetRadius(), MaxFloat);
    EXPECT_EQ(bound->GetCenter().x, 0.0f);
    // The next update keeps them so: the local transform does not come back.
    fixture.mesh->UpdateGeometricState(0.1, true);
    EXPECT_EQ(fixture.mesh->worldTransform.translation.x, 0.0f);
    EXPECT_EQ(static_cast<const SphereBoundingVolume*>(fixture.mesh->GetWorldBound())->GetRadius(), MaxFloat);
}

TEST(SkinController, StreamsThatDoNotFitLeaveTheMeshUntouched)
{
    // The bind, weights and indices fields are element counts for each buffer, and -1 means that
    // buffer is never set. The mesh always has 3 vertices, so any count other than 3 is a
    // mismatch.
    const struct {
        const char* name;
        int32_t bind, weights, indices;
        bool active;
        bool logged;
    } cases[] = {
        { "fitting", 3, 3, 3, true, false },   { "inactive", 3, 3, 3, false, false },
        { "more bind vertices", 4, 3, 3, true, true }, { "fewer bind vertices", 2, 3, 3, true, true },
        { "short weights", 3, 2, 3, true, true },      { "short indices", 3, 3, 1, true, true },
        { "no weights", 3, -1, 3, true, true },        { "no indices", 3, 3, -1, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pointer<Triangles> mesh = new Triangles();
        Vector3Buffer* vertices = new Vector3Buffer(3);
        // Every vertex starts at (7, 7, 7), so any write by the skin shows up as a changed x.
        for (int32_t i = 0; i < 3; ++i)
            vertices->GetElements()[i] = Vector3(7, 7, 7);
        mesh->vertices = vertices;
        Pointer<SkinController> skin = new SkinController();
        Pointer<Node> bone = new SceneNode();
        skin->AddBone(bone.Get(), Transform());
        skin->SetBindVertices(new Vector3Buffer(c.bind));
        if (c.weights >= 0)
            skin->SetWeights(new Vector4Buffer(c.weights));
        if (c.indices >= 0)
            skin->SetBoneIndices(new Vector4Buffer(c.indices));
        skin->SetActive(c.active);
        mesh->AttachController(skin.Get());
        LogCapture log;
        // Updating twice shows that a mismatch is logged on the first frame only.
        mesh->UpdateGeometricState(0.1, true);
        mesh->UpdateGeometricState(0.1, true);
        const bool untouched = vertices->GetElements()[2].x == 7.0f;
        // The vertices change only when the skin is active and its streams fit. For "inactive":
        // !(false && true) is true, so the vertices stay untouched. For "fitting": !(true && true)
        // is false, so they are skinned.
        EXPECT_EQ(untouched, !(c.active && !c.logged));
        // When the skin does not run, the mesh keeps its ordinary world-transform update. When it
        // runs, that update is cleared, as in the previous test.
        EXPECT_EQ(mesh->worldTransformUpdate, untouched);
        // Said once, not every frame.
        EXPECT_EQ(log.Lines().size(), c.logged ? 1u : 0u);
    }
}

TEST(SkinController, VectorAndScalarFormsAgreeOnRandomSkins)
{
    // A null function means the build has no vector form, and the test is skipped instead of
    // failing.
    const SkinBlendFunction vector = VectorSkinBlend();
    if (!vector)
        GTEST_SKIP() << "no vector form in this build";
    // A fixed seed makes every round and every failing vertex reproducible.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int round = 0; round < 20; ++round) {
        const int32_t boneCount = 1 + round;
        const int32_t vertexCount = 50;
        std::vector<Matrix4> matrices(boneCount);
        for (Matrix4& m : matrices) {
            // The random translation, axis, angle and scale in x per bone make the matrices
            // non-uniform, so both blend forms must handle general matrices.
            const Transform t(Vector3(10 * unit(random), 10 * unit(random), 10 * unit(random)),
                              Quaternion::FromAxisAngle(Vector3(unit(random), unit(random), 1), 3 * unit(random)),
                              Vector3(1 + unit(random) * 0.5f, 1, 1));
            m = t.ToMatrix();
        }
        std::vector<Vector3> bind(vertexCount);
        std::vector<Vector4> weights(vertexCount);
        std::vector<Vector4> indices(vertexCount);
        for (int32_t v = 0; v < vertexCount; ++v) {
            bind[v] = Vector3(5 * unit(random), 5 * unit(random), 5 * unit(random));
            // Some weights zero or negative, some indices outside the bones.
            weights[v] = Vector4(unit(random), unit(random), unit(random), unit(random));
            // The first index is floor((u + 1.1)·n·0.55) with u in [-1, 1), which can reach past
            // the last bone. For n = 4 and u = 0.9, it is floor(4.4) = 4, which is out of range.
            // Every fifth vertex also gets a fourth index of -1.
            indices[v] = Vector4(std::floor((unit(random) + 1.1f) * boneCount * 0.55f), float(v % boneCount),
                                 float((v * 7) % boneCount), (v % 5 == 0) ? -1.0f : 0.0f);
        }
        SkinBlendInput input;
        input.bindVertices = bind.data();
        input.weights = weights.data();
        input.boneIndices = indices.data();
        input.vertexCount = vertexCount;
        input.matrices = matrices.data();
        input.boneCount = boneCount;
        std::vector<Vector3> scalar(vertexCount), vectored(vertexCount);
        BlendSkinScalar(input, scalar.data());
        vector(input, vectored.data());
        // The two forms may round differently, so they are compared within 1e-4 and not bit for
        // bit.
        for (int32_t v = 0; v < vertexCount; ++v) {
            EXPECT_NEAR(scalar[v].x, vectored[v].x, 1e-4f) << round << " " << v;
            EXPECT_NEAR(scalar[v].y, vectored[v].y, 1e-4f) << round << " " << v;
            EXPECT_NEAR(scalar[v].z, vectored[v].z, 1e-4f) << round << " " << v;
        }
    }
}

// The bytes of a scene holding only the skin, and where its bone count lies.
std::vector<uint8_t> SavedSkin(SkinController& skin)
{
    // Writes a whole scene whose only object is the skin. WriteScene returns 0 on success.
    Stream written(0, 1024);
    EXPECT_EQ(WriteScene(written, &skin), 0);
    return WrittenBytes(written);
}

TEST(SkinController, DamagedFilesFailWithALogLine)
{
    // A skin without bones and without buffers ends with its count and five null references.
    Pointer<SkinController> empty = new SkinController(String("skin"));
    // Example: if the empty skin saves as N bytes, its bone count sits at N - 24. The same offset
    // is patched in every case below, since each skin has the name "skin" and so the same bytes
    // before the count.
    const size_t countAt = SavedSkin(*empty).size() - 4 - 5 * 4;

    const struct {
        const char* name;
        int32_t bonesWritten;
        bool withWeights;
        int32_t patchedCount;
        const char* line;
    } cases[] = {
        // One bone more than the bind transforms: the reference after the bone lies in the
        // transform's bytes.
        { "count above the bind transforms", 1, false, 2, "ERROR. Невозможно загрузить кость. ID[" },
        // The weights buffer read as a bone.
        { "a bone that is not a node", 0, true, 1, "ERROR. Невозможно загрузить кость. ID[" },
        { "count past the data", 1, false, 1000000, "ERROR. Невозможно загрузить количество костей. ID[" },
        { "negative count", 0, false, -1, "ERROR. Невозможно загрузить количество костей. ID[" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pointer<SkinController> skin = new SkinController(String("skin"));
        Pointer<Node> bone = new SceneNode(String("bone"));
        for (int32_t i = 0; i < c.bonesWritten; ++i)
            skin->AddBone(bone.Get(), Moved(1, 2, 3));
        if (c.withWeights)
            skin->SetWeights(new Vector4Buffer(2));
        std::vector<uint8_t> bytes = SavedSkin(*skin);
        // The 4-byte patch must land inside the record.
        ASSERT_LT(countAt + 4, bytes.size());
        // Copies the count in the machine's own byte order, the same order the Stream wrote it in.
        std::memcpy(&bytes[countAt], &c.patchedCount, 4);
        ByteStream reader(bytes);
        LogCapture log;
        Pointer<Object> loaded;
        // A non-zero result from ReadScene means loading failed. The test then looks for the line
        // the failure logged.
        EXPECT_NE(ReadScene(reader, loaded), 0);
        bool said = false;
        // rfind(prefix, 0) == 0 holds only when the line starts with the prefix, because the ID
        // that follows varies.
        for (const std::string& line : log.Lines())
            said = said || line.rfind(c.line, 0) == 0;
        EXPECT_TRUE(said);
    }
}

TEST(SkinController, MissingBoneIsWarnedAndKeepsTheBindPose)
{
    OneVertexSkin fixture;
    Pointer<SkinController> skin = new SkinController(String("skin"));
    // A bone with no node. Saving and loading it must succeed with only a warning.
    skin->AddBone(nullptr, Transform());
    skin->SetBindVertices(new Vector3Buffer(1, new Vector3[1]{ Vector3(1, 2, 3) }));
    skin->SetWeights(new Vector4Buffer(1, new Vector4[1]{ Vector4(1, 0, 0, 0) }));
    skin->SetBoneIndices(new Vector4Buffer(1));
    ByteStream reader(SavedSkin(*skin));
    LogCapture log;
    Pointer<Object> loaded;
    ASSERT_EQ(ReadScene(reader, loaded), 0);
    bool warned = false;
    for (const std::string& line : log.Lines())
        warned = warned || line.rfind("WARNING. Кость без узла", 0) == 0;
    EXPECT_TRUE(warned);
    // The loaded skin replaces the fixture's own skin and is attached to the fixture's mesh.
    fixture.skin = static_cast<SkinController*>(loaded.Get());
    fixture.mesh->AttachController(fixture.skin.Get());
    const Vector3 out = fixture.Skinned();
    // y and z keep the bind vertex (1, 2, 3) unchanged, which shows that the node-less bone leaves
    // the bind pose in place.
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_EQ(out.z, 3.0f);
}

// A bone node moved by its own player along x from 0 to 10 over one second, and a
// skeleton that runs it.
struct Skeleton {
    Skeleton()
    {
        NodeAnimation* slide = new NodeAnimation(String("slide"));
        NodeKeyframe* start = new NodeKeyframe();
        start->time = 0.0;
        NodeKeyframe* end = new NodeKeyframe();
        end->time = 1.0;
        end->translation = Vector3(10, 0, 0);
        slide->AddKeyframe(start);
        slide->AddKeyframe(end);
        bonePlayer->AddAnimation(slide);
        // The player loops the slide over the time span from 0 to 1.
        bonePlayer->AddFrame(AnimationFrame(slide, AnimationFrame::Loop, 0.0, 1.0));
        // With a track period of 4, one second of update covers a quarter of the slide: 0.25 · 10
        // = 2.5 in x, the value the tests expect.
        bonePlayer->SetTrackPeriod(4.0);
        bone->AttachController(bonePlayer.Get());
        skeleton->SetTrackPeriod(4.0);
        skeleton->AddBoneController(bonePlayer.Get());
        // The bone's player is inactive, so the bone's own geometric update does not move it. Only
        // the skeleton drives it.
        bonePlayer->SetActive(false);
    }
    Pointer<Node> bone = new SceneNode(String("bone"));
    Pointer<NodeAnimationController> bonePlayer = new NodeAnimationController(String("bone player"));
    Pointer<SkeletonAnimationController> skeleton = new SkeletonAnimationController(String("skeleton"));
};

TEST(SkeletonAnimationController, BonesStayStillUntilTheSkeletonRunsThem)
{
    Skeleton s;
    s.bone->UpdateGeometricState(1.0, true);
    EXPECT_EQ(s.bone->localTransform.translation.x, 0.0f);
    EXPECT_EQ(s.bonePlayer->GetPhase(), 0.0);

    // The skeleton advances the inactive bone player, as the expected 2.5 shows, and leaves it
    // inactive.
    s.skeleton->Update(1.0);
    EXPECT_NEAR(s.bone->localTransform.translation.x, 2.5f, 1e-4f);
    EXPECT_FALSE(s.bonePlayer->IsActive());
    s.bone->UpdateGeometricState(1.0, true);
    EXPECT_NEAR(s.bone->localTransform.translation.x, 2.5f, 1e-4f);

    // An inactive skeleton runs nothing.
    s.skeleton->SetActive(false);
    s.skeleton->Update(1.0);
    EXPECT_NEAR(s.bone->localTransform.translation.x, 2.5f, 1e-4f);
}

TEST(SkeletonAnimationController, StageSettingsReachEveryBone)
{
    Skeleton s;
    NodeAnimation* mine = new NodeAnimation(String("slide"));
    s.skeleton->AddAnimation(mine);
    Pointer<NodeAnimationController> other = new NodeAnimationController(String("other"));
    s.skeleton->AddBoneController(other.Get());

    // Setting stage 2 grows every bone controller's stages to three, indices 0 to 2, and sets the
    // same animation and weight on each.
    s.skeleton->SetStageAnimation(mine, 2, 0.25f);
    for (AnimationController* bone : { static_cast<AnimationController*>(s.bonePlayer.Get()),
                                       static_cast<AnimationController*>(other.Get()) }) {
        ASSERT_EQ(bone->GetStageCount(), 3);
        EXPECT_EQ(bone->GetStage(2).animation.Get(), mine);
        EXPECT_EQ(bone->GetStage(2).weight, 0.25f);
    }
    // By name each bone takes its own animation of that name, or none.
    s.skeleton->SetStageAnimationByName(String("slide"), 1, 0.5f);
    EXPECT_EQ(s.skeleton->GetStage(1).animation.Get(), mine);
    EXPECT_EQ(s.bonePlayer->GetStage(1).animation.Get(), s.bonePlayer->GetAnimation(0));
    EXPECT_EQ(other->GetStage(1).animation.Get(), nullptr);
    EXPECT_EQ(other->GetStage(1).weight, 0.5f);

    s.skeleton->SetStageWeight(2, 0.75f);
    EXPECT_EQ(other->GetStage(2).weight, 0.75f);
    // A weight for a stage beyond the count neither adds stages nor changes the existing ones.
    s.skeleton->SetStageWeight(5, 1.0f); // a stage nobody has
    EXPECT_EQ(other->GetStageCount(), 3);

    // Reset empties the stages of the skeleton and of every bone, but the bone player's phase is
    // checked below to stay at 0.5.
    s.bonePlayer->SetPhase(0.5);
    s.skeleton->Reset();
    EXPECT_EQ(s.skeleton->GetStageCount(), 0);
    EXPECT_EQ(other->GetStageCount(), 0);
    EXPECT_EQ(s.bonePlayer->GetStageCount(), 0);
    EXPECT_EQ(s.bonePlayer->GetPhase(), 0.5);
}

TEST(SkeletonAnimationController, SkeletonsListingEachOtherDoNotRecurse)
{
    Pointer<SkeletonAnimationController> a = new SkeletonAnimationController();
    Pointer<SkeletonAnimationController> b = new SkeletonAnimationController();
    // A skeleton cannot list itself, and it cannot list a null controller. Both calls return
    // non-zero.
    EXPECT_NE(a->AddBoneController(a.Get()), 0);
    EXPECT_NE(a->AddBoneController(nullptr), 0);
    // A mutual listing is accepted, so every call below must stop instead of following the cycle
    // back and forth.
    ASSERT_EQ(a->AddBoneController(b.Get()), 0);
    ASSERT_EQ(b->AddBoneController(a.Get()), 0);
    a->SetStageAnimation(nullptr, 0, 1.0f);
    a->SetStageWeight(0, 0.5f);
    a->Update(0.1);
    // After a's Reset, b's stages are also empty, with the two controllers still listing each
    // other.
    a->Reset();
    EXPECT_EQ(b->GetStageCount(), 0);
    b->RemoveBoneControllers(); // so that both are freed
}

} // namespace
