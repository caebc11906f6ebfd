/*
 * A growable byte buffer that writes and reads little-endian primitives, strings, math types and
 * whole object graphs. Status is sticky: the first failure is stored, and every later Read or
 * Write returns it without touching the buffer, so a chain of calls can be checked once at the
 * end. An object is written as its identifier, and on its first appearance also as its type name
 * and its Save data. Reading creates objects through the factory table by type name, keeps each
 * one alive in created, and tracks the stack of records being loaded. After each outermost
 * ReadObject, references that objects noted as borrowed are checked against what the kept objects
 * own, and those pointing into unowned objects are cleared. Reset clears position, status and
 * every table for a fresh graph.
 */
#include "engine/core/Stream.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "engine/core/Color.h"
#include "engine/core/Log.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Status.h"
#include "engine/core/Transform.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/core/Vector4.h"

namespace Vorn {

// A negative increment becomes 0, which makes any write that needs more room fail. An initial
// capacity of 0 or less leaves no buffer, and the first Write allocates one.
Stream::Stream(int32_t initialCapacity, int32_t growthIncrement)
    : buffer(nullptr), capacity(0), increment(growthIncrement < 0 ? 0 : growthIncrement), position(0),
      identifiers(32), status(StatusOk), created(0, 256), loading(MaxObjectDepth, 0), nextReadOwns(false), kept(0, 4),
      owningLinks(0, 256), borrowedLinks(0, 64)
{
    if (initialCapacity > 0) {
        buffer = new (std::nothrow) uint8_t[initialCapacity];
        if (buffer) {
            capacity = initialCapacity;
        } else {
            LogError("Недостаточно памяти для создания буффера потока.");
            // The stream starts already failed, so every later call returns StatusNoMemory.
            status = StatusNoMemory;
        }
    }
}

Stream::~Stream()
{
    FreeBuffer();
}

void Stream::FreeBuffer()
{
    delete[] buffer;
    buffer = nullptr;
    capacity = 0;
}

// The stream takes ownership, and FreeBuffer releases the bytes with delete[]. Position is not
// changed here.
void Stream::AdoptBuffer(uint8_t* bytes, int32_t byteCount)
{
    FreeBuffer();
    buffer = bytes;
    capacity = bytes ? byteCount : 0;
}

// The buffer is kept. Clearing created drops the stream's holds on the objects it made, which
// frees any that no one else took.
void Stream::Reset()
{
    position = 0;
    status = StatusOk;
    loading.Clear();
    nextReadOwns = false;
    identifiers.Clear();
    kept.Clear();
    owningLinks.Clear();
    borrowedLinks.Clear();
    created.Clear();
}

int Stream::Write(const void* source, int32_t byteCount)
{
    if (status != 0) {
        LogWarning("Неправильное состояние потока.");
        return status;
    }
    if (byteCount < 0) {
        status = StatusFailed;
        return status;
    }
    // The buffer grows by exactly one increment per step, never by doubling.
    while (static_cast<int64_t>(position) + byteCount > capacity) {
        const int64_t grown = static_cast<int64_t>(capacity) + increment;
        if (increment == 0) {
            LogWarning("Приращение буффера равно 0.");
            status = StatusFailed;
        } else if (grown > INT32_MAX) {
            status = StatusNoMemory;
        } else {
            uint8_t* fresh = new (std::nothrow) uint8_t[static_cast<size_t>(grown)];
            if (fresh) {
                if (buffer)
                    std::memcpy(fresh, buffer, static_cast<size_t>(capacity));
                delete[] buffer;
                buffer = fresh;
                capacity = static_cast<int32_t>(grown);
                continue;
            }
            LogError("Недостаточно памяти для создания буффера потока.");
            status = StatusNoMemory;
        }
        // Each of the three failure paths ends here with status already set.
        LogWarning("Невозможно записать данные вследствие малого размера буффера.");
        return status;
    }
    if (byteCount > 0)
        std::memcpy(buffer + position, source, static_cast<size_t>(byteCount));
    position += byteCount;
    return status;
}

int Stream::Read(void* destination, int32_t byteCount)
{
    if (status != 0) {
        LogWarning("Неправильное состояние потока.");
        return status;
    }
    if (!buffer) {
        LogWarning("Невозможно считать данные. Буффер не существует.");
        status = StatusFailed;
        return status;
    }
    // The sum is taken in 64 bits so that position plus a large count cannot wrap around.
    if (byteCount < 0 || static_cast<int64_t>(position) + byteCount > capacity) {
        LogWarning("Невозможно считать данные. Буффер переполнен.");
        status = StatusFailed;
        return status;
    }
    if (byteCount > 0)
        std::memcpy(destination, buffer + position, static_cast<size_t>(byteCount));
    position += byteCount;
    return status;
}

int Stream::CheckCount(int32_t count, int32_t minimumBytes)
{
    if (status != 0)
        return status;
    // A count of 1000 with 4 bytes each needs at least 4000 bytes remaining. A non-positive
    // minimum counts as 1 byte, and a negative count always fails.
    if (count < 0 || static_cast<int64_t>(count) * (minimumBytes > 0 ? minimumBytes : 1) > GetRemaining()) {
        LogError("Неверное количество элементов в потоке [%d].", count);
        status = StatusFailed;
    }
    return status;
}

// --- little-endian primitives --------------------------------------------------------

namespace {

void PutLittleEndian(uint8_t* bytes, uint32_t value, int byteCount)
{
    // The least significant byte comes first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < byteCount; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittleEndian(const uint8_t* bytes, int byteCount)
{
    uint32_t value = 0;
    for (int i = 0; i < byteCount; ++i)
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

} // namespace

int Stream::WriteInt8(int32_t value)
{
    // Only the low 8 bits are kept.
    const uint8_t byte = static_cast<uint8_t>(value);
    return Write(&byte, 1);
}

int Stream::WriteInt16(int32_t value)
{
    uint8_t bytes[2];
    PutLittleEndian(bytes, static_cast<uint32_t>(value), 2);
    return Write(bytes, 2);
}

int Stream::WriteInt32(int32_t value)
{
    uint8_t bytes[4];
    PutLittleEndian(bytes, static_cast<uint32_t>(value), 4);
    return Write(bytes, 4);
}

int Stream::WriteFloat(float value)
{
    uint32_t bits;
    // The bit pattern is copied unchanged, so NaNs and signed zeros survive a round trip.
    std::memcpy(&bits, &value, 4);
    return WriteInt32(static_cast<int32_t>(bits));
}

int Stream::WriteDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    // The low word goes first. If it fails, the sticky status makes the second write return that
    // failure.
    WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(bits)));
    return WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)));
}

