// Writes the starting corpus of the scene fuzz target into a folder: sound scenes of every
// kind of node saved by the engine's stream, and hand-framed records that a sound save
// never makes (loops of ownership, references of the wrong class, hostile counts,
// non-finite numbers, unknown bound types).
//   fuzz_scene_seeds DIR
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Stream.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/FPCamera.h"
#include "engine/scene/Light.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tests/support/SampleClasses.h"

using namespace Vorn;

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

Transform At(float x, float y, float z)
{
    return Transform(Vector3(x, y, z), Quaternion(), Vector3(1, 1, 1));
}

Triangles* Mesh(const char* name, float size, bool withEffect)
{
    Triangles* mesh = new Triangles(String(name));
    mesh->SetVertices(new Vector3Buffer(4, new Vector3[4]{ { 0, 0, 0 }, { size, 0, 0 }, { size, size, 0 }, { 0, size, 0 } }));
    mesh->SetIndices(new IntBuffer(6, new int32_t[6]{ 0, 1, 2, 0, 2, 3 }));
    mesh->UpdateModelState(true, false);
    if (withEffect)
        mesh->SetEffect(new SampleGeometryEffect(String("Look"), 2));
    return mesh;
}

SceneNode* Nested(int depth)
{
    SceneNode* node = new SceneNode(String("Level"));
    node->localTransform = At(1, 0, 2);
    if (depth > 0) {
        SceneAuthoring::AttachChild(*node, Nested(depth - 1));
        SceneAuthoring::AttachChild(*node, Nested(depth - 1));
    } else {
        SceneAuthoring::AttachChild(*node, Mesh("Leaf", 1, true));
    }
    return node;
}

Object* NestedNodes() { return Nested(3); }

Object* MeshAndCamera()
{
    SceneNode* root = new SceneNode(String("Root"));
    root->AttachEffect(new SampleSceneEffect(String("Wrap"), 2));
    Triangles* mesh = Mesh("Wall", 4, true);
    mesh->localTransform = At(0, 0, 10);
    mesh->GetEffect()->blended = true;
    SceneAuthoring::AttachChild(*root, mesh);
    SceneAuthoring::AttachChild(*root, Mesh("Floor", 2, true));
    Camera* camera = new Camera(String("Camera01"));
    camera->SetFarDistance(100);
    SceneAuthoring::AttachChild(*root, camera);
    return root;
}

Object* Lights()
{
    SceneNode* root = new SceneNode(String("Lights"));
    for (int32_t type = LightWorldDirectional; type <= LightSpot + 1; ++type) {
        Light* light = new Light(type, String("Light"));
        light->diffuse = Color(1, 0.5f, 0.25f, 1);
        light->attenuate = type == LightPoint;
        light->localTransform = At(float(type), 3, 0);
        SceneAuthoring::AttachChild(*root, light);
    }
    return root;
}

Object* WalkingCamera()
{
    SceneNode* root = new SceneNode(String("Root"));
    FPCamera* camera = new FPCamera(String("Walker"));
    camera->fpFlag = true;
    camera->SetFieldOfView(1.2f);
    SceneAuthoring::AttachChild(*root, camera);
    SceneAuthoring::AttachChild(*root, Mesh("Ground", 8, true));
    return root;
}

Object* NonFinite()
{
    SceneNode* root = new SceneNode(String("Root"));
    root->localTransform = Transform(Vector3(nan, 0, inf), Quaternion(nan, 0, 0, 1), Vector3(1, -inf, 1));
    Triangles* mesh = Mesh("Bad", 1, true);
    mesh->SetVertices(new Vector3Buffer(3, new Vector3[3]{ { nan, 0, 0 }, { inf, 0, 0 }, { 0, -inf, 0 } }));
    mesh->UpdateModelBound();
    SceneAuthoring::AttachChild(*root, mesh);
    Camera* camera = new Camera(String("Odd"));
    camera->SetFieldOfView(nan);
    camera->SetNearDistance(inf);
    camera->SetFarDistance(0);
    SceneAuthoring::AttachChild(*root, camera);
    return root;
}

// Records framed by hand, field by field as the classes write them.
class Records {
public:
    Records() : stream(0, 1024) { stream.WriteVersion(Engine::GetVersion()); }

