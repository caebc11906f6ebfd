// Skins a mesh of 5,000 vertices over 30 bones with four weights each through the skin
// controller's update, and sets it against a plain loop over flat arrays doing the same
// blend (bone matrices from the bones' transforms, four weighted point transforms per
// vertex) in the same run. Prints the controller with the form the process chose, the
// vector and scalar blends alone, and the flat loop; checks that all give the same vertices.
// Then the town's own figures as a card without vertex programs has them: every bone's
// track and every mesh skinned on the processor, per frame.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "engine/animation/SkinBlend.h"
#include "engine/animation/SkinController.h"
#include "engine/core/Array.h"
#include "engine/core/Engine.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tools/vorn-town/TownKit.h"
#include "tools/vorn-town/TownSections.h"

using namespace Vorn;
using Clock = std::chrono::steady_clock;

namespace {

// Builds one skin controller from seeded random bones and vertex data and keeps flat copies of the
// same data. Every blend runs once and is checked against the flat loop to within 1e-4 before any
// timing; a mismatch returns 1. MicrosecondsPerFrame times each one by running a callable Frames
// times per run and keeping the median of Runs runs. The scalar and vector blends read the
// controller's own skin matrices, so the controller is updated before they run. The town section
// then times whole-tree updates against skinning alone.
constexpr int32_t Vertices = 5000;
constexpr int32_t Bones = 30;
constexpr int Frames = 500;
constexpr int Runs = 7;

// Takes the vector by value so sorting leaves the caller's list alone. With Runs = 7 the index is
// 3, the middle of the sorted list, so one unusually slow or fast run does not move the result.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class Work>
double MicrosecondsPerFrame(Work work)
{
    std::vector<double> runs;
    for (int run = 0; run < Runs; ++run) {
        const Clock::time_point start = Clock::now();
        for (int frame = 0; frame < Frames; ++frame)
            work();
        // Each run's total is divided by Frames, so a run of 500 frames taking 1000 microseconds
        // records 2.0 microseconds per frame.
        runs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / Frames);
    }
    return Median(runs);
}

// The same blend written out plainly: all weights positive, all indices valid.
void FlatBlend(const std::vector<Matrix4>& m, const std::vector<Vector3>& bind, const std::vector<Vector4>& weights,
               const std::vector<Vector4>& indices, std::vector<Vector3>& out)
{
    for (int32_t v = 0; v < Vertices; ++v) {
        const Vector3& p = bind[v];
        // The weights sum to one by construction, so the four transformed points are blended as a
        // weighted average.
        const float w[4] = { weights[v].x, weights[v].y, weights[v].z, weights[v].w };
        // Indices are stored as floats in a Vector4 and truncated back to bone numbers here.
        const int32_t b[4] = { int32_t(indices[v].x), int32_t(indices[v].y), int32_t(indices[v].z),
                               int32_t(indices[v].w) };
        float x = 0, y = 0, z = 0;
        for (int k = 0; k < 4; ++k) {
            const float* e = m[b[k]].m;
            // Elements 12, 13 and 14 are added as the translation, and p.x, p.y and p.z multiply
            // elements 0, 4 and 8 for x. This is the matrix applied to the point with w taken as
            // 1.
            x += w[k] * (p.x * e[0] + p.y * e[4] + p.z * e[8] + e[12]);
            y += w[k] * (p.x * e[1] + p.y * e[5] + p.z * e[9] + e[13]);
            z += w[k] * (p.x * e[2] + p.y * e[6] + p.z * e[10] + e[14]);
        }
        out[v] = Vector3(x, y, z);
    }
}

// Returns the largest absolute difference in any one component over all vertices. The first
// argument is a raw pointer so the controller's target buffer can be passed directly.
float MaxDifference(const Vector3* a, const std::vector<Vector3>& b)
{
    float worst = 0.0f;
    for (int32_t v = 0; v < Vertices; ++v)
        worst = std::max({ worst, std::fabs(a[v].x - b[v].x), std::fabs(a[v].y - b[v].y), std::fabs(a[v].z - b[v].z) });
    return worst;
}

} // namespace

