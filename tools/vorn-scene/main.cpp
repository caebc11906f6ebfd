// vorn-scene: looks into scene files with the engine's own loader, so a scene can be
// checked on a developer box exactly as the saver will read it.
//   vorn-scene dump FILE.STR            the object tree, one object a line
//   vorn-scene stats FILE.STR           object and class counts, the names the saver looks for
//   vorn-scene roundtrip IN.STR OUT.STR load and save again through the engine's stream
//   vorn-scene sample OUT.STR           write a small scene of every kind of node
// A file the engine refuses gives its warning and error lines on standard error and
// exit status 1. Output is UTF-8; the engine's names and messages are Windows-1251.
#include <cstdio>
#include <string>

#include "engine/core/Engine.h"
#include "engine/resources/CodecManager.h"
#include "tools/vorn-scene/SceneTool.h"

using namespace Vorn;

int main(int argc, char** argv)
{
    if (Engine::Initialize() != 0) {
        std::fprintf(stderr, "vorn-scene: the engine did not start\n");
        return 1;
    }
    std::string out;
    std::string err;
    // The pictures a scene holds are decoded as it loads.
    for (const char* codec : { "BMPImageCodec", "JPGImageCodec", "TGAImageCodec" })
        if (CodecManager::LoadCodec(String(codec)) != 0)
            err += std::string("vorn-scene: the engine has no ") + codec + "\n";
    const int status = SceneTool::Run(argc, argv, out, err);
    Engine::Shutdown();
    // Names may hold any byte, a zero among them.
    const std::string text = SceneTool::ToUtf8(out);
    const std::string errors = SceneTool::ToUtf8(err);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fwrite(errors.data(), 1, errors.size(), stderr);
    return status;
}
