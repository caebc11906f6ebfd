// The sound manager with the real library, carried as the BASS resource by this program as
// by the saver: start-up and shut-down log lines, one load however often the initialiser
// runs, no temporary file left behind; sound nodes loaded from a scene and heard through WAV capture,
// where their levels are measured against the 3D rules; and the real saver's log with and
// without an audio device. Two ctest entries run this program, as for the library's own test.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "audiolib/tests/ToneEncoder.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundNode.h"
#include "engine/core/Engine.h"
#include "engine/core/Stream.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"
#include "tests/windows/support/CaptureLevels.h"
#include "tests/windows/support/SaverProcess.h"

using namespace Vorn;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr float ToneAmplitude = 0.5f;

bool HasAudioDevice()
{
    return waveOutGetNumDevs() > 0;
}

void RequireEnvironment(bool wantDevice)
{
    const bool hasDevice = HasAudioDevice();
    const char* expected = std::getenv("VORN_EXPECT_AUDIO_DEVICE");
    if (expected && *expected) {
        ASSERT_EQ(hasDevice, std::atoi(expected) != 0) << "Wine's audio is not as ctest set it up";
    }
    if (hasDevice != wantDevice)
        GTEST_SKIP() << (wantDevice ? "no audio device here" : "an audio device is present");
}

std::string TempFolder()
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    return folder;
}

// Names of the "bas*.tmp" files in the user's temporary folder.
std::vector<std::string> LibraryCopies()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((TempFolder() + "bas*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

int CountLines(const LogCapture& log, const std::string& line)
{
    int count = 0;
    for (const std::string& each : log.Lines())
        count += each == line;
    return count;
}

// --- Scenes of sound nodes heard through the capture file --------------------------------------

struct Placed {
    const char* file;
    Vector3 position;
    float minDistance;
    bool positional;
};

const std::vector<uint8_t>& Tone()
{
    static const std::vector<uint8_t> ogg = VornTest::EncodeTone(1, 44100, 1.0, 441.0, ToneAmplitude);
    return ogg;
}

// 400 Hz over 0.25 s is 100 whole cycles, so the loop point falls where the wave continues.
const std::vector<uint8_t>& ShortLoop()
{
    static const std::vector<uint8_t> ogg = VornTest::EncodeTone(1, 44100, 0.25, 400.0, ToneAmplitude);
    return ogg;
}

void AddFile(VirtualDirectory* directory, const char* name, const std::vector<uint8_t>& bytes)
{
    MemoryFile* file = new MemoryFile(String(name));
    uint8_t* data = new uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), data);
    file->SetSourceData(data, uint32_t(bytes.size()));
    directory->AttachFile(file);
}

// A looping node as the scene file holds it, loaded through the stream like the saver's.
Pointer<Object> LoadNode(const Placed& placed)
{
    SoundNode* node = new SoundNode();
    const Pointer<Object> hold(node);
    node->soundFile = String(placed.file);
    node->SetLooping(true);
    node->positional = placed.positional;
    node->SetMinDistance(placed.minDistance);
    node->SetVolume(100);
    node->localTransform.translation = placed.position;
    Stream stream(0, 1024);
    EXPECT_EQ(WriteScene(stream, node), 0);
    ByteStream reader(WrittenBytes(stream));
    Pointer<Object> loaded;
    EXPECT_EQ(ReadScene(reader, loaded), 0);
    return loaded;
}

// Starts the engine on the capture file, plays the nodes for 0.7 s of updates and shuts the
// engine down, which completes the file; beforeNodes runs once the manager is up.
std::vector<float> Capture(const char* name, const std::vector<Placed>& nodes,
                           const std::function<void()>& beforeNodes = [] {})
{
    const std::string path = TempFolder() + name;
    SetEnvironmentVariableA("VORN_AUDIO_CAPTURE", path.c_str());
    EXPECT_EQ(Engine::Initialize(), 0);
    EXPECT_TRUE(SoundManager::IsLoaded());
    beforeNodes();
    VirtualDirectory* media = new VirtualDirectory(String("Media"), FileManager::GetRoot());
    VirtualDirectory* sounds = new VirtualDirectory(String("Sounds"), media);
    AddFile(sounds, "Tone.ogg", Tone());
    AddFile(sounds, "Loop.ogg", ShortLoop());
    {
        std::vector<Pointer<Object>> loaded;
        for (const Placed& placed : nodes)
            loaded.push_back(LoadNode(placed));
        for (int frame = 0; frame < 35; ++frame) {
            for (const Pointer<Object>& node : loaded)
                static_cast<SoundNode&>(*node).UpdateGeometricState(0.02, true);
            Sleep(20);
        }
    }
    delete media;
    EXPECT_EQ(Engine::Shutdown(), 0);
    SetEnvironmentVariableA("VORN_AUDIO_CAPTURE", nullptr);
    std::vector<float> samples = ReadCapture(path);
    DeleteFileA(path.c_str());
    return samples;
}

