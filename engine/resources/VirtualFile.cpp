/*
 * Implements disk and in-memory files as Streams whose whole content sits in the stream buffer
 * while they are open. Opening a disk file for reading loads all of it through ReadWholeDisk.
 * Opening for writing or appending starts from an empty buffer, and Close writes the buffer up to
 * the position in one fwrite before it closes the handle. The mode stays set from Open to Close
 * and steers both Close and the Read/Write guards. MemoryFile replaces the disk handle with an
 * open flag and copies its source bytes into the buffer on each read open. Retire, run once by the
 * most derived destructor, closes the file and detaches it from its directory.
 */
#include "engine/resources/VirtualFile.h"

#include <climits>
#include <cstring>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/resources/VirtualDirectory.h"

namespace Vorn {

// Starts closed (null handle), with no parent, not yet retired and in ReadMode.
VirtualFile::VirtualFile(const String& fileName)
    : Stream(0, 1024), Named(fileName), mode(ReadMode), handle(nullptr), parent(nullptr), retired(false)
{
}

VirtualFile::~VirtualFile()
{
    // A derived destructor that already ran Retire has set retired, so the file is not closed or
    // detached a second time here; at this point a virtual Close call would only reach
    // VirtualFile::Close.
    if (!retired)
        Retire();
}

void VirtualFile::Retire()
{
    // Set first, so the base destructor skips a second pass even when closing or detaching below
    // fails.
    retired = true;
    LogInfo("Удаляется файл [%s].", name.GetBuffer());
    // Close is virtual, so from MemoryFile's destructor this reaches MemoryFile::Close. If
    // flushing a written buffer fails, DropHandle still closes the handle and frees the buffer.
    if (IsOpen() && Close() != 0)
        DropHandle();
    // When the directory refuses to detach, the raw pointer is cleared anyway, so the file keeps
    // no link to the directory.
    if (parent && parent->DetachFile(this) != 0) {
        LogWarning("Невозможно отсоединить файл [%s] от родительской директории.", name.GetBuffer());
        parent = nullptr;
    }
}

String VirtualFile::GetPath() const
{
    if (!parent)
        return name;
    // Recomputed on every call from the parent's current full path; nothing is cached.
    return JoinText(parent->GetFullPath(), name);
}

String VirtualFile::GetExtension() const
{
    // Scans from the end, so only the last dot counts: "a.tar.gz" gives "gz", "name." gives an
    // empty string and ".cfg" gives "cfg".
    for (int32_t i = name.GetLength() - 1; i >= 0; --i)
        if (name[i] == '.')
            return String(name.GetBuffer() + i + 1, name.GetLength() - i - 1);
    return String();
}

int VirtualFile::Open(int32_t openMode)
{
    // Reopening an open file first runs Close, which in write modes writes the pending buffer to
    // disk.
    if (handle && Close() != 0) {
        LogWarning("Невозможно закрыть файл [%s].", GetPath().GetBuffer());
        // The bytes that could not be written are lost either way; the old handle must
        // not outlive the new one.
        DropHandle();
    }
    // The mode is stored even when the open then fails, so GetMode reports the requested mode
    // afterwards.
    mode = openMode;
    return OpenDisk(openMode);
}

int VirtualFile::OpenDisk(int32_t openMode)
{
    // Indexed by Mode: ReadMode 0, WriteMode 1, AppendMode 2. The range check stops any other
    // value from indexing the table; handle then stays null and the open fails.
    static const char* const openFlags[] = { "rb", "wb", "ab" };
    const String path = GetPath();
    if (openMode >= ReadMode && openMode <= AppendMode)
        handle = std::fopen(path.GetBuffer(), openFlags[openMode]);
    if (!handle) {
        LogWarning("Невозможно открыть файл [%s].", path.GetBuffer());
        return StatusFailed;
    }
    // Drops any earlier buffer, so write and append modes start empty; in append mode the new
    // bytes land after the existing content only because of the "ab" flag.
    FreeBuffer();
    if (openMode == ReadMode) {
        // On a read failure the handle is closed again, so IsOpen reports false and the file stays
        // consistently closed.
        const int status = ReadWholeDisk();
        if (status != 0) {
            std::fclose(handle);
            handle = nullptr;
            return status;
        }
    }
    Reset();
    return StatusOk;
}

int VirtualFile::ReadWholeDisk()
{
    // The length is found by seeking to the end; -1 marks a failed seek or ftell. Lengths above
    // INT32_MAX are refused because buffer sizes are int32_t.
    long length = -1;
    if (std::fseek(handle, 0, SEEK_END) == 0)
        length = std::ftell(handle);
    if (length < 0 || length > INT32_MAX || std::fseek(handle, 0, SEEK_SET) != 0) {
        LogWarning("Невозможно открыть файл [%s].", GetPath().GetBuffer());
        return StatusFailed;
    }
    const size_t byteCount = static_cast<size_t>(length);
    // nothrow new, so a file too big for memory gives StatusNoMemory rather than an exception. A
    // zero-length file gets a zero-size array and skips fread.
    uint8_t* bytes = new (std::nothrow) uint8_t[byteCount];
    if (!bytes) {
        LogWarning("Недостаточно памяти для открытия файла [%s].", GetPath().GetBuffer());
        return StatusNoMemory;
    }
    if (byteCount > 0 && std::fread(bytes, 1, byteCount, handle) != byteCount) {
        delete[] bytes;
        LogWarning("Невозможно открыть файл [%s].", GetPath().GetBuffer());
        return StatusFailed;
    }
    AdoptBuffer(bytes, static_cast<int32_t>(byteCount));
    return StatusOk;
}

int VirtualFile::Close()
{
    if (!handle)
        return StatusOk;
    // Only the write modes flush; closing a file opened for reading leaves its disk content
    // untouched.
    if (mode == WriteMode || mode == AppendMode) {
        // The position can be set anywhere; only bytes the buffer holds are written.
        const int32_t end = position < capacity ? position : capacity;
        // A negative position writes nothing. Example: position 10 with capacity 6 writes 6 bytes.
        const size_t byteCount = end > 0 ? static_cast<size_t>(end) : 0;
        if (byteCount > 0 && std::fwrite(buffer, 1, byteCount, handle) != byteCount) {
            LogWarning("В файл [%s] записаны не все данные.", GetPath().GetBuffer());
            // On a short write the handle and buffer are kept and the file stays open; Open and
            // Retire then fall back to DropHandle.
            return StatusFailed;
        }
    }
    // Buffered bytes reach the disk only here, so a failing close also means lost data.
    const bool closed = std::fclose(handle) == 0;
    handle = nullptr;
    FreeBuffer();
    Reset();
    // A failed fclose after reading is ignored, because no data was pending.
    if (!closed && mode != ReadMode) {
        LogWarning("В файл [%s] записаны не все данные.", GetPath().GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

// Unconditional teardown: the fclose result is ignored because the pending data is being given up
// anyway.
void VirtualFile::DropHandle()
{
    if (handle)
        std::fclose(handle);
    handle = nullptr;
    FreeBuffer();
    Reset();
}

int VirtualFile::Write(const void* source, int32_t byteCount)
{
    if (!IsOpen()) {
        LogWarning("Запись в закрытый файл [%s].", GetPath().GetBuffer());
        return StatusFailed;
    }
    if (mode == ReadMode) {
        LogWarning("Запись в файл [%s], открытый для чтения.", GetPath().GetBuffer());
        return StatusFailed;
    }
    return Stream::Write(source, byteCount);
}

int VirtualFile::Read(void* destination, int32_t byteCount)
{
    if (!IsOpen()) {
        LogWarning("Чтение из закрытого файла [%s].", GetPath().GetBuffer());
        return StatusFailed;
    }
    if (mode != ReadMode) {
        LogWarning("Чтение из файла [%s], открытого для записи.", GetPath().GetBuffer());
        return StatusFailed;
    }
    return Stream::Read(destination, byteCount);
}

int32_t VirtualFile::GetSize() const
{
    if (IsOpen())
        return mode == ReadMode ? capacity : position;
    // Measuring a closed file opens and closes it, which leaves it as it was: closed,
    // with no buffer. The stream's size query is const, the file's state is not.
    VirtualFile* self = const_cast<VirtualFile*>(this);
    // Open is virtual, so a MemoryFile is measured through its source copy. A failed open returns
    // 0, the same value an empty file gives.
    if (self->Open(ReadMode) != 0) {
        LogWarning("Файл [%s] не может быть открыть для чтения.", GetPath().GetBuffer());
        return 0;
    }
    const int32_t size = capacity;
    if (self->Close() != 0) {
        LogWarning("Файл [%s] не может быть закрыт.", GetPath().GetBuffer());
        return 0;
    }
    return size;
}

// --- MemoryFile ----------------------------------------------------------------------

MemoryFile::MemoryFile(const String& fileName)
    : VirtualFile(fileName), sourceData(nullptr), sourceSize(0), keeper(), open(false)
{
}

MemoryFile::~MemoryFile()
{
    // Runs Retire while the MemoryFile part still exists, so Close resolves to MemoryFile::Close;
    // the base destructor then finds retired already set.
    Retire();
    // The source is freed only after closing. Bytes that were lent must have been released through
    // ForgetSourceData beforehand.
    delete[] sourceData;
    sourceData = nullptr;
    keeper = nullptr;
}

int MemoryFile::Open(int32_t openMode)
{
    // Unlike VirtualFile::Open, a failed close stops the reopen, although MemoryFile::Close itself
    // always returns StatusOk.
    if (open && Close() != 0) {
        LogWarning("Невозможно закрыть файл [%s].", GetPath().GetBuffer());
        return StatusFailed;
    }
    // Recorded before the checks, so a refused write request still leaves GetMode reporting
    // WriteMode or AppendMode.
    mode = openMode;
    if (openMode != ReadMode || !sourceData)
        return StatusFailed;
    // Stream buffer sizes are int32_t, so a source larger than INT32_MAX bytes cannot be served.
    if (sourceSize > static_cast<uint32_t>(INT32_MAX)) {
        LogWarning("Недостаточно памяти для открытия файла [%s].", GetPath().GetBuffer());
        return StatusNoMemory;
    }
    // A fresh copy on each open: reads through the stream never touch sourceData.
    uint8_t* bytes = new (std::nothrow) uint8_t[sourceSize];
    if (!bytes) {
        LogWarning("Недостаточно памяти для открытия файла [%s].", GetPath().GetBuffer());
        return StatusNoMemory;
    }
    if (sourceSize > 0)
        std::memcpy(bytes, sourceData, sourceSize);
    AdoptBuffer(bytes, static_cast<int32_t>(sourceSize));
    Reset();
    open = true;
    return StatusOk;
}

int MemoryFile::Close()
{
    if (!open)
        return StatusOk;
    FreeBuffer();
    open = false;
    Reset();
    return StatusOk;
}

void MemoryFile::SetSourceData(const uint8_t* data, uint32_t size)
{
    // Passing the same pointer again only updates the size without freeing it; a different pointer
    // frees the old owned bytes first. A null pointer forces the size to zero.
    if (sourceData != data)
        delete[] sourceData;
    sourceData = data;
    sourceSize = data ? size : 0;
}

void MemoryFile::ForgetSourceData()
{
    // Lets go of the pointer without freeing it, for bytes the caller still owns; the destructor's
    // delete[] then sees null.
    sourceData = nullptr;
    sourceSize = 0;
}

} // namespace Vorn
