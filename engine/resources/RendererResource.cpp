/*
 * Holds a device object as a fixed-size byte copy plus the owner that stored it; a reset clears
 * both and sets changed to 1, as construction does.
 */
#include "engine/resources/RendererResource.h"

#include <cstring>

namespace Vorn {

RendererResource::RendererResource() : changed(1)
{
    std::memset(storage, 0, sizeof storage);
}

RendererResource::~RendererResource() = default;

void RendererResource::StoreDeviceObject(const void* bytes, size_t n, DeviceObjectOwner* owner)
{
    // Copies are clipped to StorageSize, so any bytes beyond it are dropped on store and never
    // written on fetch.
    std::memcpy(storage, bytes, n < StorageSize ? n : StorageSize);
    renderer = owner;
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
