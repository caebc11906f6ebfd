// vorn-scene's commands on scene files written by the engine's stream: the printed tree and
// counts of a scene built in code, a round trip that keeps the tree, and damaged files that
// fail with the engine's own log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/AnimationFrame.h"
#include "engine/animation/CameraSet.h"
#include "engine/animation/NodeAnimation.h"
#include "engine/animation/NodeAnimationController.h"
#include "engine/animation/NodeKeyframe.h"
#include "engine/animation/ScreensaverController.h"
#include "engine/animation/TargetCameraController.h"
#include "engine/core/FactoryTable.h"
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
    // The root carries both a scene effect and a controller, so the dump's root line shows
    // controllers=1 and effects=1, and both objects print as its first children ahead of its
    // nodes.
    Pointer<SceneNode> root(new SceneNode(String("Root")));
    root->AttachEffect(new SampleSceneEffect(String("Sepia")));
    root->AttachController(new SampleController(String("Sway")));
    // The dump reports Street with slots=3 but children=1, because only one of its slots is
    // filled.
    SceneNode* street = new SceneNode(String("Street"), 3, 2);
    street->localTransform = Transform(Vector3(5, 0, -2), Quaternion(), Vector3(1, 1, 1));
    // SceneAuthoring returns 0 when it attaches a child; any other value fails the test while the
    // scene is still built.
    EXPECT_EQ(SceneAuthoring::AttachChild(*root, street), 0);
    Triangles* well = new Triangles(String("Well"));
    // One buffer object serves as both vertices and normals. The file holds it once, so stats
    // count one Vector3Buffer and the dump prints its second use as "shared" instead of a count.
    Vector3Buffer* positions = new Vector3Buffer(3, new Vector3[3]{ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } });
    well->SetVertices(positions);
    well->SetNormals(positions);
    well->SetIndices(new IntBuffer(3, new int32_t[3]{ 0, 1, 2 }));
    well->SetEffect(new SampleGeometryEffect(String("Stone")));
    // Puts the well in slot 1 of Street's three slots rather than appending it.
    EXPECT_EQ(SceneAuthoring::SetChild(*street, 1, well), 0);
    Camera* camera = new Camera(String("Eye"));
    // A far distance of 250 shows up as far=250 in the dump; the tour's cameras keep the printed
    // default of 10000.
    camera->SetFarDistance(250.0f);
    EXPECT_EQ(SceneAuthoring::AttachChild(*root, camera), 0);
    Light* lamp = new Light(LightSpot, String("Lamp"));
    lamp->diffuse = Color(1, 0.5f, 0.25f, 1);
    EXPECT_EQ(SceneAuthoring::AttachChild(*root, lamp), 0);
    return root;
}

// A tour of three shots over a walker: its track cross-fades two node animations, and one
// of the tour's cameras is aimed at it. The walker's track is longer than every shot, so
// whichever shot the load chooses keeps its duration.
Pointer<SceneNode> MakeTour()
{
    Pointer<SceneNode> root(new SceneNode(String("Root")));
    SceneNode* walker = new SceneNode(String("Walker"));
    NodeAnimation* stride = new NodeAnimation(String("Stride"));
    // Three keyframes at 0, 0.25 and 0.5 s give Stride keys=3 in the dump; Turn gets none and
    // shows keys=0.
    for (double time : { 0.0, 0.25, 0.5 })
        stride->AddKeyframe(new NodeKeyframe(time, Vector3(float(time), 0, 0), Quaternion(), Vector3(1, 1, 1)));
    NodeAnimation* turn = new NodeAnimation(String("Turn"));
    NodeAnimationController* walk = new NodeAnimationController(String("Walk"));
    walk->SetTrackPeriod(8.0);
    walk->AddAnimation(stride);
    walk->AddAnimation(turn);
    // The fifth argument sets the rate, so this frame prints rate=2. The frames built without it
    // print rate=1.
    walk->AddFrame(AnimationFrame(stride, AnimationFrame::Loop, 0.0, 0.6, 2.0));
    walk->AddFrame(AnimationFrame(turn, AnimationFrame::PingPong, 0.5, 1.0));
    // An animation only a frame names is listed too.
    walk->AddFrame(AnimationFrame(new NodeAnimation(String("Sway")), AnimationFrame::Once, 0.9, 1.0));
    walker->AttachController(walk);
    EXPECT_EQ(SceneAuthoring::AttachChild(*root, walker), 0);
    Camera* eye = new Camera(String("Eye"));
    TargetCameraController* aim = new TargetCameraController(String("Aim"));
    aim->SetTarget(walker);
    eye->AttachController(aim);
    EXPECT_EQ(SceneAuthoring::AttachChild(*root, eye), 0);
    Camera* high = new Camera(String("High"));
    EXPECT_EQ(SceneAuthoring::AttachChild(*root, high), 0);
    ScreensaverController* tour = new ScreensaverController(String("Tour"));
    // Eye is named by two sets, yet stats count two cameras in total, so the file stores the
    // camera once and the sets refer to it.
    tour->AddSet(CameraSet(eye, 0.5, 5.0));
    tour->AddSet(CameraSet(high, 1.0, 6.0));
    tour->AddSet(CameraSet(eye, 0.0, 7.0));
    root->AttachController(tour);
    return root;
}

