#pragma once
// The terminal's mouse reports, SGR (ESC [ < b ; x ; y M or m) and the older
// X10 form (ESC [ M b x y, each byte 32 more than its value), turned into
// the console's mouse reports: where the pointer is and which buttons are
// held, with the wheel.
#include <cstdint>

#include "platform/console.h"

namespace platform::terminal {

// The buttons held, as the reports so far tell.
struct HeldButtons {
  bool Left = false;
  bool Right = false;
};

// An SGR report: button code, 1-based column and row, released (final m).
// False for a report that is no pointer event (a sideways wheel).
bool ReadSgrReport(int code, int column, int row, bool released, HeldButtons& held,
                   console::MouseReport& report);

// An X10 report from its three bytes after ESC [ M.
bool ReadX10Report(std::uint8_t code, std::uint8_t column, std::uint8_t row, HeldButtons& held,
                   console::MouseReport& report);

}  // namespace platform::terminal
