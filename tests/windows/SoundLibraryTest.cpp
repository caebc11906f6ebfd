// bass.dll as the saver uses it: loaded from its file, all 89 entry points resolved by name,
// and its output captured to a WAV file (VORN_AUDIO_CAPTURE) where the levels of each side are
// measured against the 3D rules. Two ctest entries run this program: one with ALSA's null
// device as Wine's default output (device present) and one with no ALSA device at all; tests
// for the other environment skip, or fail when VORN_EXPECT_AUDIO_DEVICE says which one it is.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audiolib/tests/ToneEncoder.h"
#include "tests/windows/support/CaptureLevels.h"
#include "tests/windows/support/WaitFor.h"
#include "engine/audio/SoundLibraryApi.h"

using namespace Vorn;

namespace {

// Keeps the loaded module, one raw address per entry name and typed pointers for the entries these
// tests call. The typed members are only filled in by a Load that returns true, so every test
// loads first, as SetUp does.
struct Library {
    HMODULE module = nullptr;
    // Indexed by SoundEntry in the order of SoundEntryNames; a slot stays null where the module
    // has no export of that name, which the first test checks slot by slot.
    void* entries[SoundEntryCount] = {};

    SoundGetVersionFunction GetVersion;
    SoundInitFunction Init;
    SoundGetDeviceFunction GetDevice;
    SoundGetDeviceDescriptionFunction GetDeviceDescription;
    SoundErrorGetCodeFunction ErrorGetCode;
    SoundFreeFunction Free;
    SoundSet3DFactorsFunction Set3DFactors;
    SoundApply3DFunction Apply3D;
    SoundSet3DPositionFunction Set3DPosition;
    SoundSetConfigFunction SetConfig;
    SoundGetConfigFunction GetConfig;
    SoundStreamCreateFileFunction StreamCreateFile;
    SoundStreamFreeFunction StreamFree;
    SoundChannelPlayFunction ChannelPlay;
    SoundChannelStopFunction ChannelStop;
    SoundChannelIsActiveFunction ChannelIsActive;
    SoundChannelSetFlagsFunction ChannelSetFlags;
    SoundChannelSetAttributesFunction ChannelSetAttributes;
    SoundChannelGetAttributesFunction ChannelGetAttributes;
    SoundChannelSet3DAttributesFunction ChannelSet3DAttributes;
    SoundChannelSet3DPositionFunction ChannelSet3DPosition;

    // Turns a slot into the function type the caller names; the caller must pick the signature
    // that matches the entry, and a null slot gives a null pointer.
    template <typename T> T Get(SoundEntry entry) { return reinterpret_cast<T>(entries[entry]); }

