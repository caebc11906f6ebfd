// The saver's resources read and replaced without Windows: a program's resource tree
// written into a new section reads back the same, a second swap of a swapped program
// works, and damaged programs are refused with an error instead of a read outside them.
// (Windows' own loader reading a swapped saver is tested under Wine.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ResourceNumbers.h"
#include "tools/vorn-scr/PeResources.h"

using namespace VornScr;

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// The smallest 64-bit program shape that carries resources: headers of 0x400 bytes with
// room for more section headers, and one data section.
std::vector<uint8_t> MinimalProgram()
{
    std::vector<uint8_t> image(0x600, 0);
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, 0x80);
    std::memcpy(&image[0x80], "PE\0\0", 4);
    const size_t file = 0x84, optional = file + 20;
    Put16(image, file, 0x8664);
    Put16(image, file + 2, 1);                 // one section
    Put16(image, file + 16, 240);              // optional header size
    Put16(image, optional, 0x20B);             // PE32+
    Put32(image, optional + 32, 0x1000);       // section alignment
    Put32(image, optional + 36, 0x200);        // file alignment
    Put32(image, optional + 56, 0x2000);       // image size
    Put32(image, optional + 60, 0x400);        // header size
    Put32(image, optional + 108, 16);          // data directories
    const size_t section = optional + 240;
    std::memcpy(&image[section], ".data\0\0\0", 8);
    Put32(image, section + 8, 0x10);
    Put32(image, section + 12, 0x1000);
    Put32(image, section + 16, 0x200);
    Put32(image, section + 20, 0x400);
    return image;
}

Resource Make(ResourceName type, ResourceName name, uint16_t language, std::vector<uint8_t> data)
{
    Resource r;
    r.type = type;
    r.name = name;
    r.language = language;
    r.codePage = 1251;
    r.data = std::move(data);
    return r;
}

std::vector<Resource> SampleResources()
{
    const ResourceName media = ResourceName::Text("MEDIADATA");
    return { Make(media, ResourceName::Number(VORN_RESOURCE_SCENE_ARCHIVE), 1033, { 1, 2, 3, 4, 5 }),
             Make(media, ResourceName::Number(VORN_RESOURCE_UI_ARCHIVE), 1033, std::vector<uint8_t>(300, 7)),
             Make(media, ResourceName::Number(VORN_RESOURCE_DEFAULTS), 0, { 9 }),
             Make(media, ResourceName::Number(VORN_RESOURCE_DEFAULTS), 1049, { 10, 11 }),
             Make(ResourceName::Text("BASS"), ResourceName::Number(VORN_RESOURCE_AUDIO_LIBRARY), 0, {}),
             Make(ResourceName::Number(5), ResourceName::Text("Settings"), 1049, { 42 }) };
}

void ExpectSame(const std::vector<Resource>& read, std::vector<Resource> expected)
{
    ASSERT_EQ(read.size(), expected.size());
    for (const Resource& e : expected) {
        bool found = false;
        for (const Resource& r : read)
            if (r.type == e.type && r.name == e.name && r.language == e.language) {
                found = true;
                EXPECT_EQ(r.data, e.data) << TypeName(e.type) << " " << e.name.ToString();
                EXPECT_EQ(r.codePage, e.codePage);
            }
        EXPECT_TRUE(found) << TypeName(e.type) << " " << e.name.ToString() << " " << e.language;
    }
}

} // namespace

TEST(ScrToolTest, ResourcesWrittenIntoANewSectionReadBackTheSameTwice)
{
    std::vector<uint8_t> once, twice;
    std::vector<Resource> read;
    std::string error;
    ASSERT_TRUE(ReadResources(MinimalProgram(), read, error)) << error;
    EXPECT_TRUE(read.empty());
    ASSERT_TRUE(WriteResources(MinimalProgram(), SampleResources(), once, error)) << error;
    ASSERT_TRUE(ReadResources(once, read, error)) << error;
    ExpectSame(read, SampleResources());
    // The original bytes are kept; the section goes after the image and the file.
    const std::vector<uint8_t> original = MinimalProgram();
    EXPECT_TRUE(std::equal(original.begin() + 0x400, original.end(), once.begin() + 0x400));
    EXPECT_EQ(once[0x84 + 2], 2);

    std::vector<Resource> changed = SampleResources();
    changed[0].data.assign(70000, 0xAB);
    ASSERT_TRUE(WriteResources(once, changed, twice, error)) << error;
    ASSERT_TRUE(ReadResources(twice, read, error)) << error;
    ExpectSame(read, changed);
    EXPECT_EQ(twice[0x84 + 2], 3);
}

TEST(ScrToolTest, DamagedProgramsAreRefusedWithAReason)
{
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(WriteResources(MinimalProgram(), SampleResources(), good, error)) << error;
    const size_t tree = 0x600; // where the appended resource section starts in the file
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({ "empty", {} });
    cases.push_back({ "cut in the headers", std::vector<uint8_t>(good.begin(), good.begin() + 0x90) });
    cases.push_back({ "cut in the resource tree", std::vector<uint8_t>(good.begin(), good.begin() + tree + 20) });
    std::vector<uint8_t> loop = good;
    Put32(loop, tree + 16 + 4, 0x80000000u); // the first type's directory is the root again
    cases.push_back({ "tree loops back to its root", loop });
    std::vector<uint8_t> huge = good;
    Put16(huge, tree + 14, 0xFFFF); // more entries than the section holds
    cases.push_back({ "entry count past the section", huge });
    std::vector<uint8_t> far = good;
    Put32(far, 0x84 + 20 + 112 + 16 + 4, 0x7FFFFFFF); // resource directory size
    cases.push_back({ "resource directory past the image", far });
    for (const Case& c : cases) {
        std::vector<Resource> read;
        error.clear();
        EXPECT_FALSE(ReadResources(c.bytes, read, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // Every cut of the file either reads or fails with a reason; none reads outside it.
    for (size_t size = 0; size < good.size(); size += 37) {
        std::vector<Resource> read;
        error.clear();
        if (!ReadResources(std::vector<uint8_t>(good.begin(), good.begin() + long(size)), read, error)) {
            EXPECT_FALSE(error.empty()) << size;
        }
    }
}

TEST(ScrToolTest, ProgramWithoutRoomForASectionHeaderIsRefused)
{
    std::vector<uint8_t> crowded = MinimalProgram();
    Put32(crowded, 0x84 + 20 + 60, 0x160); // headers end right after the section table
    Put32(crowded, 0x84 + 20 + 240 + 20, 0x160);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(WriteResources(crowded, SampleResources(), out, error));
    EXPECT_NE(error.find("no room"), std::string::npos) << error;
}
