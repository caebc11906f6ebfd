// Persistent arrays of plain values that geometry hands to the renderer as vertex and
// index streams. Each buffer owns its elements and is saved with all of them. Code that
// changes the elements sets the changed flag so that the renderer uploads them again
// before the next draw.
#pragma once

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/core/Vector4.h"
#include "engine/resources/RendererResource.h"

namespace Vorn {

class Buffer : public Object, public RendererResource {
    VORN_DECLARE_CLASS(Buffer)
public:
    // Asks the renderer holding the device buffer, if any, to release it.
    ~Buffer() override;

    virtual int32_t GetDataSize() const = 0; // count × element size, in bytes
    virtual int32_t GetCount() const = 0;
    virtual void* GetData() const = 0;

protected:
    Buffer() = default;
};

VORN_REGISTER_CLASS(Buffer)

// The element-typed part shared by the concrete buffers.
template <class Element>
class BufferOf : public Buffer {
public:
    ~BufferOf() override { delete[] data; }

    int32_t GetDataSize() const override { return count * int32_t(sizeof(Element)); }
    int32_t GetCount() const override { return count; }
    void* GetData() const override { return data; }
    Element* GetElements() const { return data; }

    // Object's part, the count and the elements exactly as they lie in memory.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

protected:
    // With data, the buffer adopts it (it must come from new[]); without data and with a
    // count above 0 it allocates count elements.
    BufferOf(int32_t elementCount, Element* elements);

    Element* data;
    int32_t count;
};

#define VORN_DECLARE_BUFFER(Class, Element)                                          \
    class Class : public BufferOf<Element> {                                         \
        VORN_DECLARE_CLASS(Class)                                                    \
    public:                                                                          \
        explicit Class(int32_t elementCount = 0, Element* elements = nullptr)        \
            : BufferOf<Element>(elementCount, elements) {}                           \
    };                                                                               \
    VORN_REGISTER_CLASS(Class)

VORN_DECLARE_BUFFER(FloatBuffer, float)     // elements not initialised
VORN_DECLARE_BUFFER(IntBuffer, int32_t)     // elements not initialised
VORN_DECLARE_BUFFER(Vector2Buffer, Vector2) // elements zero
VORN_DECLARE_BUFFER(Vector3Buffer, Vector3) // elements zero
VORN_DECLARE_BUFFER(Vector4Buffer, Vector4) // elements zero
VORN_DECLARE_BUFFER(ColorBuffer, Color)

#undef VORN_DECLARE_BUFFER

} // namespace Vorn
