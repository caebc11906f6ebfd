/*
 * Sends the mixer's output to the system wave device, to a WAV file or nowhere, on a worker thread
 * that runs until a manual-reset stop event is set. Open first closes any earlier state, readies
 * the device or file, and then starts the event and thread. Close signals the event and joins the
 * thread before it frees the device and file, so the thread never touches them after release. The
 * wave device paces itself by handing back finished blocks through an auto-reset event; the other
 * kinds follow the performance counter.
 */
#include "audiolib/windows/SoundOutput.h"

#include <windows.h>
#include <mmsystem.h>

namespace Vorn {

SoundOutput::~SoundOutput()
{
    Close();
}

SoundError SoundOutput::Open(Kind outputKind, const char* capturePath, SoundMixer* source)
{
    Close();
    kind = outputKind;
    mixer = source;
    SoundError error = SoundErrorNone;
    // Only capture and wave output need setup; KindNone goes straight to the thread.
    if (kind == KindCapture && !capture.Open(capturePath))
        error = SoundErrorNoDevice;
    else if (kind == KindWaveOut)
        error = OpenWaveOut();
    if (error == SoundErrorNone) {
        // Manual reset keeps the event signaled once set, so every later wait in the run loops
        // still sees it.
        stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (stopEvent)
            thread = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
        // Also reached when the event could not be made, leaving thread null, which reports
        // SoundErrorThread.
        if (!thread)
            error = SoundErrorThread;
    }
    if (error != SoundErrorNone) {
        CloseWaveOut();
        capture.Close();
        if (stopEvent)
            CloseHandle(stopEvent);
        stopEvent = nullptr;
        return error;
    }
    // Mixing must not starve behind the saver's drawing.
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    return SoundErrorNone;
}

void SoundOutput::Close()
{
    if (thread) {
        // Stop and join come first because the thread still writes to waveOut and capture.
        SetEvent(stopEvent);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        thread = nullptr;
    }
    if (stopEvent) {
        CloseHandle(stopEvent);
        stopEvent = nullptr;
    }
    CloseWaveOut();
    capture.Close();
}

unsigned long __stdcall SoundOutput::ThreadMain(void* self)
{
    SoundOutput& output = *static_cast<SoundOutput*>(self);
    if (output.kind == KindWaveOut)
        output.RunWaveOut();
    else
        output.RunClocked();
    return 0;
}

SoundError SoundOutput::OpenWaveOut()
{
    // Auto-reset; the device signals it through CALLBACK_EVENT whenever a block finishes.
    blockDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!blockDone)
        return SoundErrorNoDevice;
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = SoundDefaultFrequency;
    format.wBitsPerSample = 16;
    // Stereo 16-bit gives 4 bytes per frame, which is why both alignment and byte rate use 4.
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = SoundDefaultFrequency * 4;
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, DWORD_PTR(blockDone), 0, CALLBACK_EVENT) !=
        MMSYSERR_NOERROR) {
        CloseHandle(blockDone);
        blockDone = nullptr;
        return SoundErrorNoDevice;
    }
    waveOut = device;
    WAVEHDR* waveHeaders = new WAVEHDR[NumWaveBlocks]();
    headers = waveHeaders;
    for (int i = 0; i < NumWaveBlocks; ++i) {
        // Two int16 samples per frame: 441 frames make 882 samples, the 1764 bytes set as
        // dwBufferLength.
        blocks[i].assign(size_t(BlockFrames) * 2, 0);
        waveHeaders[i].lpData = reinterpret_cast<LPSTR>(blocks[i].data());
        waveHeaders[i].dwBufferLength = BlockFrames * 4;
        if (waveOutPrepareHeader(device, &waveHeaders[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            // Safe after a partial loop, since CloseWaveOut unprepares only headers flagged
            // WHDR_PREPARED.
            CloseWaveOut();
            return SoundErrorNoDevice;
        }
    }
    return SoundErrorNone;
}

void SoundOutput::RunWaveOut()
{
    WAVEHDR* waveHeaders = static_cast<WAVEHDR*>(headers);
    for (int i = 0; i < NumWaveBlocks; ++i) {
        mixer->Mix(blocks[i].data(), BlockFrames);
        waveOutWrite(waveOut, &waveHeaders[i], sizeof(WAVEHDR));
    }
    HANDLE waits[2] = {stopEvent, blockDone};
    // On stop the wait returns WAIT_OBJECT_0, which ends the loop. When both events are signaled
    // the lower index, stop, wins.
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        // One auto-reset signal can stand for several finished blocks, so every header's WHDR_DONE
        // is checked.
        for (int i = 0; i < NumWaveBlocks; ++i) {
            if (!(waveHeaders[i].dwFlags & WHDR_DONE))
                continue;
            waveHeaders[i].dwFlags &= ~DWORD(WHDR_DONE);
            mixer->Mix(blocks[i].data(), BlockFrames);
            waveOutWrite(waveOut, &waveHeaders[i], sizeof(WAVEHDR));
        }
    }
}

void SoundOutput::CloseWaveOut()
{
    WAVEHDR* waveHeaders = static_cast<WAVEHDR*>(headers);
    if (waveOut) {
        // Reset hands back queued blocks so that their headers can be unprepared.
        waveOutReset(waveOut);
        for (int i = 0; waveHeaders && i < NumWaveBlocks; ++i)
            if (waveHeaders[i].dwFlags & WHDR_PREPARED)
                waveOutUnprepareHeader(waveOut, &waveHeaders[i], sizeof(WAVEHDR));
        waveOutClose(waveOut);
        waveOut = nullptr;
    }
    delete[] waveHeaders;
    headers = nullptr;
    if (blockDone) {
        CloseHandle(blockDone);
        blockDone = nullptr;
    }
}

void SoundOutput::RunClocked()
{
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    std::vector<int16_t> block(size_t(BlockFrames) * 2);
    uint64_t mixed = 0;
    uint64_t sinceHeader = 0;
    do {
        QueryPerformanceCounter(&now);
        // Elapsed ticks become frames, plus LeadFrames. One second in, due is the frequency plus
        // 2205. Whole-block mixing can overshoot due by up to 440 frames.
        const uint64_t due = uint64_t(now.QuadPart - start.QuadPart) * SoundDefaultFrequency /
                                 uint64_t(frequency.QuadPart) + LeadFrames;
        while (mixed < due) {
            mixer->Mix(block.data(), BlockFrames);
            mixed += BlockFrames;
            if (kind != KindCapture)
                continue;
            capture.Append(block.data(), BlockFrames);
            sinceHeader += BlockFrames;
            // 22050 frames is exactly 50 blocks of 441.
            if (sinceHeader >= HeaderEveryFrames) {
                capture.UpdateHeader();
                sinceHeader = 0;
            }
        }
    } while (WaitForSingleObject(stopEvent, 5) == WAIT_TIMEOUT);
}

} // namespace Vorn
