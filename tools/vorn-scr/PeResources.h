// The resources of a 64-bit Windows program (PE32+), read and replaced without Windows:
// the saver's scene and interface archives are resources, so an author can put another
// archive into a built saver and try it. Every offset and count in the file is checked;
// a damaged or hostile file gives an error text, never a read outside the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VornScr {

// A resource type or name: a number, or a string (kept as UTF-16 code units).
struct ResourceName {
    bool isNumber = true;
    uint16_t number = 0;
    std::u16string text;

    static ResourceName Number(uint16_t value);
    static ResourceName Text(const std::string& ascii);
    bool operator==(const ResourceName& other) const;
    // Numbers as decimal, strings as they are (non-ASCII code units as '?').
    std::string ToString() const;
};

struct Resource {
    ResourceName type;
    ResourceName name;
    uint16_t language = 0;
    uint32_t codePage = 0;
    std::vector<uint8_t> data;
};

// The standard type numbers' names ("ICON", "DIALOG", ...), or the number itself.
std::string TypeName(const ResourceName& type);

// Reads every resource of the program. False with `error` set when the file is not a
// PE32+ program or its resource section is damaged; a program without resources gives an
// empty list.
bool ReadResources(const std::vector<uint8_t>& image, std::vector<Resource>& resources, std::string& error);

// A copy of the program whose resources are `resources`: the new resource tree goes into a
// section appended after the last one, the resource directory entry points to it, and the
// image size and checksum are brought up to date. Everything else keeps its bytes. False
// with `error` set when the headers have no room for another section header.
bool WriteResources(const std::vector<uint8_t>& image, const std::vector<Resource>& resources,
                    std::vector<uint8_t>& out, std::string& error);

} // namespace VornScr
