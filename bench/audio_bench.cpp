// Audio library cost: 16 looping positional streams, decoded and mixed into 60 s of output in
// 10 ms blocks while each source circles the listener, and the same 16 streams only decoded, in
// one run. Prints seconds of audio per second of processor time and the share of one core that
// real-time playback at 44,100 Hz would take. No assertions: the numbers are for reading.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "audiolib/core/OggDecoder.h"
#include "audiolib/core/SoundMixer.h"
#include "audiolib/tests/ToneEncoder.h"

using namespace Vorn;

namespace {

constexpr int NumStreams = 16;
constexpr double Seconds = 60.0;
constexpr int BlockFrames = 441;

double ProcessorSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// Four-second sounds with some texture, half of them stereo, at the rates the scene uses.
std::vector<std::vector<uint8_t>> MakeSounds()
{
    std::vector<std::vector<uint8_t>> sounds;
    for (int i = 0; i < NumStreams; ++i) {
        const int numChannels = 1 + i % 2;
        const long rate = i % 4 == 3 ? 22050 : 44100;
        const double hz = 110.0 * (1 + i);
        sounds.push_back(Vorn::EncodeOggVorbis(numChannels, rate, rate * 4, [=](int channel, long frame) {
            const double t = double(frame) / double(rate);
            return float(0.3 * std::sin(6.2831853 * hz * t + channel) +
                         0.1 * std::sin(6.2831853 * hz * 2.01 * t) * std::sin(3.0 * t));
        }));
    }
    return sounds;
}

void Report(const char* what, double audioSeconds, double cpuSeconds)
{
    const double ratio = audioSeconds / cpuSeconds;
    std::printf("%-34s %8.1f s of audio per processor second  (%.2f %% of one core in real time)\n",
                what, ratio, 100.0 / ratio);
}

} // namespace

int main()
{
    const std::vector<std::vector<uint8_t>> sounds = MakeSounds();

    SoundMixer mixer;
    std::vector<SoundHandle> handles;
    mixer.SetFactors(1.0f, 7.0f, 1.0f);
    for (const std::vector<uint8_t>& sound : sounds) {
        SoundHandle handle = 0;
        mixer.CreateStream(sound.data(), 0, uint32_t(sound.size()), SoundFlag3D | SoundFlagLoop, handle);
        mixer.Set3DAttributes(handle, Sound3DModeNormal, 3.0f, SoundKeepDistance);
        mixer.Play(handle, true);
        handles.push_back(handle);
    }
    std::vector<int16_t> out(BlockFrames * 2);
    const int numBlocks = int(Seconds * SoundDefaultFrequency / BlockFrames);
    double start = ProcessorSeconds();
    for (int block = 0; block < numBlocks; ++block) {
        const float t = float(block) * 0.01f;
        for (int i = 0; i < NumStreams; ++i) {
            const SoundVector position{10.0f * std::cos(t + float(i)), 0.0f, 10.0f * std::sin(t + float(i))};
            mixer.Set3DPosition(handles[size_t(i)], &position);
        }
        mixer.Mix(out.data(), BlockFrames);
    }
    const double mixSeconds = ProcessorSeconds() - start;

    // Decoding alone: the same streams, as many source frames as the mix consumed.
    std::vector<std::unique_ptr<OggDecoder>> decoders;
    for (const std::vector<uint8_t>& sound : sounds) {
        decoders.emplace_back(new OggDecoder());
        decoders.back()->Open(sound.data(), sound.size());
    }
    std::vector<float> buffer(1024 * 2);
    start = ProcessorSeconds();
    for (std::unique_ptr<OggDecoder>& decoder : decoders) {
        long left = long(Seconds * double(decoder->GetRate()));
        while (left > 0) {
            int n = decoder->Read(buffer.data(), 1024, 1);
            if (n == 0) {
                decoder->Rewind();
                continue;
            }
            left -= n;
        }
    }
    const double decodeSeconds = ProcessorSeconds() - start;

    std::printf("%d looping 3D streams (mono and stereo, 44.1 and 22.05 kHz), %.0f s of output\n",
                NumStreams, Seconds);
    Report("decoded, placed and mixed:", Seconds, mixSeconds);
    Report("decoded only:", Seconds, decodeSeconds);
    std::printf("mixing and placement alone: %.2f %% of one core\n",
                100.0 * (mixSeconds - decodeSeconds) / Seconds);
    return 0;
}
