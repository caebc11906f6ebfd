// The sound manager and the sound nodes against a fake audio library that records each call:
// restarts and loops, the coin toss of SoundNode2, 3D placement relative to the camera and the
// listener's turn, what loading clamps, damaged sound files, and the manager's start-up when
// the program carries no usable library (as every native program does).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundNode.h"
#include "engine/audio/SoundNode2.h"
#include "engine/core/Platform.h"
#include "engine/core/Stream.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "engine/scene/Camera.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/TempDirectory.h"

using namespace Vorn;

namespace {

// --- The fake library ---------------------------------------------------------------------

struct Call {
    // Name of the fake entry point that made the call; Named filters the log on it.
    std::string name;
    // Channel or stream the call was made on; config calls store their option here instead, and
    // create and listener calls store 0.
    SoundHandle handle;
    int value; // restart, flags, volume or config value
    // For "position" calls a holds the position passed; for "listener" calls a is the front vector
    // and b the top vector. Both stay zero otherwise.
    SoundVector a{}, b{};
};

// Log shared by every fake entry point. SetUp clears it, and tests clear it again so their counts
// leave out the calls made while loading.
std::vector<Call> calls;
// Starts at 1 so an accepted stream never gets handle 0, which the fakes use to mean refused. It
// is never reset, so handles keep rising across tests.
SoundHandle nextHandle = 1;

// Only data that starts like an Ogg page is accepted, as the real library refuses the rest.
SoundHandle FakeStreamCreateFile(int, const void* data, uint32_t, uint32_t length, uint32_t flags)
{
    // Needs more than four bytes that begin with OggS. A 2-byte file like Cut.ogg, or a buffer of
    // exactly "OggS", is refused.
    const bool ogg = data && length > 4 && std::memcmp(data, "OggS", 4) == 0;
    // Recorded before the check, so refused loads still appear as "create" calls, with the flags
    // they asked for.
    calls.push_back({ "create", 0, int(flags) });
    return ogg ? nextHandle++ : 0;
}
int FakeStreamFree(SoundHandle h) { calls.push_back({ "free", h, 0 }); return 1; }
int FakePlay(SoundHandle h, int restart) { calls.push_back({ "play", h, restart }); return 1; }
int FakeStop(SoundHandle h) { calls.push_back({ "stop", h, 0 }); return 1; }
int FakeSetFlags(SoundHandle h, uint32_t flags) { calls.push_back({ "flags", h, int(flags) }); return 1; }
int FakeSetAttributes(SoundHandle h, int, int volume, int) { calls.push_back({ "volume", h, volume }); return 1; }
// Only the handle is recorded, so tests can check only that the 3D attributes were set on a
// channel.
int FakeSet3DAttributes(SoundHandle h, int, float, float, int, int, int) { calls.push_back({ "3d", h, 0 }); return 1; }
int FakeSet3DPosition(SoundHandle h, const SoundVector* p, const SoundVector*, const SoundVector*)
{
    // A null position is logged as the zero vector.
    calls.push_back({ "position", h, 0, p ? *p : SoundVector{} });
    return 1;
}
int FakeListener(const SoundVector* position, const SoundVector* velocity, const SoundVector* front,
                 const SoundVector* top)
{
    // value is 1 when either a position or a velocity was passed, so a test can check that the
    // listener got neither.
    calls.push_back({ "listener", 0, position || velocity ? 1 : 0, front ? *front : SoundVector{},
                      top ? *top : SoundVector{} });
    return 1;
}
void FakeApply3D() {}
uint32_t FakeSetConfig(uint32_t option, uint32_t value)
{
    // The option goes in the handle field. The value is echoed back unchanged, so any clamping a
    // test sees comes from the manager, not from here.
    calls.push_back({ "config", option, int(value) });
    return value;
}

SoundEntryTable FakeTable()
{
    // Value-initialised, so every entry not assigned below stays null.
    SoundEntryTable table{};
    table.entries[SoundEntryStreamCreateFile] = reinterpret_cast<void*>(&FakeStreamCreateFile);
    table.entries[SoundEntryStreamFree] = reinterpret_cast<void*>(&FakeStreamFree);
    table.entries[SoundEntryChannelPlay] = reinterpret_cast<void*>(&FakePlay);
    table.entries[SoundEntryChannelStop] = reinterpret_cast<void*>(&FakeStop);
    table.entries[SoundEntryChannelSetFlags] = reinterpret_cast<void*>(&FakeSetFlags);
    table.entries[SoundEntryChannelSetAttributes] = reinterpret_cast<void*>(&FakeSetAttributes);
    table.entries[SoundEntryChannelSet3DAttributes] = reinterpret_cast<void*>(&FakeSet3DAttributes);
    table.entries[SoundEntryChannelSet3DPosition] = reinterpret_cast<void*>(&FakeSet3DPosition);
    table.entries[SoundEntrySet3DPosition] = reinterpret_cast<void*>(&FakeListener);
    table.entries[SoundEntryApply3D] = reinterpret_cast<void*>(&FakeApply3D);
    table.entries[SoundEntrySetConfig] = reinterpret_cast<void*>(&FakeSetConfig);
    return table;
}

// Copies of the matching calls in the order they were made. The result is empty when there are
// none.
std::vector<Call> Named(const char* name)
{
    std::vector<Call> found;
    for (const Call& call : calls)
        if (call.name == name)
            found.push_back(call);
    return found;
}

// --- Scenes -------------------------------------------------------------------------------

// Writes the node as a scene and reads it back, which is how the sounds get loaded; a float
// field can be replaced in the bytes first, to store what the setters would refuse.
template <class T>
Pointer<Object> Reload(T* node, std::vector<std::pair<float, float>> patches = {})
{
    // The node is owned here for the write and released on return, so the caller keeps only the
    // object read back.
    const Pointer<Object> hold(node);
    Stream stream(0, 1024);
    EXPECT_EQ(WriteScene(stream, node), 0);
    std::vector<uint8_t> bytes = WrittenBytes(stream);
    // Each patch swaps the first 4-byte match of its float for the new value. The marker must
    // therefore be a value that appears nowhere earlier in the written bytes.
    for (const auto& patch : patches) {
        bool found = false;
        for (size_t i = 0; i + 4 <= bytes.size() && !found; ++i)
            if (std::memcmp(&bytes[i], &patch.first, 4) == 0) {
                std::memcpy(&bytes[i], &patch.second, 4);
                found = true;
            }
        // Fails when the marker is not found, for example if the field was not written as a raw
        // float.
        EXPECT_TRUE(found) << patch.first;
    }
    ByteStream reader(bytes);
    Pointer<Object> loaded;
    EXPECT_EQ(ReadScene(reader, loaded), 0);
    return loaded;
}

class SoundNodeTest : public RecordingRendererTest {
protected:
    void SetUp() override
    {
        RecordingRendererTest::SetUp();
        // Cleared before the table is installed, so no record from an earlier test survives.
        calls.clear();
        const SoundEntryTable table = FakeTable();
        SoundManager::InstallEntryTable(&table);
        media = new VirtualDirectory(String("Media"), FileManager::GetRoot());
        sounds = new VirtualDirectory(String("Sounds"), media);
        // The explicit length of 11 keeps the embedded null. Without it the string would stop at
        // "OggS", only 4 bytes, which the fake refuses.
        AddFile("Good.ogg", std::string("OggS\0\2 one", 11));
        AddFile("Other.ogg", std::string("OggS\0\2 two", 11));
        // Starts with other bytes than OggS, so the fake refuses it even though it is long enough.
        AddFile("Junk.ogg", "RIFF....WAVEfmt ");
        AddFile("Cut.ogg", "Og");
        // Attached without source data, standing for an empty sound file.
        sounds->AttachFile(new MemoryFile(String("Empty.ogg")));
    }
    void TearDown() override
    {
        delete media;
        SoundManager::InstallEntryTable(nullptr);
        RecordingRendererTest::TearDown();
    }
    void AddFile(const char* name, const std::string& bytes)
    {
        MemoryFile* file = new MemoryFile(String(name));
        // The bytes are copied into a heap buffer because the string argument does not outlive
        // this call.
        uint8_t* data = new uint8_t[bytes.size()];
        std::memcpy(data, bytes.data(), bytes.size());
        file->SetSourceData(data, uint32_t(bytes.size()));
        sounds->AttachFile(file);
    }
    // soundFile and playing are set directly, while looping and rate go through their setters.
    static SoundNode* MakeNode(const char* file, bool looping, float rate, bool playing)
    {
        SoundNode* node = new SoundNode();
        node->soundFile = String(file);
        node->SetLooping(looping);
        node->SetRate(rate);
        node->playing = playing;
        return node;
    }
    // Interval and jitter are set together through SetTiming.
    static SoundNode2* MakeNode2(const char* fileA, const char* fileB, float interval, float jitter)
    {
        SoundNode2* node = new SoundNode2();
        node->soundFileA = String(fileA);
        node->soundFileB = String(fileB);
        node->SetTiming(interval, jitter);
        return node;
    }