int Stream::WriteBool(bool value)
{
    return WriteInt8(value ? 1 : 0);
}

int Stream::WriteString(const String& value)
{
    // A 4-byte length is followed by the bytes, with no terminator; an empty string takes only the
    // 4 length bytes.
    WriteInt32(value.GetLength());
    return Write(value.GetBuffer(), value.GetLength());
}

int Stream::WriteFloats(std::initializer_list<float> values)
{
    // After a failure each WriteFloat returns at once, and the stored status reports the first
    // failure.
    for (float value : values)
        WriteFloat(value);
    return status;
}

int Stream::WriteVector2(const Vector2& value) { return WriteFloats({ value.x, value.y }); }
int Stream::WriteVector3(const Vector3& value) { return WriteFloats({ value.x, value.y, value.z }); }
int Stream::WriteVector4(const Vector4& value) { return WriteFloats({ value.x, value.y, value.z, value.w }); }
int Stream::WriteQuaternion(const Quaternion& value) { return WriteFloats({ value.x, value.y, value.z, value.w }); }
int Stream::WriteColor(const Color& value) { return WriteFloats({ value.r, value.g, value.b, value.a }); }

// The identity flags are not stored.
int Stream::WriteTransform(const Transform& value)
{
    WriteVector3(value.scale);
    WriteQuaternion(value.rotation);
    return WriteVector3(value.translation);
}