int main()
{
    if (Engine::Initialize() != 0)
        return 1;
    // The fixed seed gives every run the same bones, vertices and weights, so timings from
    // separate runs compare like with like.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Pointer<SceneNode>> bones;
    Pointer<SkinController> skin = new SkinController();
    for (int32_t i = 0; i < Bones; ++i) {
        SceneNode* bone = new SceneNode();
        // Each bone sits at a random point in the cube from -1 to 1. It is rotated by an angle
        // between -1 and 1 about a random axis whose z is fixed at 1.
        bone->worldTransform = Transform(Vector3(unit(random), unit(random), unit(random)),
                                         Quaternion::FromAxisAngle(Vector3(unit(random), unit(random), 1), unit(random)),
                                         Vector3(1, 1, 1));
        bones.push_back(bone);
        // Each bind transform is offset 0.1 further down y per bone, so bone 10 sits at -1.0.
        skin->AddBone(bone, Transform(Vector3(0, -0.1f * i, 0), Quaternion(), Vector3(1, 1, 1)));
    }
    std::vector<Vector3> bind(Vertices);
    std::vector<Vector4> weights(Vertices), indices(Vertices);
    for (int32_t v = 0; v < Vertices; ++v) {
        // y is scaled by 3, so the points span -3 to 3 vertically.
        bind[v] = Vector3(unit(random), 3 * unit(random), unit(random));
        // a lies between 0.3 and 0.5 and b and c are fixed. The fourth weight is therefore between
        // 0 and 0.2; for example, a = 0.45 gives 0.05.
        const float a = 0.4f + 0.1f * unit(random), b = 0.3f, c = 0.2f;
        weights[v] = Vector4(a, b, c, 1.0f - a - b - c);
        // first runs from 0 to 26, so first + 3 is at most 29, the last bone. For example, vertex
        // 4999 gives 4999 % 27 = 4 and uses bones 4 to 7.
        const int32_t first = v % (Bones - 3);
        indices[v] = Vector4(float(first), float(first + 1), float(first + 2), float(first + 3));
    }
    // Each buffer is given to the controller first and then filled through its elements with the
    // same values the flat loop uses.
    skin->SetBindVertices(new Vector3Buffer(Vertices, new Vector3[Vertices]));
    std::copy(bind.begin(), bind.end(), skin->GetBindVertices()->GetElements());
    skin->SetWeights(new Vector4Buffer(Vertices, new Vector4[Vertices]));
    std::copy(weights.begin(), weights.end(), skin->GetWeights()->GetElements());
    skin->SetBoneIndices(new Vector4Buffer(Vertices, new Vector4[Vertices]));
    std::copy(indices.begin(), indices.end(), skin->GetBoneIndices()->GetElements());
    Pointer<Triangles> mesh = new Triangles();
    // The check below compares this buffer with the flat result, so the attached controller's
    // Update is expected to write its skinned points here.
    Vector3Buffer* target = new Vector3Buffer(Vertices);
    mesh->vertices = target;
    mesh->AttachController(skin.Get());

    std::vector<Matrix4> matrices(Bones);
    std::vector<Vector3> flat(Vertices);
    // The bone matrices are recomputed on every call, so the flat time includes the same composing
    // of bind and world transforms that the controller does.
    const auto flatFrame = [&] {
        for (int32_t i = 0; i < Bones; ++i)
            matrices[i] = Transform::Compose(skin->GetBindTransform(i), bones[i]->worldTransform).ToMatrix();
        FlatBlend(matrices, bind, weights, indices, flat);
    };
    flatFrame();
    // This update also fills the controller's skin matrices, which input.matrices points at below.
    skin->Update(0.0);
    SkinBlendInput input;
    input.bindVertices = bind.data();
    input.weights = weights.data();
    input.boneIndices = indices.data();
    input.vertexCount = Vertices;
    input.matrices = skin->GetSkinMatrices();
    input.boneCount = Bones;
    std::vector<Vector3> scalarOut(Vertices), vectorOut(Vertices);
    BlendSkinScalar(input, scalarOut.data());
    // A null result means there is no vector form; its check, timing and printed row are then
    // skipped.
    const SkinBlendFunction vector = VectorSkinBlend();
    if (vector)
        vector(input, vectorOut.data());
    // The controller and scalar results are folded into worst. The vector result is checked on its
    // own, and only when it exists.
    const float worst = std::max(MaxDifference(target->GetElements(), flat), MaxDifference(scalarOut.data(), flat));
    if (worst > 1e-4f || (vector && MaxDifference(vectorOut.data(), flat) > 1e-4f)) {
        std::printf("skin_bench: the blends disagree by %g\n", double(worst));
        return 1;
    }

    const double flatTime = MicrosecondsPerFrame(flatFrame);
    const double controllerTime = MicrosecondsPerFrame([&] { skin->Update(0.0); });
    const double scalarTime = MicrosecondsPerFrame([&] { BlendSkinScalar(input, scalarOut.data()); });
    const double vectorTime = vector ? MicrosecondsPerFrame([&] { vector(input, vectorOut.data()); }) : 0.0;
    std::printf("skin_bench: %d vertices, %d bones, 4 weights each (median of %d runs of %d frames)\n", Vertices, Bones,
                Runs, Frames);
    std::printf("  flat loop             %8.1f us/frame\n", flatTime);
    std::printf("  controller (%s) %8.1f us/frame  %.2fx\n", ChosenSkinBlend() == vector ? "vector" : "scalar",
                controllerTime, controllerTime / flatTime);
    if (vector)
        std::printf("  vector blend alone    %8.1f us/frame  %.2fx\n", vectorTime, vectorTime / flatTime);
    std::printf("  scalar blend alone    %8.1f us/frame  %.2fx\n", scalarTime, scalarTime / flatTime);

    Pointer<SceneNode> folk = new SceneNode();
    const Town::Materials noPictures;
    // Builds the figures with empty materials, so no pictures are involved in the timing.
    Town::BuildFolk(*folk, noPictures);
    Array<Object*> skins(1, 8);
    folk->CollectObjectsByType(SkinController::TYPE, skins);
    int32_t folkVertices = 0, folkBones = 0;
    for (int32_t i = 0; i < skins.GetCount(); ++i) {
        const SkinController* figure = static_cast<SkinController*>(skins[i]);
        // A figure without bind vertices adds 0 to the vertex count.
        folkVertices += figure->GetBindVertices() ? figure->GetBindVertices()->GetCount() : 0;
        folkBones += figure->GetBoneCount();
    }
    const double folkStep = 1.0 / 30.0;
    // One update before timing, so the timed loop does not include any first-call work.
    folk->UpdateGeometricState(folkStep, true);
    // Every timed call advances the tree by a thirtieth of a second, so the bone tracks keep
    // moving across all runs.
    const double folkTime = MicrosecondsPerFrame([&] { folk->UpdateGeometricState(folkStep, true); });
    const double folkSkinTime = MicrosecondsPerFrame([&] {
        // Update(0.0) on each controller alone isolates the skinning from the tracks.
        for (int32_t i = 0; i < skins.GetCount(); ++i)
            static_cast<SkinController*>(skins[i])->Update(0.0);
    });
    std::printf("the town's figures: %d meshes, %d vertices, %d bones\n", skins.GetCount(), folkVertices, folkBones);
    std::printf("  bones' tracks and skinning  %8.1f us/frame\n", folkTime);
    std::printf("  skinning alone              %8.1f us/frame\n", folkSkinTime);
    // The tree is released before Engine::Shutdown.
    folk = nullptr;
    Engine::Shutdown();
    return 0;
}
