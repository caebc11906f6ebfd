// The town's sounds, synthesised from fixed numbers and encoded as Ogg Vorbis: every build
// writes the same bytes. Each sound loops without a seam: whatever rings past its end is
// folded back onto its start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Vorn {

namespace Town {

struct Sound {
    const char* file;       // under Sounds/ in the archive
    std::vector<uint8_t> ogg;
};

// In this order: the tune (plucked strings and a reed voice over a slow walk of chords),
// the projector's rattle, the windmill's creak, which all loop; the church bell, struck once
// and ringing out to silence; the saloon piano's rag, looping; two gusts of wind, each from
// silence to silence. An empty list when the encoder fails.
std::vector<Sound> MakeSounds();

} // namespace Town

} // namespace Vorn
