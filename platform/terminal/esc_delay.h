#pragma once
// The time after an Esc within which a following byte makes an Alt key.

namespace platform::terminal {

constexpr int kDefaultEscDelayMs = 25;

// The time the ESCDELAY setting asks for (milliseconds, 1..10000, the
// ncurses convention); the default for anything else or none.
int EscDelayMs(const char* setting);

}  // namespace platform::terminal
