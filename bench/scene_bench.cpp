// Runs the two per-frame passes over a scene of about 4,000 nodes (scene nodes five levels
// deep that split space into cells, one quad mesh in each cell) with one camera that sees
// about half of it, drawing into the null renderer, and sets them against a plain loop
// over flat arrays doing the same transform compositions, bound merges and sphere-plane
// tests in the same run. Also times loading the scene from memory.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Stream.h"
#include "engine/render/GeometryNodeEffect.h"
#include "engine/render/Pass.h"
#include "engine/render/Renderer.h"
#include "engine/render/Technique.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SphereBoundingVolume.h"
#include "engine/scene/Triangles.h"

namespace Vorn {

// The cheapest effect that still draws: one technique of one pass that binds nothing.
class BenchPass : public Pass {
public:
    int Apply() override { return 0; }
};

class BenchTechnique : public Technique {
public:
    bool Validate() override
    {
        if (GetPassCount() == 0)
            AddPass(new BenchPass());
        return true;
    }
};

class BenchEffect : public GeometryNodeEffect {
    VORN_DECLARE_CLASS(BenchEffect)
public:
    BenchEffect() { AddTechnique(new BenchTechnique()); }
};

VORN_REGISTER_CLASS(BenchEffect)
VORN_IMPLEMENT_CLASS(BenchEffect, GeometryNodeEffect, "Bench.Effect")

} // namespace Vorn

using namespace Vorn;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Branching = 5; // per scene-node level
constexpr int Levels = 5;    // scene-node levels; the meshes sit below the last
constexpr float Extent = 100.0f; // the town spans [-Extent, Extent] in x and z
constexpr int Frames = 400;
constexpr int Runs = 5;

double Microseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

Triangles* Quad(float halfSize)
{
    Triangles* mesh = new Triangles();
    mesh->SetVertices(new Vector3Buffer(4, new Vector3[4]{ { -halfSize, 0, -halfSize },
                                                            { halfSize, 0, -halfSize },
                                                            { halfSize, 0, halfSize },
                                                            { -halfSize, 0, halfSize } }));
    mesh->SetIndices(new IntBuffer(6, new int32_t[6]{ 0, 1, 2, 0, 2, 3 }));
    mesh->UpdateModelBound();
    mesh->SetEffect(new BenchEffect());
    return mesh;
}

// Splits the cell (centre cx, cz; half sizes hx, hz) into Branching strips, along x on even
// levels and along z on odd ones; the children are placed relative to their parent.
SceneNode* Cell(int level, float cx, float cz, float hx, float hz, float parentX, float parentZ)
{
    SceneNode* node = new SceneNode(String(), 0, Branching);
    node->localTransform = Transform(Vector3(cx - parentX, 0, cz - parentZ), Quaternion(), Vector3(1, 1, 1));
    const bool alongX = level % 2 == 0;
    const float childHx = alongX ? hx / Branching : hx;
    const float childHz = alongX ? hz : hz / Branching;
    for (int i = 0; i < Branching; ++i) {
        const float offset = -1.0f + (2.0f * i + 1.0f) / Branching;
        const float x = alongX ? cx + offset * hx : cx;
        const float z = alongX ? cz : cz + offset * hz;
        Node* child;
        if (level + 1 < Levels) {
            child = Cell(level + 1, x, z, childHx, childHz, cx, cz);
        } else {
            child = Quad(0.4f * std::min(childHx, childHz));
            child->localTransform = Transform(Vector3(x - cx, 0, z - cz), Quaternion(), Vector3(1, 1, 1));
        }
        SceneAuthoring::AttachChild(*node, child);
    }
    return node;
}

// A camera on the near edge of the town looking across it (+z), with a field of view
// (tan 0.5 each side) that takes in about half of the cells.
Camera* MakeCamera()
{
    Camera* camera = new Camera(String("Camera01"));
    camera->localTransform = Transform(Vector3(0, 0, -Extent), Quaternion(), Vector3(1, 1, 1));
    camera->SetFieldOfView(2.0f * std::atan(0.5f));
    camera->SetFarDistance(1000.0f);
    return camera;
}

// The same scene as flat arrays: node i's parent comes before it, leaves carry a model
// sphere. Update composes the transforms top-down, carries the leaf spheres and merges
// them bottom-up; draw tests each sphere against the planes its parent straddled.
struct FlatScene {
    struct Sphere {
        Vector3 center;
        float radius = 0.0f;
    };
    std::vector<Transform> local;
    std::vector<Transform> world;
    std::vector<int> parent;
    std::vector<int> firstChild; // children of node i are firstChild[i] .. firstChild[i] + numChildren[i] - 1
    std::vector<int> numChildren;
    std::vector<Sphere> model; // leaves only (radius 0 for interior nodes)
    std::vector<Sphere> bound;
    std::vector<int32_t> mask;