    bool Load()
    {
        // Load fails only when the module itself cannot be loaded; exports that cannot be found
        // leave null slots and Load still returns true.
        module = LoadLibraryA(VORN_BASS_DLL_PATH);
        if (!module)
            return false;
        for (int i = 0; i < SoundEntryCount; ++i)
            entries[i] = reinterpret_cast<void*>(GetProcAddress(module, SoundEntryNames[i]));
        GetVersion = Get<SoundGetVersionFunction>(SoundEntryGetVersion);
        Init = Get<SoundInitFunction>(SoundEntryInit);
        GetDevice = Get<SoundGetDeviceFunction>(SoundEntryGetDevice);
        GetDeviceDescription = Get<SoundGetDeviceDescriptionFunction>(SoundEntryGetDeviceDescription);
        ErrorGetCode = Get<SoundErrorGetCodeFunction>(SoundEntryErrorGetCode);
        Free = Get<SoundFreeFunction>(SoundEntryFree);
        Set3DFactors = Get<SoundSet3DFactorsFunction>(SoundEntrySet3DFactors);
        Apply3D = Get<SoundApply3DFunction>(SoundEntryApply3D);
        Set3DPosition = Get<SoundSet3DPositionFunction>(SoundEntrySet3DPosition);
        SetConfig = Get<SoundSetConfigFunction>(SoundEntrySetConfig);
        GetConfig = Get<SoundGetConfigFunction>(SoundEntryGetConfig);
        StreamCreateFile = Get<SoundStreamCreateFileFunction>(SoundEntryStreamCreateFile);
        StreamFree = Get<SoundStreamFreeFunction>(SoundEntryStreamFree);
        ChannelPlay = Get<SoundChannelPlayFunction>(SoundEntryChannelPlay);
        ChannelStop = Get<SoundChannelStopFunction>(SoundEntryChannelStop);
        ChannelIsActive = Get<SoundChannelIsActiveFunction>(SoundEntryChannelIsActive);
        ChannelSetFlags = Get<SoundChannelSetFlagsFunction>(SoundEntryChannelSetFlags);
        ChannelSetAttributes = Get<SoundChannelSetAttributesFunction>(SoundEntryChannelSetAttributes);
        ChannelGetAttributes = Get<SoundChannelGetAttributesFunction>(SoundEntryChannelGetAttributes);
        ChannelSet3DAttributes = Get<SoundChannelSet3DAttributesFunction>(SoundEntryChannelSet3DAttributes);
        ChannelSet3DPosition = Get<SoundChannelSet3DPositionFunction>(SoundEntryChannelSet3DPosition);
        return true;
    }
};

// Each test gets a freshly loaded library; TearDown closes any output a test left open and unloads
// the module, so no state carries into the next test.
class SoundLibraryFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // Tests that want WAV capture set the variable themselves just before Init, as Capture
        // does; clearing it here makes Init open the real output otherwise.
        SetEnvironmentVariableA("VORN_AUDIO_CAPTURE", nullptr);
        ASSERT_TRUE(library.Load()) << "cannot load " << VORN_BASS_DLL_PATH;
    }
    void TearDown() override
    {
        // Cleared again so a test that stopped early while capturing leaves no path behind for the
        // next test.
        SetEnvironmentVariableA("VORN_AUDIO_CAPTURE", nullptr);
        if (library.module) {
            library.Free();
            FreeLibrary(library.module);
        }
    }
    Library library;
};

bool HasAudioDevice()
{
    return waveOutGetNumDevs() > 0;
}

// When ctest says which environment it set up, an environment that does not match is a
// failure; a test for the other environment skips.
void RequireEnvironment(bool wantDevice)
{
    // An assertion failure or skip inside this helper returns only from the helper, which is why
    // callers check IsSkipped and HasFatalFailure right after calling it.
    const bool hasDevice = HasAudioDevice();
    const char* expected = std::getenv("VORN_EXPECT_AUDIO_DEVICE");
    // An empty variable counts as unset; "0" expects no device and any value atoi reads as nonzero
    // expects one.
    if (expected && *expected) {
        ASSERT_EQ(hasDevice, std::atoi(expected) != 0) << "Wine's audio is not as ctest set it up";
    }
    if (hasDevice != wantDevice)
        GTEST_SKIP() << (wantDevice ? "no audio device here" : "an audio device is present");
}

std::string TempPath(const char* name)
{
    char folder[MAX_PATH];
    // GetTempPathA's folder ends in a backslash, so the name can be appended directly.
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + name;
}

const std::vector<uint8_t>& Tone()
{
    // A one-second 441 Hz tone at 44100 Hz with amplitude 0.5, encoded once and shared by every
    // test and every capture.
    static const std::vector<uint8_t> ogg = VornTest::EncodeTone(1, 44100, 1.0, 441.0, 0.5f);
    return ogg;
}

// Opens the library on the capture file, runs setup (which creates and plays channels), lets
// the clock run and closes the library, completing the file.
Levels Capture(Library& library, const char* name, float rollOff,
               const std::function<void()>& setup)
{
    const std::string path = TempPath(name);
    SetEnvironmentVariableA("VORN_AUDIO_CAPTURE", path.c_str());
    // With VORN_AUDIO_CAPTURE set, Init opens the capture output, and the next line checks its
    // description so a real device cannot pass for it.
    EXPECT_NE(library.Init(SoundDefaultDevice, 44100, SoundInit3D, nullptr, nullptr), 0);
    EXPECT_STREQ(library.GetDeviceDescription(library.GetDevice()), "WAV capture");
    // The second argument is the roll-off factor the distance checks depend on; the other two stay
    // at 1. Apply3D follows each change of 3D settings here and in PlayAt.
    library.Set3DFactors(1.0f, rollOff, 1.0f);
    library.Apply3D();
    setup();
    // About 0.7 s of mixing, roughly 30870 frames at 44100 Hz, of which the placement test asks
    // for more than 11025 sounding.
    Sleep(700);
    // Closing the output completes the WAV file, so it is read only after Free.
    EXPECT_NE(library.Free(), 0);
    // Cleared before reading so that a later Init in the same test does not write over this path.
    SetEnvironmentVariableA("VORN_AUDIO_CAPTURE", nullptr);
    const Levels levels = Measure(ReadCapture(path));
    DeleteFileA(path.c_str());
    return levels;
}

