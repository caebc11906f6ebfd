// Entry point of the linked-in renderer module "DirectX9". The portable engine reaches
// it only through the module table; this header names no Direct3D type.
#pragma once

namespace Vorn {

class Renderer;

// The module's "CreateRenderer": StatusFailed when a current renderer already exists, when
// the slot is null, when the system has no "d3d9.dll" or when the renderer cannot be
// allocated; otherwise a new Direct3D 9 renderer is stored in the slot and the result is
// StatusOk.
int CreateD3D9Renderer(Renderer** slot);

} // namespace Vorn