    void Add(Node& node, int parentIndex)
    {
        const int index = int(local.size());
        local.push_back(node.localTransform);
        world.emplace_back();
        parent.push_back(parentIndex);
        firstChild.push_back(0);
        numChildren.push_back(0);
        Sphere sphere;
        if (node.IsKindOf(GeometryNode::TYPE)) {
            auto* modelBound = static_cast<SphereBoundingVolume*>(static_cast<GeometryNode&>(node).GetModelBound());
            sphere.center = modelBound->GetCenter();
            sphere.radius = modelBound->GetRadius();
        }
        model.push_back(sphere);
        bound.emplace_back();
        mask.push_back(0);
        (void)index;
    }

    // Breadth first, so that each node's children are consecutive and after it.
    void Build(SceneNode& root)
    {
        std::vector<Node*> order{ &root };
        Add(root, -1);
        for (size_t i = 0; i < order.size(); ++i) {
            if (!order[i]->IsKindOf(SceneNode::TYPE))
                continue;
            SceneNode& node = static_cast<SceneNode&>(*order[i]);
            firstChild[i] = int(order.size());
            for (int32_t c = 0; c < node.GetChildCount(); ++c) {
                if (Node* child = node.GetChild(c)) {
                    order.push_back(child);
                    Add(*child, int(i));
                    ++numChildren[i];
                }
            }
        }
    }

    static void Grow(Sphere& into, const Sphere& other)
    {
        const Vector3 d = other.center - into.center;
        const float dr = other.radius - into.radius;
        const float squaredDistance = d.SquaredLength();
        if (dr * dr >= squaredDistance) {
            if (dr > 0.0f)
                into = other;
            return;
        }
        const float distance = std::sqrt(squaredDistance);
        into.center += d * ((dr + distance) / (2.0f * distance));
        into.radius = (distance + other.radius + into.radius) * 0.5f;
    }

    void Update()
    {
        const size_t count = local.size();
        world[0] = local[0];
        for (size_t i = 1; i < count; ++i)
            world[i] = Transform::Compose(local[i], world[size_t(parent[i])]);
        for (size_t i = count; i-- > 0;) {
            if (numChildren[i] == 0) {
                bound[i].center = world[i].ApplyToPoint(model[i].center);
                bound[i].radius = world[i].ApplyToVector(Vector3(model[i].radius, 0, 0)).Length();
                continue;
            }
            bound[i] = bound[size_t(firstChild[i])];
            for (int c = 1; c < numChildren[i]; ++c)
                Grow(bound[i], bound[size_t(firstChild[i] + c)]);
        }
    }

    // The number of leaves drawn.
    int Draw(const Camera& camera)
    {
        int drawn = 0;
        const size_t count = local.size();
        std::fill(mask.begin(), mask.end(), 0);
        mask[0] = Camera::AllPlanes;
        for (size_t i = 0; i < count; ++i) {
            // -2 marks a node whose parent was culled (or was culled itself).
            int32_t planes = mask[i];
            bool culled = planes == -2;
            for (int p = 0; p < Camera::PlaneCount && !culled; ++p) {
                const int32_t bit = 1 << (Camera::PlaneCount - 1 - p);
                if (!(planes & bit))
                    continue;
                const float side = camera.GetFrustumPlane(p).SignedDistance(bound[i].center);
                if (side <= -bound[i].radius)
                    culled = true;
                else if (side >= bound[i].radius)
                    planes &= ~bit;
            }
            const int32_t passed = culled ? -2 : planes;
            mask[i] = passed;
            for (int c = 0; c < numChildren[i]; ++c)
                mask[size_t(firstChild[i] + c)] = passed;
            if (!culled && numChildren[i] == 0)
                ++drawn;
        }
        return drawn;
    }
};

// Counts the leaves the engine draws: the current geometry is set once per drawn node.
class CountingRenderer {
public:
    static int Leaves(SceneNode& root, Renderer& renderer)
    {
        int drawn = 0;
        Visit(root, renderer, drawn);
        return drawn;
    }

private:
    static void Visit(Node& node, Renderer& renderer, int& drawn)
    {
        Camera& camera = *renderer.GetCamera();
        const int32_t saved = camera.planeState;
        if (!camera.Cull(*node.GetWorldBound())) {
            if (node.IsKindOf(SceneNode::TYPE)) {
                SceneNode& scene = static_cast<SceneNode&>(node);
                for (int32_t c = 0; c < scene.GetChildCount(); ++c)
                    if (Node* child = scene.GetChild(c))
                        Visit(*child, renderer, drawn);
            } else if (node.IsKindOf(GeometryNode::TYPE)) {
                ++drawn;
            }
        }
        camera.planeState = saved;
    }
};

template <class Work>
double BestMicrosecondsPerFrame(Work work)
{
    double best = 1e30;
    for (int run = 0; run < Runs; ++run) {
        const Clock::time_point start = Clock::now();
        for (int frame = 0; frame < Frames; ++frame)
            work(frame);
        best = std::min(best, Microseconds(Clock::now() - start) / Frames);
    }
    return best;
}