int Stream::WriteVersion(const EngineVersion& value)
{
    WriteInt32(value.major);
    WriteInt32(value.minor);
    return WriteInt32(value.build);
}

int Stream::ReadInt8(int8_t& value)
{
    uint8_t byte = 0;
    // On failure the value is left as it was, as in every reader here.
    if (Read(&byte, 1) == 0)
        value = static_cast<int8_t>(byte);
    return status;
}

int Stream::ReadInt16(int16_t& value)
{
    uint8_t bytes[2];
    // The cast sign-extends, so the bytes FF FF read as -1.
    if (Read(bytes, 2) == 0)
        value = static_cast<int16_t>(GetLittleEndian(bytes, 2));
    return status;
}

int Stream::ReadInt32(int32_t& value)
{
    uint8_t bytes[4];
    if (Read(bytes, 4) == 0)
        value = static_cast<int32_t>(GetLittleEndian(bytes, 4));
    return status;
}

int Stream::ReadFloat(float& value)
{
    int32_t bits = 0;
    if (ReadInt32(bits) == 0)
        std::memcpy(&value, &bits, 4);
    return status;
}

int Stream::ReadDouble(double& value)
{
    int32_t low = 0, high = 0;
    ReadInt32(low);
    if (ReadInt32(high) == 0) {
        // The two halves are rejoined as high << 32 | low, the reverse of WriteDouble.
        const uint64_t bits = static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32 | static_cast<uint32_t>(low);
        std::memcpy(&value, &bits, 8);
    }
    return status;
}

int Stream::ReadBool(bool& value)
{
    int8_t byte = 0;
    if (ReadInt8(byte) == 0)
        value = byte != 0;
    return status;
}

int Stream::ReadString(String& value)
{
    int32_t length = 0;
    if (ReadInt32(length) != 0)
        return status;
    // A length the data cannot hold fails like reading past the end, before anything is
    // allocated for it.
    if (length < 0 || length > GetRemaining()) {
        LogWarning("Невозможно считать данные. Буффер переполнен.");
        status = StatusFailed;
        return status;
    }
    // One extra byte is allocated for the terminator written after the read.
    char* text = new (std::nothrow) char[static_cast<size_t>(length) + 1];
    if (!text) {
        LogWarning("Недостаточно памяти для загрузки строки.");
        status = StatusNoMemory;
        return status;
    }
    if (Read(text, length) == 0) {
        text[length] = 0;
        value = String(text, length);
    }
    delete[] text;
    return status;
}

int Stream::ReadFloats(std::initializer_list<float*> values)
{
    for (float* value : values)
        ReadFloat(*value);
    return status;
}

int Stream::ReadVector2(Vector2& value) { return ReadFloats({ &value.x, &value.y }); }
int Stream::ReadVector3(Vector3& value) { return ReadFloats({ &value.x, &value.y, &value.z }); }
int Stream::ReadVector4(Vector4& value) { return ReadFloats({ &value.x, &value.y, &value.z, &value.w }); }
int Stream::ReadQuaternion(Quaternion& value) { return ReadFloats({ &value.x, &value.y, &value.z, &value.w }); }
int Stream::ReadColor(Color& value) { return ReadFloats({ &value.r, &value.g, &value.b, &value.a }); }

// A transform read from a stream never counts as the identity, whatever it holds.
int Stream::ReadTransform(Transform& value)
{
    ReadVector3(value.scale);
    ReadQuaternion(value.rotation);
    ReadVector3(value.translation);
    // The flags are set false even for identity data, so users of the transform take the general
    // path.
    value.isIdentity = false;
    value.rotationIsIdentity = false;
    return status;
}

int Stream::ReadVersion(EngineVersion& value)
{
    ReadInt32(value.major);
    ReadInt32(value.minor);
    return ReadInt32(value.build);
}

// --- object references ---------------------------------------------------------------

