// The engine's byte stream: a buffer that grows by a fixed increment, a position, typed
// little-endian reads and writes, a sticky status and the identifier table that turns
// object references into identifiers and back. Its byte format is the scene file format.
//
// Object reference: -1 for null; the bare identifier of an object already seen since the
// last reset; otherwise a record of identifier, type name and the object's own Save
// data, nested depth first. Once the status is non-zero every read and write is refused
// until the owner resets the stream.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/core/Array.h"
#include "engine/core/Engine.h"
#include "engine/core/HashTable.h"
#include "engine/core/Object.h"
#include "engine/core/Pointer.h"
#include "engine/core/String.h"

namespace Vorn {

struct Vector2;
struct Vector3;
struct Vector4;
struct Quaternion;
struct Color;
struct Transform;

class Stream {
public:
    // Records nested deeper than this are refused: a file cannot make the loader
    // recurse without bound.
    static constexpr int32_t MaxObjectDepth = 256;

    Stream(int32_t initialCapacity, int32_t growthIncrement);
    virtual ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    virtual int32_t GetSize() const { return capacity; }
    virtual int Write(const void* source, int32_t byteCount);
    virtual int Read(void* destination, int32_t byteCount);

    int WriteInt8(int32_t value);
    int WriteInt16(int32_t value);
    int WriteInt32(int32_t value);
    int WriteFloat(float value);
    int WriteDouble(double value);
    int WriteBool(bool value);
    int WriteString(const String& value);
    int WriteVector2(const Vector2& value);
    int WriteVector3(const Vector3& value);
    int WriteVector4(const Vector4& value);
    int WriteQuaternion(const Quaternion& value);
    int WriteColor(const Color& value);
    int WriteTransform(const Transform& value);
    int WriteVersion(const EngineVersion& value);
    int WriteObject(Object* object);

    int ReadInt8(int8_t& value);
    int ReadInt16(int16_t& value);
    int ReadInt32(int32_t& value);
    int ReadFloat(float& value);
    int ReadDouble(double& value);
    int ReadBool(bool& value);
    int ReadString(String& value);
    int ReadVector2(Vector2& value);
    int ReadVector3(Vector3& value);
    int ReadVector4(Vector4& value);
    int ReadQuaternion(Quaternion& value);
    int ReadColor(Color& value);
    int ReadTransform(Transform& value);
    int ReadVersion(EngineVersion& value);
    // The object arrives with no reference of the caller's: take hold of it.
    // A reference nested in a record is read by ReadOwnedObject when the object being
    // loaded keeps it through a Pointer and by ReadBorrowedObject when it keeps a raw
    // pointer, so that the stream knows which loaded objects outlive its reset.
    int ReadObject(Object*& object);
    // The same, refusing an object that is not of the expected type (or derived from it).
    template <class T>
    int ReadObject(T*& object)
    {
        Object* read = nullptr;
        object = nullptr;
        if (ReadObject(read) != 0)
            return status;
        if (read && !read->IsKindOf(T::TYPE))
            return RefuseType(read, T::TYPE.GetName());
        object = static_cast<T*>(read);
        return status;
    }

    // The same for an owning reference. An object whose record is still being read and
    // that owns, through the owning references nested down to here, the object reading
    // this reference is refused with StatusFailed: owning it would close a loop of ownership
    // that reference counting never frees and that every walk over owned objects would
    // follow for ever.
    template <class T>
    int ReadOwnedObject(T*& object)
    {
        nextReadOwns = true;
        const int result = ReadObject(object);
        nextReadOwns = false;
        if (result != 0)
            return status;
        if (object && OwnsReader(object)) {
            const T* refused = object;
            object = nullptr;
            return RefuseCycle(refused);
        }
        NoteOwned(object);
        return status;
    }

    // Refuses (status 1, logged as a reference of the wrong type) an object just read
    // through a reference that must name the given class or one derived from it: the
    // check of ReadObject for a class defined above the reader's layer, known to it only
    // by its type name. A null object passes.
    int CheckObjectType(const Object* object, const String& typeName);

