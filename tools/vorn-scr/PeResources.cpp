#include "PeResources.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace VornScr {

namespace {

// --- Layout of the headers ------------------------------------------------------------------

constexpr uint16_t Pe32PlusMagic = 0x20B;
constexpr uint32_t FileHeaderSize = 20;
constexpr uint32_t SectionHeaderSize = 40;
constexpr uint32_t ResourceDirectoryIndex = 2;
// Offsets inside the optional header of a PE32+ program.
constexpr uint32_t SectionAlignmentAt = 32;
constexpr uint32_t FileAlignmentAt = 36;
constexpr uint32_t SizeOfInitializedDataAt = 8;
constexpr uint32_t SizeOfImageAt = 56;
constexpr uint32_t SizeOfHeadersAt = 60;
constexpr uint32_t CheckSumAt = 64;
constexpr uint32_t NumberOfRvaAndSizesAt = 108;
constexpr uint32_t DataDirectoriesAt = 112;
// Initialised data, readable.
constexpr uint32_t ResourceSectionFlags = 0x40000040;
// A resource tree has three levels: type, name, language.
constexpr int TreeDepth = 3;
constexpr size_t MaxEntries = 1 << 20;

struct Section {
    uint32_t virtualSize, virtualAddress, rawSize, rawPointer;
};

struct Headers {
    uint32_t fileHeaderAt = 0;
    uint32_t optionalAt = 0;
    uint32_t optionalSize = 0;
    uint32_t sectionTableAt = 0;
    uint16_t numSections = 0;
    std::vector<Section> sections;
    uint32_t resourceRva = 0;
    uint32_t resourceSize = 0;
};

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) { return uint32_t(Get16(b, at)) | uint32_t(Get16(b, at + 2)) << 16; }

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

bool Fits(const std::vector<uint8_t>& b, uint64_t at, uint64_t size) { return at <= b.size() && size <= b.size() - at; }

