// Pictures read back from a Direct3D 9 device's render targets, and colour comparisons with
// a tolerance, for tests that check what the renderer really drew.
#pragma once

#include <gtest/gtest.h>

#include <d3d9.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/resources/Crc32.h"

namespace Vorn {

// Channels are int so that the differences taken in Near can go negative; values read from a
// Picture are 0 to 255.
struct Rgb {
    int r, g, b;
};

constexpr Rgb Black{ 0, 0, 0 };
constexpr Rgb Red{ 255, 0, 0 };
constexpr Rgb Green{ 0, 255, 0 };
constexpr Rgb Blue{ 0, 0, 255 };
constexpr Rgb Yellow{ 255, 255, 0 };
constexpr Rgb Cyan{ 0, 255, 255 };
constexpr Rgb Magenta{ 255, 0, 255 };

// Pixels of a render-target surface as 0xAARRGGBB, row by row from the top; empty when the
// surface could not be read.
struct Picture {
    UINT width = 0;
    UINT height = 0;
    std::vector<uint32_t> pixels;

    Rgb At(UINT x, UINT y) const
    {
        // Pixels are stored row by row, so (3, 2) in a 128-wide picture is index 259. Using at()
        // makes a point outside the picture, or any point of an empty one, throw
        // std::out_of_range. The alpha byte is dropped.
        const uint32_t p = pixels.at(size_t(y) * width + x);
        return Rgb{ int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF) };
    }
};

// A render target cannot be locked directly, so it is copied with GetRenderTargetData into a
// system-memory surface of the same size and format, and that copy is locked read-only. Each row
// is read as Width 32-bit words, which matches 0xAARRGGBB only for 32-bit formats such as
// X8R8G8B8. Width and height are set only after the lock succeeds, so any failure leaves the
// picture empty.
inline Picture ReadSurface(IDirect3DDevice9& device, IDirect3DSurface9* surface)
{
    Picture picture;
    D3DSURFACE_DESC desc{};
    if (!surface || FAILED(surface->GetDesc(&desc)))
        return picture;
    IDirect3DSurface9* copy = nullptr;
    if (FAILED(device.CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                  nullptr)))
        return picture;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(device.GetRenderTargetData(surface, copy)) &&
        SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        picture.width = desc.Width;
        picture.height = desc.Height;
        for (UINT y = 0; y < desc.Height; ++y) {
            // Rows are stepped by Pitch, which can be larger than Width * 4.
            const auto* row =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch);
            picture.pixels.insert(picture.pixels.end(), row, row + desc.Width);
        }
        copy->UnlockRect();
    }
    copy->Release();
    return picture;
}

// The colour target the device draws into now.
inline Picture ReadTarget(IDirect3DDevice9& device)
{
    IDirect3DSurface9* target = nullptr;
    // GetRenderTarget adds a reference, which is released after reading; if the call fails, target
    // stays null and the picture is empty.
    device.GetRenderTarget(0, &target);
    Picture picture = ReadSurface(device, target);
    if (target)
        target->Release();
    return picture;
}

inline ::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance = 2)
{
    // The tolerance is inclusive per channel: (250, 0, 0) fails against Red at the default of 2
    // but passes at 5. On failure the message gives both colours for the test output.
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") instead of ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

// Writes the picture as an RGB PNG for people to look at. The pixel rows go into stored
// (uncompressed) deflate blocks, so no compressor is needed. False when the file could not
// be written.
inline bool SavePng(const Picture& picture, const char* path)
{
    if (picture.pixels.empty())
        return false;
    std::vector<uint8_t> raw; // each row: filter byte 0, then red, green, blue
    raw.reserve(size_t(picture.height) * (1 + size_t(picture.width) * 3));
    for (UINT y = 0; y < picture.height; ++y) {
        raw.push_back(0);
        for (UINT x = 0; x < picture.width; ++x) {
            const Rgb c = picture.At(x, y);
            raw.insert(raw.end(), { uint8_t(c.r), uint8_t(c.g), uint8_t(c.b) });
        }
    }
    std::vector<uint8_t> zlib = { 0x78, 0x01 };
    // A stored deflate block holds at most 65535 bytes. The at == 0 test makes the loop write one
    // block even for empty data. A 128 x 128 picture gives 128 * (1 + 384) = 49280 bytes, which
    // fits in a single final block.
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t length = raw.size() - at < 65535 ? raw.size() - at : 65535;
        // This byte holds the final-block bit, with block type 00 (stored) in the same byte.
        zlib.push_back(at + length >= raw.size() ? 1 : 0);
        // LEN is written little-endian, followed by NLEN, its ones' complement.
        zlib.insert(zlib.end(), { uint8_t(length), uint8_t(length >> 8), uint8_t(~length), uint8_t(~length >> 8) });
        zlib.insert(zlib.end(), raw.begin() + long(at), raw.begin() + long(at + length));
    }
    // Adler-32 of the uncompressed rows, taken modulo 65521; zlib stores it big-endian after the
    // blocks.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = (b << 16) | a;
    zlib.insert(zlib.end(), { uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler) });

    std::vector<uint8_t> file = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    // The length counts only the data and is written big-endian; the CRC covers the type and the
    // data, starting at typeAt.
    auto chunk = [&file](const char* type, const std::vector<uint8_t>& data) {
        const uint32_t size = uint32_t(data.size());
        file.insert(file.end(), { uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size) });
        const size_t typeAt = file.size();
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        const uint32_t crc = ComputeCrc32(file.data() + typeAt, file.size() - typeAt);
        file.insert(file.end(), { uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc) });
    };
    const uint32_t w = picture.width, h = picture.height;
    // After width and height come bit depth 8 and colour type 2 (RGB), then zero for compression,
    // filter and interlace.
    chunk("IHDR", { uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 24), uint8_t(h >> 16),
                    uint8_t(h >> 8), uint8_t(h), 8, 2, 0, 0, 0 });
    chunk("IDAT", zlib);
    chunk("IEND", {});
    FILE* out = std::fopen(path, "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // False also when the write is short or closing the file fails.
    return std::fclose(out) == 0 && written;
}

} // namespace Vorn
