#include "kit/speaker.h"

#include "platform/console.h"

namespace kit {
namespace {

// A high, brief tick, unlike the longer alert and refusal tones.
constexpr int kShortBeepHz = 1000;
constexpr int kShortBeepMs = 30;

}  // namespace

// The screen is shown first, so what was drawn before the tone is on the
// terminal while it sounds (a cleared screen before an error window).
void Sound(int hz, int ms) {
  platform::console::Present();
  platform::console::Current().Tone(hz, ms);
}

void ShortBeep() { Sound(kShortBeepHz, kShortBeepMs); }

}  // namespace kit