uint64_t AlignUp(uint64_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

bool ReadHeaders(const std::vector<uint8_t>& image, Headers& h, std::string& error)
{
    if (!Fits(image, 0, 0x40) || image[0] != 'M' || image[1] != 'Z') {
        error = "not a Windows program (no MZ header)";
        return false;
    }
    const uint32_t peAt = Get32(image, 0x3C);
    if (!Fits(image, peAt, 4 + FileHeaderSize) || std::memcmp(&image[peAt], "PE\0\0", 4) != 0) {
        error = "not a Windows program (no PE header)";
        return false;
    }
    h.fileHeaderAt = peAt + 4;
    h.numSections = Get16(image, h.fileHeaderAt + 2);
    h.optionalSize = Get16(image, h.fileHeaderAt + 16);
    h.optionalAt = h.fileHeaderAt + FileHeaderSize;
    if (!Fits(image, h.optionalAt, h.optionalSize) || h.optionalSize < DataDirectoriesAt ||
        Get16(image, h.optionalAt) != Pe32PlusMagic) {
        error = "not a 64-bit Windows program (PE32+)";
        return false;
    }
    const uint32_t numDirectories = Get32(image, h.optionalAt + NumberOfRvaAndSizesAt);
    if (numDirectories > ResourceDirectoryIndex &&
        DataDirectoriesAt + 8 * (ResourceDirectoryIndex + 1) <= h.optionalSize) {
        h.resourceRva = Get32(image, h.optionalAt + DataDirectoriesAt + 8 * ResourceDirectoryIndex);
        h.resourceSize = Get32(image, h.optionalAt + DataDirectoriesAt + 8 * ResourceDirectoryIndex + 4);
    }
    h.sectionTableAt = h.optionalAt + h.optionalSize;
    if (!Fits(image, h.sectionTableAt, uint64_t(h.numSections) * SectionHeaderSize)) {
        error = "the section table runs past the end of the file";
        return false;
    }
    for (uint16_t i = 0; i < h.numSections; ++i) {
        const size_t at = h.sectionTableAt + size_t(i) * SectionHeaderSize;
        h.sections.push_back(Section{ Get32(image, at + 8), Get32(image, at + 12), Get32(image, at + 16),
                                      Get32(image, at + 20) });
    }
    return true;
}

// The file bytes behind an address range of the loaded image, or null.
const uint8_t* MapRange(const std::vector<uint8_t>& image, const Headers& h, uint32_t rva, uint32_t size)
{
    for (const Section& s : h.sections) {
        if (rva < s.virtualAddress)
            continue;
        const uint64_t offset = uint64_t(rva) - s.virtualAddress;
        if (offset + size > s.rawSize || !Fits(image, uint64_t(s.rawPointer) + offset, size))
            continue;
        return image.data() + s.rawPointer + offset;
    }
    return nullptr;
}

// --- Reading the tree ---------------------------------------------------------------------------

struct TreeReader {
    const std::vector<uint8_t>& image;
    const Headers& headers;
    std::vector<uint8_t> tree; // the resource directory's bytes
    std::vector<Resource>& out;
    std::string& error;
    std::set<uint32_t> visited;
    size_t entries = 0;

    bool NameAt(uint32_t field, ResourceName& name)
    {
        if (!(field & 0x80000000u)) {
            name = ResourceName::Number(uint16_t(field));
            return true;
        }
        const uint32_t at = field & 0x7FFFFFFFu;
        if (!Fits(tree, at, 2) || !Fits(tree, uint64_t(at) + 2, uint64_t(Get16(tree, at)) * 2)) {
            error = "a resource name lies outside the resource section";
            return false;
        }
        name.isNumber = false;
        name.text.clear();
        for (uint32_t i = 0; i < Get16(tree, at); ++i)
            name.text.push_back(char16_t(Get16(tree, at + 2 + 2 * i)));
        return true;
    }

    bool Directory(uint32_t at, int level, Resource& path)
    {
        if (!visited.insert(at).second) {
            error = "the resource tree refers back to itself";
            return false;
        }
        if (!Fits(tree, at, 16)) {
            error = "a resource directory lies outside the resource section";
            return false;
        }
        const uint32_t count = uint32_t(Get16(tree, at + 12)) + Get16(tree, at + 14);
        if (!Fits(tree, uint64_t(at) + 16, uint64_t(count) * 8)) {
            error = "a resource directory's entries lie outside the resource section";
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (++entries > MaxEntries) {
                error = "too many resource entries";
                return false;
            }
            const uint32_t entryAt = at + 16 + 8 * i;
            const uint32_t target = Get32(tree, entryAt + 4);
            ResourceName name;
            if (!NameAt(Get32(tree, entryAt), name))
                return false;
            if (level == 0)
                path.type = name;
            else if (level == 1)
                path.name = name;
            else
                path.language = name.isNumber ? name.number : 0;
            const bool isDirectory = (target & 0x80000000u) != 0;
            if (isDirectory != (level + 1 < TreeDepth)) {
                error = "the resource tree is not three levels deep";
                return false;
            }
            if (isDirectory) {
                if (!Directory(target & 0x7FFFFFFFu, level + 1, path))
                    return false;
                continue;
            }
            if (!Fits(tree, target, 16)) {
                error = "a resource data entry lies outside the resource section";
                return false;
            }
            const uint32_t dataRva = Get32(tree, target);
            const uint32_t size = Get32(tree, target + 4);
            const uint8_t* data = MapRange(image, headers, dataRva, size);
            if (!data) {
                error = "a resource's data lies outside the file: " + TypeName(path.type) + " " + path.name.ToString();
                return false;
            }
            path.codePage = Get32(tree, target + 8);
            path.data.assign(data, data + size);
            out.push_back(path);
        }
        return true;
    }
};

// --- Writing the tree ---------------------------------------------------------------------------

// Windows looks names up in order: named entries first, by their upper-case text, then
// numbers ascending.
bool NameBefore(const ResourceName& a, const ResourceName& b)
{
    if (a.isNumber != b.isNumber)
        return !a.isNumber;
    if (a.isNumber)
        return a.number < b.number;
    auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    return std::lexicographical_compare(a.text.begin(), a.text.end(), b.text.begin(), b.text.end(),
                                        [&](char16_t x, char16_t y) { return upper(x) < upper(y); });
}

struct NameLess {
    bool operator()(const ResourceName& a, const ResourceName& b) const { return NameBefore(a, b); }
};

using Languages = std::map<uint16_t, const Resource*>;
using Names = std::map<ResourceName, Languages, NameLess>;
using Types = std::map<ResourceName, Names, NameLess>;

std::vector<uint8_t> BuildTree(const std::vector<Resource>& resources, uint32_t sectionRva)
{
    Types types;
    for (const Resource& r : resources)
        types[r.type][r.name][r.language] = &r;

    // Sizes first: directories, then name strings, then data entries, then the data.
    uint32_t directoriesSize = 16 + 8 * uint32_t(types.size());
    size_t numLeaves = 0;
    uint32_t stringsSize = 0;
    auto countString = [&stringsSize](const ResourceName& n) {
        if (!n.isNumber)
            stringsSize += 2 + 2 * uint32_t(n.text.size());
    };
    for (const auto& [type, names] : types) {
        countString(type);
        directoriesSize += 16 + 8 * uint32_t(names.size());
        for (const auto& [name, languages] : names) {
            countString(name);
            directoriesSize += 16 + 8 * uint32_t(languages.size());
            numLeaves += languages.size();
        }
    }
    const uint32_t stringsAt = directoriesSize;
    const uint32_t entriesAt = uint32_t(AlignUp(stringsAt + stringsSize, 4));
    uint32_t dataAt = uint32_t(AlignUp(entriesAt + 16 * numLeaves, 8));
    uint64_t total = dataAt;
    for (const Resource& r : resources)
        total = AlignUp(total + r.data.size(), 8);
    std::vector<uint8_t> tree(size_t(total), 0);

    uint32_t nextDirectory = 0, nextString = stringsAt, nextEntry = entriesAt, nextData = dataAt;
    auto nameField = [&](const ResourceName& n) -> uint32_t {
        if (n.isNumber)
            return n.number;
        const uint32_t at = nextString;
        Put16(tree, at, uint32_t(n.text.size()));
        for (size_t i = 0; i < n.text.size(); ++i)
            Put16(tree, at + 2 + 2 * i, n.text[i]);
        nextString += 2 + 2 * uint32_t(n.text.size());
        return 0x80000000u | at;
    };
    // A directory header with its entries; returns where the entries start.
    auto directory = [&](size_t numNamed, size_t numIds) {
        const uint32_t at = nextDirectory;
        Put16(tree, at + 12, uint32_t(numNamed));
        Put16(tree, at + 14, uint32_t(numIds));
        nextDirectory += 16 + 8 * uint32_t(numNamed + numIds);
        return at + 16;
    };
    auto countNamed = [](const auto& map) {
        return size_t(std::count_if(map.begin(), map.end(), [](const auto& e) { return !e.first.isNumber; }));
    };

    // Breadth first: the root, then every type's directory, then every name's.
    uint32_t rootEntry = directory(countNamed(types), types.size() - countNamed(types));
    std::vector<std::pair<uint32_t, const Names*>> typeDirectories;
    for (const auto& [type, names] : types) {
        Put32(tree, rootEntry, nameField(type));
        typeDirectories.emplace_back(rootEntry + 4, &names);
        rootEntry += 8;
    }
    std::vector<std::pair<uint32_t, const Languages*>> nameDirectories;
    for (const auto& [field, names] : typeDirectories) {
        Put32(tree, field, 0x80000000u | nextDirectory);
        uint32_t entry = directory(countNamed(*names), names->size() - countNamed(*names));
        for (const auto& [name, languages] : *names) {
            Put32(tree, entry, nameField(name));
            nameDirectories.emplace_back(entry + 4, &languages);
            entry += 8;
        }
    }
    for (const auto& [field, languages] : nameDirectories) {
        Put32(tree, field, 0x80000000u | nextDirectory);
        uint32_t entry = directory(0, languages->size());
        for (const auto& [language, resource] : *languages) {
            Put32(tree, entry, language);
            Put32(tree, entry + 4, nextEntry);
            Put32(tree, nextEntry, sectionRva + nextData);
            Put32(tree, nextEntry + 4, uint32_t(resource->data.size()));
            Put32(tree, nextEntry + 8, resource->codePage);
            if (!resource->data.empty())
                std::memcpy(&tree[nextData], resource->data.data(), resource->data.size());
            nextData = uint32_t(AlignUp(nextData + resource->data.size(), 8));
            nextEntry += 16;
            entry += 8;
        }
    }
    return tree;
}

// The checksum the loader can verify: 16-bit words summed with end-around carry, the
// checksum field itself left out, plus the file's length.
uint32_t Checksum(const std::vector<uint8_t>& file, size_t checksumAt)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < file.size(); i += 2) {
        if (i == checksumAt || i == checksumAt + 2)
            continue;
        sum += i + 1 < file.size() ? Get16(file, i) : file[i];
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum + file.size());
}

} // namespace

