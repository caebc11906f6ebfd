#include "tests/native/NextAllocationFails.h"

#include <cstddef>
#include <new>

namespace {

bool failNext = false;

} // namespace

namespace Vorn {

void FailNextAllocation()
{
    failNext = true;
}

} // namespace Vorn

// Replaces the library's form for the whole test program; unarmed, it allocates as the
// throwing form does, so the matching operator delete frees it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (failNext) {
        failNext = false;
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