// The tone's RMS at full gain on one side.
double FullRms()
{
    return ToneAmplitude / std::sqrt(2.0);
}

} // namespace

TEST(SoundManager, StartsOnceLogsItsStepsAndLeavesNoTemporaryFile)
{
    RequireEnvironment(true);
    if (IsSkipped() || HasFatalFailure())
        return;
    const std::vector<std::string> before = LibraryCopies();
    LogCapture log;
    ASSERT_EQ(Engine::Initialize(), 0);
    EXPECT_TRUE(SoundManager::IsLoaded());
    EXPECT_EQ(LibraryCopies().size(), before.size() + 1);
    EXPECT_EQ(CountLines(log, "INFO. Инициализация менеджера звука."), 1);
    EXPECT_EQ(CountLines(log, "INFO. Менеджер звука инициализирован."), 1);
    EXPECT_EQ(CountLines(log, "INFO. Звук инициализирован. Устройство [1] [Default output]"), 1);

    // A second run of the initialiser finds the library loaded and does nothing more.
    EXPECT_EQ(SoundManager::Initialize(), 0);
    EXPECT_EQ(CountLines(log, "INFO. Инициализация менеджера звука."), 2);
    EXPECT_EQ(CountLines(log, "INFO. Менеджер звука инициализирован."), 1);
    EXPECT_EQ(LibraryCopies().size(), before.size() + 1);

    EXPECT_EQ(Engine::Shutdown(), 0);
    EXPECT_FALSE(SoundManager::IsLoaded());
    EXPECT_EQ(CountLines(log, "INFO. Завершение работы менеджера звука."), 1);
    EXPECT_EQ(CountLines(log, "INFO. Менеджер звука завершил работу."), 1);
    EXPECT_EQ(LibraryCopies(), before);
}

TEST(SoundManager, SoundNodesAreHeardWhereTheyStand)
{
    // Left of the listener at its minimum distance: the whole tone on the left, nothing right.
    const Levels left = Measure(Capture("vorn-node-left.wav", { { "Sounds/Tone.ogg", Vector3(-2, 0, 0), 2, true } }));
    ASSERT_GT(left.soundingFrames, 11025u);
    EXPECT_NEAR(left.left, FullRms(), 0.02);
    EXPECT_LT(left.right, left.left / 50);
    std::printf("left node: left %.4f right %.4f (expected %.4f and 0)\n", left.left, left.right, FullRms());

    // Ahead at the minimum distance and at twice it: the roll-off factor 7 of the initialiser
    // gives 2 / (2 + 7 * 2) at twice the distance; both centred at sqrt(1/2) a side.
    const Levels nearby = Measure(Capture("vorn-node-near.wav", { { "Sounds/Tone.ogg", Vector3(0, 0, 2), 2, true } }));
    const Levels twice = Measure(Capture("vorn-node-far.wav", { { "Sounds/Tone.ogg", Vector3(0, 0, 4), 2, true } }));
    const double centred = FullRms() * std::sqrt(0.5);
    const double rolledOff = centred * 2.0 / (2.0 + 7.0 * 2.0);
    EXPECT_NEAR(nearby.left, centred, 0.02);
    EXPECT_NEAR(nearby.right, centred, 0.02);
    EXPECT_NEAR(twice.left, rolledOff, 0.006);
    EXPECT_NEAR(twice.right, rolledOff, 0.006);
    std::printf("ahead: %.4f/%.4f (expected %.4f); twice the distance: %.4f/%.4f (expected %.4f)\n", nearby.left,
                nearby.right, centred, twice.left, twice.right, rolledOff);

    // Stream volume 0 silences every stream.
    const std::vector<float> silent = Capture("vorn-node-silent.wav", { { "Sounds/Tone.ogg", Vector3(0, 0, 2), 2, true },
                                                                        { "Sounds/Loop.ogg", Vector3(), 1, false } },
                                              [] { SoundManager::SetStreamVolume(0); });
    EXPECT_EQ(Measure(silent).soundingFrames, 0u);
    SetEnvironmentVariableA("VORN_AUDIO_CAPTURE", nullptr);
}