std::string SceneFile(Object* root)
{
    Stream stream(0, 1024);
    EXPECT_EQ(WriteScene(stream, root), 0);
    // Only the bytes written so far are copied, up to the stream's position, not the whole buffer
    // the stream holds.
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), size_t(stream.GetPosition()));
}

// Status, standard output and error output of one tool run, kept apart so that tests can check
// each one.
struct Result {
    int status;
    std::string out;
    std::string err;
};

Result RunTool(std::vector<std::string> arguments)
{
    // Run takes main-style arguments, so the program name goes first as argv[0].
    arguments.insert(arguments.begin(), "vorn-scene");
    // The pointers come from the strings in arguments, which is not changed after this point, so
    // they stay valid through the call to Run.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    Result result;
    // The tool writes into strings instead of the console, so its output is compared directly.
    result.status = SceneTool::Run(int(argv.size()), argv.data(), result.out, result.err);
    return result;
}

// Identifiers are given out afresh by every load.
std::string MaskIds(std::string text)
{
    // Each key begins with a space so that it matches only a whole field name as printed after a
    // separator.
    for (const char* key : { " id=", " parent=", " owner=", " controlled=", " target=", " camera=", " animation=" }) {
        // The search restarts one past the match, so a replacement that shortens the text cannot
        // skip the next field.
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            const size_t digits = at + std::strlen(key);
            size_t end = digits;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                ++end;
            // Only a run of digits is masked, so " parent=17 " becomes " parent=# ". A key with no
            // number after it is left as it is.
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

    // The masked dump prints one object per line, indented two spaces per level, with effects and
    // buffers nested under their owner.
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

    // The ten objects are Root, Street, Sway, Sepia, Well, Stone, the shared positions buffer, the
    // index buffer, Eye and Lamp. Classes print in sorted order with their counts, and the nine
    // lines under them make "classes 9".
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
                         "classes 9\n"
                         "camera sets 0\n"
                         "top node Vorn.SceneNode \"Root\"\n"
                         "names the saver looks for\n"
                         "  \"Sound Music\" missing\n"
                         "  \"Sound Plenka\" missing\n"
                         "  \"Wanted_USER.jpg\" missing\n");
}

TEST(SceneToolTest, DumpShowsTracksTargetsAndCameraSets)
{
    VornTest::TempDirectory dir;
    Pointer<SceneNode> root = MakeTour();
    dir.Write("tour.STR", SceneFile(root.Get()));

    const Result dump = RunTool({ "dump", dir.File("tour.STR") });
    // An assert, not an expect, because idOf below parses this output and needs a successful dump.
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(MaskIds(dump.out),
              "Vorn.SceneNode \"Root\" id=# controllers=1 t=(0,0,0) children=3 effects=0\n"
              "  Vorn.ScreensaverController \"Tour\" id=# active=1 controlled=# sets=3\n"
              "    set camera=# duration=5 fadeIn=0.5\n"
              "    set camera=# duration=6 fadeIn=1\n"
              "    set camera=# duration=7 fadeIn=0\n"
              "  Vorn.SceneNode \"Walker\" id=# controllers=1 t=(0,0,0) parent=# children=0 slots=1 effects=0\n"
              "    Vorn.NodeAnimationController \"Walk\" id=# active=1 controlled=# period=8 phase=0 animations=2 frames=3\n"
              "      Vorn.NodeAnimation \"Stride\" id=# keys=3\n"
              "      Vorn.NodeAnimation \"Turn\" id=# keys=0\n"
              "      Vorn.NodeAnimation \"Sway\" slot=frame id=# keys=0\n"
              "      frame mode=Loop start=0 end=0.6 rate=2 offset=0 animation=#\n"
              "      frame mode=PingPong start=0.5 end=1 rate=1 offset=0 animation=#\n"
              "      frame mode=Once start=0.9 end=1 rate=1 offset=0 animation=#\n"
              "  Vorn.Camera \"Eye\" id=# controllers=1 t=(0,0,0) parent=# fov=0.785398 near=0.1 far=10000\n"
              "    Vorn.TargetCameraController \"Aim\" id=# active=1 controlled=# target=#\n"
              "  Vorn.Camera \"High\" id=# t=(0,0,0) parent=# fov=0.785398 near=0.1 far=10000\n");
    // The references name the right objects of this load.
    auto idOf = [&dump](const char* name) {
        // Finds the first line quoting the name; for "Eye" that is the camera itself, since set
        // lines print ids, not names.
        const size_t at = dump.out.find(std::string("\"") + name + "\"");
        if (at == std::string::npos)
            return std::string("?");
        // The id is the digits after the first " id=" that follows the name, up to the next space.
        const size_t digits = dump.out.find(" id=", at) + 4;
        return dump.out.substr(digits, dump.out.find(' ', digits) - digits);
    };
    // Each pattern ends in " duration" or a newline, so an id such as 1 cannot match the start of
    // 12 by accident.
    for (const std::string& line : { "set camera=" + idOf("Eye") + " duration=5", "set camera=" + idOf("High") + " duration=6",
                                     "target=" + idOf("Walker") + "\n", "animation=" + idOf("Stride") + "\n",
                                     "animation=" + idOf("Turn") + "\n", "animation=" + idOf("Sway") + "\n" })
        EXPECT_NE(dump.out.find(line), std::string::npos) << line;

    const Result stats = RunTool({ "stats", dir.File("tour.STR") });
    EXPECT_EQ(stats.status, 0) << stats.err;
    // Objects: Root, Walker, Walk, three animations, Eye, Aim, High and Tour. Camera 2 despite
    // three sets, and "camera sets 3" counts the sets.
    EXPECT_EQ(stats.out, "objects 10\n"
                         "  Vorn.Camera 2\n"
                         "  Vorn.NodeAnimation 3\n"
                         "  Vorn.NodeAnimationController 1\n"
                         "  Vorn.SceneNode 2\n"
                         "  Vorn.ScreensaverController 1\n"
                         "  Vorn.TargetCameraController 1\n"
                         "classes 6\n"
                         "camera sets 3\n"
                         "top node Vorn.SceneNode \"Root\"\n"
                         "names the saver looks for\n"
                         "  \"Sound Music\" missing\n"
                         "  \"Sound Plenka\" missing\n"
                         "  \"Wanted_USER.jpg\" missing\n");
}

