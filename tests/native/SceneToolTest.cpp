// vorn-scene's commands on scene files written by the engine's stream: the printed tree and
// counts of a scene built in code, a round trip that keeps the tree, and damaged files that
// fail with the engine's own log lines.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Stream.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tests/support/SampleClasses.h"
#include "tests/support/TempDirectory.h"
#include "tools/vorn-scene/SceneTool.h"

using namespace Vorn;

namespace {

// A street with a well under a root that has a scene effect and a controller; the well's
// positions double as its normals.
Pointer<SceneNode> MakeStreet()
{
    Pointer<SceneNode> root(new SceneNode(String("Root")));
    root->AttachEffect(new SampleSceneEffect(String("Sepia")));
    root->AttachController(new SampleController(String("Sway")));
    SceneNode* street = new SceneNode(String("Street"), 3, 2);
    street->localTransform = Transform(Vector3(5, 0, -2), Quaternion(), Vector3(1, 1, 1));
    EXPECT_EQ(SceneAuthoring::AttachChild(*root, street), 0);
    Triangles* well = new Triangles(String("Well"));
    Vector3Buffer* positions = new Vector3Buffer(3, new Vector3[3]{ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } });
    well->SetVertices(positions);
    well->SetNormals(positions);
    well->SetIndices(new IntBuffer(3, new int32_t[3]{ 0, 1, 2 }));
    well->SetEffect(new SampleGeometryEffect(String("Stone")));
    EXPECT_EQ(SceneAuthoring::SetChild(*street, 1, well), 0);
    Camera* camera = new Camera(String("Eye"));
    camera->SetFarDistance(250.0f);
    EXPECT_EQ(SceneAuthoring::AttachChild(*root, camera), 0);
    Light* lamp = new Light(LightSpot, String("Lamp"));
    lamp->diffuse = Color(1, 0.5f, 0.25f, 1);
    EXPECT_EQ(SceneAuthoring::AttachChild(*root, lamp), 0);
    return root;
}

std::string SceneFile(Object* root)
{
    Stream stream(0, 1024);
    EXPECT_EQ(WriteScene(stream, root), 0);
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), size_t(stream.GetPosition()));
}

struct Result {
    int status;
    std::string out;
    std::string err;
};

Result RunTool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "vorn-scene");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    Result result;
    result.status = SceneTool::Run(int(argv.size()), argv.data(), result.out, result.err);
    return result;
}

// Identifiers are given out afresh by every load.
std::string MaskIds(std::string text)
{
    for (const char* key : { " id=", " parent=", " owner=", " controlled=" }) {
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            const size_t digits = at + std::strlen(key);
            size_t end = digits;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                ++end;
            if (end > digits)
                text.replace(digits, end - digits, "#");
        }
    }
    return text;
}

} // namespace

TEST(SceneToolTest, DumpAndStatsShowTheTreeAndItsClasses)
{
    VornTest::TempDirectory dir;
    Pointer<SceneNode> root = MakeStreet();
    dir.Write("street.STR", SceneFile(root.Get()));

    const Result dump = RunTool({ "dump", dir.File("street.STR") });
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(MaskIds(dump.out),
              "Vorn.SceneNode \"Root\" id=# controllers=1 t=(0,0,0) children=3 effects=1\n"
              "  Test.SampleController \"Sway\" id=# active=1 controlled=#\n"
              "  Test.SampleSceneEffect \"Sepia\" id=# techniques=1 owner=#\n"
              "  Vorn.SceneNode \"Street\" id=# t=(5,0,-2) parent=# children=1 slots=3 effects=0\n"
              "    Vorn.Triangles \"Well\" id=# t=(0,0,0) parent=# primitive=Triangles vertices=3 indices=3\n"
              "      Test.SampleGeometryEffect \"Stone\" id=# techniques=1 owner=# blended=0\n"
              "      Vorn.Vector3Buffer \"\" slot=vertices id=# count=3\n"
              "      Vorn.Vector3Buffer \"\" slot=normals id=# shared\n"
              "      Vorn.IntBuffer \"\" slot=indices id=# count=3\n"
              "  Vorn.Camera \"Eye\" id=# t=(0,0,0) parent=# fov=0.785398 near=0.1 far=250\n"
              "  Vorn.Light \"Lamp\" id=# t=(0,0,0) parent=# type=Spot diffuse=(1,0.5,0.25,1)\n");

    const Result stats = RunTool({ "stats", dir.File("street.STR") });
    EXPECT_EQ(stats.status, 0) << stats.err;
    EXPECT_EQ(stats.out, "objects 10\n"
                         "  Test.SampleController 1\n"
                         "  Test.SampleGeometryEffect 1\n"
                         "  Test.SampleSceneEffect 1\n"
                         "  Vorn.Camera 1\n"
                         "  Vorn.IntBuffer 1\n"
                         "  Vorn.Light 1\n"
                         "  Vorn.SceneNode 2\n"
                         "  Vorn.Triangles 1\n"
                         "  Vorn.Vector3Buffer 1\n"
                         "camera sets 0\n");
}

TEST(SceneToolTest, RoundTripWritesAFileThatDumpsTheSame)
{
    VornTest::TempDirectory dir;
    Pointer<SceneNode> root = MakeStreet();
    dir.Write("in.STR", SceneFile(root.Get()));
    const Result copy = RunTool({ "roundtrip", dir.File("in.STR"), dir.File("out.STR") });
    ASSERT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(dir.Read("out.STR").size(), dir.Read("in.STR").size());
    EXPECT_EQ(MaskIds(RunTool({ "dump", dir.File("out.STR") }).out), MaskIds(RunTool({ "dump", dir.File("in.STR") }).out));

    // A file that cannot be written fails the command.
    EXPECT_NE(RunTool({ "roundtrip", dir.File("in.STR"), dir.File("missing/out.STR") }).status, 0);
}

TEST(SceneToolTest, DamagedFilesFailWithTheEngineLines)
{
    Pointer<SceneNode> root = MakeStreet();
    const std::string whole = SceneFile(root.Get());
    std::string unknown = whole;
    unknown.replace(unknown.find("Vorn.SceneNode"), 14, "Vorn.SceneNods");
    std::string old = whole;
    old[8] = 1; // version 0.1.1
    const std::string nullRoot = whole.substr(0, 12) + std::string(4, '\xFF');
    const struct {
        const char* label;
        std::string bytes;
        std::string line;
    } cases[] = {
        { "cut short", whole.substr(0, whole.size() - 5), "WARNING. Невозможно считать данные. Буффер переполнен." },
        { "unknown class", unknown, "ERROR. Невозможно найти функцию создания объекта. RTTI[Vorn.SceneNods] ID[" },
        { "older version", old, "ERROR. Версия файла сцены v.0.1.1 не поддерживается." },
        { "null root", nullRoot, " holds a null root object\n" },
        { "empty", "", "WARNING. Невозможно считать данные. Буффер не существует." },
    };
    VornTest::TempDirectory dir;
    for (const auto& entry : cases) {
        dir.Write("damaged.STR", entry.bytes);
        for (const char* command : { "dump", "stats" }) {
            const Result result = RunTool({ command, dir.File("damaged.STR") });
            EXPECT_EQ(result.status, 1) << entry.label;
            EXPECT_EQ(result.out, "") << entry.label;
            EXPECT_NE(result.err.find(entry.line), std::string::npos) << entry.label << "\n" << result.err;
        }
    }
    EXPECT_EQ(RunTool({ "dump", dir.File("absent.STR") }).status, 1);
    EXPECT_EQ(RunTool({ "dump" }).status, 2);
}
