/*
 * Holds up to eight raw bytes of a renderer's device object together with the renderer that stored
 * them; copies in either direction stop at the slot size.
 */
#include "engine/render/RendererResource.h"

#include <cstring>

#include "engine/render/Renderer.h"

namespace Vorn {

RendererResource::RendererResource() : changed(1)
{
    std::memset(storage, 0, sizeof storage);
}

RendererResource::~RendererResource() = default;

void RendererResource::StoreDeviceObject(const void* bytes, size_t n)
{
    std::memcpy(storage, bytes, n < StorageSize ? n : StorageSize);
    // Whichever renderer is current at the store becomes the owner that later release calls reach.
    renderer = GetRenderer();
}

void RendererResource::FetchDeviceObject(void* bytes, size_t n) const
{
    std::memcpy(bytes, storage, n < StorageSize ? n : StorageSize);
}

void RendererResource::ResetDeviceObject()
{
    renderer = nullptr;
    std::memset(storage, 0, sizeof storage);
    changed = 1;
}

} // namespace Vorn