SoundHandle PlayAt(Library& library, SoundVector position, float minDistance)
{
    // Created from memory with looping, so the one-second tone keeps sounding for the whole
    // capture; a handle of 0 means failure and the error code goes to the message.
    const SoundHandle handle = library.StreamCreateFile(TRUE, Tone().data(), 0, uint32_t(Tone().size()),
                                                        SoundFlag3D | SoundFlagLoop);
    EXPECT_NE(handle, 0u) << library.ErrorGetCode();
    // Only the minimum distance is set; the Keep values leave the other 3D attributes as they are.
    library.ChannelSet3DAttributes(handle, Sound3DModeNormal, minDistance, SoundKeepDistance,
                                   SoundKeepAngle, SoundKeepAngle, SoundKeepOutsideVolume);
    library.ChannelSet3DPosition(handle, &position, nullptr, nullptr);
    library.Apply3D();
    EXPECT_NE(library.ChannelPlay(handle, FALSE), 0);
    return handle;
}

TEST_F(SoundLibraryFixture, ExportsEveryEntryPointAndItsVersion)
{
    for (int i = 0; i < SoundEntryCount; ++i)
        EXPECT_NE(library.entries[i], nullptr) << SoundEntryNames[i];
    EXPECT_EQ(library.GetVersion(), uint32_t(SoundLibraryVersion));
    // Names this library does not provide fail and say so.
    EXPECT_EQ(library.Get<int (*)()>(SoundEntryStart)(), 0);
    EXPECT_EQ(library.ErrorGetCode(), SoundErrorNotAvailable);
    EXPECT_EQ(library.Get<const char* (*)(uint32_t)>(SoundEntryMusicGetName)(1), nullptr);
    EXPECT_EQ(library.ErrorGetCode(), SoundErrorNotAvailable);
    // Before BASS_Init nothing can be created and nothing crashes.
    EXPECT_EQ(library.GetDevice(), -1);
    EXPECT_EQ(library.ErrorGetCode(), SoundErrorNotInitialised);
    EXPECT_EQ(library.StreamCreateFile(TRUE, Tone().data(), 0, uint32_t(Tone().size()), 0), 0u);
    EXPECT_EQ(library.ErrorGetCode(), SoundErrorNotInitialised);
    EXPECT_EQ(library.Free(), 0);
    // An unknown device number has no description, while the default device has one even before
    // Init.
    EXPECT_EQ(library.GetDeviceDescription(7), nullptr);
    EXPECT_NE(library.GetDeviceDescription(SoundDefaultDevice), nullptr);
}

TEST_F(SoundLibraryFixture, CapturedLevelsFollowPlacementDistanceAndVolume)
{
    // At x = -2 with a minimum distance of 2 the source is at its minimum distance and fully to
    // the left, so the right side must stay under a fiftieth of the left.
    const Levels left = Capture(library, "vorn-left.wav", 1.0f, [&] { PlayAt(library, {-2, 0, 0}, 2); });
    ASSERT_GT(left.soundingFrames, 11025u);
    EXPECT_GT(left.left, 0.3);
    EXPECT_LT(left.right, left.left / 50);

    const Levels ahead = Capture(library, "vorn-near.wav", 1.0f, [&] { PlayAt(library, {0, 0, 2}, 2); });
    const Levels farRollOff1 = Capture(library, "vorn-far1.wav", 1.0f, [&] { PlayAt(library, {0, 0, 4}, 2); });
    const Levels farRollOff7 = Capture(library, "vorn-far7.wav", 7.0f, [&] { PlayAt(library, {0, 0, 4}, 2); });
    ASSERT_GT(ahead.left, 0.1);
    EXPECT_NEAR(ahead.left, ahead.right, 0.01);                // straight ahead: centred
    // Centred equal-power panning gives each side sqrt(0.5), about 0.707, of the one-sided level.
    EXPECT_NEAR(ahead.left, left.left * std::sqrt(0.5), 0.01); // equal power
    // The second 2 in these ratios is the distance beyond the minimum, 4 - 2.
    EXPECT_NEAR(farRollOff1.left / ahead.left, 0.5, 0.02);     // 2 / (2 + 1 * 2)
    EXPECT_NEAR(farRollOff7.left / ahead.left, 0.125, 0.01);   // 2 / (2 + 7 * 2)

    // SetConfig returns the value now in force: 150 is held to 100, and 0 is kept as 0.
    EXPECT_EQ(library.SetConfig(SoundConfigStreamVolume, 150), 100u);
    EXPECT_EQ(library.SetConfig(SoundConfigStreamVolume, 0), 0u);
    const Levels silenced = Capture(library, "vorn-silent.wav", 1.0f, [&] { PlayAt(library, {0, 0, 2}, 2); });
    // Set back to 100 so streams sound again for any later capture on this load.
    library.SetConfig(SoundConfigStreamVolume, 100);
    EXPECT_EQ(silenced.soundingFrames, 0u);
}