    Records& Int(int32_t value) { stream.WriteInt32(value); return *this; }
    Records& Null() { return Int(-1); }
    // Identifier, type name and Object's part without controllers.
    Records& Begin(int32_t id, const char* type, const char* name = "x")
    {
        stream.WriteInt32(id);
        stream.WriteString(String(type));
        stream.WriteString(String(name));
        return Int(0);
    }
    // Node's part: no parent, an identity transform, a sphere, bound updates on.
    Records& NodePart(int32_t boundType = 0)
    {
        Null();
        stream.WriteTransform(Transform());
        Int(boundType);
        stream.WriteBool(true);
        return *this;
    }
    Records& SceneNodeStart(int32_t id, int32_t numEffects = 0)
    {
        return Begin(id, "Vorn.SceneNode").NodePart().Int(numEffects);
    }
    // A Triangles record whose vertex slot holds what follows; the rest is empty.
    Records& TrianglesWithVertices(int32_t id)
    {
        return Begin(id, "Vorn.Triangles").NodePart().Null();
    }
    Records& TrianglesRest()
    {
        for (int i = 0; i < 4 + GeometryNode::TextureCoordinateSetCount + 1; ++i)
            Null();
        return Int(0);
    }
    Records& Camera(int32_t id) { return Begin(id, "Vorn.Camera").NodePart().Int(0x3F000000).Int(0x3DCCCCCD).Int(0x447A0000); }

    std::string Bytes() const
    {
        return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), size_t(stream.GetPosition()));
    }

private:
    Stream stream;
};

struct Seed {
    const char* name;
    std::string bytes;
};

std::string Saved(Object* root)
{
    Pointer<Object> keep(root);
    Stream stream(0, 1024);
    WriteScene(stream, root);
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), size_t(stream.GetPosition()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || Engine::Initialize() != 0) {
        std::fprintf(stderr, "usage: fuzz_scene_seeds DIR\n");
        return 2;
    }
    const Seed seeds[] = {
        { "nested_nodes", Saved(NestedNodes()) },
        { "mesh_and_camera", Saved(MeshAndCamera()) },
        { "lights", Saved(Lights()) },
        { "fp_camera", Saved(WalkingCamera()) },
        { "non_finite", Saved(NonFinite()) },
        // A node that is its own child, and its own effect.
        { "own_child", Records().SceneNodeStart(1).Int(1).Int(2).Int(1).Bytes() },
        { "own_effect", Records().SceneNodeStart(1, 1).Int(1).Int(0).Int(2).Bytes() },
        // A child that names the root as its own child.
        { "loop_of_two",
          Records().SceneNodeStart(1).Int(1).Int(2).SceneNodeStart(2).Int(1).Int(2).Int(1).Bytes() },
        // A mesh whose positions are a camera, a scene child that is a buffer, a camera
        // as a scene effect.
        { "camera_as_vertices", Records().SceneNodeStart(1).Int(1).Int(2).TrianglesWithVertices(2).Camera(3).TrianglesRest().Bytes() },
        { "buffer_as_child",
          Records().SceneNodeStart(1).Int(1).Int(2).Begin(2, "Vorn.IntBuffer").Int(1).Int(7).Bytes() },
        { "camera_as_effect", Records().SceneNodeStart(1, 1).Camera(2).Int(0).Int(2).Bytes() },
        // Counts far beyond the data, negative ones, an increment of zero and a bound type
        // no class has.
        { "huge_children", Records().SceneNodeStart(1).Int(0x7FFFFFFF).Int(2).Null().Bytes() },
        { "negative_effects", Records().SceneNodeStart(1, -5).Int(0).Int(2).Bytes() },
        { "zero_increment", Records().SceneNodeStart(1).Int(1).Int(0).Null().Bytes() },
        { "huge_buffer",
          Records().SceneNodeStart(1).Int(1).Int(2).TrianglesWithVertices(2).Begin(3, "Vorn.Vector3Buffer").Int(0x10000000).Bytes() },
        { "unknown_bound", Records().Begin(1, "Vorn.SceneNode").NodePart(77).Int(0).Int(0).Int(2).Bytes() },
    };
    int failures = 0;
    for (const Seed& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), file) != seed.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
        }
        if (file)
            std::fclose(file);
    }
    Engine::Shutdown();
    return failures == 0 ? 0 : 1;
}
