// Pictures read back from a Direct3D 9 device's render targets, and colour comparisons with
// a tolerance, for tests that check what the renderer really drew.
#pragma once

#include <gtest/gtest.h>

#include <d3d9.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace Vorn {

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
        const uint32_t p = pixels.at(size_t(y) * width + x);
        return Rgb{ int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF) };
    }
};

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
    device.GetRenderTarget(0, &target);
    Picture picture = ReadSurface(device, target);
    if (target)
        target->Release();
    return picture;
}

inline ::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance = 2)
{
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") instead of ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

} // namespace Vorn