TEST(SceneToolTest, RoundTripWritesAFileThatDumpsTheSame)
{
    VornTest::TempDirectory dir;
    Pointer<SceneNode> root = MakeStreet();
    dir.Write("in.STR", SceneFile(root.Get()));
    // Reads in.STR and writes it again to out.STR. The ids differ between loads, so the check
    // below compares masked dumps as well as sizes.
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
    // The replacement has the same 14 characters as the original, so every later offset in the
    // file stays where it was. Only the first occurrence, the root's class name, changes.
    unknown.replace(unknown.find("Vorn.SceneNode"), 14, "Vorn.SceneNods");
    std::string old = whole;
    old[8] = 1; // version 0.1.1
    // The file is kept to its first 12 bytes and followed by four 0xFF bytes, which the tool
    // reports as a null root.
    const std::string nullRoot = whole.substr(0, 12) + std::string(4, '\xFF');
    // Each case pairs its damaged bytes with a piece of the line expected on the error output.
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
    // Every case runs through both dump and stats. Each must exit with 1, print nothing on
    // standard output, and name the failure on its error output.
    for (const auto& entry : cases) {
        dir.Write("damaged.STR", entry.bytes);
        for (const char* command : { "dump", "stats" }) {
            const Result result = RunTool({ command, dir.File("damaged.STR") });
            EXPECT_EQ(result.status, 1) << entry.label;
            EXPECT_EQ(result.out, "") << entry.label;
            EXPECT_NE(result.err.find(entry.line), std::string::npos) << entry.label << "\n" << result.err;
        }
    }
    // A file that cannot be opened fails like a damaged one, with status 1.
    EXPECT_EQ(RunTool({ "dump", dir.File("absent.STR") }).status, 1);
    // A command without its file gives status 2, which keeps usage errors apart from read
    // failures.
    EXPECT_EQ(RunTool({ "dump" }).status, 2);
}

// The tool describes a class by its row and its ancestors' rows; a class of the engine
// without a row would have its own fields left out of every dump without a word.
TEST(SceneToolTest, EveryRegisteredClassOfTheEngineHasARow)
{
    std::vector<std::string> registered;
    // The lambda captures nothing, so it can serve as a plain callback. The vector reaches it
    // through the context pointer.
    FactoryTable::ForEach(
        [](const String& typeName, CreateFunction, void* context) {
            // The test program's own sample classes ("Test.") are not the engine's.
            const std::string name = typeName.GetBuffer();
            // The first five characters are compared with "Vorn." to keep only the engine's
            // classes.
            if (name.compare(0, 5, "Vorn.") == 0)
                static_cast<std::vector<std::string>*>(context)->push_back(name);
        },
        &registered);
    // These classes must be present, so a ForEach that reports nothing cannot let the check below
    // pass with an empty list.
    for (const char* known : { "Vorn.Object", "Vorn.Triangles", "Vorn.VolumeImage", "Vorn.ScreensaverController" })
        ASSERT_NE(std::find(registered.begin(), registered.end(), known), registered.end()) << known;

    std::vector<std::string> described = SceneTool::DescribedClasses();
    for (const std::string& name : registered)
        EXPECT_NE(std::find(described.begin(), described.end(), name), described.end())
            << name << " is registered but vorn-scene's table has no row for it";
    // After sorting, two equal neighbours mean the table has two rows for the same class.
    std::sort(described.begin(), described.end());
    EXPECT_EQ(std::adjacent_find(described.begin(), described.end()), described.end()) << "a class with two rows";
}
