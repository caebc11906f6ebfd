/*
 * Assembles a RAR archive in one growing in-memory buffer: WriteRarArchive appends the fixed
 * marker and a sealed main header, then WriteEntry appends each entry's header followed by either
 * its compressed or its raw bytes. ByteSink owns the buffer until WriteRarArchive hands it to the
 * caller, so any failure part way frees the partial archive when the sink goes out of scope.
 */
#include "engine/resources/rarwriter/RarWriter.h"

#include <cstring>
#include <new>

#include "engine/core/Status.h"
#include "engine/resources/Crc32.h"
#include "engine/resources/rarwriter/Rar20Encoder.h"
#include "engine/resources/RarArchive.h"

namespace Vorn {

using namespace RarFormat;

namespace {

constexpr uint8_t HostWin32 = 2;
constexpr uint8_t Version20 = 20;
constexpr uint8_t MethodNormal = 0x33;
// Goes into the file header's flags word next to LongBlock; directory headers carry FileDirectory
// there instead.
constexpr uint16_t Dictionary256K = 2 << 5;
constexpr size_t FileHeaderSize = 32;
constexpr uint8_t MainBlockType = 0x73;

static_assert(Rar20EncoderDictionary == 256 * 1024, "the header's dictionary field must match the encoder");

// Owns the bytes it allocates until a caller takes bytes and sets it to null.
class ByteSink {
public:
    ~ByteSink() { delete[] bytes; }

    bool Append(const uint8_t* data, size_t count)
    {
        if (size + count > capacity) {
            // Growth doubles from 64 KB, so appending 200 KB to an empty sink goes 64, 128, then
            // 256 KB.
            size_t bigger = capacity ? capacity * 2 : 64 * 1024;
            while (bigger < size + count)
                bigger *= 2;
            uint8_t* grown = new (std::nothrow) uint8_t[bigger];
            // On failure the old buffer and size stay as they were.
            if (!grown)
                return false;
            if (size)
                std::memcpy(grown, bytes, size);
            delete[] bytes;
            bytes = grown;
            capacity = bigger;
        }
        if (count)
            std::memcpy(bytes + size, data, count);
        size += count;
        return true;
    }

    uint8_t* bytes = nullptr;
    size_t size = 0;

private:
    size_t capacity = 0;
};

void Store16(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void Store32(uint8_t* at, uint32_t value)
{
    Store16(at, value & 0xFFFF);
    Store16(at + 2, value >> 16);
}

// A block's CRC field holds the low half of the CRC-32 of the header from its type byte on.
void SealHeader(uint8_t* header, size_t headerSize)
{
    // The CRC starts at offset 2 so that it skips the two-byte CRC field it fills.
    Store16(header, ComputeCrc32(header + 2, headerSize - 2) & 0xFFFF);
}

int WriteEntry(const RarWriterEntry& entry, ByteSink& sink)
{
    if (!entry.name)
        return StatusMissing;
    size_t nameSize = std::strlen(entry.name);
    // This bound also keeps the name inside the fixed header array below.
    if (nameSize == 0 || nameSize > size_t(MaxNameSize))
        return StatusFailed;
    if (!entry.isDirectory && !entry.data && entry.size)
        return StatusMissing;

    uint8_t* packed = nullptr;
    uint32_t packedSize = 0;
    uint8_t method = MethodNormal;
    const uint8_t* body = nullptr;
    uint32_t size = entry.isDirectory ? 0 : entry.size;
    // Empty files carry the compression method but no packed data, as RAR writes them.
    if (size > 0) {
        int status = CompressRar20(entry.data, size, &packed, &packedSize);
        if (status)
            return status;
        body = packed;
        // Output that is not smaller than the input falls back to storing the entry's bytes, and
        // packed is still freed below.
        if (packedSize >= size) {
            method = MethodStored;
            body = entry.data;
            packedSize = size;
        }
    }

    uint8_t header[FileHeaderSize + MaxNameSize];
    size_t headerSize = FileHeaderSize + nameSize;
    std::memset(header, 0, headerSize);
    header[2] = FileBlockType;
    Store16(header + 3, LongBlock | (entry.isDirectory ? FileDirectory : Dictionary256K));
    Store16(header + 5, uint32_t(headerSize));
    Store32(header + 7, packedSize);
    Store32(header + 11, size);
    header[15] = HostWin32;
    // The CRC always covers the unpacked data, whichever method is written.
    Store32(header + 16, size ? ComputeCrc32(entry.data, size) : 0);
    Store32(header + 20, entry.fileTime);
    header[24] = Version20;
    header[25] = method;
    Store16(header + 26, uint32_t(nameSize));
    // A nonzero caller attribute wins, but directories always get the directory bit added.
    uint32_t attributes = entry.attributes ? entry.attributes : entry.isDirectory ? DirectoryAttribute : 0x20;
    if (entry.isDirectory)
        attributes |= DirectoryAttribute;
    Store32(header + 28, attributes);
    for (size_t i = 0; i < nameSize; ++i)
        header[FileHeaderSize + i] = uint8_t(entry.name[i] == '/' ? '\\' : entry.name[i]);
    SealHeader(header, headerSize);

    // Append copies the body, so packed can be freed whether or not this succeeds.
    bool ok = sink.Append(header, headerSize) && sink.Append(body, packedSize);
    delete[] packed;
    return ok ? StatusOk : StatusNoMemory;
}

} // namespace

int WriteRarArchive(const RarWriterEntry* entries, int count, uint8_t** outBuffer, size_t* outSize)
{
    if (outBuffer)
        *outBuffer = nullptr;
    if (outSize)
        *outSize = 0;
    // Outputs are cleared first, so callers see null and zero even when arguments are rejected.
    if (!outBuffer || !outSize || (count > 0 && !entries) || count < 0)
        return StatusMissing;

    static const uint8_t marker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    uint8_t mainHeader[13] = {};
    mainHeader[2] = MainBlockType;
    Store16(mainHeader + 5, sizeof mainHeader);
    // The main header seals with only its type and size set; its flags and reserved bytes stay
    // zero.
    SealHeader(mainHeader, sizeof mainHeader);

    ByteSink sink;
    if (!sink.Append(marker, sizeof marker) || !sink.Append(mainHeader, sizeof mainHeader))
        return StatusNoMemory;
    for (int i = 0; i < count; ++i) {
        int status = WriteEntry(entries[i], sink);
        // Returning here destroys the sink, which frees everything appended so far.
        if (status)
            return status;
    }
    *outBuffer = sink.bytes;
    *outSize = sink.size;
    // Clearing the pointer stops the sink's destructor from freeing the buffer now owned by the
    // caller.
    sink.bytes = nullptr;
    return StatusOk;
}

} // namespace Vorn
