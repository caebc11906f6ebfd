// vorn-scr: looks into a built saver and swaps the archives it carries, so that a content
// author can try a scene without compiling.
//   vorn-scr list IN.scr
//   vorn-scr swap IN.scr OUT.scr --media FILE.rar2 [--ui FILE.rar2]
// list prints one line per resource: type, name, language and size in bytes. swap writes a
// copy of IN.scr whose "MEDIADATA" resources VORN_RESOURCE_SCENE_ARCHIVE (the scene archive)
// and, with --ui, VORN_RESOURCE_UI_ARCHIVE (the interface archive) hold the given files;
// every other resource stays as it was.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PeResources.h"
#include "engine/core/ResourceNumbers.h"

using namespace VornScr;

namespace {

constexpr uint16_t MediaArchiveNumber = VORN_RESOURCE_SCENE_ARCHIVE;
constexpr uint16_t UiArchiveNumber = VORN_RESOURCE_UI_ARCHIVE;

int Usage()
{
    std::fprintf(stderr, "usage: vorn-scr list IN.scr\n"
                         "       vorn-scr swap IN.scr OUT.scr --media FILE.rar2 [--ui FILE.rar2]\n");
    return 2;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vorn-scr: cannot open %s\n", path.c_str());
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::fprintf(stderr, "vorn-scr: cannot read %s\n", path.c_str());
        return false;
    }
    return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "vorn-scr: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool Load(const std::string& path, std::vector<uint8_t>& image, std::vector<Resource>& resources)
{
    std::string error;
    if (!ReadFile(path, image))
        return false;
    if (!ReadResources(image, resources, error)) {
        std::fprintf(stderr, "vorn-scr: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

int List(const std::string& path)
{
    std::vector<uint8_t> image;
    std::vector<Resource> resources;
    if (!Load(path, image, resources))
        return 1;
    for (const Resource& r : resources)
        std::printf("%s %s %u %zu\n", TypeName(r.type).c_str(), r.name.ToString().c_str(), unsigned(r.language),
                    r.data.size());
    return 0;
}

// Replaces the data of MEDIADATA `number`; false when the saver has no such resource.
bool Replace(std::vector<Resource>& resources, uint16_t number, std::vector<uint8_t> data)
{
    const ResourceName type = ResourceName::Text("MEDIADATA");
    for (Resource& r : resources)
        if (r.type == type && r.name == ResourceName::Number(number)) {
            r.data = std::move(data);
            return true;
        }
    return false;
}

int Swap(const std::string& in, const std::string& out, const std::string& media, const std::string& ui)
{
    std::vector<uint8_t> image;
    std::vector<Resource> resources;
    if (!Load(in, image, resources))
        return 1;
    const struct {
        const std::string& file;
        uint16_t number;
    } swaps[] = { { media, MediaArchiveNumber }, { ui, UiArchiveNumber } };
    for (const auto& swap : swaps) {
        if (swap.file.empty())
            continue;
        std::vector<uint8_t> archive;
        if (!ReadFile(swap.file, archive))
            return 1;
        if (!Replace(resources, swap.number, std::move(archive))) {
            std::fprintf(stderr, "vorn-scr: %s has no MEDIADATA %u resource\n", in.c_str(), unsigned(swap.number));
            return 1;
        }
    }
    std::vector<uint8_t> written;
    std::string error;
    if (!WriteResources(image, resources, written, error)) {
        std::fprintf(stderr, "vorn-scr: %s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    return WriteFile(out, written) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "list")
        return List(args[1]);
    if (args.size() >= 5 && args[0] == "swap") {
        std::string media, ui;
        for (size_t i = 3; i + 1 < args.size(); i += 2) {
            if (args[i] == "--media")
                media = args[i + 1];
            else if (args[i] == "--ui")
                ui = args[i + 1];
            else
                return Usage();
        }
        if (media.empty() || (args.size() - 3) % 2 != 0)
            return Usage();
        return Swap(args[1], args[2], media, ui);
    }
    return Usage();
}