ResourceName ResourceName::Number(uint16_t value)
{
    ResourceName name;
    name.number = value;
    return name;
}

ResourceName ResourceName::Text(const std::string& ascii)
{
    ResourceName name;
    name.isNumber = false;
    name.text.assign(ascii.begin(), ascii.end());
    return name;
}

bool ResourceName::operator==(const ResourceName& other) const
{
    return isNumber == other.isNumber && (isNumber ? number == other.number : text == other.text);
}

std::string ResourceName::ToString() const
{
    if (isNumber)
        return std::to_string(number);
    std::string ascii;
    for (char16_t c : text)
        ascii.push_back(c >= 0x20 && c < 0x7F ? char(c) : '?');
    return ascii;
}

std::string TypeName(const ResourceName& type)
{
    static const char* const names[] = { nullptr,      "CURSOR",       "BITMAP",   "ICON",       "MENU",
                                         "DIALOG",     "STRING",       "FONTDIR",  "FONT",       "ACCELERATOR",
                                         "RCDATA",     "MESSAGETABLE", "GROUP_CURSOR", nullptr,  "GROUP_ICON",
                                         nullptr,      "VERSION",      "DLGINCLUDE", nullptr,    "PLUGPLAY",
                                         "VXD",        "ANICURSOR",    "ANIICON",  "HTML",       "MANIFEST" };
    if (type.isNumber && type.number < sizeof names / sizeof names[0] && names[type.number])
        return names[type.number];
    return type.ToString();
}

