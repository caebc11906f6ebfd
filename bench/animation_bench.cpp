// Plays 1,000 animated nodes, each with a node animation controller whose track holds two
// overlapping frames of 50-key animations (so that two blend stages cross-fade for most
// of the track), and sets the engine's per-frame update against a plain loop over flat
// arrays doing the same work in the same run: advance the phase, match the frames, weigh
// the cross-fade, find the two keys of each stage, interpolate and blend translation,
// rotation and scale, and compose the world transform under the root. Before and after
// the timing both are checked to give the same transforms.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "engine/animation/NodeAnimation.h"
#include "engine/animation/NodeAnimationController.h"
#include "engine/core/Engine.h"
#include "engine/core/MathUtil.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"

using namespace Vorn;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Nodes = 1000;
constexpr int Keys = 50;
constexpr int Frames = 400;
constexpr int Runs = 7;
constexpr int CheckFrames = 2000; // several passes of every track, wraps included
constexpr double Step = 1.0 / 60.0;

// The two frames of every track: [0, 0.9] then [0.1, 1], so both play (and cross-fade)
// over 80% of the track and one alone over the rest.
constexpr double FirstStart = 0.0, FirstEnd = 0.9, FirstRate = 1.0, FirstOffset = 0.0;
constexpr double SecondStart = 0.1, SecondEnd = 1.0, SecondRate = 2.0, SecondOffset = 0.25;

double Microseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

struct Key {
    double time;
    Vector3 translation;
    Quaternion rotation;
    Vector3 scale;
};

// Keys spread over the cycle with some jitter; the rotation turns a little from key to key
// about an axis of its own, the path wanders and the scale breathes.
std::vector<Key> MakeKeys(std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Key> keys(Keys);
    Vector3 axis(unit(random), unit(random), unit(random));
    axis.Normalize();
    if (axis.SquaredLength() == 0.0f)
        axis = Vector3(0, 1, 0);
    float angle = unit(random) * 3.0f;
    Vector3 place(unit(random) * 50.0f, unit(random) * 5.0f, unit(random) * 50.0f);
    for (int k = 0; k < Keys; ++k) {
        keys[k].time = (k + 0.4 * (unit(random) * 0.5 + 0.5)) / Keys;
        angle += 0.3f + 0.2f * unit(random);
        keys[k].rotation = Quaternion::FromAxisAngle(axis, angle);
        place += Vector3(unit(random), unit(random) * 0.2f, unit(random));
        keys[k].translation = place;
        const float size = 1.0f + 0.25f * unit(random);
        keys[k].scale = Vector3(size, size * (1.0f + 0.1f * unit(random)), size);
    }
    keys[0].time = 0.0;
    return keys;
}

NodeAnimation* MakeAnimation(const std::vector<Key>& keys)
{
    NodeAnimation* animation = new NodeAnimation();
    for (const Key& key : keys)
        animation->AddKeyframe(new NodeKeyframe(key.time, key.translation, key.rotation, key.scale));
    return animation;
}

// The same quaternion interpolation as the engine's, written out for the plain loop.
inline Quaternion FlatSlerp(const Quaternion& a, const Quaternion& b, float t)
{
    float cosine = a.x * b.x + a.z * b.z + a.y * b.y + b.w * a.w;
    const float sign = cosine < 0.0f ? -1.0f : 1.0f;
    cosine *= sign;
    if (!(1.0f - cosine > Epsilon))
        return a;
    const float angle = std::acos(cosine);
    const float inverseSine = 1.0f / std::sin(angle);
    const float s0 = std::sin(angle * (1.0f - t)) * inverseSine;
    const float s1 = std::sin(t * angle) * inverseSine * sign;
    return Quaternion(s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z, s0 * a.w + s1 * b.w);
}

// Every node's track and keys as flat arrays: node i plays animations 2i (first frame)
// and 2i + 1 (second frame), whose keys are at [animation * Keys, (animation + 1) * Keys).
struct FlatAnimation {
    std::vector<double> period, phase;
    std::vector<double> times;
    std::vector<Vector3> translations, scales;
    std::vector<Quaternion> rotations;
    std::vector<Transform> local, world;
    Transform root;

    struct Stage {
        int animation;
        float weight;
        double time;
    };