    VirtualDirectory* media = nullptr;
    VirtualDirectory* sounds = nullptr;
};

TEST_F(SoundNodeTest, SoundNodeStartsLoopsAndRestartsAtItsRate)
{
    struct Case {
        const char* what;
        bool looping;
        float rate;
        bool playing;
        std::vector<double> frames;
        // Counts play calls whose restart flag is nonzero.
        int restarts; // plays from the start
        int resumes;  // plays without restart
    };
    // Each case runs the listed frame lengths and counts plays by their restart flag. Rate 2 gives
    // two restarts in 1.2 s whether that time comes as one frame or as four frames of 0.3 s, so
    // restarts follow total elapsed time, not the number of frames.
    const Case cases[] = {
        { "looping starts once and is never restarted", true, 5.0f, true, { 0.1, 0.5, 2.0 }, 0, 3 },
        { "rate 2 restarts twice in a 1.2 s frame", false, 2.0f, true, { 1.2 }, 2, 0 },
        { "rate 2 over 0.3 s frames", false, 2.0f, true, { 0.3, 0.3, 0.3, 0.3 }, 2, 0 },
        { "rate 0 never starts", false, 0.0f, true, { 1.0, 100.0 }, 0, 0 },
        { "not playing never sounds", false, 2.0f, false, { 1.2, 5.0 }, 0, 0 },
        { "looping but not playing never sounds", true, 0.0f, false, { 1.0 }, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pointer<Object> loaded = Reload(MakeNode("Sounds/Good.ogg", c.looping, c.rate, c.playing));
        SoundNode& node = static_cast<SoundNode&>(*loaded);
        // A channel must exist first. Otherwise zero plays would pass the silent cases for the
        // wrong reason.
        ASSERT_NE(node.GetChannel(), 0u);
        // Drops the create, flags and volume calls made while the scene was read.
        calls.clear();
        for (double dt : c.frames)
            node.UpdateGeometricState(dt, true);
        int restarts = 0, resumes = 0;
        for (const Call& play : Named("play")) {
            // Every play must go to this node's own channel.
            EXPECT_EQ(play.handle, node.GetChannel());
            (play.value ? restarts : resumes)++;
        }
        EXPECT_EQ(restarts, c.restarts);
        EXPECT_EQ(resumes, c.resumes);
    }
}

TEST_F(SoundNodeTest, LoadingSetsTheChannelAsStored)
{
    SoundNode* made = MakeNode("Sounds/Good.ogg", true, 0.0f, true);
    made->positional = true;
    // A volume far beyond a usual range, checked below to reach the library unchanged.
    made->SetVolume(1179651);
    const Pointer<Object> loaded = Reload(made);
    const SoundNode& node = static_cast<SoundNode&>(*loaded);
    ASSERT_EQ(Named("create").size(), 1u);
    // A positional node creates its stream with the 3D flag and no other flag.
    EXPECT_EQ(Named("create")[0].value, int(SoundFlag3D));
    ASSERT_FALSE(Named("flags").empty());
    // The last flags call on the channel sets only the loop flag.
    EXPECT_EQ(Named("flags").back().value, int(SoundFlagLoop));
    ASSERT_FALSE(Named("volume").empty());
    EXPECT_EQ(Named("volume").back().value, 1179651); // unchanged: the library clamps
    EXPECT_EQ(Named("volume").back().handle, node.GetChannel());
    EXPECT_FALSE(Named("3d").empty());
    calls.clear();
}

TEST_F(SoundNodeTest, DestructionFreesTheStream)
{
    SoundHandle channel = 0;
    {
        // The inner scope releases the only reference, so destruction happens before the checks
        // below.
        const Pointer<Object> loaded = Reload(MakeNode("Sounds/Good.ogg", false, 1.0f, true));
        channel = static_cast<SoundNode&>(*loaded).GetChannel();
        ASSERT_NE(channel, 0u);
        // Only calls made during destruction remain in the log.
        calls.clear();
    }
    // Exactly one free, on the node's own channel.
    ASSERT_EQ(Named("free").size(), 1u);
    EXPECT_EQ(Named("free")[0].handle, channel);
}

TEST_F(SoundNodeTest, SoundNode2PlaysAOrBEveryIntervalAndStopsTheOther)
{
    // A fixed seed makes the choice between A and B repeat from run to run.
    std::srand(7);
    const Pointer<Object> loaded = Reload(MakeNode2("Sounds/Good.ogg", "Sounds/Other.ogg", 3.0f, 0.0f));
    SoundNode2& node = static_cast<SoundNode2&>(*loaded);
    const SoundHandle a = node.GetChannelA(), b = node.GetChannelB();
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    int playsA = 0, playsB = 0;
    // Sixty 1-second frames with interval 3 and no jitter. There is one play at second 0, then one
    // at each second where second+1 is a multiple of 3 (2, 5, …, 59), which is 20 more, for a
    // total of 21.
    for (int second = 0; second < 60; ++second) {
        calls.clear();
        node.UpdateGeometricState(1.0, true);
        const std::vector<Call> plays = Named("play"), stops = Named("stop");
        // The first update plays at once, keeping its second on the timer; then every third
        // second from the first play.
        if (second != 0 && (second + 1) % 3 != 0) {
            EXPECT_TRUE(plays.empty()) << second;
            continue;
        }
        ASSERT_EQ(plays.size(), 1u) << second;
        // Each play is paired with stopping the other channel.
        ASSERT_EQ(stops.size(), 1u) << second;
        EXPECT_EQ(plays[0].value, 1); // from the start
        EXPECT_NE(plays[0].handle, stops[0].handle);
        // The node reports the channel it just played as its current one.
        EXPECT_EQ(node.GetCurrentChannel(), plays[0].handle);
        (plays[0].handle == a ? playsA : playsB)++;
    }
    EXPECT_EQ(playsA + playsB, 21);
    // With this seed both sounds get picked at least once in the 21 tosses.
    EXPECT_GT(playsA, 0);
    EXPECT_GT(playsB, 0);
}

TEST_F(SoundNodeTest, SoundNode2WithOneSoundMissingNeverPlays)
{
    // The partner is absent, has an empty name, or is refused by the library. Each is tried in
    // both slots, and the good sound must not play alone either.
    for (const char* other : { "Sounds/Absent.ogg", "", "Sounds/Junk.ogg" }) {
        SCOPED_TRACE(other);
        for (bool aFirst : { true, false }) {
            const Pointer<Object> loaded = Reload(aFirst ? MakeNode2("Sounds/Good.ogg", other, 1.0f, 0.0f)
                                                         : MakeNode2(other, "Sounds/Good.ogg", 1.0f, 0.0f));
            calls.clear();
            for (int i = 0; i < 5; ++i)
                static_cast<SoundNode2&>(*loaded).UpdateGeometricState(1.0, true);
            EXPECT_TRUE(Named("play").empty());
        }
    }
}

TEST_F(SoundNodeTest, PositionalChannelsAreRelativeToTheCameraAndTheListenerTurnsWithIt)
{
    Pointer<Camera> camera(new Camera());
    camera->localTransform.translation = Vector3(5, 1, -2);
    // The components are the sine and cosine of 22.5 degrees, a 45-degree turn.
    camera->localTransform.rotation = Quaternion(0.0f, 0.38268343f, 0.0f, 0.92387953f); // turned about +y
    // Updated first so the camera's world transform is set before the renderer and the nodes use
    // it.
    camera->UpdateGeometricState(0.0, true);
    renderer->SetCamera(camera.Get());

    SoundNode* single = MakeNode("Sounds/Good.ogg", true, 0.0f, true);
    single->positional = true;
    // Same place as the camera, so the relative position must come out as exactly zero.
    single->localTransform.translation = Vector3(5, 1, -2);
    const Pointer<Object> loaded = Reload(single);
    SoundNode2* pair = MakeNode2("Sounds/Good.ogg", "Sounds/Other.ogg", 1.0f, 0.0f);
    pair->positional = true;
    // Relative to the camera this is (6-5, 1-1, -5+2) = (1, 0, -3). The checks below expect this
    // offset unrotated; the camera's turn reaches the library only through the listener.
    pair->localTransform.translation = Vector3(6, 1, -5);
    const Pointer<Object> loaded2 = Reload(pair);

    calls.clear();
    static_cast<SoundNode&>(*loaded).UpdateGeometricState(0.1, true);
    static_cast<SoundNode2&>(*loaded2).UpdateGeometricState(0.1, true);
    const std::vector<Call> placed = Named("position");
    // One placement per node, so the pair places only its current channel.
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].handle, static_cast<SoundNode&>(*loaded).GetChannel());
    EXPECT_EQ(placed[0].a.x, 0.0f);
    EXPECT_EQ(placed[0].a.y, 0.0f);
    EXPECT_EQ(placed[0].a.z, 0.0f);
    EXPECT_EQ(placed[1].handle, static_cast<SoundNode2&>(*loaded2).GetCurrentChannel());
    EXPECT_FLOAT_EQ(placed[1].a.x, 1.0f);
    EXPECT_FLOAT_EQ(placed[1].a.z, -3.0f);

