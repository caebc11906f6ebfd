// Small helpers shared by the Direct3D 9 renderer's source files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <d3d9.h>

#include "engine/core/Log.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Status.h"
#include "engine/resources/Image.h"

namespace Vorn {
namespace D3D9 {

// Device calls report through HRESULTs; the engine speaks in status codes. A failed call
// is logged at level error with the call's name and its HRESULT, so that the log tells
// which call the device refused; StatusFailed. A lost device is not logged: BeginScene
// notices the loss and rebuilds what was lost, and every call in between would repeat it.
// Queries whose failure is an answer (format checks, mode enumeration, the cooperative
// level) and calls whose failure has a message of its own do not come through here.
inline int Status(HRESULT result, const char* call)
{
    if (SUCCEEDED(result))
        return StatusOk;
    if (result != D3DERR_DEVICELOST)
        LogError("Ошибка вызова Direct3D 9 [%s]. HRESULT[0x%08lX].", call, static_cast<unsigned long>(result));
    return StatusFailed;
}

// Render states that take a float receive its bits in a DWORD.
inline DWORD FloatBits(float value)
{
    DWORD bits;
    static_assert(sizeof bits == sizeof value, "a render state holds exactly one float");
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Device format of an image pixel format that carries pixels, for textures and render
// targets alike (PixelRgb is X8R8G8B8, its alpha written as 255); D3DFMT_UNKNOWN for the
// formats without pixels.
inline D3DFORMAT TextureFormat(int32_t pixelFormat)
{
    constexpr D3DFORMAT formats[] = {
        D3DFMT_X8R8G8B8, // PixelRgb
        D3DFMT_A8R8G8B8, // PixelRgba
        D3DFMT_A8,       // PixelAlpha
    };
    static_assert(sizeof formats / sizeof formats[0] == PixelNone,
                  "one device format per image pixel format that has pixels");
    return pixelFormat >= 0 && pixelFormat < PixelNone ? formats[pixelFormat] : D3DFMT_UNKNOWN;
}

// Lets go of the reference a table of shared device objects holds to each, and empties it.
template <class Table>
void ReleaseShared(Table& table)
{
    table.ForEach([](const auto&, auto* object) { object->Release(); });
    table.Clear();
}

template <class Interface>
void Release(Interface*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// Row `code` of an engine-code table. Codes come from scene files, so an unknown one
// falls back to the row of the field's default instead of reading past the table.
template <class Value, size_t numRows>
Value Lookup(const Value (&table)[numRows], int32_t code, int32_t fallbackCode)
{
    if (code >= 0 && static_cast<size_t>(code) < numRows)
        return table[code];
    return table[fallbackCode];
}

// Holds the renderer while owners are reset: each reset lets go of the renderer, and the
// last one could otherwise destroy it in the middle of the work. A renderer that is
// already being destroyed (no references left) is not held.
class KeepAlive {
public:
    explicit KeepAlive(RefCounted* object) : held(object->GetReferenceCount() > 0 ? object : nullptr)
    {
        if (held)
            held->AddReference();
    }
    ~KeepAlive()
    {
        if (held)
            held->ReleaseReference();
    }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    RefCounted* held;
};

} // namespace D3D9
} // namespace Vorn
