// The Windows implementation of KeyboardLocks.h: the toggle bit of the
// keys' state as this thread's input queue last saw it.

#include "KeyboardLocks.h"

#include <windows.h>

std::optional<bool> IsCapsLockOn()
{
    return (GetKeyState(VK_CAPITAL) & 1) != 0;
}

std::optional<bool> IsNumLockOn()
{
    return (GetKeyState(VK_NUMLOCK) & 1) != 0;
}