    // The listener: no position or velocity, front and top from the camera's world rows.
    calls.clear();
    // Starting a frame is what sends the listener orientation.
    ASSERT_EQ(renderer->BeginFrame(), 0);
    const std::vector<Call> listener = Named("listener");
    ASSERT_EQ(listener.size(), 1u);
    EXPECT_EQ(listener[0].value, 0);
    const Vector3 front = camera->GetWorldDirection(), top = camera->GetWorldUp();
    EXPECT_FLOAT_EQ(listener[0].a.x, front.x);
    EXPECT_FLOAT_EQ(listener[0].a.z, front.z);
    EXPECT_FLOAT_EQ(listener[0].b.y, top.y);
    // A 45-degree turn gives |front.x| = sqrt(0.5) ≈ 0.7071, so front really comes from the turned
    // camera.
    EXPECT_NEAR(std::fabs(front.x), std::sqrt(0.5f), 1e-5f); // turned 45 degrees off +z
    EXPECT_NEAR(top.y, 1.0f, 1e-6f);
    // Detached before the camera's Pointer goes out of scope.
    renderer->SetCamera(nullptr);
}

TEST_F(SoundNodeTest, LoadingClampsWhatWouldNeverLetTheUpdateEnd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Stored rates, as the file holds them, and what the node keeps.
    const std::pair<float, float> rates[] = { { -1.0f, 0.0f }, { nan, 0.0f }, { -infinity, 0.0f },
                                              { infinity, SoundNode::MaxRate }, { 1e30f, SoundNode::MaxRate } };
    for (const auto& rate : rates) {
        SCOPED_TRACE(rate.first);
        const Pointer<Object> loaded =
            Reload(MakeNode("Sounds/Good.ogg", false, 0.123f, true), { { 0.123f, rate.first } });
        SoundNode& node = static_cast<SoundNode&>(*loaded);
        EXPECT_EQ(node.GetRate(), rate.second);
        calls.clear();
        // A single hour-long frame. At most 64 plays shows the update stays bounded even at
        // MaxRate.
        node.UpdateGeometricState(3600.0, true);
        EXPECT_LE(Named("play").size(), 64u);
    }
    // Stored interval and jitter: every interval stays positive.
    const std::pair<float, float> timings[] = { { 1.0f, 5.0f }, { 2.0f, 2.0f }, { -3.0f, 0.0f }, { nan, 0.5f },
                                                { 4.0f, nan }, { 0.0f, 0.0f }, { infinity, infinity },
                                                { 1e-30f, -1.0f } };
    for (const auto& timing : timings) {
        SCOPED_TRACE(std::to_string(timing.first) + " " + std::to_string(timing.second));
        const Pointer<Object> loaded = Reload(MakeNode2("Sounds/Good.ogg", "Sounds/Other.ogg", 7.25f, 0.375f),
                                              { { 7.25f, timing.first }, { 0.375f, timing.second } });
        SoundNode2& node = static_cast<SoundNode2&>(*loaded);
        EXPECT_GE(node.GetInterval(), SoundNode2::MinInterval);
        EXPECT_GT(node.GetInterval() - node.GetJitter(), 0.0f);
        EXPECT_GE(node.GetJitter(), 0.0f);
        calls.clear();
        node.UpdateGeometricState(3600.0, true);
        EXPECT_LE(Named("play").size(), 64u);
        // The clamped timing must still let at least one play happen in the hour.
        EXPECT_FALSE(Named("play").empty());
    }
}