bool ReadResources(const std::vector<uint8_t>& image, std::vector<Resource>& resources, std::string& error)
{
    resources.clear();
    Headers headers;
    if (!ReadHeaders(image, headers, error))
        return false;
    if (headers.resourceRva == 0 || headers.resourceSize == 0)
        return true;
    const uint8_t* tree = MapRange(image, headers, headers.resourceRva, headers.resourceSize);
    if (!tree) {
        error = "the resource section lies outside the file";
        return false;
    }
    TreeReader reader{ image, headers, std::vector<uint8_t>(tree, tree + headers.resourceSize), resources, error, {} };
    Resource path;
    return reader.Directory(0, 0, path);
}

bool WriteResources(const std::vector<uint8_t>& image, const std::vector<Resource>& resources,
                    std::vector<uint8_t>& out, std::string& error)
{
    Headers h;
    if (!ReadHeaders(image, h, error))
        return false;
    const uint32_t sectionAlignment = Get32(image, h.optionalAt + SectionAlignmentAt);
    const uint32_t fileAlignment = Get32(image, h.optionalAt + FileAlignmentAt);
    const uint32_t sizeOfHeaders = Get32(image, h.optionalAt + SizeOfHeadersAt);
    if (sectionAlignment == 0 || fileAlignment == 0 || Get32(image, h.optionalAt + NumberOfRvaAndSizesAt) <= ResourceDirectoryIndex) {
        error = "the program's headers have no alignment or no resource directory entry";
        return false;
    }
    // The new section header goes after the last one, in space the headers leave free.
    const uint64_t newHeaderAt = h.sectionTableAt + uint64_t(h.numSections) * SectionHeaderSize;
    uint64_t firstRaw = sizeOfHeaders;
    uint64_t imageEnd = AlignUp(sizeOfHeaders, sectionAlignment);
    for (const Section& s : h.sections) {
        if (s.rawSize > 0)
            firstRaw = std::min<uint64_t>(firstRaw, s.rawPointer);
        imageEnd = std::max<uint64_t>(imageEnd, AlignUp(uint64_t(s.virtualAddress) + std::max(s.virtualSize, s.rawSize),
                                                         sectionAlignment));
    }
    if (newHeaderAt + SectionHeaderSize > firstRaw ||
        std::any_of(image.begin() + long(newHeaderAt), image.begin() + long(newHeaderAt + SectionHeaderSize),
                    [](uint8_t b) { return b != 0; })) {
        error = "the program's headers have no room for another section";
        return false;
    }
    const uint32_t sectionRva = uint32_t(imageEnd);
    const std::vector<uint8_t> tree = BuildTree(resources, sectionRva);
    const uint64_t rawAt = AlignUp(image.size(), fileAlignment);
    const uint64_t rawSize = AlignUp(tree.size(), fileAlignment);
    if (rawAt + rawSize > 0xFFFFFFFFu || imageEnd + AlignUp(tree.size(), sectionAlignment) > 0xFFFFFFFFu) {
        error = "the program would grow past 4 GB";
        return false;
    }

    out = image;
    out.resize(size_t(rawAt + rawSize), 0);
    std::memcpy(&out[size_t(rawAt)], tree.data(), tree.size());
    const size_t header = size_t(newHeaderAt);
    std::memcpy(&out[header], ".rsrc2\0\0", 8);
    Put32(out, header + 8, uint32_t(tree.size()));
    Put32(out, header + 12, sectionRva);
    Put32(out, header + 16, uint32_t(rawSize));
    Put32(out, header + 20, uint32_t(rawAt));
    Put32(out, header + 36, ResourceSectionFlags);
    Put16(out, h.fileHeaderAt + 2, h.numSections + 1u);
    Put32(out, h.optionalAt + DataDirectoriesAt + 8 * ResourceDirectoryIndex, sectionRva);
    Put32(out, h.optionalAt + DataDirectoriesAt + 8 * ResourceDirectoryIndex + 4, uint32_t(tree.size()));
    Put32(out, h.optionalAt + SizeOfImageAt, uint32_t(imageEnd + AlignUp(tree.size(), sectionAlignment)));
    Put32(out, h.optionalAt + SizeOfInitializedDataAt,
          Get32(out, h.optionalAt + SizeOfInitializedDataAt) + uint32_t(rawSize));
    Put32(out, h.optionalAt + CheckSumAt, 0);
    Put32(out, h.optionalAt + CheckSumAt, Checksum(out, h.optionalAt + CheckSumAt));
    return true;
}

} // namespace VornScr
