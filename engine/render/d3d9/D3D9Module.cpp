#include "engine/render/d3d9/D3D9Module.h"

#include <new>

#include <windows.h>

#include "engine/core/Status.h"
#include "engine/render/d3d9/D3D9Renderer.h"

namespace Vorn {

int CreateD3D9Renderer(Renderer** slot)
{
    if (GetRenderer() || !slot)
        return StatusFailed;
    // Only a presence test: the renderer links the runtime itself.
    HMODULE runtime = LoadLibraryA("d3d9.dll");
    if (!runtime)
        return StatusFailed;
    FreeLibrary(runtime);
    D3D9Renderer* renderer = new (std::nothrow) D3D9Renderer();
    if (!renderer)
        return StatusFailed;
    *slot = renderer;
    return StatusOk;
}

} // namespace Vorn