TEST_F(SoundNodeTest, DamagedOrMissingSoundFilesLeaveASilentNodeAndTheSceneLoads)
{
    struct Case {
        const char* file;
        std::string warning;
    };
    // Refused data is reported by file name, an empty file by its path, and a missing file with a
    // different message. That last one ends in an ID, so only the start of the line is checked.
    const Case cases[] = {
        { "Sounds/Junk.ogg", "WARNING. Невозможно загрузить файл звука [Junk.ogg]" },
        { "Sounds/Cut.ogg", "WARNING. Невозможно загрузить файл звука [Cut.ogg]" },
        { "Sounds/Empty.ogg", "WARNING. Невозможно загрузить файл звука [Sounds/Empty.ogg]" },
        { "Sounds/Absent.ogg", "WARNING. Невозможно найти файл [Sounds/Absent.ogg] для источника звука. ID[" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture log;
        const Pointer<Object> loaded = Reload(MakeNode(c.file, true, 1.0f, true));
        // The scene must still load when its sound does not.
        ASSERT_TRUE(loaded);
        SoundNode& node = static_cast<SoundNode&>(*loaded);
        EXPECT_EQ(node.GetChannel(), 0u);
        bool warned = false;
        for (const std::string& line : log.Lines())
            warned = warned || line.compare(0, c.warning.size(), c.warning) == 0;
        EXPECT_TRUE(warned);
        calls.clear();
        node.UpdateGeometricState(1.0, true);
        EXPECT_TRUE(Named("play").empty());
    }
}

TEST_F(SoundNodeTest, StreamVolumeIsClampedAsUnsigned)
{
    // -1 taken as unsigned is a huge value, so it clamps to 100 like 150 does. Values from 0 to
    // 100 pass unchanged.
    const std::pair<int32_t, int> volumes[] = { { 150, 100 }, { 0, 0 }, { 100, 100 }, { 42, 42 }, { -1, 100 } };
    for (const auto& volume : volumes) {
        calls.clear();
        SoundManager::SetStreamVolume(volume.first);
        ASSERT_EQ(Named("config").size(), 1u);
        // The config option is logged in the handle field.
        EXPECT_EQ(Named("config")[0].handle, uint32_t(SoundConfigStreamVolume));
        EXPECT_EQ(Named("config")[0].value, volume.second) << volume.first;
    }
}

// No native program carries the library: the manager logs why and the engine runs silently,
// leaving no temporary file behind, and nothing calls into a library that is not there.
TEST(SoundManager, WithoutAUsableLibraryTheEngineRunsSilently)
{
    VornTest::TempDirectory temporary;
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    // TMPDIR points at an empty directory, so the count below sees only what the manager leaves
    // there.
    setenv("TMPDIR", temporary.Path().c_str(), 1);
    static const uint8_t junk[] = "MZ but not a library at all";
    struct Case {
        const char* what;
        const uint8_t* data; // null: nothing registered
        int32_t size;
        const char* line;
    };
    // The cases run in order. The first relies on nothing having been registered yet in this
    // process, and each later case replaces the registration.
    const Case cases[] = {
        { "no resource", nullptr, 0, "ERROR. Инициализация менеджера звука. Невозможно найти ресурс [bass.dll]." },
        { "empty resource", junk, 0, "ERROR. Инициализация менеджера звука. Размер ресурса [bass.dll] равен 0." },
        { "not a library", junk, int32_t(sizeof junk),
          "ERROR. Инициализация менеджера звука. Невозможно загрузить библиотеку [bass.dll]." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.data)
            RegisterProgramResource(SoundManager::ResourceType, SoundManager::ResourceId, c.data, c.size);
        LogCapture log;
        EXPECT_EQ(SoundManager::Initialize(), 0);
        EXPECT_FALSE(SoundManager::IsLoaded());
        // Exactly two lines: the start notice, then the reason.
        ASSERT_GE(log.Lines().size(), 2u);
        EXPECT_EQ(log.Lines()[0], "INFO. Инициализация менеджера звука.");
        EXPECT_EQ(log.Lines()[1], c.line);
        EXPECT_EQ(log.Lines().size(), 2u);
        DIR* folder = opendir(temporary.Path().c_str());
        ASSERT_NE(folder, nullptr);
        int files = 0;
        // Names starting with a dot are skipped, which leaves out . and ..
        while (dirent* entry = readdir(folder))
            files += entry->d_name[0] != '.';
        closedir(folder);
        EXPECT_EQ(files, 0);
        // Calls made meanwhile are no-ops that report failure.
        EXPECT_EQ(SoundManager::StreamCreateFile(1, junk, 0, sizeof junk, 0), 0u);
        EXPECT_STREQ(SoundManager::GetDeviceDescription(-1), "");
        SoundManager::SetStreamVolume(50);
    }
    // Leave an empty resource behind: a later start in this process finds nothing to load.
    RegisterProgramResource(SoundManager::ResourceType, SoundManager::ResourceId, junk, 0);
    // Restores TMPDIR to what it was, or removes it if it was unset.
    if (previous)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

} // namespace

namespace {

// A missing file gives an empty list rather than an error.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// A folder that cannot be opened counts as holding no files.
int CountFiles(const std::string& folder)
{
    int files = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            files += entry->d_name[0] != '.';
        closedir(dir);
    }
    return files;
}

} // namespace

