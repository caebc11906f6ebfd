// Where the mix goes on Windows: the system's wave output, a WAV file (the capture used by the
// tests, switched on by VORN_AUDIO_CAPTURE) or nowhere. Each runs its own thread that pulls
// blocks of about 10 ms from the mixer; the file and nowhere outputs are paced by the clock
// like a real device, a little ahead of it.
#pragma once

#include <cstdint>
#include <vector>

#include "audiolib/core/SoundMixer.h"
#include "audiolib/core/WavWriter.h"

typedef void* HANDLE;
struct HWAVEOUT__;

namespace Vorn {

class SoundOutput {
public:
    enum Kind {
        KindNone,    // mixed and dropped: a device that is always there
        KindWaveOut, // the system's default output
        KindCapture, // a WAV file
    };
    static constexpr int BlockFrames = 441;  // 10 ms
    static constexpr int NumWaveBlocks = 6;  // queued at the device: 60 ms
    static constexpr int LeadFrames = 2205;  // clocked outputs mix 50 ms ahead of the clock
    static constexpr int HeaderEveryFrames = 22050; // the capture's header is rewritten twice a second

    SoundOutput() = default;
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // SoundErrorNoDevice when the device or file cannot be opened, SoundErrorThread when the
    // thread cannot be started; nothing is left open after a failure.
    SoundError Open(Kind kind, const char* capturePath, SoundMixer* mixer);
    void Close();
    bool IsOpen() const { return thread != nullptr; }

private:
    static unsigned long __stdcall ThreadMain(void* self);
    SoundError OpenWaveOut();
    void RunWaveOut();
    void RunClocked();
    void CloseWaveOut();

    Kind kind = KindNone;
    SoundMixer* mixer = nullptr;
    HANDLE thread = nullptr;
    HANDLE stopEvent = nullptr;
    HANDLE blockDone = nullptr;
    HWAVEOUT__* waveOut = nullptr;
    std::vector<int16_t> blocks[NumWaveBlocks];
    void* headers = nullptr; // WAVEHDR[NumWaveBlocks], kept out of this header with mmsystem.h
    WavWriter capture;
};

} // namespace Vorn
