/*
 * Parses a delay in milliseconds, taking the default unless the text is all digits worth 1 to
 * 10000.
 */
#include "platform/terminal/esc_delay.h"

namespace platform::terminal {
namespace {

constexpr int kLongestEscDelayMs = 10000;

}  // namespace

int EscDelayMs(const char* setting) {
  if (setting == nullptr || *setting == '\0') return kDefaultEscDelayMs;
  int ms = 0;
  for (const char* p = setting; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return kDefaultEscDelayMs;
    ms = ms * 10 + (*p - '0');
    // Tested after each digit, so a long text cannot overflow ms.
    if (ms > kLongestEscDelayMs) return kDefaultEscDelayMs;
  }
  return ms >= 1 ? ms : kDefaultEscDelayMs;
}

}  // namespace platform::terminal