// A stand-in library carried as the resource: written out, loaded once, checked for its
// version, opened in 3D with the roll-off the scenes are made for, and gone with its file at
// the end; a wrong version fails the start and leaves nothing loaded.
TEST(SoundManager, LoadsTheCarriedLibraryOnceAndRemovesItsCopy)
{
    std::ifstream in(VORN_FAKE_SOUND_LIBRARY, std::ios::binary);
    // Static, so the bytes outlive the test while the registered resource still points into them.
    static const std::vector<uint8_t> library((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(library.empty());
    RegisterProgramResource(SoundManager::ResourceType, SoundManager::ResourceId, library.data(),
                            int32_t(library.size()));
    VornTest::TempDirectory temporary, notes;
    const std::string callsPath = notes.Path() + "/calls";
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    setenv("TMPDIR", temporary.Path().c_str(), 1);
    setenv("VORN_FAKE_SOUND_CALLS", callsPath.c_str(), 1);

    struct Case {
        const char* what;
        const char* version;
        bool device;
        int status;
        std::vector<std::string> lines;
        std::vector<std::string> calls;
    };
    // A missing device still yields status 0 and a loaded library, with the failure logged. A
    // different version stops right after the version check with status 1.
    const Case cases[] = {
        { "with a device", "0x20002", true, 0,
          { "INFO. Инициализация менеджера звука.", "INFO. Звук инициализирован. Устройство [1] [Fake output]",
            "INFO. Менеджер звука инициализирован." },
          { "version", "init -1 44100 4", "no window", "factors 1 7 1", "apply" } },
        { "without a device", "0x20002", false, 0,
          { "INFO. Инициализация менеджера звука.",
            "ERROR. Невозможно инициализировать звук. Причина [1]. Устройство [Fake output]",
            "INFO. Менеджер звука инициализирован." },
          { "version", "init -1 44100 4", "no window", "factors 1 7 1", "apply" } },
        { "another version", "0x20001", true, 1,
          { "INFO. Инициализация менеджера звука.", "ERROR. Версия библиотеки BASS не совпадает." },
          { "version" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed before each case, so the log holds only that case's calls.
        std::remove(callsPath.c_str());
        setenv("VORN_FAKE_SOUND_VERSION", c.version, 1);
        if (c.device)
            unsetenv("VORN_FAKE_SOUND_NO_DEVICE");
        else
            setenv("VORN_FAKE_SOUND_NO_DEVICE", "1", 1);
        LogCapture log;
        EXPECT_EQ(SoundManager::Initialize(), c.status);
        EXPECT_EQ(log.Lines(), c.lines);
        EXPECT_EQ(ReadLines(callsPath), c.calls);
        EXPECT_EQ(SoundManager::IsLoaded(), c.status == 0);
        // A successful start keeps exactly one copy of the library in TMPDIR. A failed one leaves
        // none.
        EXPECT_EQ(CountFiles(temporary.Path()), c.status == 0 ? 1 : 0);
        if (c.status != 0)
            continue;
        // Once loaded, the initialiser does nothing more.
        log.Clear();
        // A second start only logs its first line and keeps the same single copy.
        EXPECT_EQ(SoundManager::Initialize(), 0);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{ "INFO. Инициализация менеджера звука." });
        EXPECT_EQ(CountFiles(temporary.Path()), 1);

        std::remove(callsPath.c_str());
        log.Clear();
        // Shutting down frees the library once and removes its copy.
        EXPECT_EQ(SoundManager::Terminate(), 0);
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{ "INFO. Завершение работы менеджера звука.",
                                                          "INFO. Менеджер звука завершил работу." }));
        EXPECT_EQ(ReadLines(callsPath), std::vector<std::string>{ "free" });
        EXPECT_FALSE(SoundManager::IsLoaded());
        EXPECT_EQ(CountFiles(temporary.Path()), 0);
    }

    // Size 0 leaves an empty resource, as the earlier test does, for any later start in the
    // process.
    RegisterProgramResource(SoundManager::ResourceType, SoundManager::ResourceId, library.data(), 0);
    for (const char* name : { "VORN_FAKE_SOUND_CALLS", "VORN_FAKE_SOUND_VERSION", "VORN_FAKE_SOUND_NO_DEVICE" })
        unsetenv(name);
    if (previous)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

