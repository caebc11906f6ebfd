#include "engine/core/Platform.h"

namespace Vorn {

namespace {

MessageBoxHandler messageBoxHandler = nullptr;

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

} // namespace Vorn