    // Keys around u and the fraction between them, as the engine's stage finds them.
    void Interpolate(int animation, double u, float weight, Quaternion& q, Vector3& p, Vector3& s) const
    {
        const double* key = &times[size_t(animation) * Keys];
        int found;
        if (u < key[0]) {
            found = Keys - 1;
        } else {
            int low = 0, high = Keys - 1, middle = low + (high - low) / 2;
            while (middle != low) {
                if (u > key[middle])
                    low = middle;
                else
                    high = middle;
                middle = low + (high - low) / 2;
            }
            found = key[high] <= u ? high : low;
        }
        const int next = (found + 1) % Keys;
        double span = key[next] - key[found];
        if (span < 0.0)
            span += 1.0;
        double fraction = 0.0;
        if (span != 0.0) {
            double d = u - key[found];
            if (d < 0.0)
                d += 1.0;
            fraction = d / span;
        }
        const float t = float(fraction);
        const size_t k0 = size_t(animation) * Keys + size_t(found), k1 = size_t(animation) * Keys + size_t(next);
        q = FlatSlerp(q, FlatSlerp(rotations[k0], rotations[k1], t), weight);
        const Vector3 place = translations[k0] + (translations[k1] - translations[k0]) * t;
        p = p + (place - p) * weight;
        const Vector3 size = scales[k0] + (scales[k1] - scales[k0]) * t;
        s = s + (size - s) * weight;
    }

    static double Wrap(double u)
    {
        u -= std::floor(u);
        return u;
    }

    void Update(double dt)
    {
        for (size_t i = 0; i < phase.size(); ++i) {
            double next = phase[i] + dt / period[i];
            if (next >= 1.0) {
                next -= std::floor(next);
                if (next >= 1.0)
                    next = 0.0;
            }
            phase[i] = next;
            const bool first = FirstStart <= next && next <= FirstEnd;
            const bool second = SecondStart <= next && next <= SecondEnd;
            Stage stages[2];
            int count = 0;
            if (first) {
                double u = Wrap(((next - FirstStart) * FirstRate + FirstOffset) / (FirstEnd - FirstStart));
                stages[count++] = { int(2 * i), 1.0f, u >= 1.0 ? 0.0 : u };
            }
            if (second) {
                double u = ((next - SecondStart) * SecondRate + SecondOffset) / (SecondEnd - SecondStart);
                if (count == 0) {
                    u = Wrap(u);
                    stages[count++] = { int(2 * i + 1), 1.0f, u >= 1.0 ? 0.0 : u };
                } else {
                    // The second frame enters later: its weight runs from 0 to 1 over the overlap.
                    const float w = float((next - SecondStart) / (FirstEnd - SecondStart));
                    stages[0].weight = 1.0f - w;
                    stages[count++] = { int(2 * i + 1), w, Wrap(u) };
                }
            }
            Transform& node = local[i];
            Quaternion q = node.rotation;
            Vector3 p = node.translation;
            Vector3 s = node.scale;
            for (int stage = 0; stage < count; ++stage)
                Interpolate(stages[stage].animation, stages[stage].time, stages[stage].weight, q, p, s);
            node.rotation = q;
            node.translation = p;
            node.scale = s;
            node.isIdentity = false;
            node.rotationIsIdentity = false;
            world[i] = Transform::Compose(node, root);
        }
    }
};

template <class Work>
double BestMicrosecondsPerFrame(Work work)
{
    double best = 1e30;
    for (int run = 0; run < Runs; ++run) {
        const Clock::time_point start = Clock::now();
        for (int frame = 0; frame < Frames; ++frame)
            work();
        best = std::min(best, Microseconds(Clock::now() - start) / Frames);
    }
    return best;
}

float Difference(const Transform& a, const Transform& b)
{
    const float values[] = { a.translation.x - b.translation.x, a.translation.y - b.translation.y,
                             a.translation.z - b.translation.z, a.rotation.x - b.rotation.x,
                             a.rotation.y - b.rotation.y,       a.rotation.z - b.rotation.z,
                             a.rotation.w - b.rotation.w,       a.scale.x - b.scale.x,
                             a.scale.y - b.scale.y,             a.scale.z - b.scale.z };
    float largest = 0.0f;
    for (float value : values)
        largest = std::max(largest, std::isnan(value) ? 1e30f : std::fabs(value));
    return largest;
}

// The largest difference between the engine's and the loop's world transforms over every
// 37th node.
float CompareSample(const std::vector<SceneNode*>& nodes, const FlatAnimation& flat)
{
    float largest = 0.0f;
    for (size_t i = 0; i < nodes.size(); i += 37)
        largest = std::max(largest, Difference(nodes[i]->worldTransform, flat.world[i]));
    return largest;
}

} // namespace

