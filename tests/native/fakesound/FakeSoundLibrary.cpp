// A stand-in for the audio library that the sound manager's native test carries as its
// resource: it exports the calls the manager's start-up and shut-down make and writes one line
// per call to the file VORN_FAKE_SOUND_CALLS names. VORN_FAKE_SOUND_VERSION and
// VORN_FAKE_SOUND_NO_DEVICE choose what it answers.
#include <cstdio>
#include <cstdlib>

namespace {

void Note(const char* format, double a = 0, double b = 0, double c = 0)
{
    const char* path = std::getenv("VORN_FAKE_SOUND_CALLS");
    if (std::FILE* file = path ? std::fopen(path, "a") : nullptr) {
        std::fprintf(file, format, a, b, c);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

bool NoDevice()
{
    return std::getenv("VORN_FAKE_SOUND_NO_DEVICE") != nullptr;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) unsigned BASS_GetVersion()
{
    Note("version");
    const char* version = std::getenv("VORN_FAKE_SOUND_VERSION");
    return version ? unsigned(std::strtoul(version, nullptr, 0)) : 0x20002u;
}

__attribute__((visibility("default"))) int BASS_Init(int device, unsigned frequency, unsigned flags, void* window,
                                                     const void*)
{
    Note("init %g %g %g", device, frequency, flags);
    Note(window ? "window" : "no window");
    return NoDevice() ? 0 : 1;
}

__attribute__((visibility("default"))) int BASS_GetDevice()
{
    return NoDevice() ? -1 : 1;
}

__attribute__((visibility("default"))) const char* BASS_GetDeviceDescription(int)
{
    return "Fake output";
}

__attribute__((visibility("default"))) int BASS_ErrorGetCode()
{
    return NoDevice() ? 1 : 0;
}

__attribute__((visibility("default"))) int BASS_Free()
{
    Note("free");
    return 1;
}

__attribute__((visibility("default"))) int BASS_Set3DFactors(float distance, float rollOff, float doppler)
{
    Note("factors %g %g %g", distance, rollOff, doppler);
    return 1;
}

__attribute__((visibility("default"))) void BASS_Apply3D()
{
    Note("apply");
}

} // extern "C"