int Stream::WriteObject(Object* object)
{
    // A null object is written as -1, which ReadReference turns back into null.
    if (!object)
        return WriteInt32(-1);
    const int32_t id = object->GetID();
    LogInfo("Write ID[%d]", id);
    // Identifiers come from GetID, which is unique in the process, so a repeated object appears
    // only as its identifier.
    if (identifiers.Find(id))
        return WriteInt32(id);
    WriteInt32(id);
    // Entered before the object's own data, so that a reference back to an object whose
    // record is still being written comes out as its bare identifier.
    if (identifiers.Insert(id, object) == StatusNoMemory && status == 0)
        status = StatusNoMemory;
    // The type name lets the reader find the create function in the factory table.
    WriteString(object->GetType().GetName());
    // Save is skipped when the identifier could not be entered or any earlier write failed.
    if (status != 0)
        return status;
    if (object->Save(*this) != 0 && status == 0)
        status = StatusFailed;
    LogInfo("RTTI[%s] ID[%d] Name[%s] Pointer[%d]", object->GetType().GetName().GetBuffer(), id,
            object->GetName().GetBuffer(), position);
    return status;
}

int Stream::ReadObject(Object*& object)
{
    // A read is outermost when no record is loading; nested reads made from within some Load skip
    // the link pass.
    const bool outermost = loading.GetCount() == 0;
    ReadReference(object);
    if (outermost) {
        // Whatever an outermost read hands out, even after a failure, the caller may keep.
        // One that cannot be noted only makes more raw references cleared.
        if (object && kept.Find(object) < 0)
            kept.Append(object);
        LinkBorrowedReferences();
    }
    return status;
}

int Stream::ReadReference(Object*& object)
{
    // nextReadOwns is a one-shot flag, consumed by this read only.
    const bool owned = nextReadOwns;
    nextReadOwns = false; // the references nested in this record say for themselves
    // Every failure path below therefore returns null.
    object = nullptr;
    int32_t id = 0;
    if (ReadInt32(id) != 0)
        return status;
    LogInfo("Read ID[%d]", id);
    if (id == -1)
        return status;
    // A known identifier yields the same object, even one whose Load is still running, which is
    // how back references resolve.
    if (Object** known = identifiers.Find(id)) {
        object = *known;
        return status;
    }
    String typeName;
    if (ReadString(typeName) != 0)
        return status;
    CreateFunction create = FactoryTable::Find(typeName);
    if (!create) {
        LogError("Невозможно найти функцию создания объекта. RTTI[%s] ID[%d]", typeName.GetBuffer(), id);
        status = StatusFailed;
        return status;
    }
    // Depth is checked before anything is created, so an overly nested stream fails without
    // allocating.
    if (loading.GetCount() >= MaxObjectDepth) {
        LogError("Слишком глубокая вложенность объектов. RTTI[%s] ID[%d]", typeName.GetBuffer(), id);
        status = StatusFailed;
        return status;
    }
    Object* fresh = nullptr;
    if (create(&fresh) != 0 || !fresh) {
        LogError("Невозможно создать объект. RTTI[%s] ID[%d]", typeName.GetBuffer(), id);
        status = StatusFailed;
        return status;
    }
    // If either step fails, the object is freed by this hold or later by the reset.
    Pointer<Object> hold(fresh);
    // created keeps the object alive until Reset. The identifier is entered before Load so that
    // references back to this object resolve.
    if (created.Append(hold) != 0 || identifiers.Insert(id, fresh) != 0) {
        status = StatusNoMemory;
        return status;
    }
    // The record is pushed with its owned flag and popped after Load whether or not Load
    // succeeded.
    loading.Append(LoadingRecord{ fresh, owned });
    const int loaded = fresh->Load(*this);
    loading.RemoveAt(loading.GetCount() - 1);
    if (loaded != 0 && status == 0)
        status = StatusFailed;
    // The object is handed out even when its Load failed.
    object = fresh;
    LogInfo("RTTI[%s] ID[%d] Name[%s] Pointer[%d]", typeName.GetBuffer(), fresh->GetID(),
            fresh->GetName().GetBuffer(), position);
    return status;
}

