#pragma once
// The headless console: keys and mouse reports come from a script, tones are
// recorded, the cells are read straight from the screen. A virtual clock
// moves only with the script's delays and the tones' durations.
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace platform::console {

struct ToneRecord {
  int Hz;
  int Ms;
  int PresentsBefore;  // how many times the screen had been shown by then
};

struct ScriptedEvent {
  InputEvent Event;
  std::uint64_t DelayMs = 0;  // virtual time that passes before it arrives
};

struct HeadlessConsole : Backend {
  std::deque<ScriptedEvent> Script;
  std::vector<ToneRecord> Tones;
  std::uint64_t Clock = 0;
  int Presents = 0;
  std::vector<Cursor> CursorsShown;  // the cursor at every Present
  bool Mouse = true;
  bool Mono = false;
  // Called when a wait finds the script empty; the default ends the test
  // program with a message, since the code under test would wait for ever.
  void (*OnExhausted)() = nullptr;

  void Present(const Screen& screen) override;
  bool NextEvent(InputEvent& event, int timeoutMs) override;
  std::uint64_t NowMs() override { return Clock; }
  void Tone(int hz, int ms) override;
  bool HasMouse() override { return Mouse; }
  bool Monochrome() override { return Mono; }
};

// Script helpers.
void PushKey(HeadlessConsole& console, keys::Key key, std::uint64_t delayMs = 0);
void PushKeys(HeadlessConsole& console, std::initializer_list<keys::Key> keys);
// Each byte of the text as its own key.
void PushText(HeadlessConsole& console, std::string_view text);
void PushMouse(HeadlessConsole& console, const MouseReport& report, std::uint64_t delayMs = 0);

// Reading the screen: the characters of a row from a column on, and the
// attribute byte of one cell (1-based).
std::string RowText(int row, int column = 1, int length = kColumns);
std::uint8_t AttrAt(int column, int row);
std::uint8_t CharAt(int column, int row);

// Starts a fresh screen (blank, attribute 0x07, cursor 1,1 shown) on a new
// headless console and makes it the current back end.
HeadlessConsole& StartHeadless(bool monochrome = false, bool mouse = true);

}  // namespace platform::console
