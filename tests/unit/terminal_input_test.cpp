#include <curses.h>
#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/terminal/input_decoder.h"

namespace {

namespace console = platform::console;
namespace keys = platform::keys;
using platform::terminal::DecodeInput;
using platform::terminal::DecoderState;
using platform::terminal::InputSource;
using platform::terminal::kNoInput;

// A pause in the input: every read, waiting or not, finds nothing.
constexpr int kPause = -2;

struct Script {
  std::deque<int> Items;
};

int ReadScript(void* context, int) {
  auto& items = static_cast<Script*>(context)->Items;
  if (items.empty()) return kNoInput;
  const int item = items.front();
  items.pop_front();
  return item == kPause ? kNoInput : item;
}

// What the decoder makes of the input: one entry per event, keys as
// "key XXXX" and mouse reports as "mouse C,R L R W".
std::vector<std::string> Decode(const std::vector<int>& input, bool utf8 = true,
                                DecoderState* state = nullptr) {
  DecoderState own;
  own.Utf8 = utf8;
  DecoderState& s = state ? *state : own;
  Script script{{input.begin(), input.end()}};
  const InputSource source{ReadScript, &script};
  std::vector<std::string> events;
  while (!script.Items.empty()) {
    const int first = ReadScript(&script, -1);
    if (first == kNoInput) continue;
    console::InputEvent event;
    if (!DecodeInput(first, source, s, event)) continue;
    char text[64];
    if (event.Kind == console::EventKind::Key) {
      std::snprintf(text, sizeof text, "key %04X", event.Code);
    } else {
      const console::MouseReport& m = event.Mouse;
      std::snprintf(text, sizeof text, "mouse %d,%d %d %d %d", m.Column, m.Row, m.Left, m.Right,
                    m.Wheel);
    }
    events.emplace_back(text);
  }
  return events;
}

std::vector<int> Bytes(const std::string& text) {
  std::vector<int> out;
  for (char c : text) out.push_back(static_cast<unsigned char>(c));
  return out;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::string Key(keys::Key code) {
  char text[16];
  std::snprintf(text, sizeof text, "key %04X", code);
  return text;
}

using Events = std::vector<std::string>;

TEST(TerminalInput, EscAloneAgainstEscFollowedByALetter) {
  EXPECT_EQ(Decode({27, kPause}), Events{Key(keys::Esc)});
  EXPECT_EQ(Decode({27, kPause, 'a'}), (Events{Key(keys::Esc), Key('a')}));
  EXPECT_EQ(Decode(Bytes("\x1b"
                         "a")),
            Events{Key(keys::Alt('A'))});
  EXPECT_EQ(Decode(Bytes("\x1bO")), Events{Key(keys::Alt('O'))});
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    EXPECT_EQ(Decode({27, letter}), Events{Key(keys::Alt(letter))}) << letter;
    EXPECT_EQ(Decode({27, letter - 'a' + 'A'}), Events{Key(keys::Alt(letter))}) << letter;
  }
}

TEST(TerminalInput, UnknownSequencesAreSwallowedWhole) {
  // Alt with a non-letter, an SS3 and a CSI key that terminfo does not
  // know, Alt with a key ncurses decoded: nothing, and the next key intact.
  EXPECT_EQ(Decode(Bytes("\x1b"
                         "1k")),
            Events{Key('k')});
  EXPECT_EQ(Decode(Bytes("\x1bOxk")), Events{Key('k')});
  EXPECT_EQ(Decode(Bytes("\x1bO5xk")), Events{Key('k')});
  EXPECT_EQ(Decode(Bytes("\x1b[[Zk")), Events{Key('k')});
  EXPECT_EQ(Decode(Bytes("\x1b[99~k")), Events{Key('k')});
  EXPECT_EQ(Decode(Bytes("\x1b[1;9Zk")), Events{Key('k')});
  EXPECT_EQ(Decode(Bytes("\x1b[200~k")), Events{Key('k')});
  EXPECT_EQ(Decode({27, KEY_UP, 'k'}), Events{Key('k')});
  EXPECT_EQ(Decode({KEY_SR, KEY_BTAB, 0, 'k'}), Events{Key('k')});
}

// Key sequences as terminals send them, when terminfo has not defined them
// and they reach the decoder byte by byte.
struct SequenceCase {
  const char* Name;
  const char* Bytes;
  keys::Key Code;
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.Name; }

class KeySequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(KeySequence, IsItsKeyAndLeavesTheNextKeyIntact) {
  const SequenceCase& c = GetParam();
  EXPECT_EQ(Decode(Bytes(std::string(c.Bytes) + "k")), (Events{Key(c.Code), Key('k')}));
}

const SequenceCase kSequenceCases[] = {
    {"CsiUp", "\x1b[A", keys::Up},
    {"CsiDown", "\x1b[B", keys::Down},
    {"CsiRight", "\x1b[C", keys::Right},
    {"CsiLeft", "\x1b[D", keys::Left},
    {"Ss3Up", "\x1bOA", keys::Up},
    {"Ss3Down", "\x1bOB", keys::Down},
    {"Ss3Right", "\x1bOC", keys::Right},
    {"Ss3Left", "\x1bOD", keys::Left},
    {"XtermHome", "\x1b[H", keys::Home},
    {"XtermEnd", "\x1b[F", keys::End},
    {"Ss3Home", "\x1bOH", keys::Home},
    {"Ss3End", "\x1bOF", keys::End},
    {"Vt220Home", "\x1b[1~", keys::Home},
    {"Vt220End", "\x1b[4~", keys::End},
    {"RxvtHome", "\x1b[7~", keys::Home},
    {"RxvtEnd", "\x1b[8~", keys::End},
    {"PgUp", "\x1b[5~", keys::PgUp},
    {"PgDn", "\x1b[6~", keys::PgDn},
    {"Ins", "\x1b[2~", keys::Ins},
    {"Del", "\x1b[3~", keys::Del},
    {"XtermF1", "\x1bOP", keys::F1},
    {"XtermF2", "\x1bOQ", keys::F2},
    {"XtermF3", "\x1bOR", keys::F3},
    {"XtermF4", "\x1bOS", keys::F4},
    {"XtermF5", "\x1b[15~", keys::F5},
    {"Vt220F1", "\x1b[11~", keys::F1},
    {"Vt220F2", "\x1b[12~", keys::F2},
    {"Vt220F3", "\x1b[13~", keys::F3},
    {"Vt220F4", "\x1b[14~", keys::F4},
    {"F6", "\x1b[17~", keys::F6},
    {"F7", "\x1b[18~", keys::F7},
    {"F8", "\x1b[19~", keys::F8},
    {"F9", "\x1b[20~", keys::F9},
    {"F10", "\x1b[21~", keys::F10},
    {"LinuxF1", "\x1b[[A", keys::F1},
    {"LinuxF2", "\x1b[[B", keys::F2},
    {"LinuxF3", "\x1b[[C", keys::F3},
    {"LinuxF4", "\x1b[[D", keys::F4},
    {"LinuxF5", "\x1b[[E", keys::F5},
    {"XtermCtrlHome", "\x1b[1;5H", keys::CtrlHome},
    {"XtermCtrlEnd", "\x1b[1;5F", keys::CtrlEnd},
    {"RxvtCtrlHome", "\x1b[7^", keys::CtrlHome},
    {"RxvtCtrlEnd", "\x1b[8^", keys::CtrlEnd},
    {"XtermCtrlLeft", "\x1b[1;5D", keys::CtrlLeft},
    {"XtermCtrlRight", "\x1b[1;5C", keys::CtrlRight},
};

INSTANTIATE_TEST_SUITE_P(Forms, KeySequence, testing::ValuesIn(kSequenceCases),
                         [](const testing::TestParamInfo<SequenceCase>& p) {
                           return std::string(p.param.Name);
                         });

TEST(TerminalInput, CursesKeysAndRuntimeCodes) {
  struct Case {
    int Curses;
    keys::Key Code;
  };
  const Case cases[] = {
      {KEY_UP, keys::Up},
      {KEY_DOWN, keys::Down},
      {KEY_LEFT, keys::Left},
      {KEY_RIGHT, keys::Right},
      {KEY_HOME, keys::Home},
      {KEY_END, keys::End},
      {KEY_PPAGE, keys::PgUp},
      {KEY_NPAGE, keys::PgDn},
      {KEY_IC, keys::Ins},
      {KEY_DC, keys::Del},
      {KEY_F(1), keys::F1},
      {KEY_F(10), keys::F10},
      {KEY_BACKSPACE, keys::Backspace},
      {KEY_ENTER, keys::Enter},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode({c.Curses}), Events{Key(c.Code)}) << c.Curses;
  }
  DecoderState state;
  platform::terminal::AddRuntimeKey(state, KEY_MAX + 7, keys::CtrlHome);
  platform::terminal::AddRuntimeKey(state, KEY_MAX + 9, keys::CtrlEnd);
  EXPECT_EQ(Decode({KEY_MAX + 7, KEY_MAX + 9, KEY_MAX + 8}, true, &state),
            (Events{Key(keys::CtrlHome), Key(keys::CtrlEnd)}));
  EXPECT_EQ(Decode({KEY_F(11)}), Events{});
}

