#include "platform/terminal/input_decoder.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <string>
#include <string_view>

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

constexpr KeySequence kKeySequences[] = {
    {"[A", keys::Up},          {"[B", keys::Down},        {"[C", keys::Right},
    {"[D", keys::Left},        {"OA", keys::Up},          {"OB", keys::Down},
    {"OC", keys::Right},       {"OD", keys::Left},        {"[H", keys::Home},
    {"[F", keys::End},         {"OH", keys::Home},        {"OF", keys::End},
    {"[1~", keys::Home},       {"[4~", keys::End},        {"[7~", keys::Home},
    {"[8~", keys::End},        {"[5~", keys::PgUp},       {"[6~", keys::PgDn},
    {"[2~", keys::Ins},        {"[3~", keys::Del},        {"OP", keys::F1},
    {"OQ", keys::F2},          {"OR", keys::F3},          {"OS", keys::F4},
    {"[11~", keys::F1},        {"[12~", keys::F2},        {"[13~", keys::F3},
    {"[14~", keys::F4},        {"[15~", keys::F5},        {"[17~", keys::F6},
    {"[18~", keys::F7},        {"[19~", keys::F8},        {"[20~", keys::F9},
    {"[21~", keys::F10},       {"[[A", keys::F1},         {"[[B", keys::F2},
    {"[[C", keys::F3},         {"[[D", keys::F4},         {"[[E", keys::F5},
    {"[1;5H", keys::CtrlHome}, {"[1;5F", keys::CtrlEnd},  {"[7^", keys::CtrlHome},
    {"[8^", keys::CtrlEnd},    {"[1;5D", keys::CtrlLeft}, {"[1;5C", keys::CtrlRight},
};

keys::Key KeyOfSequence(std::string_view bytes) {
  for (const KeySequence& k : kKeySequences) {
    if (bytes == k.Bytes) return k.Code;
  }
  return 0;
}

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

// Reads a sequence's parameter bytes and its final byte onto bytes; false
// when it breaks off.
bool ReadSequenceRest(const InputSource& source, int b, std::string& bytes) {
  for (int i = 0; i < kLongestSequence && b >= 0x20 && b < 0x40; ++i) {
    bytes += static_cast<char>(b);
    b = Read(source, kRestWaitMs);
  }
  if (b < 0x40 || b > 0x7E) return false;
  bytes += static_cast<char>(b);
  return true;
}

// After ESC [: a mouse report, a key of the common sequences, or a
// sequence nobody knows, which is read to its final byte and swallowed.
bool DecodeCsi(const InputSource& source, DecoderState& state, console::InputEvent& event) {
  int b = Read(source, kRestWaitMs);
  if (b == 'M') return DecodeX10Mouse(source, state, event);
  if (b == '<') return DecodeSgrMouse(source, state, event);
  std::string bytes = "[";
  if (b == '[') {  // the Linux console's F1..F5, ESC [ [ and a letter
    bytes += '[';
    b = Read(source, kRestWaitMs);
  }
  return ReadSequenceRest(source, b, bytes) && Deliver(KeyOfSequence(bytes), event);
}

// After ESC O: Alt-O when nothing is waiting, otherwise an SS3 sequence.
bool DecodeSs3(const InputSource& source, console::InputEvent& event) {
  const int b = Read(source, 0);
  if (b == kNoInput) return Deliver(keys::Alt('O'), event);
  std::string bytes = "O";
  return ReadSequenceRest(source, b, bytes) && Deliver(KeyOfSequence(bytes), event);
}

// After an Esc: nothing waiting is Esc itself; a waiting letter makes Alt
// and that letter; a sequence is decoded or swallowed.
bool DecodeEscape(const InputSource& source, DecoderState& state, console::InputEvent& event) {
  const int next = Read(source, 0);
  if (next == kNoInput) return Deliver(keys::Esc, event);
  if (next == '[') return DecodeCsi(source, state, event);
  if (next == 'O') return DecodeSs3(source, event);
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

std::span<const KeySequence> KeySequences() { return kKeySequences; }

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
