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

// Tests: the monotonic clock, in milliseconds, that the program's own idle
// time is measured by (the steady clock unless set; an empty clock restores
// it), so a test advances time instead of sleeping. The program counts as
// idle since the change. Returns the clock it replaces.
using IdleClock = std::function<qint64()>;
IdleClock setIdleClock(IdleClock clock);

} // namespace kx::security
