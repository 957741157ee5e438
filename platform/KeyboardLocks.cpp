// The lock states from X11's XKB indicators, and nothing on other systems.
//
// A Windows build puts here GetKeyState(VK_CAPITAL) & 1 and
// GetKeyState(VK_NUMLOCK) & 1.

#include "KeyboardLocks.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#if QUORVEL_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace
{
std::optional<bool> IndicatorState([[maybe_unused]] const char* pszName)
{
#if QUORVEL_HAVE_X11
    auto* pX11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* pDisplay = pX11 ? pX11->display() : nullptr;
    if (pDisplay == nullptr)
        return std::nullopt;
    const Atom name = XInternAtom(pDisplay, pszName, True);
    if (name == None)
        return std::nullopt;
    Bool bOn = False;
    if (!XkbGetNamedIndicator(pDisplay, name, nullptr, &bOn, nullptr, nullptr))
        return std::nullopt;
    return bOn != False;
#else
    return std::nullopt;
#endif
}
} // namespace

std::optional<bool> IsCapsLockOn()
{
    return IndicatorState("Caps Lock");
}

std::optional<bool> IsNumLockOn()
{
    return IndicatorState("Num Lock");
}
