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

// Equal temperament from the MIDI key number (69 is the A at 440 Hz), so that the note lists
// below read as keys on a keyboard.
double KeyHz(double key) { return 440.0 * std::pow(2.0, (key - 69.0) / 12.0); }

long Frames(double seconds) { return long(std::lround(seconds * Rate)); }

// A buffer of `frames` frames that wraps: what is added past the end lands at the start,
// so a note ringing over the loop point carries on into the first bars. Sounds that play
// once simply leave room for their tail.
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
    // The same value into every channel, weighted by `gains` (one per channel).
    void AddAll(long frame, const float* gains, float value)
    {
        for (int c = 0; c < channels; ++c)
            Add(frame, c, value * gains[c]);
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

// Left and right gains for a place between -1 (left) and 1 (right), equal in power.
struct Pan {
    explicit Pan(float at, float loudness = 1.0f)
        : gains{ loudness * std::sqrt(0.5f * (1 - at)), loudness * std::sqrt(0.5f * (1 + at)) }
    {
    }
    float gains[2];
};

// A two-pole resonance: rings at `hz` for about `ringSeconds` after each push.
struct Resonator {
    Resonator(double hz, double ringSeconds)
    {
        const double r = std::exp(-1.0 / (ringSeconds * Rate));
        a1 = 2 * r * std::cos(2 * Pi * hz / Rate);
        a2 = -r * r;
        gain = 1 - r;
    }
    double Step(double in)
    {
        const double out = gain * in + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = out;
        return out;
    }
    double a1, a2, gain, y1 = 0, y2 = 0;
};

// A band of noise (or any signal) around a moving centre: a state-variable filter, whose
// band output keeps the wind's and the breath's hiss soft.
struct BandFilter {
    double Step(double in, double hz, double damping)
    {
        const double f = 2 * std::sin(Pi * std::min(hz, Rate / 6.0) / Rate);
        const double high = in - low - damping * band;
        band += f * high;
        low += f * band;
        return band;
    }
    double low = 0, band = 0;
};

// One decaying sine from `start`: it rings with time constant `tau` and, from `damp`
// frames on, dies with `dampTau` (a damper falling on the string). The phase is rotated,
// not evaluated, since the piano and the bell add up thousands of these.
void Partial(LoopBuffer& out, const float* gains, long start, long length, double hz, double amplitude, double tau,
             long damp, double dampTau)
{
    if (hz >= Rate * 0.45 || amplitude <= 0)
        return;
    const double w = 2 * Pi * hz / Rate, cw = std::cos(w), sw = std::sin(w);
    const double ring = std::exp(-1.0 / (tau * Rate)), stop = std::exp(-1.0 / (dampTau * Rate));
    double re = 1, im = 0, level = amplitude;
    for (long n = 0; n < length && level > amplitude * 1e-4; ++n) {
        out.AddAll(start + n, gains, float(im * level));
        const double next = re * cw - im * sw;
        im = re * sw + im * cw;
        re = next;
        level *= n < damp ? ring : stop;
    }
}

// A plucked string (Karplus-Strong): a delay line of one period filled with soft noise,
// averaged as it circulates, so the tone darkens and fades like a real string. The loop's
// fraction of a sample is made up by an all-pass, so that the strings stay in tune with the
// reed; without it the high notes would be a quarter-tone off at this sample rate.
void Pluck(LoopBuffer& out, const float* gains, long start, double hz, float loudness, double seconds, uint32_t seed)
{
    const double period = double(Rate) / hz;
    const int length = std::max(2, int(std::floor(period - 0.6)));
    const double fraction = period - 0.5 - length;
    const double allPass = (1 - fraction) / (1 + fraction);
    std::vector<double> line(size_t(length), 0.0);
    // The excitation: noise smoothed by a one-pole, brighter when plucked harder.
    double smooth = 0, mean = 0;
    const double brightness = 0.35 + 0.4 * loudness;
    for (int i = 0; i < length; ++i) {
        smooth += brightness * (Noise(uint32_t(i), uint32_t(start), seed) - smooth);
        line[size_t(i)] = smooth;
        mean += smooth / length;
    }
    for (double& s : line)
        s -= mean;
    double previous = 0, apIn = 0, apOut = 0;
    const long frames = Frames(seconds), fade = Frames(0.25);
    for (long n = 0; n < frames; ++n) {
        const size_t at = size_t(n % length);
        const double sample = line[at];
        const double averaged = 0.4995 * (sample + previous);
        previous = sample;
        apOut = allPass * averaged + apIn - allPass * apOut;
        apIn = averaged;
        line[at] = apOut;
        const double release = n > frames - fade ? double(frames - n) / fade : 1.0;
        out.AddAll(start + n, gains, float(sample * loudness * release));
    }
}

// A reed voice, between a harmonica and an accordion: a few harmonics from two reeds
// tuned a few cents apart (the slow beating of the accordion's second reed), a vibrato that
// sets in after the attack, and the breath's hiss, strongest as the note starts.
void Reed(LoopBuffer& out, const float* gains, long start, long length, double hz, float loudness, uint32_t seed)
{
    static const double harmonics[] = { 1.0, 0.62, 0.48, 0.3, 0.2, 0.13, 0.08 };
    const long attack = Frames(0.07), release = Frames(0.16);
    BandFilter breath;
    double phaseA = 0, phaseB = 0;
    for (long n = 0; n < length + release; ++n) {
        const double t = double(n) / Rate;
        const double vibrato = 1.0 + 0.005 * std::sin(2 * Pi * 5.0 * t) * std::min(1.0, std::max(0.0, t - 0.25) * 3);
        phaseA += hz * vibrato / Rate;
        phaseB += hz * 1.0025 * vibrato / Rate;
        double tone = 0;
        for (int h = 0; h < 7; ++h)
            if (hz * (h + 1) < Rate * 0.45)
                tone += harmonics[h] * (std::sin(2 * Pi * (h + 1) * phaseA) + 0.6 * std::sin(2 * Pi * (h + 1) * phaseB));
        const double envelope = std::min(1.0, double(n) / attack) *
                                (n < length ? 1.0 : 0.5 + 0.5 * std::cos(Pi * double(n - length) / release));
        const double hiss = breath.Step(Noise(uint32_t(n), uint32_t(start), seed), 2200, 0.7) *
                            (0.05 + 0.12 * std::exp(-t / 0.08));
        out.AddAll(start + n, gains, float(loudness * envelope * (tone / 4.0 + hiss)));
    }
}

// A small room around a stereo loop: four echoing combs and an all-pass on each side.
// It runs twice round the loop and keeps the second round, so the echoes of the last
// bars are already in the first ones and the wrap stays seamless.
void AddRoom(LoopBuffer& out, float wet, double size)
{
    const int combLengths[2][4] = { { 1116, 1188, 1277, 1356 }, { 1139, 1211, 1300, 1379 } };
    for (int c = 0; c < out.channels; ++c) {
        std::vector<std::vector<float>> combs;
        for (int length : combLengths[c % 2])
            combs.emplace_back(size_t(std::max(1, int(length * size / 2))), 0.0f);
        std::vector<float> allPass(size_t(std::max(1, int(278 * size))), 0.0f);
        std::vector<float> room(size_t(out.frames), 0.0f);
        size_t combAt[4] = { 0, 0, 0, 0 }, allPassAt = 0;
        float damped[4] = { 0, 0, 0, 0 };
        for (int round = 0; round < 2; ++round)
            for (long n = 0; n < out.frames; ++n) {
                const float in = out.samples[size_t(n) * size_t(out.channels) + size_t(c)];
                float sum = 0;
                for (int k = 0; k < 4; ++k) {
                    float& cell = combs[size_t(k)][combAt[k]];
                    damped[k] += 0.4f * (cell - damped[k]);
                    sum += cell;
                    cell = in + 0.78f * damped[k];
                    combAt[k] = (combAt[k] + 1) % combs[size_t(k)].size();
                }
                float& cell = allPass[allPassAt];
                const float diffused = cell - 0.5f * sum;
                cell = sum + 0.5f * diffused;
                allPassAt = (allPassAt + 1) % allPass.size();
                room[size_t(n)] = diffused;
            }
        for (long n = 0; n < out.frames; ++n)
            out.samples[size_t(n) * size_t(out.channels) + size_t(c)] += wet * 0.25f * room[size_t(n)];
    }
}

// The tune ----------------------------------------------------------------------------------

// One bar of the tune: its chord and the reed's notes (key, length in beats; key 0 rests).
struct TuneBar {
    int chord;
    struct {
        int key;
        double beats;
    } notes[6];
};

enum Chord { ChordG, ChordC, ChordD, ChordEm, ChordAm };

// The strings' three chord tones and the bass's root and fifth for each chord.
const struct {
    int tones[3];
    int root, fifth;
} tuneChords[] = {
    { { 55, 59, 62 }, 43, 38 }, // G
    { { 55, 60, 64 }, 48, 43 }, // C
    { { 54, 57, 62 }, 38, 45 }, // D
    { { 55, 59, 64 }, 40, 47 }, // E minor
    { { 57, 60, 64 }, 45, 40 }, // A minor
};

// Three phrases of eight bars in G: the first states the tune, the second answers it a
// little higher, the third climbs to the top E and hangs on the D chord that leads back to
// the first bar.
const TuneBar tune[] = {
    { ChordG, { { 62, 1 }, { 67, 1 }, { 71, 2 } } },
    { ChordG, { { 69, 1 }, { 67, 1 }, { 62, 2 } } },
    { ChordC, { { 64, 1 }, { 67, 1 }, { 72, 1.5 }, { 71, 0.5 } } },
    { ChordG, { { 71, 3 }, { 0, 1 } } },
    { ChordD, { { 69, 1 }, { 66, 1 }, { 62, 1 }, { 66, 1 } } },
    { ChordD, { { 69, 2 }, { 71, 1 }, { 69, 1 } } },
    { ChordG, { { 67, 1.5 }, { 69, 0.5 }, { 71, 1 }, { 62, 1 } } },
    { ChordG, { { 67, 3 }, { 0, 1 } } },

    { ChordG, { { 62, 1 }, { 67, 1 }, { 71, 1 }, { 74, 1 } } },
    { ChordEm, { { 76, 2 }, { 74, 1 }, { 71, 1 } } },
    { ChordC, { { 72, 1 }, { 76, 1 }, { 74, 1 }, { 72, 1 } } },
    { ChordG, { { 71, 2 }, { 67, 1 }, { 0, 1 } } },
    { ChordD, { { 69, 1 }, { 71, 0.5 }, { 69, 0.5 }, { 66, 1 }, { 62, 1 } } },
    { ChordC, { { 64, 1 }, { 67, 1 }, { 72, 2 } } },
    { ChordG, { { 71, 1 }, { 69, 1 }, { 67, 1 }, { 69, 1 } } },
    { ChordG, { { 67, 3 }, { 0, 1 } } },

    { ChordC, { { 0, 1 }, { 76, 1 }, { 76, 1 }, { 74, 1 } } },
    { ChordC, { { 72, 2 }, { 67, 2 } } },
    { ChordG, { { 71, 1 }, { 74, 1 }, { 71, 1 }, { 67, 1 } } },
    { ChordEm, { { 64, 2 }, { 67, 1 }, { 71, 1 } } },
    { ChordAm, { { 69, 1.5 }, { 72, 0.5 }, { 76, 1 }, { 72, 1 } } },
    { ChordD, { { 74, 2 }, { 72, 1 }, { 69, 1 } } },
    { ChordG, { { 71, 1 }, { 67, 1 }, { 69, 1 }, { 71, 1 } } },
    { ChordD, { { 69, 3 }, { 0, 1 } } },
};

// The tune: 24 bars of four beats at 84 a minute (about 69 s), stereo. The strings pick
// the chord in eighths, the bass walks root and fifth on the first and third beats, and the
// reed sings the phrases above them; timings and touch vary a little from note to note, as
// a player's would.
std::vector<float> MakeTune()
{
    const double beat = 60.0 / 84.0;
    const int numBars = int(sizeof(tune) / sizeof(tune[0]));
    LoopBuffer out(Frames(numBars * 4 * beat), 2);
    const Pan strings(-0.4f), bass(0.0f, 0.65f), reed(0.3f, 0.75f);
    // Which chord tone each eighth picks (-1: the bass's beat); the last phrase rolls
    // the other way.
    const int picking[2][8] = { { -1, 0, 1, 2, -1, 1, 2, 1 }, { -1, 2, 1, 0, -1, 2, 1, 2 } };
    for (int bar = 0; bar < numBars; ++bar) {
        const auto& chord = tuneChords[tune[bar].chord];
        const double barStart = bar * 4 * beat;
        for (int eighth = 0; eighth < 8; ++eighth) {
            const uint32_t seed = uint32_t(bar * 8 + eighth);
            const double late = 0.012 * (UiArt::HashUnit(seed, 1, 101) - 0.5);
            const long start = Frames(barStart + eighth * 0.5 * beat + late);
            const int pick = picking[bar >= 16 ? 1 : 0][eighth];
            if (pick < 0) {
                const int key = eighth == 0 ? chord.root : chord.fifth;
                Pluck(out, bass.gains, start, KeyHz(key), 0.9f, 2.6, seed + 500);
            } else {
                const float touch = (eighth % 2 ? 0.42f : 0.55f) + 0.1f * UiArt::HashUnit(seed, 2, 102);
                Pluck(out, strings.gains, start, KeyHz(chord.tones[pick]), touch, 2.2, seed);
            }
        }
        double at = 0;
        for (const auto& note : tune[bar].notes) {
            if (note.beats <= 0)
                break;
            if (note.key > 0) {
                const float accent = at == 0 ? 1.0f : at == 2 ? 0.9f : 0.8f;
                Reed(out, reed.gains, Frames(barStart + at * beat), Frames(note.beats * beat * 0.94), KeyHz(note.key),
                     accent, uint32_t(bar * 8 + int(at * 2)));
            }
            at += note.beats;
        }
    }
    AddRoom(out, 0.6f, 1.0);
    out.Normalise(0.7f);
    return out.samples;
}

// The saloon's piano ----------------------------------------------------------------------

// A note of an upright that nobody has tuned for years: three strings a key, each off by
// its own few cents, so every note beats; slightly stretched partials, the hammer's thump,
// and the damper when the key comes up.
void PianoNote(LoopBuffer& out, long start, double beats, double beat, int key, float loudness)
{
    const float gains[1] = { loudness };
    const long damp = Frames(beats * beat);
    const double hz = KeyHz(key);
    const double ring = 2.6 * std::pow(0.5, (key - 48) / 24.0); // low notes ring longer
    for (int string = 0; string < 3; ++string) {
        const double cents = 14.0 * (UiArt::HashUnit(uint32_t(key), uint32_t(string), 201) - 0.5) + (string - 1) * 3.0;
        const double stringHz = hz * std::pow(2.0, cents / 1200.0);
        for (int n = 1; n <= 9; ++n) {
            const double stretch = std::sqrt(1.0 + 0.0004 * n * n);
            const double amplitude = 0.33 / std::pow(double(n), 1.3) * (n == 1 ? 1.0 : 0.6 + 0.4 * loudness);
            Partial(out, gains, start, Frames(ring * 2.5), stringHz * n * stretch, amplitude, ring / (1 + 0.45 * (n - 1)),
                    damp, 0.09);
        }
    }
    BandFilter thump;
    for (long n = 0; n < Frames(0.03); ++n)
        out.Add(start + n, 0,
                float(0.25 * loudness * thump.Step(Noise(uint32_t(n), uint32_t(start), 202), hz * 2, 1.0) *
                      std::exp(-double(n) / Frames(0.006))));
}

// The piano's chords: the stride's low note on beats one and three, the chord on two and
// four.
const struct {
    int root, low;
    int tones[3];
} pianoChords[] = {
    { 48, 43, { 52, 55, 60 } }, // C
    { 41, 48, { 53, 57, 60 } }, // F
    { 45, 40, { 55, 57, 61 } }, // A7
    { 38, 45, { 54, 57, 60 } }, // D7
    { 43, 38, { 53, 55, 59 } }, // G7
};

enum PianoChord { PianoC, PianoF, PianoA7, PianoD7, PianoG7 };

// The right hand, bar by bar: (start in beats, key, length in beats); the tune leans on the
// off-beats as a rag does.
const struct {
    int chord;
    struct {
        double at;
        int key;
        double beats;
    } notes[7];
} rag[] = {
    { PianoC, { { 0, 76, 0.5 }, { 0.5, 79, 1 }, { 1.5, 76, 0.5 }, { 2, 72, 0.5 }, { 2.5, 76, 1 }, { 3.5, 79, 0.5 } } },
    { PianoC, { { 0, 81, 0.5 }, { 0.5, 79, 0.5 }, { 1, 76, 1 }, { 2, 72, 0.5 }, { 2.5, 74, 0.5 }, { 3, 76, 1 } } },
    { PianoF, { { 0, 77, 0.5 }, { 0.5, 81, 1 }, { 1.5, 77, 0.5 }, { 2, 72, 0.5 }, { 2.5, 77, 1 }, { 3.5, 81, 0.5 } } },
    { PianoF, { { 0, 84, 1 }, { 1, 81, 0.5 }, { 1.5, 77, 1 }, { 2.5, 76, 0.5 }, { 3, 74, 1 } } },
    { PianoC, { { 0, 72, 0.5 }, { 0.5, 76, 0.5 }, { 1, 79, 0.5 }, { 1.5, 84, 1 }, { 2.5, 79, 0.5 }, { 3, 76, 1 } } },
    { PianoA7, { { 0, 73, 0.5 }, { 0.5, 76, 1 }, { 1.5, 79, 0.5 }, { 2, 81, 1 }, { 3, 79, 0.5 }, { 3.5, 76, 0.5 } } },
    { PianoD7, { { 0, 78, 0.5 }, { 0.5, 81, 1 }, { 1.5, 78, 0.5 }, { 2, 74, 0.5 }, { 2.5, 72, 1 }, { 3.5, 74, 0.5 } } },
    { PianoG7, { { 0, 79, 1 }, { 1, 77, 0.5 }, { 1.5, 74, 1 }, { 2.5, 71, 0.5 }, { 3, 67, 1 } } },
};

// The rag twice round (16 bars at 100 a minute, 38.4 s, mono): the second time the right
// hand plays an octave up in the middle bars and the left hand walks up into the loop.
std::vector<float> MakePiano()
{
    const double beat = 0.6;
    const int numBars = int(sizeof(rag) / sizeof(rag[0]));
    LoopBuffer out(Frames(2 * numBars * 4 * beat), 1);
    for (int round = 0; round < 2; ++round)
        for (int bar = 0; bar < numBars; ++bar) {
            const double barStart = (round * numBars + bar) * 4 * beat;
            const auto& chord = pianoChords[rag[bar].chord];
            const bool walkUp = round == 1 && bar == numBars - 1;
            for (int b = 0; b < 4; ++b) {
                const long start = Frames(barStart + b * beat);
                if (b % 2 == 0) {
                    const int low = walkUp ? (b == 0 ? 43 : 45) : (b == 0 ? chord.root : chord.low);
                    PianoNote(out, start, 0.8, beat, low, 0.8f);
                    PianoNote(out, start, 0.8, beat, low - 12, 0.45f);
                } else if (walkUp && b == 3) {
                    PianoNote(out, start, 0.9, beat, 47, 0.8f);
                } else {
                    for (int t = 0; t < 3; ++t)
                        PianoNote(out, start + Frames(0.008 * t), 0.45, beat, chord.tones[t], 0.45f);
                }
            }
            const int lift = round == 1 && (bar == 4 || bar == 5) ? 12 : 0;
            for (const auto& note : rag[bar].notes) {
                if (note.beats <= 0)
                    break;
                const float touch = 0.65f + 0.2f * UiArt::HashUnit(uint32_t(bar), uint32_t(note.at * 2), 203 + uint32_t(round));
                PianoNote(out, Frames(barStart + note.at * beat), note.beats * 0.9, beat, note.key + lift, touch);
            }
        }
    out.Normalise(0.7f);
    return out.samples;
}

// The bell and the wind -------------------------------------------------------------------

// The church bell, struck once and left to ring out (14 s, mono). A bell's partials are
// not harmonics: the hum an octave below, the minor-third tierce, the quint, the nominal an
// octave above and a few bright ones over it, each split in two a fraction of a hertz apart
// (the bell is never quite round), which gives the slow wavering of a real bell.
std::vector<float> MakeBell()
{
    static const struct {
        double ratio, amplitude, tau;
    } partials[] = { { 0.5, 0.55, 4.0 }, { 1.0, 0.45, 2.6 },  { 1.19, 0.4, 2.2 },  { 1.505, 0.18, 1.4 },
                     { 2.0, 0.45, 1.7 }, { 2.51, 0.22, 1.0 }, { 2.66, 0.14, 0.8 }, { 3.01, 0.12, 0.7 },
                     { 4.17, 0.08, 0.45 }, { 5.43, 0.05, 0.3 } };
    const double strike = 392.0;
    LoopBuffer out(Frames(14.0), 1);
    const float gains[1] = { 1.0f };
    const long length = Frames(14.0);
    for (const auto& p : partials)
        for (int half = 0; half < 2; ++half)
            Partial(out, gains, 0, length, strike * p.ratio + (half ? 0.35 : -0.35) * p.ratio, p.amplitude * 0.5, p.tau,
                    length, p.tau);
    // The clapper's knock.
    BandFilter knock;
    for (long n = 0; n < Frames(0.05); ++n)
        out.Add(n, 0, float(0.5 * knock.Step(Noise(uint32_t(n), 0, 301), 1800, 0.9) * std::exp(-double(n) / Frames(0.008))));
    // What still rings at the end fades out, so the file ends in silence.
    const long fade = Frames(3.0);
    for (long n = length - fade; n < length; ++n)
        out.samples[size_t(n)] *= float(0.5 + 0.5 * std::cos(Pi * double(n - (length - fade)) / fade));
    out.Normalise(0.8f);
    return out.samples;
}

// A gust of wind: noise through a band whose centre rises with the gust's strength, over a
// low rumble, optionally with the whistle of a gap in the boards. `strength(t)` shapes it
// from silence to silence.
template <typename Shape>
std::vector<float> MakeGust(double seconds, uint32_t seed, double whistle, Shape strength)
{
    LoopBuffer out(Frames(seconds), 1);
    BandFilter hiss, rumble, whistleBand;
    double flutter = 0;
    for (long n = 0; n < out.frames; ++n) {
        const double t = double(n) / Rate;
        // A slow random wobble on top of the gust's shape: the wind is never even.
        flutter += 0.0003 * (Noise(uint32_t(n / 512), 1, seed) - flutter);
        const double s = std::max(0.0, strength(t) * (1.0 + 1.5 * flutter));
        const double white = Noise(uint32_t(n), 2, seed);
        double value = 0.9 * hiss.Step(white, 300 + 900 * s, 0.9) + 1.3 * rumble.Step(white, 90 + 60 * s, 1.2);
        value += whistle * s * s * whistleBand.Step(white, 780 + 260 * s, 0.04);
        out.samples[size_t(n)] = float(value * s);
    }
    out.Normalise(0.6f);
    return out.samples;
}

// Smooth rise from 0 to 1 over [from, to].
double Rise(double t, double from, double to)
{
    if (t <= from)
        return 0;
    if (t >= to)
        return 1;
    return 0.5 - 0.5 * std::cos(Pi * (t - from) / (to - from));
}

// The first gust swells slowly and dies away longer (7.5 s); the second comes in two
// pushes, the later one stronger, and whistles (9 s).
std::vector<float> MakeWindOne()
{
    return MakeGust(7.5, 401, 0.0, [](double t) { return Rise(t, 0.0, 3.0) * (1.0 - Rise(t, 3.2, 7.5)); });
}

std::vector<float> MakeWindTwo()
{
    return MakeGust(9.0, 402, 0.12, [](double t) {
        const double first = 0.6 * Rise(t, 0.0, 1.8) * (1.0 - Rise(t, 1.8, 4.2));
        const double second = Rise(t, 3.0, 5.4) * (1.0 - Rise(t, 5.6, 9.0));
        return first + second;
    });
}

// The projector and the windmill -------------------------------------------------------------

// The projector: a claw pulling the film 24 times a second (a bright click, and the
// shutter's softer one just after), the gate's rustle fluttering with the shutter blades,
// the motor's hum and whine; the motor's speed wavers slightly, and all of it comes round
// exactly after four seconds (96 frames), mono.
std::vector<float> MakeProjector()
{
    LoopBuffer out(4 * Rate, 1);
    std::vector<float> pushes(size_t(out.frames), 0.0f);
    for (int click = 0; click < 96; ++click) {
        const double at = (click + 0.12 * std::sin(2 * Pi * click / 48.0)) / 24.0;
        const long start = Frames(at);
        const float loudness = 0.7f + 0.3f * UiArt::HashUnit(uint32_t(click), 7, 71);
        pushes[size_t(start % out.frames)] += loudness;
        pushes[size_t((start + Frames(0.009)) % out.frames)] += 0.35f * loudness;
    }
    // Twice round so that the resonances of the last clicks ring into the first ones.
    Resonator claw(2600, 0.004), body(700, 0.012);
    for (int round = 0; round < 2; ++round)
        for (long n = 0; n < out.frames; ++n) {
            const double push = pushes[size_t(n)];
            const double value = claw.Step(push * 6) + body.Step(push * 3);
            if (round == 1)
                out.samples[size_t(n)] = float(value);
        }
    BandFilter rustle;
    for (long n = 0; n < out.frames; ++n) {
        const double t = double(n) / Rate;
        const double shutter = 0.6 + 0.4 * std::sin(2 * Pi * 48 * t);
        const double hum = 0.10 * std::sin(2 * Pi * 96 * t) + 0.05 * std::sin(2 * Pi * 192 * t) +
                           0.015 * std::sin(2 * Pi * 1152 * t) * (1 + 0.3 * std::sin(2 * Pi * 0.5 * t));
        out.samples[size_t(n)] += float(hum + 0.5 * shutter * rustle.Step(Noise(uint32_t(n), 1, 73), 3000, 0.8));
    }
    out.Normalise(0.6f);
    return out.samples;
}

// The windmill's creak: the wheel's shaft turning in a dry bearing. Each creak is a
// stick-slip run of small jolts, their rate sliding up and down, ringing the timber's
// resonances; a knock of the pump rod follows. Two turns of four seconds with creaks of
// their own shape, mono.
std::vector<float> MakeCreak()
{
    LoopBuffer out(8 * Rate, 1);
    std::vector<float> jolts(size_t(out.frames), 0.0f);
    const struct {
        double start, seconds, lowHz, highHz;
    } creaks[] = { { 0.4, 1.3, 45, 160 }, { 4.3, 1.0, 60, 210 }, { 6.1, 0.5, 90, 140 } };
    uint32_t count = 0;
    for (const auto& creak : creaks) {
        double t = 0;
        while (t < creak.seconds) {
            const double shape = std::sin(Pi * t / creak.seconds);
            const double rate = creak.lowHz + (creak.highHz - creak.lowHz) * shape;
            const double jitter = 1.0 + 0.25 * Noise(count, 1, 81);
            jolts[size_t(Frames(creak.start + t) % out.frames)] += float(shape * (0.7 + 0.3 * Noise(count, 2, 82)));
            t += jitter / rate;
            ++count;
        }
    }
    for (double knock : { 2.2, 6.2 })
        jolts[size_t(Frames(knock))] += 2.5f;
    Resonator low(380, 0.02), middle(1050, 0.012), high(2300, 0.006), thud(110, 0.05);
    for (int round = 0; round < 2; ++round)
        for (long n = 0; n < out.frames; ++n) {
            const double push = jolts[size_t(n)];
            const double creak = push < 2 ? push : 0, knock = push >= 2 ? push : 0;
            const double value = low.Step(creak * 8) + middle.Step(creak * 6) + high.Step(creak * 3) + thud.Step(knock * 4);
            if (round == 1)
                out.samples[size_t(n)] = float(value);
        }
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
        { "music.ogg", Encode(MakeTune(), 2, 0.25f) },
        { "projector.ogg", Encode(MakeProjector(), 1, 0.1f) },
        { "windmill.ogg", Encode(MakeCreak(), 1, 0.1f) },
        { "bell.ogg", Encode(MakeBell(), 1, 0.1f) },
        { "piano.ogg", Encode(MakePiano(), 1, 0.2f) },
        { "wind1.ogg", Encode(MakeWindOne(), 1, 0.0f) },
        { "wind2.ogg", Encode(MakeWindTwo(), 1, 0.0f) },
    };
    for (const Sound& sound : sounds)
        if (sound.ogg.empty())
            return {};
    return sounds;
}

} // namespace Town

} // namespace Vorn
