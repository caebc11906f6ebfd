// vorn-town: builds the town scene with the engine's own classes and writes it, with the
// pictures it needs, into a folder ready for "vorn-rar pack" as the saver's scene archive.
// Run at build time; the same build always writes the same bytes.
//   vorn-town DIR
// The folder is created when missing; the scene goes to DIR/Main.STR and its pictures to
// DIR/Textures. The JPEG codec passes its output through a temporary file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "engine/core/Engine.h"
#include "engine/core/String.h"
#include "engine/resources/CodecManager.h"
#include "tools/vorn-town/Town.h"

using namespace Vorn;

namespace {

const char* const imageCodecs[] = { "JPGImageCodec", "TGAImageCodec" };

int Run(const char* folder)
{
    if (mkdir(folder, 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "vorn-town: cannot create folder %s: %s\n", folder, std::strerror(errno));
        return 1;
    }
    for (const char* codec : imageCodecs)
        if (CodecManager::LoadCodec(String(codec)) != 0) {
            std::fprintf(stderr, "vorn-town: the engine has no %s\n", codec);
            return 1;
        }
    const char* failed = nullptr;
    if (Town::Write(folder, &failed) != 0) {
        std::fprintf(stderr, "vorn-town: cannot write %s/%s\n", folder, failed ? failed : "");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorn-town DIR\n");
        return 2;
    }
    if (Engine::Initialize() != 0) {
        std::fprintf(stderr, "vorn-town: the engine did not start\n");
        return 1;
    }
    const int status = Run(argv[1]);
    Engine::Shutdown();
    return status;
}
