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

// The tune (plucked strings and a reed voice over a slow walk of chords), the projector's
// rattle and the windmill's creak. An empty list when the encoder fails.
std::vector<Sound> MakeSounds();

} // namespace Town

} // namespace Vorn
