#pragma once
// The keyboard's Caps Lock and Num Lock state, where the platform can
// report it (the XKB indicators on X11); nothing elsewhere.

#include <optional>

std::optional<bool> IsCapsLockOn();
std::optional<bool> IsNumLockOn();
