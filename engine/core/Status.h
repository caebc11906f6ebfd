// The status an engine operation returns. Callers test for non-zero; the code that detects a
// failure logs it once, where it is detected, and hands one of these up.
#pragma once

namespace Vorn {

enum : int {
    StatusOk = 0,
    StatusFailed = 1,   // a general failure: bad data, a refused call, a failed write
    StatusNoMemory = 2, // an allocation failed
    StatusMissing = 3,  // a null argument, or no entry of that name
};

} // namespace Vorn
