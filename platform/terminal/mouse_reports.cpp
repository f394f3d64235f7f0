#include "platform/terminal/mouse_reports.h"

namespace platform::terminal {
namespace {

constexpr int kButtonBits = 0x03;
constexpr int kMotionBit = 0x20;
constexpr int kWheelBit = 0x40;
constexpr int kNoButton = 3;

// The code's low bits name the button (0 left, 1 middle, 2 right, 3 none);
// 32 marks a movement, 64 the wheel (64 up, 65 down, 66 and 67 sideways).
bool ReadCode(int code, bool released, HeldButtons& held, console::MouseReport& report) {
  const int button = code & kButtonBits;
  report.Wheel = 0;
  if (code & kWheelBit) {
    if (button > 1) return false;
    report.Wheel = button == 0 ? -1 : 1;
  } else if (button == kNoButton) {
    held = {};  // nothing held, or an X10 release, which does not say which button
  } else if ((code & kMotionBit) == 0) {
    if (button == 0) held.Left = !released;
    if (button == 2) held.Right = !released;
  }
  report.Left = held.Left;
  report.Right = held.Right;
  return true;
}

}  // namespace

bool ReadSgrReport(int code, int column, int row, bool released, HeldButtons& held,
                   console::MouseReport& report) {
  if (code < 0 || column < 1 || row < 1) return false;
  report.Column = column;
  report.Row = row;
  return ReadCode(code, released, held, report);
}

bool ReadX10Report(std::uint8_t code, std::uint8_t column, std::uint8_t row, HeldButtons& held,
                   console::MouseReport& report) {
  if (code < 32 || column <= 32 || row <= 32) return false;
  report.Column = column - 32;
  report.Row = row - 32;
  return ReadCode(code - 32, false, held, report);
}

}  // namespace platform::terminal