TEST_F(SoundLibraryFixture, HostileCallsFailCleanlyWhileOpen)
{
    const std::string path = TempPath("vorn-hostile.wav");
    SetEnvironmentVariableA("VORN_AUDIO_CAPTURE", path.c_str());
    ASSERT_NE(library.Init(SoundDefaultDevice, 44100, SoundInit3D, nullptr, nullptr), 0);
    // A second Init keeps the running output and succeeds.
    EXPECT_NE(library.Init(SoundDefaultDevice, 44100, SoundInit3D, GetDesktopWindow(), nullptr), 0);
    EXPECT_EQ(library.GetDevice(), 1);

    const char junk[] = "not an Ogg stream";
    EXPECT_EQ(library.StreamCreateFile(TRUE, junk, 0, sizeof(junk), 0), 0u);
    EXPECT_EQ(library.ErrorGetCode(), SoundErrorBadData);
    // Memory data of length 0 is bad data, while a null pointer with a length (next call) is a bad
    // argument.
    EXPECT_EQ(library.StreamCreateFile(TRUE, Tone().data(), 0, 0, 0), 0u);
    EXPECT_EQ(library.ErrorGetCode(), SoundErrorBadData);
    EXPECT_EQ(library.StreamCreateFile(TRUE, nullptr, 0, 100, 0), 0u);
    EXPECT_EQ(library.ErrorGetCode(), SoundErrorBadArgument);
    // A file name that cannot be opened reports SoundErrorNotAvailable.
    EXPECT_EQ(library.StreamCreateFile(FALSE, "C:\\missing.ogg", 0, 0, 0), 0u);
    EXPECT_EQ(library.ErrorGetCode(), SoundErrorNotAvailable);
    EXPECT_EQ(library.ChannelPlay(0xDEAD, TRUE), 0);
    EXPECT_EQ(library.ErrorGetCode(), SoundErrorBadHandle);

    const SoundHandle handle = library.StreamCreateFile(TRUE, Tone().data(), 0, uint32_t(Tone().size()), SoundFlag3D);
    ASSERT_NE(handle, 0u);
    // Out-of-range attributes are accepted; the volume reads back as 100, so 197010 is held to
    // 100.
    EXPECT_NE(library.ChannelSetAttributes(handle, -1, 197010, -101), 0);
    uint32_t volume = 0;
    EXPECT_NE(library.ChannelGetAttributes(handle, nullptr, &volume, nullptr), 0);
    EXPECT_EQ(volume, 100u);
    const float nan = std::nanf("");
    const SoundVector nowhere{nan, 1e38f, -1e38f};
    // NaN and extreme coordinates are accepted. The Sleep after play lets the mixer run with these
    // values before the channel is stopped.
    EXPECT_NE(library.ChannelSet3DPosition(handle, &nowhere, nullptr, nullptr), 0);
    EXPECT_NE(library.ChannelSet3DAttributes(handle, 0, nan, -1.0f, -1, -1, -1), 0);
    EXPECT_NE(library.Set3DPosition(nullptr, nullptr, &nowhere, nullptr), 0);
    EXPECT_NE(library.ChannelPlay(handle, TRUE), 0);
    EXPECT_EQ(library.ChannelIsActive(handle), uint32_t(SoundChannelPlaying));
    Sleep(100);
    EXPECT_NE(library.ChannelSetFlags(handle, SoundFlagLoop), 0);
    EXPECT_NE(library.ChannelStop(handle), 0);
    EXPECT_EQ(library.ChannelIsActive(handle), uint32_t(SoundChannelStopped));
    EXPECT_NE(library.StreamFree(handle), 0);
    // Freeing the same handle a second time fails.
    EXPECT_EQ(library.StreamFree(handle), 0);
    EXPECT_NE(library.Free(), 0);
    SetEnvironmentVariableA("VORN_AUDIO_CAPTURE", nullptr);
    DeleteFileA(path.c_str());
}