TEST(SoundManager, ALoopingStreamRunsOnWithoutGapOrClick)
{
    const std::vector<float> samples = Capture("vorn-node-loop.wav", { { "Sounds/Loop.ogg", Vector3(), 1, false } },
                                               [] { SoundManager::SetStreamVolume(100); });
    const Levels levels = Measure(samples);
    // 0.25 s of sound looped over 0.7 s: the sounding part spans at least two loop points.
    ASSERT_GT(levels.soundingFrames, size_t(44100 * 0.4));
    // A sine of this level never steps further between samples than its slope allows; a gap
    // shows as a run of silence and a click as a step far beyond it.
    const double peak = levels.left * std::sqrt(2.0);
    const double largestStep = 2.0 * Pi * 400.0 / 44100.0 * peak;
    size_t first = samples.size() / 2, last = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0.0f) {
            first = std::min(first, i / 2);
            last = i / 2;
        }
    first += 2205;
    last -= 2205;
    double worstStep = 0.0;
    size_t longestSilence = 0, silence = 0;
    for (size_t frame = first; frame + 1 < last; ++frame) {
        worstStep = std::max(worstStep, double(std::fabs(samples[2 * frame + 2] - samples[2 * frame])));
        silence = samples[2 * frame] == 0.0f ? silence + 1 : 0;
        longestSilence = std::max(longestSilence, silence);
    }
    EXPECT_LT(worstStep, largestStep * 1.5);
    EXPECT_LT(longestSilence, 4u);
    std::printf("loop: level %.4f, largest step %.5f (a sine of that level: %.5f), longest silence %zu frames\n",
                levels.left, worstStep, largestStep, longestSilence);
}

// Damaged sound files with the real library: the node warns and stays silent, the scene loads.
TEST(SoundManager, DamagedSoundFilesLeaveTheNodeSilent)
{
    ASSERT_EQ(Engine::Initialize(), 0);
    ASSERT_TRUE(SoundManager::IsLoaded());
    VirtualDirectory* media = new VirtualDirectory(String("Media"), FileManager::GetRoot());
    VirtualDirectory* sounds = new VirtualDirectory(String("Sounds"), media);
    const std::vector<uint8_t> cut(Tone().begin(), Tone().begin() + 100);
    const std::string text = "not an Ogg stream at all";
    AddFile(sounds, "Cut.ogg", cut);
    AddFile(sounds, "Text.ogg", std::vector<uint8_t>(text.begin(), text.end()));
    sounds->AttachFile(new MemoryFile(String("Empty.ogg")));
    for (const char* name : { "Cut.ogg", "Text.ogg", "Empty.ogg" }) {
        SCOPED_TRACE(name);
        LogCapture log;
        const std::string file = std::string("Sounds/") + name;
        const Pointer<Object> loaded = LoadNode({ file.c_str(), Vector3(), 1, true });
        ASSERT_TRUE(loaded);
        SoundNode& node = static_cast<SoundNode&>(*loaded);
        EXPECT_EQ(node.GetChannel(), 0u);
        bool warned = false;
        for (const std::string& line : log.Lines())
            warned = warned || line.rfind("WARNING. Невозможно загрузить файл звука [", 0) == 0;
        EXPECT_TRUE(warned);
        node.UpdateGeometricState(0.5, true);
    }
    delete media;
    EXPECT_EQ(Engine::Shutdown(), 0);
}

