#include "security/CapsLock.h"

#include <QGuiApplication>

// Xlib defines macros (None, Bool, KeyPress, ...) that clash with Qt names:
// it comes after every Qt header and nothing of Qt is used below it.
#include <X11/XKBlib.h>

namespace kx::security {

bool capsLockOn()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    unsigned int indicators = 0;
    if (XkbGetIndicatorState(display, XkbUseCoreKbd, &indicators) != Success)
        return false;
    // Indicator 0 is Caps Lock in the X keyboard maps.
    return (indicators & 1u) != 0;
}

} // namespace kx::security
