#pragma once

namespace kx::security {

// True while the keyboard's Caps Lock indicator is lit. Read from the X
// server's keyboard extension when the program runs on X11; on any other
// display (offscreen, Wayland) the state cannot be read and counts as off.
bool capsLockOn();

} // namespace kx::security
