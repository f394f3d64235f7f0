#include "platform/terminal/input_decoder.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/terminal/glyphs.h"

namespace platform::terminal {
namespace {

// How long the rest of a sequence, a report or a character may take once
// its first bytes have come (they are sent together).
constexpr int kRestWaitMs = 50;
constexpr int kLongestSequence = 32;
constexpr int kLargestNumber = 9999;

constexpr CursesKey kCursesKeys[] = {
    {KEY_UP, keys::Up},       {KEY_DOWN, keys::Down},  {KEY_LEFT, keys::Left},
    {KEY_RIGHT, keys::Right}, {KEY_HOME, keys::Home},  {KEY_END, keys::End},
    {KEY_PPAGE, keys::PgUp},  {KEY_NPAGE, keys::PgDn}, {KEY_IC, keys::Ins},
    {KEY_DC, keys::Del},      {KEY_F(1), keys::F1},    {KEY_F(2), keys::F2},
    {KEY_F(3), keys::F3},     {KEY_F(4), keys::F4},    {KEY_F(5), keys::F5},
    {KEY_F(6), keys::F6},     {KEY_F(7), keys::F7},    {KEY_F(8), keys::F8},
    {KEY_F(9), keys::F9},     {KEY_F(10), keys::F10},  {KEY_BACKSPACE, keys::Backspace},
    {KEY_ENTER, keys::Enter},
};

bool IsLetter(int b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

bool Deliver(keys::Key code, console::InputEvent& event) {
  if (code == 0) return false;
  event.Kind = console::EventKind::Key;
  event.Code = code;
  return true;
}

int Read(const InputSource& source, int waitMs) { return source.Read(source.Context, waitMs); }

// A byte of 128 or more with a letter below is Alt and that letter.
bool DeliverMeta(int byte, console::InputEvent& event) {
  const int low = byte & 0x7F;
  return IsLetter(low) && Deliver(keys::Alt(static_cast<char>(low)), event);
}

// Reads a number of an SGR report up to its separator; -1 when malformed.
int ReadNumber(const InputSource& source, int& separator) {
  int value = 0;
  int digits = 0;
  for (int i = 0; i < kLongestSequence; ++i) {
    const int b = Read(source, kRestWaitMs);
    if (b >= '0' && b <= '9') {
      if (value < kLargestNumber) value = value * 10 + (b - '0');
      ++digits;
      continue;
    }
    separator = b;
    return digits > 0 ? value : -1;
  }
  separator = kNoInput;
  return -1;
}

// ESC [ < code ; column ; row M (press or movement) or m (release).
bool DecodeSgrMouse(const InputSource& source, DecoderState& state, console::InputEvent& event) {
  int separator = 0;
  const int code = ReadNumber(source, separator);
  if (separator != ';') return false;
  const int column = ReadNumber(source, separator);
  if (separator != ';') return false;
  const int row = ReadNumber(source, separator);
  if (separator != 'M' && separator != 'm') return false;
  if (!ReadSgrReport(code, column, row, separator == 'm', state.Held, event.Mouse)) return false;
  event.Kind = console::EventKind::Mouse;
  return true;
}

// ESC [ M and three bytes.
bool DecodeX10Mouse(const InputSource& source, DecoderState& state, console::InputEvent& event) {
  int bytes[3];
  for (int& b : bytes) {
    b = Read(source, kRestWaitMs);
    if (b < 0 || b > 0xFF) return false;
  }
  if (!ReadX10Report(static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1]),
                     static_cast<std::uint8_t>(bytes[2]), state.Held, event.Mouse)) {
    return false;
  }
  event.Kind = console::EventKind::Mouse;
  return true;
}

// After ESC [: a mouse report, or a sequence ncurses did not know, which
// is read to its final byte and swallowed.
bool DecodeCsi(const InputSource& source, DecoderState& state, console::InputEvent& event) {
  int b = Read(source, kRestWaitMs);
  if (b == 'M') return DecodeX10Mouse(source, state, event);
  if (b == '<') return DecodeSgrMouse(source, state, event);
  for (int i = 0; i < kLongestSequence && b >= 0x20 && b < 0x40; ++i) {
    b = Read(source, kRestWaitMs);
  }
  return false;
}

// After an Esc: nothing waiting is Esc itself; a waiting letter makes Alt
// and that letter; a sequence ncurses did not know is swallowed.
bool DecodeEscape(const InputSource& source, DecoderState& state, console::InputEvent& event) {
  const int next = Read(source, 0);
  if (next == kNoInput) return Deliver(keys::Esc, event);
  if (next == '[') return DecodeCsi(source, state, event);
  if (next == 'O') {
    if (Read(source, 0) == kNoInput) return Deliver(keys::Alt('O'), event);
    return false;
  }
  return IsLetter(next) && Deliver(keys::Alt(static_cast<char>(next)), event);
}

// The number of bytes of a UTF-8 character from its first byte; 0 when
// the byte starts none.
int Utf8Length(int first) {
  if (first >= 0xC2 && first <= 0xDF) return 2;
  if (first >= 0xE0 && first <= 0xEF) return 3;
  if (first >= 0xF0 && first <= 0xF4) return 4;
  return 0;
}

// A byte of 128 or more: in a UTF-8 locale the start of a character when
// the rest of it is waiting (shown as its code page byte, if it has one),
// otherwise the meta bit.
bool DecodeHighByte(int first, const InputSource& source, const DecoderState& state,
                    console::InputEvent& event) {
  const int length = state.Utf8 ? Utf8Length(first) : 0;
  if (length == 0) return DeliverMeta(first, event);
  int next = Read(source, 0);
  if (next == kNoInput) return DeliverMeta(first, event);
  char32_t codePoint = static_cast<char32_t>(first & (0x7F >> length));
  for (int i = 1; i < length; ++i) {
    if (i > 1) next = Read(source, kRestWaitMs);
    if (next < 0x80 || next > 0xBF) return false;
    codePoint = (codePoint << 6) | static_cast<char32_t>(next & 0x3F);
  }
  // xterm's eight-bit input sends Alt and a letter as the Latin-1 character
  // of the meta bit, UTF-8 encoded (Alt-n as U+00EE). No text of this
  // system takes such letters, so they are the Alt keys.
  if (codePoint >= 0x80 && codePoint <= 0xFF && IsLetter(static_cast<int>(codePoint & 0x7F))) {
    return DeliverMeta(static_cast<int>(codePoint), event);
  }
  const int ch = Cp437Of(codePoint);
  return ch > 0 && Deliver(static_cast<keys::Key>(ch), event);
}

}  // namespace

void AddRuntimeKey(DecoderState& state, int cursesCode, keys::Key code) {
  constexpr int capacity = sizeof state.Named / sizeof state.Named[0];
  if (state.NamedCount >= capacity) return;
  state.Named[state.NamedCount++] = {cursesCode, code};
}

keys::Key KeyOfCursesCode(int cursesCode, const DecoderState& state) {
  for (const CursesKey& k : kCursesKeys) {
    if (k.CursesCode == cursesCode) return k.Code;
  }
  for (int i = 0; i < state.NamedCount; ++i) {
    if (state.Named[i].CursesCode == cursesCode) return state.Named[i].Code;
  }
  return 0;
}

bool DecodeInput(int first, const InputSource& source, DecoderState& state,
                 console::InputEvent& event) {
  event = console::InputEvent{};
  if (first > 0xFF) return Deliver(KeyOfCursesCode(first, state), event);
  if (first == keys::Esc) return DecodeEscape(source, state, event);
  if (first >= 0x80) return DecodeHighByte(first, source, state, event);
  if (first == 0x7F) return Deliver(keys::Backspace, event);
  if (first <= 0) return false;
  return Deliver(static_cast<keys::Key>(first), event);
}

}  // namespace platform::terminal