    // The same for a raw, non-owning reference kept in a field of the object being
    // loaded (a parent, an owner, a target node). The stream lets go of everything it
    // made when it is reset, so when the outermost read returns, such a field is cleared
    // with a warning unless its object is owned by what the caller keeps: the objects
    // that outermost reads handed out and, through references read by ReadOwnedObject,
    // whatever they own. The field must stay where it is until then.
    template <class T>
    int ReadBorrowedObject(T*& field)
    {
        if (ReadObject(field) == 0 && field)
            NoteBorrowed(&field, field, &ClearBorrowed<T>);
        return status;
    }
    // Puts a raw field of the holder that a load sets by other means than reading it (a
    // controller's controlled object) under the same terms.
    template <class T>
    void NoteBorrowedField(Object& holder, T*& field)
    {
        if (field)
            NoteBorrowed(holder, &field, field, &ClearBorrowed<T>);
    }

    // A count read from the data is refused (StatusFailed) when it is negative or when that
    // many elements of at least minimumBytes each cannot fit in what is left to read,
    // so that a damaged count never drives a large allocation or a long loop.
    int CheckCount(int32_t count, int32_t minimumBytes);

    // Position, identifier table and status back to their start; the buffer is kept.
    void Reset();
    int GetStatus() const { return status; }
    int32_t GetPosition() const { return position; }
    void SetPosition(int32_t newPosition) { position = newPosition; }
    int32_t GetRemaining() const { return capacity > position ? capacity - position : 0; }
    uint8_t* GetBuffer() const { return buffer; }
    int32_t GetCapacity() const { return capacity; }
    int32_t GetIncrement() const { return increment; }

protected:
    // Gives the stream a buffer of valid bytes to read (files fill it from storage).
    void AdoptBuffer(uint8_t* bytes, int32_t byteCount);
    void FreeBuffer();

    uint8_t* buffer;   // may be null while the capacity is 0
    int32_t capacity;  // bytes held; for reading, the number of valid bytes
    int32_t increment; // bytes added each time a write does not fit
    int32_t position;
    HashTable<int32_t, Object*> identifiers;
    int status;

private:
    // Floats one after another; a failed one leaves the rest unread (the status is sticky).
    int WriteFloats(std::initializer_list<float> values);
    int ReadFloats(std::initializer_list<float*> values);
    int ReadReference(Object*& object);
    int RefuseType(const Object* object, const String& expected);
    int RefuseCycle(const Object* object);
    bool OwnsReader(const Object* object) const;

    // Clears a raw field when it still holds the target; says whether it did.
    using ClearFunction = bool (*)(void* field, const Object* target);
    template <class T>
    static bool ClearBorrowed(void* field, const Object* target)
    {
        T*& slot = *static_cast<T**>(field);
        if (!slot || static_cast<const Object*>(slot) != target)
            return false;
        slot = nullptr;
        return true;
    }
    struct OwningLink {
        Object* holder;
        Object* target;
    };
    struct BorrowedLink {
        Object* holder;
        void* field;
        Object* target;
        ClearFunction clear;
    };
    void NoteOwned(Object* target);
    void NoteBorrowed(void* field, Object* target, ClearFunction clear);
    void NoteBorrowed(Object& holder, void* field, Object* target, ClearFunction clear);
    void ClearLink(const BorrowedLink& link);
    // Clears the raw references noted since the last call whose objects nothing in
    // "kept" owns, directly or through owned objects.
    void LinkBorrowedReferences();

    // Objects created by this stream's loads are held here until the next reset, so
    // that a load failing half way frees what it made instead of leaking it.
    Array<Pointer<Object>> created;
    // The records being read, outermost first (at most MaxObjectDepth), each with whether
    // the record around it reached it through an owning reference.
    struct LoadingRecord {
        Object* object;
        bool owned;
        bool operator==(const LoadingRecord& other) const { return object == other.object; }
    };
    Array<LoadingRecord> loading;
    bool nextReadOwns; // set by ReadOwnedObject for the one reference it reads
    // What outlives the reset: the objects handed out by outermost reads (the caller keeps
    // them) and what they own through the owning references read since the reset.
    Array<Object*> kept;
    Array<OwningLink> owningLinks;
    Array<BorrowedLink> borrowedLinks; // raw fields not yet checked against the owned objects
};

// Scene files: the engine version, then exactly one object reference (the root).
// Reading refuses files older than the engine's version; newer ones are accepted.
int WriteScene(Stream& stream, Object* root);
int ReadScene(Stream& stream, Pointer<Object>& root);

} // namespace Vorn
