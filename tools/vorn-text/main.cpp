// Turns a UTF-8 text with LF line ends into the Windows-1251 bytes with CR LF line ends
// that the saver's text resources hold.
//   vorn-text IN OUT
// A character that Windows-1251 cannot hold is an error (with its line), so no text is
// ever shipped with a silently replaced letter. The output is written whole or not at all.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/FileBytes.h"

namespace {

// Windows-1251 bytes 0x80-0xBF and the code points they stand for (0 = unused byte).
constexpr uint16_t upperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C,
    0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A,
    0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9,
    0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// The byte for a code point, or -1.
int ToWindows1251(uint32_t code)
{
    if (code < 0x80)
        return int(code);
    if (code >= 0x0410 && code <= 0x044F) // А-я
        return int(code - 0x0410 + 0xC0);
    for (int i = 0; i < 64; ++i)
        if (upperHalf[i] == code)
            return 0x80 + i;
    return -1;
}

// Decodes one UTF-8 sequence at `at`; false for a malformed one.
bool NextCodePoint(const std::vector<uint8_t>& text, size_t& at, uint32_t& code)
{
    const uint8_t lead = text[at];
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || text.size() - at <= size_t(extra))
        return false;
    code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        if ((text[at + i] & 0xC0) != 0x80)
            return false;
        code = code << 6 | (text[at + i] & 0x3F);
    }
    at += size_t(extra) + 1;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorn-text IN OUT\n");
        return 2;
    }
    std::vector<uint8_t> text;
    if (!VornTest::ReadFileBytes(argv[1], text)) {
        std::fprintf(stderr, "vorn-text: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string out;
    int line = 1;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        if (!NextCodePoint(text, at, code)) {
            std::fprintf(stderr, "vorn-text: %s:%d: not UTF-8\n", argv[1], line);
            return 1;
        }
        if (code == '\r')
            continue;
        if (code == '\n') {
            out += "\r\n";
            ++line;
            continue;
        }
        const int byte = ToWindows1251(code);
        if (byte < 0) {
            std::fprintf(stderr, "vorn-text: %s:%d: U+%04X has no Windows-1251 byte\n", argv[1], line, code);
            return 1;
        }
        out += char(byte);
    }
    const std::string temporary = std::string(argv[2]) + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    bool ok = file && std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (file && std::fclose(file) != 0)
        ok = false;
    if (!ok || std::rename(temporary.c_str(), argv[2]) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "vorn-text: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
