// Replays every file of a corpus folder through a fuzz target, so that the kept inputs
// run as ordinary regression tests in the sanitizer build.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>
#include <algorithm>

#include "tests/support/FileBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR...\n", argv[0]);
        return 2;
    }
    int replayed = 0;
    for (int arg = 1; arg < argc; ++arg) {
        DIR* dir = opendir(argv[arg]);
        if (!dir) {
            std::fprintf(stderr, "cannot open corpus %s\n", argv[arg]);
            return 1;
        }
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            std::vector<uint8_t> bytes;
            if (!VornTest::ReadFileBytes(std::string(argv[arg]) + "/" + name, bytes))
                continue;
            LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::printf("replayed %d inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