int CountNodes(Node& node)
{
    int count = 1;
    if (node.IsKindOf(SceneNode::TYPE)) {
        SceneNode& scene = static_cast<SceneNode&>(node);
        for (int32_t c = 0; c < scene.GetChildCount(); ++c)
            if (Node* child = scene.GetChild(c))
                count += CountNodes(*child);
    }
    return count;
}

} // namespace

int main()
{
    if (Engine::Initialize() != 0 || CreateRendererFromModule(String("Null")) != 0) {
        std::fprintf(stderr, "scene_bench: the engine or the null renderer did not start\n");
        return 1;
    }
    Renderer& renderer = *GetRenderer();
    {
        Pointer<SceneNode> root(Cell(0, 0, 0, Extent, Extent, 0, 0));
        root->SetName(String("Root"));
        Camera* camera = MakeCamera();
        SceneAuthoring::AttachChild(*root, camera);
        renderer.SetCamera(camera);
        root->UpdateGeometricState(0.0, true);
        renderer.BeginFrame();

        FlatScene flat;
        flat.Build(*root);
        flat.Update();
        const int nodes = CountNodes(*root);
        const int leaves = int(std::pow(Branching, Levels));
        const int engineDrawn = CountingRenderer::Leaves(*root, renderer);
        const int flatDrawn = flat.Draw(*camera);
        std::printf("scene: %d nodes (%d scene nodes, %d meshes, 1 camera), %d levels of scene nodes\n", nodes,
                    nodes - leaves - 1, leaves, Levels);
        std::printf("visible meshes: engine %d, flat loop %d (%.0f%%)\n", engineDrawn, flatDrawn,
                    100.0 * engineDrawn / leaves);

        const double engineUpdate = BestMicrosecondsPerFrame(
            [&](int frame) { root->UpdateGeometricState(frame & 1 ? 0.016 : 0.017, true); });
        const double engineDraw = BestMicrosecondsPerFrame([&](int) {
            renderer.BeginFrame();
            root->OnDraw(renderer);
            renderer.EndFrame();
        });
        // The same pass with every mesh's effect switched off: the traversal and the culling
        // alone, without the draw calls through the effect, its pass and the renderer.
        Array<Object*> meshes(0, 1024);
        root->CollectObjectsByType(GeometryNode::TYPE, meshes);
        for (int32_t i = 0; i < meshes.GetCount(); ++i)
            static_cast<GeometryNode*>(meshes[i])->GetEffect()->Disable();
        const double engineCull = BestMicrosecondsPerFrame([&](int) {
            renderer.BeginFrame();
            root->OnDraw(renderer);
            renderer.EndFrame();
        });
        for (int32_t i = 0; i < meshes.GetCount(); ++i)
            static_cast<GeometryNode*>(meshes[i])->GetEffect()->Enable();
        int sink = 0;
        const double flatUpdate = BestMicrosecondsPerFrame([&](int) { flat.Update(); });
        const double flatDraw = BestMicrosecondsPerFrame([&](int) { sink += flat.Draw(*camera); });

        std::printf("%-22s %12s %12s %8s\n", "pass (us/frame)", "engine", "flat loop", "ratio");
        std::printf("%-22s %12.1f %12.1f %7.2fx\n", "update", engineUpdate, flatUpdate, engineUpdate / flatUpdate);
        std::printf("%-22s %12.1f %12.1f %7.2fx\n", "draw (null renderer)", engineDraw, flatDraw, engineDraw / flatDraw);
        std::printf("%-22s %12.1f %12.1f %7.2fx\n", "draw, culling only", engineCull, flatDraw, engineCull / flatDraw);
        std::printf("%-22s %12.1f %12.1f %7.2fx\n", "both", engineUpdate + engineDraw, flatUpdate + flatDraw,
                    (engineUpdate + engineDraw) / (flatUpdate + flatDraw));

        // Loading: the scene saved through the stream and read back from memory.
        Stream saved(0, 1 << 20);
        WriteScene(saved, root.Get());
        const int32_t size = saved.GetPosition();
        double bestLoad = 1e30;
        for (int run = 0; run < Runs; ++run) {
            uint8_t* bytes = new uint8_t[size_t(size)];
            std::memcpy(bytes, saved.GetBuffer(), size_t(size));
            class MemoryStream : public Stream {
            public:
                MemoryStream(uint8_t* bytes, int32_t count) : Stream(0, 1024) { AdoptBuffer(bytes, count); }
            } in(bytes, size);
            Pointer<Object> loaded;
            const Clock::time_point start = Clock::now();
            const int status = ReadScene(in, loaded);
            in.Reset();
            bestLoad = std::min(bestLoad, Microseconds(Clock::now() - start));
            if (status != 0 || !loaded) {
                std::fprintf(stderr, "scene_bench: the saved scene did not load\n");
                return 1;
            }
        }
        std::printf("load from memory: %.2f ms for %d bytes\n", bestLoad / 1000.0, size);
        renderer.SetCamera(nullptr);
        if (sink == 42)
            std::printf(" ");
    }
    DestroyRenderer();
    Engine::Shutdown();
    return 0;
}