// With records A, then B owned, then C owned, OwnsReader(A) called inside C returns true. If B was
// not owned, it stops at B and returns false, because A's own flag is never looked at.
bool Stream::OwnsReader(const Object* object) const
{
    // From the innermost record outwards, as long as each was reached by an owning reference.
    for (int32_t i = loading.GetCount() - 1; i >= 0; --i) {
        if (loading[i].object == object)
            return true;
        if (!loading[i].owned)
            return false;
    }
    return false;
}

int Stream::RefuseCycle(const Object* object)
{
    LogError("Объект не может владеть объектом, в который он вложен. RTTI[%s] ID[%d]",
             object->GetType().GetName().GetBuffer(), object->GetID());
    status = StatusFailed;
    return status;
}

int Stream::RefuseType(const Object* object, const String& expected)
{
    LogError("Неверный тип объекта. RTTI[%s] ID[%d] Ожидается[%s]", object->GetType().GetName().GetBuffer(),
             object->GetID(), expected.GetBuffer());
    status = StatusFailed;
    return status;
}

int Stream::CheckObjectType(const Object* object, const String& typeName)
{
    // A failed stream, a null object, or a type whose parent chain contains the name passes
    // without a change.
    if (status != 0 || !object || object->GetType().IsDerivedFrom(typeName))
        return status;
    return RefuseType(object, typeName);
}

// --- references between loaded objects -------------------------------------------------

void Stream::NoteOwned(Object* target)
{
    // A reference read outside any record belongs to the caller, which keeps it anyway.
    if (!target || loading.GetCount() == 0)
        return;
    // Without the note the target only counts as unowned, which is the safe side.
    owningLinks.Append(OwningLink{ loading[loading.GetCount() - 1].object, target });
}

// The innermost record is the holder; outside any record nothing is noted and nothing is cleared.
void Stream::NoteBorrowed(void* field, Object* target, ClearFunction clear)
{
    if (loading.GetCount() == 0)
        return;
    NoteBorrowed(*loading[loading.GetCount() - 1].object, field, target, clear);
}

void Stream::NoteBorrowed(Object& holder, void* field, Object* target, ClearFunction clear)
{
    // A link that cannot be recorded cannot be checked later, so it is cleared at once.
    if (borrowedLinks.Append(BorrowedLink{ &holder, field, target, clear }) != 0)
        ClearLink(BorrowedLink{ &holder, field, target, clear }); // untracked, so never kept
}

void Stream::ClearLink(const BorrowedLink& link)
{
    // The clear function reports whether it changed anything, and only that case is logged.
    if (link.clear(link.field, link.target))
        LogWarning("Ссылка объекта на объект [%s] без владельца сброшена. ID[%d] Имя[%s]",
                   link.target->GetType().GetName().GetBuffer(), link.holder->GetID(),
                   link.holder->GetName().GetBuffer());
}

namespace {

// std::less gives a total order on unrelated pointers, which the built-in < does not guarantee.
bool ByAddress(const Object* a, const Object* b) { return std::less<const Object*>()(a, b); }

} // namespace