TEST(TerminalInput, PlainBytes) {
  EXPECT_EQ(Decode({3, 13, 9, 8, 127, 'a', 'Z', ' '}),
            (Events{Key(keys::CtrlC), Key(keys::Enter), Key(keys::Tab), Key(keys::Backspace),
                    Key(keys::Backspace), Key('a'), Key('Z'), Key(' ')}));
}

TEST(TerminalInput, MetaBitAndUtf8) {
  // A lone byte with the meta bit: Alt and the letter below, in any locale.
  EXPECT_EQ(Decode({0xE1}, false), Events{Key(keys::Alt('A'))});
  EXPECT_EQ(Decode({0xC3, kPause}, true), Events{Key(keys::Alt('C'))});
  EXPECT_EQ(Decode({0xB1}, false), Events{});  // meta and a digit
  // A Latin-1 letter with the meta bit, UTF-8 encoded, is how xterm sends
  // Alt and a letter in a UTF-8 locale: U+00EE is Alt-n, U+00C5 Alt-E.
  EXPECT_EQ(Decode(Bytes("\xc3\xae"), true), Events{Key(keys::Alt('N'))});
  EXPECT_EQ(Decode(Bytes("\xc3\x85"), true), Events{Key(keys::Alt('E'))});
  EXPECT_EQ(Decode(Bytes("\xc2\xb1"), true), Events{Key(0xF1)});  // ±: meta and a digit
  // Other UTF-8 characters come back as their code page byte, if they have one.
  EXPECT_EQ(Decode(Bytes("\xc2\xbd"), true), Events{Key(0xAB)});  // ½
  EXPECT_EQ(Decode(Bytes("\xc2\xa2"), true), Events{Key(0x9B)});
  EXPECT_EQ(Decode(Bytes("\xe2\x94\x8c"), true), Events{Key(0xDA)});
  EXPECT_EQ(Decode(Bytes("\xe2\x99\xa5k"), true), Events{Key('k')});  // no Ctrl-C from a heart
  EXPECT_EQ(Decode(Bytes("\xe2\x82\xack"), true), Events{Key('k')});  // not in the code page
  EXPECT_EQ(Decode(Bytes("\xc3(k"), true), Events{Key('k')});         // broken
  // Without UTF-8, the same bytes are meta keys.
  EXPECT_EQ(Decode(Bytes("\xc3\xa9"), false), Events{Key(keys::Alt('C'))});
}

