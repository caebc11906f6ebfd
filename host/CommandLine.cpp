/*
 * Skips the program name, takes the first '/' or '-' after it as the switch, picks the mode from
 * its letter, and for a, c and p reads the next decimal number as the parent window.
 */
#include "host/CommandLine.h"

#include <cctype>

namespace Vorn {

namespace {

const char* SkipProgramName(const char* at)
{
    if (*at == '"') {
        ++at;
        while (*at && *at != '"')
            ++at;
        // An unclosed quote leaves `at` on the terminator, so nothing else is parsed.
        return *at ? at + 1 : at;
    }
    while (*at && *at != ' ')
        ++at;
    return *at ? at + 1 : at;
}

// The decimal number at the first digit after `at`, like atol on a 32-bit long but
// without its undefined overflow; 0 when no digit follows.
uint32_t ReadWindowNumber(const char* at)
{
    while (*at && !std::isdigit(static_cast<unsigned char>(*at)))
        ++at;
    uint64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*at)); ++at) {
        value = value * 10 + uint64_t(*at - '0');
        // Stops before overflow: "3000000000" reads as 0x7FFFFFFF.
        if (value > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return uint32_t(value);
}

} // namespace

CommandLineChoice ParseCommandLine(const char* commandLine)
{
    CommandLineChoice choice;
    if (!commandLine)
        return choice;
    const char* at = SkipProgramName(commandLine);
    while (*at && *at != '/' && *at != '-')
        ++at;
    // No switch, or a switch at the very end, keeps Configure.
    if (!*at || !at[1])
        return choice;
    const char* letter = at + 1;
    switch (std::tolower(static_cast<unsigned char>(*letter))) {
    case 'a':
        choice.mode = RunMode::ChangePassword;
        break;
    case 'c':
        choice.mode = RunMode::Configure;
        break;
    case 'p':
        choice.mode = RunMode::Preview;
        break;
    case 't':
        choice.mode = RunMode::Test;
        return choice;
    default:
        choice.mode = RunMode::Saver;
        return choice;
    }
    // The search starts at the letter itself, so "/p:1234" and "/p 1234" both give 1234.
    choice.parentWindow = ReadWindowNumber(letter);
    return choice;
}

} // namespace Vorn