void Stream::LinkBorrowedReferences()
{
    if (borrowedLinks.GetCount() == 0)
        return;
    // Everything this stream made, by address, with a mark for what the kept objects
    // own directly or through other owned objects.
    const int32_t count = created.GetCount();
    // No object was made by this stream, so Reset frees none of the targets and every link stands.
    if (count == 0) {
        borrowedLinks.Clear(); // nothing of this stream's is freed by its reset
        return;
    }
    Array<Object*> made(count, 0);
    Array<uint8_t> owned(count, 0);
    Array<int32_t> pending(count, 0);
    // A capacity short of count means the reservation failed.
    if (made.GetCapacity() < count || owned.GetCapacity() < count || pending.GetCapacity() < count) {
        // Without room to work out what is owned, no reference is kept.
        for (int32_t i = 0; i < borrowedLinks.GetCount(); ++i)
            ClearLink(borrowedLinks[i]);
        borrowedLinks.Clear();
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        made.Append(created[i].Get());
        owned.Append(0);
    }
    Object** madeBegin = &made[0];
    // Sorting lets indexOf binary-search; the owned marks and pending indices refer to sorted
    // positions.
    std::sort(madeBegin, madeBegin + count, ByAddress);
    auto indexOf = [&](const Object* object) -> int32_t {
        Object** at = std::lower_bound(madeBegin, madeBegin + count, object, ByAddress);
        return (at != madeBegin + count && *at == object) ? static_cast<int32_t>(at - madeBegin) : -1;
    };
    // Each object is marked and queued once, so cycles of owning links still end.
    auto reach = [&](const Object* object) {
        const int32_t index = indexOf(object);
        if (index >= 0 && !owned[index]) {
            owned[index] = 1;
            pending.Append(index);
        }
    };

    // With no owning links, begin and end are both null and form an empty range.
    OwningLink* linksBegin = owningLinks.GetCount() > 0 ? &owningLinks[0] : nullptr;
    OwningLink* linksEnd = linksBegin + owningLinks.GetCount();
    // Sorting by holder puts each holder's links in one contiguous run that lower_bound finds.
    std::sort(linksBegin, linksEnd,
              [](const OwningLink& a, const OwningLink& b) { return ByAddress(a.holder, b.holder); });
    for (int32_t i = 0; i < kept.GetCount(); ++i)
        reach(kept[i]);
    // A depth-first walk: with kept root R and owning links R→A and A→B, the walk marks R, A and
    // B, while C, reached only by a borrowed link, stays unmarked.
    while (pending.GetCount() > 0) {
        const Object* holder = made[pending[pending.GetCount() - 1]];
        pending.RemoveAt(pending.GetCount() - 1);
        OwningLink* link = std::lower_bound(linksBegin, linksEnd, holder,
                                            [](const OwningLink& a, const Object* b) { return ByAddress(a.holder, b); });
        for (; link != linksEnd && link->holder == holder; ++link)
            reach(link->target);
    }

    // An object this stream did not make is not freed by its reset.
    for (int32_t i = 0; i < borrowedLinks.GetCount(); ++i) {
        // Targets this stream did not make (index -1) and owned targets keep their links; only
        // made but unowned targets, which Reset would free, are cleared.
        const int32_t index = indexOf(borrowedLinks[i].target);
        if (index >= 0 && !owned[index])
            ClearLink(borrowedLinks[i]);
    }
    // owningLinks and kept are not cleared, so later outermost reads still count ownership seen
    // earlier until Reset.
    borrowedLinks.Clear();
}

// --- scene files -----------------------------------------------------------------------

namespace {

int64_t VersionNumber(const EngineVersion& version)
{
    // For example, version 1.2.3 gives 10203.
    return static_cast<int64_t>(version.major) * 10000 + static_cast<int64_t>(version.minor) * 100 + version.build;
}

} // namespace

int WriteScene(Stream& stream, Object* root)
{
    // The version write is not checked on its own; the sticky status makes WriteObject report any
    // failure from it.
    stream.WriteVersion(Engine::GetVersion());
    return stream.WriteObject(root) == 0 ? StatusOk : StatusFailed;
}

int ReadScene(Stream& stream, Pointer<Object>& root)
{
    root = nullptr;
    EngineVersion fileVersion = { 0, 0, 0 };
    if (stream.ReadVersion(fileVersion) != 0)
        return StatusFailed;
    // Files older than the running engine are refused and newer ones are accepted: a 1.2.3 file
    // under engine 1.3.0 compares 10203 < 10300 and fails.
    if (VersionNumber(fileVersion) < VersionNumber(Engine::GetVersion())) {
        LogError("Версия файла сцены v.%d.%d.%d не поддерживается.", fileVersion.major, fileVersion.minor,
                 fileVersion.build);
        return StatusFailed;
    }
    Object* object = nullptr;
    // On failure root stays null, though the stream's created table may still hold what was read
    // until Reset.
    if (stream.ReadObject(object) != 0)
        return StatusFailed;
    root = object;
    return StatusOk;
}

} // namespace Vorn
