#pragma once

#include <QtGlobal>

#include <functional>

namespace kx::security {

// Where the automatic lock reads how long the user has been away, in
// milliseconds since the last keyboard or mouse input. The main window keeps
// one of these so that tests can drive the countdown with their own clock.
using IdleSource = std::function<qint64()>;

// System-wide idle time: on X11 ("xcb" platform) the screen-saver
// extension's counter, which sees input to every program on the display.
// Where that is not available (Wayland, offscreen, a server without the
// extension) the time since this program last received input.
qint64 systemIdleMilliseconds();

// The time since this program last received keyboard or mouse input. The
// first call installs an application-wide event filter; until then the
// program counts as idle since that call.
qint64 applicationIdleMilliseconds();

} // namespace kx::security
