// Writes the starting corpus of the Ogg stream fuzz target into a folder: short tones in the
// layouts and rates the library must play (mono and stereo, 8 to 48 kHz, a silent one and a
// six-channel one it mixes down), each only a few kilobytes.
//   fuzz_ogg_stream_seeds DIR
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audiolib/tests/ToneEncoder.h"

namespace {

struct Seed {
    const char* name;
    int numChannels;
    long rate;
    double seconds;
    double hz;
    float amplitude;
};

const Seed seeds[] = {
    {"mono-8k", 1, 8000, 0.05, 440.0, 0.5f},
    {"stereo-22k", 2, 22050, 0.05, 300.0, 0.7f},
    {"mono-44k", 1, 44100, 0.03, 1000.0, 0.9f},
    {"stereo-48k", 2, 48000, 0.03, 60.0, 1.0f},
    {"silent", 1, 11025, 0.02, 100.0, 0.0f},
    {"six-channels", 6, 16000, 0.02, 200.0, 0.4f},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    for (const Seed& seed : seeds) {
        const std::vector<uint8_t> ogg = VornTest::EncodeTone(seed.numChannels, seed.rate, seed.seconds,
                                                              seed.hz, seed.amplitude);
        const std::string path = std::string(argv[1]) + "/" + seed.name + ".ogg";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(ogg.data(), 1, ogg.size(), file) != ogg.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(file);
    }
    return 0;
}