int main()
{
    if (Engine::Initialize() != 0) {
        std::fprintf(stderr, "animation_bench: the engine did not start\n");
        return 1;
    }
    int status = 0;
    {
        // A root that moves, turns and scales, so that every world transform is a real
        // composition.
        Pointer<SceneNode> root(new SceneNode(String("Root"), 0, Nodes));
        root->localTransform =
            Transform(Vector3(10, -2, 5), Quaternion::FromAxisAngle(Vector3(0, 1, 0), 0.7f), Vector3(2, 2, 2));
        FlatAnimation flat;
        flat.root = root->localTransform;
        std::vector<SceneNode*> nodes;
        std::mt19937 random(12345);
        std::uniform_real_distribution<double> share(0.0, 1.0);
        for (int i = 0; i < Nodes; ++i) {
            SceneNode* node = new SceneNode(String(), 0, 1);
            node->localTransform = Transform(Vector3(float(i % 40), 0, float(i / 40)), Quaternion(), Vector3(1, 1, 1));
            SceneAuthoring::AttachChild(*root, node);
            nodes.push_back(node);

            NodeAnimationController* controller = new NodeAnimationController();
            const double period = 4.0 + 8.0 * share(random);
            const double phase = share(random);
            controller->SetTrackPeriod(period);
            controller->SetPhase(phase);
            for (int frame = 0; frame < 2; ++frame) {
                const std::vector<Key> keys = MakeKeys(random);
                NodeAnimation* animation = MakeAnimation(keys);
                controller->AddAnimation(animation);
                controller->AddFrame(frame == 0 ? AnimationFrame(animation, AnimationFrame::Loop, FirstStart,
                                                                 FirstEnd, FirstRate, FirstOffset)
                                                : AnimationFrame(animation, AnimationFrame::Loop, SecondStart,
                                                                 SecondEnd, SecondRate, SecondOffset));
                for (const Key& key : keys) {
                    flat.times.push_back(key.time);
                    flat.translations.push_back(key.translation);
                    flat.rotations.push_back(key.rotation);
                    flat.scales.push_back(key.scale);
                }
            }
            node->AttachController(controller);
            flat.period.push_back(period);
            flat.phase.push_back(controller->GetPhase());
            flat.local.push_back(node->localTransform);
            flat.world.emplace_back();
        }

        // Same transforms, frame after frame, through several passes of every track.
        float before = 0.0f;
        for (int frame = 0; frame < CheckFrames; ++frame) {
            root->UpdateGeometricState(Step, true);
            flat.Update(Step);
            before = std::max(before, CompareSample(nodes, flat));
        }
        int crossFading = 0;
        for (SceneNode* node : nodes) {
            const auto* controller = static_cast<const AnimationController*>(node->GetController(0).Get());
            crossFading += controller->GetStageCount() > 1 && controller->GetStage(1).animation;
        }

        const double engineUpdate = BestMicrosecondsPerFrame([&] { root->UpdateGeometricState(Step, true); });
        // The animated nodes' own update alone: their controllers and world transforms,
        // without the root's walk over its children and its bound merge.
        const double engineNodes = BestMicrosecondsPerFrame([&] {
            for (SceneNode* node : nodes)
                node->UpdateWorldData(Step);
        });
        const double flatUpdate = BestMicrosecondsPerFrame([&] { flat.Update(Step); });
        // The loop catches up with the engine's frames before the second check.
        for (int frame = 0; frame < Runs * Frames; ++frame)
            flat.Update(Step);
        const float after = CompareSample(nodes, flat);

        std::printf("animation: %d nodes under one root, each with a track of 2 overlapping frames of %d-key "
                    "animations; %d cross-fading now\n",
                    Nodes, Keys, crossFading);
        std::printf("same transforms (every 37th node): largest difference %.3g over %d checked frames, %.3g "
                    "after the timing\n",
                    double(before), CheckFrames, double(after));
        std::printf("%-34s %12s %12s %8s\n", "update (us/frame)", "engine", "flat loop", "ratio");
        std::printf("%-34s %12.1f %12.1f %7.2fx\n", "root UpdateGeometricState", engineUpdate, flatUpdate,
                    engineUpdate / flatUpdate);
        std::printf("%-34s %12.1f %12.1f %7.2fx\n", "node controllers + world transforms", engineNodes, flatUpdate,
                    engineNodes / flatUpdate);
        if (!(before <= 1e-4f) || !(after <= 1e-4f)) {
            std::fprintf(stderr, "animation_bench: the engine and the loop disagree\n");
            status = 1;
        }
    }
    Engine::Shutdown();
    return status;
}
