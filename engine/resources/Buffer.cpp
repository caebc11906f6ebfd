/*
 * Gives the buffer classes their registrations, the release of device buffers on destruction, and
 * the element-typed constructor, save and load, instantiated for six element types. Saving writes
 * Object's part, then the count, then the raw element bytes. Loading reads them in the same order,
 * checks the count against the remaining stream before touching the current array, then replaces
 * it and sets the changed flag.
 */
#include "engine/resources/Buffer.h"

#include <new>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(Buffer, Object, "Vorn.Buffer")
VORN_IMPLEMENT_CLASS(FloatBuffer, Buffer, "Vorn.FloatBuffer")
VORN_IMPLEMENT_CLASS(IntBuffer, Buffer, "Vorn.IntBuffer")
VORN_IMPLEMENT_CLASS(Vector2Buffer, Buffer, "Vorn.Vector2Buffer")
VORN_IMPLEMENT_CLASS(Vector3Buffer, Buffer, "Vorn.Vector3Buffer")
VORN_IMPLEMENT_CLASS(Vector4Buffer, Buffer, "Vorn.Vector4Buffer")
VORN_IMPLEMENT_CLASS(ColorBuffer, Buffer, "Vorn.ColorBuffer")

Buffer::~Buffer()
{
    // Only a buffer registered with a renderer has a device buffer to release.
    if (DeviceObjectOwner* renderer = GetResourceRenderer())
        renderer->ReleaseBuffer(this);
}

template <class Element>
BufferOf<Element>::BufferOf(int32_t elementCount, Element* elements) : data(elements), count(0)
{
    if (elements) {
        // An adopted array with a non-positive count gives an empty buffer.
        count = elementCount > 0 ? elementCount : 0;
        return;
    }
    if (elementCount <= 0)
        return;
    data = new (std::nothrow) Element[static_cast<size_t>(elementCount)];
    // On allocation failure the count stays 0, leaving an empty but usable buffer: FloatBuffer(10)
    // holds 10 floats, FloatBuffer(-3) none.
    if (!data) {
        LogError("Недостаточно памяти для создания массива данных буффера. ID[%d].", GetID());
        return;
    }
    count = elementCount;
}

template <class Element>
int BufferOf<Element>::Save(Stream& stream)
{
    if (Object::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteInt32(count) != 0) {
        LogError("Невозможно сохранить количество данных буффера. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    // A count of 0 writes only the count.
    if (count > 0 && stream.Write(data, GetDataSize()) != 0) {
        LogError("Невозможно сохранить данные буффера. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

template <class Element>
int BufferOf<Element>::Load(Stream& stream)
{
    if (Object::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    int32_t loadedCount = 0;
    if (stream.ReadInt32(loadedCount) != 0 || loadedCount < 0) {
        if (loadedCount < 0)
            stream.CheckCount(loadedCount, 1); // a negative count leaves the stream in its error state
        LogError("Невозможно загрузить количество данных буффера. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    // Elements the rest of the data cannot hold are refused before anything is allocated.
    if (stream.CheckCount(loadedCount, int32_t(sizeof(Element))) != 0) {
        LogError("Невозможно загрузить данные буффера. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    // The old elements are freed only after the checks pass, so a refused count keeps them.
    delete[] data;
    data = nullptr;
    count = 0;
    if (loadedCount > 0) {
        data = new (std::nothrow) Element[static_cast<size_t>(loadedCount)];
        if (!data) {
            LogError("Недостаточно памяти для создания буффера. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
            return StatusNoMemory;
        }
        count = loadedCount;
        if (stream.Read(data, GetDataSize()) != 0) {
            LogError("Невозможно загрузить данные буффера. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
            return StatusFailed;
        }
    }
    // The changed flag makes the renderer upload the loaded elements again.
    SetChanged(true);
    return StatusOk;
}

// The template is defined in this file, so each element type used by the concrete buffers is
// instantiated here.
template class BufferOf<float>;
template class BufferOf<int32_t>;
template class BufferOf<Vector2>;
template class BufferOf<Vector3>;
template class BufferOf<Vector4>;
template class BufferOf<Color>;

} // namespace Vorn
