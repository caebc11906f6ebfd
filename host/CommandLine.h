// The run mode the system asks for on the command line: a switch "/" or "-" followed by a
// letter (any case), and for some letters a parent window handle in decimal.
#pragma once

#include <cstdint>

namespace Vorn {

enum class RunMode : int32_t {
    Preview = 0,        // p: a preview inside the given parent window
    Saver = 1,          // s, and any letter not listed here: full screen
    Test = 2,           // t: full screen
    Configure = 3,      // c, or no switch at all: the settings dialog
    ChangePassword = 4, // a: nothing
};

struct CommandLineChoice {
    RunMode mode = RunMode::Configure;
    // The number after the switch of a, c or p; 0 when there is none. A number beyond the
    // 32-bit range reads as the largest 32-bit value.
    uint32_t parentWindow = 0;
};

// Reads the whole process command line, program name first: a quoted program path is
// skipped whole, an unquoted one up to its first blank.
CommandLineChoice ParseCommandLine(const char* commandLine);

} // namespace Vorn
