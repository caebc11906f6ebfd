/*
 * Holds the test hooks for the message box and the local clock as plain function pointers, null by
 * default. Each setter swaps in the new hook and returns the old one, so a test can put it back
 * when done.
 */
#include "engine/core/Platform.h"

namespace Vorn {

namespace {

MessageBoxHandler messageBoxHandler = nullptr;
LocalTimeSource localTimeSource = nullptr;

} // namespace

void ShowMessageBox(const String& text)
{
    if (messageBoxHandler)
        messageBoxHandler(text);
    else
        ShowSystemMessageBox(text);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = messageBoxHandler;
    messageBoxHandler = handler;
    return previous;
}

LocalTime GetLocalClockTime()
{
    return localTimeSource ? localTimeSource() : GetSystemLocalTime();
}

LocalTimeSource SetLocalTimeSource(LocalTimeSource source)
{
    LocalTimeSource previous = localTimeSource;
    localTimeSource = source;
    return previous;
}

} // namespace Vorn
