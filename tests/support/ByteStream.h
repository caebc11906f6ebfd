// A stream for reading the given bytes, as a file is after opening, and the bytes a
// stream has written so far.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Stream.h"

namespace Vorn {

class ByteStream : public Stream {
public:
    explicit ByteStream(const std::vector<uint8_t>& bytes) : Stream(0, 1024)
    {
        if (!bytes.empty()) {
            uint8_t* copy = new uint8_t[bytes.size()];
            std::memcpy(copy, bytes.data(), bytes.size());
            AdoptBuffer(copy, static_cast<int32_t>(bytes.size()));
        }
    }
};

inline std::vector<uint8_t> WrittenBytes(const Stream& stream)
{
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetPosition());
}

} // namespace Vorn