// The real saver: with a device the library opens it at start-up and again for the full-screen
// window; it leaves no copy of the library behind.
TEST(SoundManager, SaverWithADeviceOpensItAndCleansUp)
{
    RequireEnvironment(true);
    if (IsSkipped() || HasFatalFailure())
        return;
    const std::vector<std::string> before = LibraryCopies();
    DWORD exitCode = 1;
    ASSERT_TRUE(RunSaver(L"/s", 60000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    const std::string log = ReadWholeFile(AppDataFolder() + L"\\HALVARD Studio\\VornLog.txt");
    // Opened by the initialiser and again by the host for its full-screen window.
    const std::string opened = "INFO. Звук инициализирован. Устройство [1] [Default output]\r\n";
    const size_t first = log.find(opened);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find(opened, first + opened.size()), std::string::npos);
    for (const char* line : { "INFO. Инициализация менеджера звука.\r\n",
                              "INFO. Менеджер звука инициализирован.\r\n",
                              "INFO. Завершение работы менеджера звука.\r\n",
                              "INFO. Менеджер звука завершил работу.\r\n" })
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("ERROR. Инициализация менеджера звука."), std::string::npos);
    EXPECT_EQ(LibraryCopies(), before);
}

// Without a device the saver logs why and runs on silently to its orderly end.
TEST(SoundManager, SaverNoDeviceLogsTheFailureAndRunsOn)
{
    RequireEnvironment(false);
    if (IsSkipped() || HasFatalFailure())
        return;
    const std::vector<std::string> before = LibraryCopies();
    DWORD exitCode = 1;
    ASSERT_TRUE(RunSaver(L"/s", 60000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    const std::string log = ReadWholeFile(AppDataFolder() + L"\\HALVARD Studio\\VornLog.txt");
    const std::string failed = "ERROR. Невозможно инициализировать звук. Причина [1]. Устройство [";
    const size_t first = log.find(failed);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find(failed, first + failed.size()), std::string::npos); // and for the window
    EXPECT_NE(log.find("INFO. Менеджер звука инициализирован.\r\n"), std::string::npos);
    EXPECT_NE(log.find("INFO. Менеджер звука завершил работу.\r\n"), std::string::npos);
    const std::string lastLine = "INFO. Конец лога.\r\n";
    ASSERT_GE(log.size(), lastLine.size());
    EXPECT_EQ(log.substr(log.size() - lastLine.size()), lastLine);
    EXPECT_EQ(LibraryCopies(), before);
}

TEST(SoundManager, NoDeviceInProcessTheManagerStillLoadsAndStaysQuiet)
{
    RequireEnvironment(false);
    if (IsSkipped() || HasFatalFailure())
        return;
    LogCapture log;
    ASSERT_EQ(Engine::Initialize(), 0);
    EXPECT_TRUE(SoundManager::IsLoaded());
    EXPECT_EQ(CountLines(log, "INFO. Менеджер звука инициализирован."), 1);
    SoundManager::SetStreamVolume(150);

    // Quiet: a playing looping node of a scene, loaded as the saver loads its own, gets no
    // channel from the library without its device, so nothing of it can sound; and its
    // frames go by without a complaint: the device's failure is logged once, at the start,
    // and after it only the node's warning that its sound could not be made.
    VirtualDirectory* media = new VirtualDirectory(String("Media"), FileManager::GetRoot());
    VirtualDirectory* sounds = new VirtualDirectory(String("Sounds"), media);
    AddFile(sounds, "Tone.ogg", Tone());
    const size_t started = log.Lines().size();
    {
        const Pointer<Object> loaded = LoadNode({ "Sounds/Tone.ogg", Vector3(0, 0, 2), 2, true });
        EXPECT_TRUE(loaded);
        if (loaded) {
            SoundNode& node = static_cast<SoundNode&>(*loaded);
            EXPECT_EQ(node.GetChannel(), 0u) << "a channel without a device";
            for (int frame = 0; frame < 35; ++frame)
                node.UpdateGeometricState(0.02, true);
        }
    }
    const std::vector<std::string> lines = log.Lines();
    std::vector<std::string> complaints;
    for (size_t i = started; i < lines.size(); ++i)
        if (lines[i].rfind("INFO. ", 0) != 0)
            complaints.push_back(lines[i]);
    EXPECT_EQ(complaints, std::vector<std::string>{ "WARNING. Невозможно загрузить файл звука [Tone.ogg]" });
    int deviceFailures = 0;
    for (const std::string& line : lines)
        deviceFailures += line.rfind("ERROR. Невозможно инициализировать звук. Причина [", 0) == 0;
    EXPECT_EQ(deviceFailures, 1);
    delete media;
    EXPECT_EQ(Engine::Shutdown(), 0);
}