TEST_F(SoundLibraryFixture, WithADevicePlaysThroughTheSystemOutput)
{
    RequireEnvironment(true);
    // Needed because RequireEnvironment can only return from itself.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_NE(library.Init(SoundDefaultDevice, 44100, SoundInit3D, nullptr, nullptr), 0)
        << library.ErrorGetCode();
    // Without the capture variable, Init opens the system output, described as "Default output".
    EXPECT_STREQ(library.GetDeviceDescription(library.GetDevice()), "Default output");
    const SoundHandle handle = PlayAt(library, {1, 0, 1}, 1);
    Sleep(300);
    EXPECT_EQ(library.ChannelIsActive(handle), uint32_t(SoundChannelPlaying));
    // A looping channel reads as playing whether or not anything takes its sound. Once it
    // loops no more, its one second of tone runs out only as the device's output pulls it
    // through the mixer: it stops by itself.
    EXPECT_NE(library.ChannelSetFlags(handle, 0), 0);
    EXPECT_TRUE(WaitFor([&] { return library.ChannelIsActive(handle) == uint32_t(SoundChannelStopped); }, 30000))
        << "the output does not advance: the channel never reaches its end";
    EXPECT_NE(library.Free(), 0);
}

TEST_F(SoundLibraryFixture, NoDeviceInitFailsAndEveryCallFailsCleanly)
{
    RequireEnvironment(false);
    if (IsSkipped() || HasFatalFailure())
        return;
    // Without any device, Init fails with SoundErrorNoDevice and GetDevice stays at -1.
    EXPECT_EQ(library.Init(SoundDefaultDevice, 44100, SoundInit3D, nullptr, nullptr), 0);
    EXPECT_EQ(library.ErrorGetCode(), SoundErrorNoDevice);
    EXPECT_EQ(library.GetDevice(), -1);
    EXPECT_NE(library.GetDeviceDescription(library.GetDevice()), nullptr); // for the log line
    // 3D calls report failure without an open output, but they must not crash.
    EXPECT_EQ(library.Set3DFactors(1.0f, 7.0f, 1.0f), 0);
    library.Apply3D();
    const SoundVector front{0, 0, 1}, top{0, 1, 0};
    EXPECT_EQ(library.Set3DPosition(nullptr, nullptr, &front, &top), 0);
    // The stream volume can still be set with no output open, and SetConfig returns the value it
    // took.
    EXPECT_EQ(library.SetConfig(SoundConfigStreamVolume, 40), 40u);
    EXPECT_EQ(library.StreamCreateFile(TRUE, Tone().data(), 0, uint32_t(Tone().size()), SoundFlag3D), 0u);
    EXPECT_EQ(library.ErrorGetCode(), SoundErrorNotInitialised);
    // Handle 1 names nothing here, so every channel call fails.
    EXPECT_EQ(library.ChannelPlay(1, TRUE), 0);
    EXPECT_EQ(library.ChannelStop(1), 0);
    EXPECT_EQ(library.ChannelSetAttributes(1, -1, 50, -101), 0);
    EXPECT_EQ(library.ChannelSet3DPosition(1, &front, nullptr, nullptr), 0);
    EXPECT_EQ(library.ChannelSetFlags(1, SoundFlagLoop), 0);
    EXPECT_EQ(library.StreamFree(1), 0);
    EXPECT_EQ(library.Free(), 0);
    // Sets the stream volume back to the 100 the other tests use.
    library.SetConfig(SoundConfigStreamVolume, 100);
}

} // namespace
