#include "tools/vorn-town/TownSounds.h"

#include <algorithm>
#include <cmath>

#include "audiolib/encoder/OggEncoder.h"

#include "tools/vorn-uiart/Raster.h"

namespace Vorn {

namespace Town {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr long Rate = 22050;

// A deterministic "random" sample in -1..1.
float Noise(uint32_t a, uint32_t b, uint32_t seed) { return 2.0f * UiArt::HashUnit(a, b, seed) - 1.0f; }

double NoteHz(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// A buffer of `frames` frames that wraps: what is added past the end lands at the start,
// so a note ringing over the loop point carries on into the first bars.
struct LoopBuffer {
    LoopBuffer(long frameCount, int channelCount)
        : frames(frameCount), channels(channelCount), samples(size_t(frameCount) * size_t(channelCount), 0.0f)
    {
    }
    void Add(long frame, int channel, float value)
    {
        const long wrapped = ((frame % frames) + frames) % frames;
        samples[size_t(wrapped) * size_t(channels) + size_t(channel)] += value;
    }
    // Scales the whole buffer so that its loudest sample is `peak`.
    void Normalise(float peak)
    {
        float loudest = 0;
        for (float s : samples)
            loudest = std::max(loudest, std::fabs(s));
        if (loudest > 0)
            for (float& s : samples)
                s *= peak / loudest;
    }
    long frames;
    int channels;
    std::vector<float> samples;
};

// A plucked string: a delay line of one period filled with noise, averaged as it
// circulates, so the tone darkens and fades like a real string. Panned by `pan` (-1..1).
void Pluck(LoopBuffer& out, long start, double hz, float loudness, float pan, uint32_t seed)
{
    const int period = std::max(2, int(std::lround(double(Rate) / hz)));
    std::vector<float> line(static_cast<size_t>(period));
    for (int i = 0; i < period; ++i)
        line[size_t(i)] = Noise(uint32_t(i), uint32_t(start), seed);
    const float left = loudness * std::sqrt(0.5f * (1 - pan)), right = loudness * std::sqrt(0.5f * (1 + pan));
    const long length = Rate * 3;
    for (long n = 0; n < length; ++n) {
        const size_t at = size_t(n % period), next = size_t((n + 1) % period);
        const float sample = line[at];
        line[at] = 0.4985f * (line[at] + line[next]);
        out.Add(start + n, 0, sample * left);
        out.Add(start + n, 1, sample * right);
    }
}

// A reed voice: a few odd and even harmonics with a slow vibrato, swelling in and out.
void Reed(LoopBuffer& out, long start, long length, double hz, float loudness)
{
    double phase = 0;
    for (long n = 0; n < length; ++n) {
        const double t = double(n) / Rate;
        const double vibrato = 1.0 + 0.006 * std::sin(2 * Pi * 5.2 * t) * std::min(1.0, t * 2);
        phase += hz * vibrato / Rate;
        const double x = 2 * Pi * phase;
        const double tone = std::sin(x) + 0.5 * std::sin(2 * x) + 0.35 * std::sin(3 * x) + 0.12 * std::sin(5 * x);
        const double attack = std::min(1.0, t / 0.08);
        const double release = std::min(1.0, double(length - n) / (0.25 * Rate));
        const float sample = float(loudness * tone * attack * release / 2.0);
        out.Add(start + n, 0, sample * 0.8f);
        out.Add(start + n, 1, sample);
    }
}

// The tune: 48 beats at 90 a minute (32 s). Chords of A minor, F, C, G, A minor and E,
// eight beats each, picked in eighths on the strings; the reed plays a slow pentatonic
// line over them.
std::vector<float> MakeTune()
{
    const double beat = 60.0 / 90.0;
    LoopBuffer out(long(48 * beat * Rate), 2);
    // Chord tones as semitones from A4 (A minor: A C E; F: F A C; C: C E G; G: G B D; E: E G# B).
    const int chords[6][3] = { { -12, -9, -5 }, { -16, -12, -9 }, { -9, -5, -2 },
                               { -14, -10, -7 }, { -12, -9, -5 }, { -17, -13, -10 } };
    const int pattern[8] = { 0, 2, 1, 2, 0, 2, 1, 2 };
    for (int chord = 0; chord < 6; ++chord)
        for (int eighth = 0; eighth < 16; ++eighth) {
            const long start = long((chord * 8 + eighth * 0.5) * beat * Rate);
            const int tone = chords[chord][pattern[eighth % 8]] + (eighth % 8 == 0 ? -12 : 0);
            const float loudness = eighth % 4 == 0 ? 0.9f : 0.55f;
            Pluck(out, start, NoteHz(tone), loudness, eighth % 2 ? 0.35f : -0.35f, uint32_t(chord * 16 + eighth));
        }
    // The reed's line, one note per two beats (semitones from A4; 99 rests).
    const int melody[24] = { 3, 7, 5, 3, 0, 3, 99, 0, -2, 0, 3, 5, 7, 10, 7, 5, 3, 0, 3, 99, -1, 2, -1, -5 };
    for (int i = 0; i < 24; ++i)
        if (melody[i] != 99)
            Reed(out, long(i * 2 * beat * Rate), long(1.8 * beat * Rate), NoteHz(melody[i]), 0.5f);
    out.Normalise(0.7f);
    return out.samples;
}

// The projector: a claw pulling the film 24 times a second (short bright clicks), the
// shutter's flutter and the motor's low hum; two seconds, mono.
std::vector<float> MakeProjector()
{
    LoopBuffer out(2 * Rate, 1);
    for (int click = 0; click < 48; ++click) {
        const long start = long(click * Rate / 24.0);
        const float loudness = 0.6f + 0.4f * UiArt::HashUnit(uint32_t(click), 7, 71);
        for (long n = 0; n < 220; ++n)
            out.Add(start + n, 0, loudness * Noise(uint32_t(n), uint32_t(click), 72) * std::exp(-float(n) / 40.0f));
    }
    for (long n = 0; n < out.frames; ++n) {
        const double t = double(n) / Rate;
        out.Add(n, 0, float(0.12 * std::sin(2 * Pi * 50 * t) + 0.05 * std::sin(2 * Pi * 100 * t) +
                            0.04 * Noise(uint32_t(n), 1, 73)));
    }
    out.Normalise(0.6f);
    return out.samples;
}

// The windmill's creak: a wooden groan sliding in pitch once every four seconds, with
// the rasp of dry wood, and the soft knock of the shaft; mono.
std::vector<float> MakeCreak()
{
    LoopBuffer out(4 * Rate, 1);
    double phase = 0;
    const long length = long(1.4 * Rate);
    for (long n = 0; n < length; ++n) {
        const double t = double(n) / Rate;
        const double hz = 180 + 90 * std::sin(Pi * t / 1.4);
        phase += hz / Rate;
        const double saw = 2 * (phase - std::floor(phase)) - 1;
        const double rasp = 0.5 + 0.5 * std::sin(2 * Pi * 31 * t) * Noise(uint32_t(n / 40), 2, 81);
        const double envelope = std::sin(Pi * t / 1.4);
        out.Add(long(0.3 * Rate) + n, 0, float(0.5 * saw * rasp * envelope));
    }
    for (int knock = 0; knock < 2; ++knock)
        for (long n = 0; n < 2000; ++n)
            out.Add(long((0.1 + 2.0 * knock) * Rate) + n, 0,
                    float(0.6 * std::sin(2 * Pi * 70 * double(n) / Rate) * std::exp(-double(n) / 400.0)));
    out.Normalise(0.6f);
    return out.samples;
}

// Interleaved samples as Ogg Vorbis.
std::vector<uint8_t> Encode(const std::vector<float>& samples, int numChannels, float quality)
{
    return EncodeOggVorbis(numChannels, Rate, long(samples.size()) / numChannels,
                           [&](int channel, long frame) { return samples[size_t(frame * numChannels + channel)]; },
                           quality);
}

} // namespace

std::vector<Sound> MakeSounds()
{
    std::vector<Sound> sounds = {
        { "music.ogg", Encode(MakeTune(), 2, 0.3f) },
        { "projector.ogg", Encode(MakeProjector(), 1, 0.2f) },
        { "windmill.ogg", Encode(MakeCreak(), 1, 0.2f) },
    };
    for (const Sound& sound : sounds)
        if (sound.ogg.empty())
            return {};
    return sounds;
}

} // namespace Town

} // namespace Vorn
