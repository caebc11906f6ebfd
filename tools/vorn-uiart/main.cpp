// vorn-uiart: draws the pictures of the saver's user-interface archive into a folder,
// ready for "vorn-rar pack". Run at build time; the same build always writes the same bytes.
//   vorn-uiart DIR
// The folder is created when missing. The JPEG codec passes its output through a temporary
// file in the current directory, so run it from a writable one.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "engine/core/Engine.h"
#include "engine/core/Status.h"
#include "engine/core/String.h"
#include "engine/resources/CodecManager.h"
#include "tools/vorn-uiart/UiArt.h"

using namespace Vorn;

namespace {

const char* const imageCodecs[] = { "BMPImageCodec", "JPGImageCodec", "TGAImageCodec" };

int Run(const char* folder)
{
    if (mkdir(folder, 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "vorn-uiart: cannot create folder %s: %s\n", folder, std::strerror(errno));
        return 1;
    }
    for (const char* codec : imageCodecs)
        if (CodecManager::LoadCodec(String(codec)) != 0) {
            std::fprintf(stderr, "vorn-uiart: the engine has no %s\n", codec);
            return 1;
        }
    const char* failed = nullptr;
    const int status = UiArt::WritePictures(folder, &failed);
    if (status != 0) {
        std::fprintf(stderr, "vorn-uiart: cannot write %s/%s%s\n", folder, failed ? failed : "",
                     status == StatusNoMemory ? ": out of memory" : "");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorn-uiart DIR\n");
        return 2;
    }
    if (Engine::Initialize() != 0) {
        std::fprintf(stderr, "vorn-uiart: the engine did not start\n");
        return 1;
    }
    const int status = Run(argv[1]);
    Engine::Shutdown();
    return status;
}
