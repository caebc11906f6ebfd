// Fuzz target for the audio library's Ogg Vorbis streams from memory: any bytes offered as a
// plain stream and as a looping 3D one, each played for a third of a second of output. A
// stream may be refused; whatever is accepted must decode and mix within the block and stop
// or loop without hanging.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audiolib/core/SoundMixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    static const uint8_t empty = 0;
    static std::vector<int16_t> out(size_t(Vorn::SoundMixer::MaxBlockFrames) * 2);
    for (uint32_t flags : {0u, uint32_t(Vorn::SoundFlag3D | Vorn::SoundFlagLoop)}) {
        Vorn::SoundMixer mixer;
        Vorn::SoundHandle handle = 0;
        Vorn::SoundError error =
            mixer.CreateStream(size ? data : &empty, 0, uint32_t(size), flags, handle);
        if ((error == Vorn::SoundErrorNone) != (handle != 0))
            __builtin_trap(); // a handle exactly when the stream was accepted
        if (!handle)
            continue;
        mixer.SetAttributes(handle, 30000, 100, -101); // resampled, not a plain copy
        mixer.Play(handle, true);
        for (int block = 0; block < 4; ++block)
            mixer.Mix(out.data(), Vorn::SoundMixer::MaxBlockFrames);
        mixer.Play(handle, true);
        mixer.Mix(out.data(), 512);
    }
    return 0;
}
