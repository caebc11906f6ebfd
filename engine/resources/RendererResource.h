// The part of an engine object that a renderer fills with the device object it made for
// it (a vertex buffer, a texture, a shader, a state block...). The renderer creates the
// device object at the first use, refills it while the changed flag is set, and resets this
// part when it releases the object. The owner's destructor asks the renderer named here to
// release what it stored, so a device object never outlives its engine object.
//
// Buffers are resources and sit below the renderer, so the renderer is known here only as
// a DeviceObjectOwner: counted, and able to take back a buffer's device object. The
// renderer (engine/render/Renderer.h) derives from it; the owners above it (textures,
// shaders, passes, queries) reach the whole renderer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Pointer.h"
#include "engine/core/RefCounted.h"

namespace Vorn {

class Buffer;

class DeviceObjectOwner : public RefCounted {
public:
    // Releases the device object stored in the buffer, if this renderer stored one.
    virtual void ReleaseBuffer(Buffer* buffer) = 0;
};

class RendererResource {
public:
    static constexpr size_t StorageSize = 8;

    RendererResource();
    virtual ~RendererResource();
    RendererResource(const RendererResource&) = delete;
    RendererResource& operator=(const RendererResource&) = delete;

    // Copies n bytes (at most StorageSize) into the device storage and takes hold of the
    // renderer that made them (the current one; null while there is none) as their owner.
    void StoreDeviceObject(const void* bytes, size_t n, DeviceObjectOwner* owner);
    void FetchDeviceObject(void* bytes, size_t n) const;
    // Lets go of the renderer, zeroes the storage and marks the data changed, so that the
    // next use makes a new device object.
    void ResetDeviceObject();

    // The renderer holding a device object for this owner, or null.
    DeviceObjectOwner* GetResourceRenderer() const { return renderer.Get(); }
    bool IsChanged() const { return changed != 0; }
    void SetChanged(bool isChanged) { changed = isChanged ? 1 : 0; }

private:
    int32_t changed; // 1 at construction: the device object must be (re)filled before use
    Pointer<DeviceObjectOwner> renderer;
    uint8_t storage[StorageSize];
};

} // namespace Vorn
