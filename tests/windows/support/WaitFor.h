// Waiting for what another process does on its own time (a window showing, a repaint, a
// file written): the condition is asked again and again until it holds or the time limit
// runs out, so a loaded machine only makes the wait longer, never the result different.
#pragma once

#include <windows.h>

// True once the condition holds; false when it still does not at the limit (milliseconds).
template <class Condition>
bool WaitFor(Condition condition, DWORD limit = 60000)
{
    const ULONGLONG end = GetTickCount64() + limit;
    while (!condition()) {
        if (GetTickCount64() >= end)
            return condition();
        Sleep(50);
    }
    return true;
}

// The same for a test that owns windows of its own (a parent for the saver's preview): this
// thread's messages are pumped between the looks, so that its windows keep answering.
template <class Condition>
bool WaitForPumping(Condition condition, DWORD limit = 60000)
{
    const ULONGLONG end = GetTickCount64() + limit;
    while (!condition()) {
        if (GetTickCount64() >= end)
            return condition();
        const ULONGLONG slice = GetTickCount64() + 50;
        MSG message;
        while (GetTickCount64() < slice) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(10);
        }
    }
    return true;
}