TEST(TerminalInput, SgrMouseReports) {
  EXPECT_EQ(Decode(Bytes("\x1b[<35;10;5M"  // movement, no button
                         "\x1b[<0;10;5M"   // left pressed
                         "\x1b[<32;11;5M"  // moved with left held
                         "\x1b[<2;11;5M"   // right pressed too
                         "\x1b[<0;11;5m"   // left released
                         "\x1b[<2;11;5m"   // right released
                         "\x1b[<64;11;5M"  // wheel up
                         "\x1b[<65;11;5M"  // wheel down
                         "\x1b[<66;11;5M"  // sideways: nothing
                         "\x1b[<1;200;300M")),
            (Events{"mouse 10,5 0 0 0", "mouse 10,5 1 0 0", "mouse 11,5 1 0 0", "mouse 11,5 1 1 0",
                    "mouse 11,5 0 1 0", "mouse 11,5 0 0 0", "mouse 11,5 0 0 -1", "mouse 11,5 0 0 1",
                    "mouse 200,300 0 0 0"}));
  // Modifier bits do not hide the button.
  EXPECT_EQ(Decode(Bytes("\x1b[<16;3;4M")), Events{"mouse 3,4 1 0 0"});
  // A movement with no button held clears what a lost release left.
  EXPECT_EQ(Decode(Bytes("\x1b[<0;3;4M\x1b[<35;3;5M")),
            (Events{"mouse 3,4 1 0 0", "mouse 3,5 0 0 0"}));
}

TEST(TerminalInput, MalformedMouseReportsAreSwallowed) {
  EXPECT_EQ(Decode(Bytes("\x1b[<0;10Mk")), Events{Key('k')});
  EXPECT_EQ(Decode(Bytes("\x1b[<0;0;5Mk")), Events{Key('k')});
  EXPECT_EQ(Decode(Join({Bytes("\x1b[<0;10;"), {kPause}, Bytes("k")})), Events{Key('k')});
  EXPECT_EQ(Decode(Bytes("\x1b[<99999999999;1;1M")), Events{"mouse 1,1 0 0 0"});
}

TEST(TerminalInput, X10MouseReports) {
  auto report = [](int code, int column, int row) {
    return std::vector<int>{27, '[', 'M', 32 + code, 32 + column, 32 + row};
  };
  EXPECT_EQ(
      Decode(Join({report(0, 10, 5), report(32, 12, 5), report(3, 12, 5), report(2, 1, 1),
                   report(3, 1, 1), report(64, 7, 8), report(65, 7, 8), report(0, 223, 223)})),
      (Events{"mouse 10,5 1 0 0", "mouse 12,5 1 0 0", "mouse 12,5 0 0 0", "mouse 1,1 0 1 0",
              "mouse 1,1 0 0 0", "mouse 7,8 0 0 -1", "mouse 7,8 0 0 1", "mouse 223,223 1 0 0"}));
  EXPECT_EQ(Decode(Join({{27, '[', 'M', 32, 32}, {kPause}, Bytes("k")})), Events{Key('k')});
}

}  // namespace
