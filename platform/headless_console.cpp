/*
 * Plays queued input to the program and records what it shows and sounds, counting time instead of
 * waiting. The Push functions append to Script; NextEvent takes from its front and moves Clock by
 * the delay. StartHeadless replaces console and screen together, so nothing queued or recorded
 * earlier carries over.
 */
#include "platform/headless_console.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace platform::console {

void HeadlessConsole::Present(const Screen& screen) {
  ++Presents;
  CursorsShown.push_back(screen.TheCursor);
}

bool HeadlessConsole::NextEvent(InputEvent& event, int timeoutMs) {
  if (Script.empty()) {
    if (timeoutMs >= 0) {
      Clock += static_cast<std::uint64_t>(timeoutMs);
      return false;
    }
    // A hook that returns still ends in the abort below.
    if (OnExhausted) OnExhausted();
    std::fputs("headless console: the key script ran out while the program waits for a key\n",
               stderr);
    std::abort();
  }
  ScriptedEvent& next = Script.front();
  // An event due exactly at the timeout is delivered. With a delay of 120 and timeouts of 50, two
  // calls return false, leaving 20, and the third delivers it with Clock 120 further on.
  if (timeoutMs >= 0 && next.DelayMs > static_cast<std::uint64_t>(timeoutMs)) {
    next.DelayMs -= static_cast<std::uint64_t>(timeoutMs);
    Clock += static_cast<std::uint64_t>(timeoutMs);
    return false;
  }
  Clock += next.DelayMs;
  event = next.Event;
  Script.pop_front();
  return true;
}

void HeadlessConsole::Tone(int hz, int ms) {
  Tones.push_back({hz, ms, Presents});
  Clock += static_cast<std::uint64_t>(ms);
}

void PushKey(HeadlessConsole& console, keys::Key key, std::uint64_t delayMs) {
  ScriptedEvent e;
  e.Event.Kind = EventKind::Key;
  e.Event.Code = key;
  e.DelayMs = delayMs;
  console.Script.push_back(e);
}

void PushKeys(HeadlessConsole& console, std::initializer_list<keys::Key> keys) {
  for (keys::Key k : keys) PushKey(console, k);
}

void PushText(HeadlessConsole& console, std::string_view text) {
  // Without the cast, a signed char such as 0xE9 would widen to key 0xFFE9.
  for (char c : text) PushKey(console, static_cast<std::uint8_t>(c));
}

void PushMouse(HeadlessConsole& console, const MouseReport& report, std::uint64_t delayMs) {
  ScriptedEvent e;
  e.Event.Kind = EventKind::Mouse;
  e.Event.Mouse = report;
  e.DelayMs = delayMs;
  console.Script.push_back(e);
}

std::string RowText(int row, int column, int length) {
  std::string text;
  // Stops at the last column, so the text may be shorter than length.
  for (int c = column; c < column + length && c <= kColumns; ++c) {
    text.push_back(static_cast<char>(CellAt(c, row).Ch));
  }
  return text;
}

std::uint8_t AttrAt(int column, int row) { return CellAt(column, row).Attr; }
std::uint8_t CharAt(int column, int row) { return CellAt(column, row).Ch; }

HeadlessConsole& StartHeadless(bool monochrome, bool mouse) {
  static std::unique_ptr<HeadlessConsole> console;
  // Destroys the previous console, so references from earlier calls become invalid.
  console = std::make_unique<HeadlessConsole>();
  console->Mono = monochrome;
  console->Mouse = mouse;
  TheScreen() = Screen{};
  Use(console.get());
  return *console;
}

}  // namespace platform::console
