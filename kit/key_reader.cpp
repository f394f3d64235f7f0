#include "kit/key_reader.h"

#include <cstdint>

#include "platform/console.h"
#include "platform/runtime_error.h"

namespace kit {
namespace {

namespace console = platform::console;
namespace keys = platform::keys;
using keys::Key;

constexpr std::uint64_t kDebounceMs = 200;
constexpr int kRowsUp = 1;
constexpr int kRowsDown = 3;
constexpr int kExtraRight = 2;

// What the reader knows of the mouse between reads.
struct Pointer {
  MouseCell At;     // where the pointer is, once a report has told
  MouseCell Press;  // where the button of the last button key was pressed
  bool LeftHeld = false;
  bool RightHeld = false;
  std::uint64_t LeftQuietUntil = 0;  // presses before these times are discarded
  std::uint64_t RightQuietUntil = 0;
};

int threshold = 1;
Pointer pointer;
unsigned pointerGeneration = 0;

// A new back end brings a new mouse: nothing known of the old one holds.
void ForgetPointerOfOldBackend() {
  if (pointerGeneration == console::BackendGeneration()) return;
  pointer = Pointer{};
  pointerGeneration = console::BackendGeneration();
}

bool IsNamedExtended(Key key) {
  for (Key k : keys::kNamedExtended) {
    if (k == key) return true;
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (keys::Alt(letter) == key) return true;
  }
  return false;
}

// A character, a named extended key, or a mouse key (a back end may deliver
// one as a key, as the headless console's scripts do).
bool KnownKey(Key key) {
  return (key >= 1 && key <= 255) || IsNamedExtended(key) ||
         (key >= keys::MouseUp && key <= keys::MouseRightButton);
}

Key MovementKey(const MouseCell& centre, const console::MouseReport& report) {
  const int down = report.Row - centre.Row;
  const int right = report.Column - centre.Column;
  if (down <= -kRowsUp) return keys::MouseUp;
  if (down >= kRowsDown) return keys::MouseDown;
  if (right <= -threshold) return keys::MouseLeft;
  if (right >= threshold + kExtraRight) return keys::MouseRight;
  return 0;
}

// A press of one button alone makes its key, unless it comes within the
// quiet time after that button's last key; both buttons held make nothing.
Key ButtonKey(const console::MouseReport& report, std::uint64_t now) {
  const bool leftPressed = report.Left && !pointer.LeftHeld;
  const bool rightPressed = report.Right && !pointer.RightHeld;
  pointer.LeftHeld = report.Left;
  pointer.RightHeld = report.Right;
  if (report.Left && report.Right) return 0;
  if (leftPressed) {
    if (now < pointer.LeftQuietUntil) return 0;
    pointer.LeftQuietUntil = now + kDebounceMs;
    return keys::MouseLeftButton;
  }
  if (rightPressed) {
    if (now < pointer.RightQuietUntil) return 0;
    pointer.RightQuietUntil = now + kDebounceMs;
    return keys::MouseRightButton;
  }
  return 0;
}

// One report is one look at the mouse: a movement past a threshold wins,
// then the wheel, then a button.
Key MouseKey(MouseCell& centre, const console::MouseReport& report) {
  pointer.At = {true, report.Column, report.Row};
  if (!centre.Known) centre = pointer.At;
  const Key moved = MovementKey(centre, report);
  if (report.Wheel != 0) {
    if (moved != 0) return moved;
    return report.Wheel < 0 ? keys::MouseUp : keys::MouseDown;
  }
  const Key button = ButtonKey(report, console::Current().NowMs());
  if (moved != 0) return moved;
  if (button != 0) pointer.Press = {true, report.Column, report.Row};
  return button;
}

}  // namespace

void KeyReaderStartup() {
  threshold = 1;
  pointer = Pointer{};
  pointerGeneration = console::BackendGeneration();
}

bool MousePresent() { return console::HasBackend() && console::Current().HasMouse(); }

void SetMouseThreshold(int columns) { threshold = columns < 1 ? 1 : columns; }

int MouseThreshold() { return threshold; }

MouseCell LastPress() {
  ForgetPointerOfOldBackend();
  return pointer.Press;
}

Key ReadKey() { return ReadKeyWithin(-1); }

Key ReadKeyWithin(int ms) {
  console::Present();
  ForgetPointerOfOldBackend();
  // The pointer's place at the start of the read is the centre that its
  // movements are measured from, so one movement gives one key.
  MouseCell centre = pointer.At;
  console::InputEvent event;
  console::Backend& backend = console::Current();
  const std::uint64_t until = backend.NowMs() + static_cast<std::uint64_t>(ms < 0 ? 0 : ms);
  for (;;) {
    int left = -1;
    if (ms >= 0) {
      const std::uint64_t now = backend.NowMs();
      if (now >= until) return 0;
      left = static_cast<int>(until - now);
    }
    if (!backend.NextEvent(event, left)) continue;
    if (event.Kind == console::EventKind::Key) {
      if (event.Code == keys::CtrlC) platform::CtrlBreak();
      if (event.Code == keys::MouseLeftButton || event.Code == keys::MouseRightButton) {
        pointer.Press = MouseCell{};  // a button key without a place
      }
      if (KnownKey(event.Code)) return event.Code;
      continue;
    }
    if (!MousePresent()) continue;
    const Key key = MouseKey(centre, event.Mouse);
    if (key != 0) return key;
  }
}

}  // namespace kit
