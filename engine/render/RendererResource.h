// The part of an engine object that a renderer fills with the device object it made for
// it (a vertex buffer, a texture, a shader, a state block...). The renderer creates the
// device object at the first use, refills it while the changed flag is set, and resets this
// part when it releases the object. The owner's destructor asks the renderer named here to
// release what it stored, so a device object never outlives its engine object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Pointer.h"

namespace Vorn {

class Renderer;

class RendererResource {
public:
    static constexpr size_t StorageSize = 8;

    RendererResource();
    virtual ~RendererResource();
    RendererResource(const RendererResource&) = delete;
    RendererResource& operator=(const RendererResource&) = delete;

    // Copies n bytes (at most StorageSize) into the device storage and takes hold of the
    // current renderer as their owner.
    void StoreDeviceObject(const void* bytes, size_t n);
    void FetchDeviceObject(void* bytes, size_t n) const;
    // Lets go of the renderer, zeroes the storage and marks the data changed, so that the
    // next use makes a new device object.
    void ResetDeviceObject();

    // The renderer holding a device object for this owner, or null.
    Renderer* GetResourceRenderer() const { return renderer.Get(); }
    bool IsChanged() const { return changed != 0; }
    void SetChanged(bool isChanged) { changed = isChanged ? 1 : 0; }

private:
    int32_t changed; // 1 at construction: the device object must be (re)filled before use
    Pointer<Renderer> renderer;
    uint8_t storage[StorageSize];
};

} // namespace Vorn
