#include "platform/terminal/glyphs.h"

namespace platform::terminal {
namespace {

// Stand-ins: a line-drawing entry is the key of an ncurses alternate-set
// character (l k m j q x corners and lines, 0 block, a board, ` diamond,
// ~ bullet, f degree, g plus-minus, y z less/greater-equal, { pi, } pound,
// , + - . arrows), shown through the terminal's line-drawing set with
// ncurses' own ASCII fallback where it has none; the rest is plain ASCII.
constexpr StandIn L(char c) { return {c, true}; }
// The flag matters as much as the character: L('a') is the shaded board, A('a') the plain letter.
constexpr StandIn A(char c) { return {c, false}; }

// Entry for entry with kLow: 0x16, a bar, is a plain hyphen, while 0x18, the up arrow, is the
// line-drawing '-'.
constexpr StandIn kLowStandIns[32] = {
    A(' '), A('o'), A('o'), A('v'), L('`'), A('*'), A('*'), L('~'),   // 00..07
    L('0'), A('o'), A('o'), A('*'), A('*'), A('*'), A('*'), A('*'),   // 08..0F
    L('+'), L(','), A('|'), A('!'), A('P'), A('S'), A('-'), A('|'),   // 10..17
    L('-'), L('.'), L('+'), L(','), L('m'), A('-'), L('-'), L('.')};  // 18..1F

constexpr StandIn kHighStandIns[128] = {
    A('C'), A('u'), A('e'), A('a'), A('a'), A('a'), A('a'), A('c'),   // 80
    A('e'), A('e'), A('e'), A('i'), A('i'), A('i'), A('A'), A('A'),   // 88
    A('E'), A('a'), A('A'), A('o'), A('o'), A('o'), A('u'), A('u'),   // 90
    A('y'), A('O'), A('U'), A('c'), L('}'), A('Y'), A('P'), A('f'),   // 98
    A('a'), A('i'), A('o'), A('u'), A('n'), A('N'), A('a'), A('o'),   // A0
    A('?'), A('-'), A('-'), A('%'), A('%'), A('!'), A('<'), A('>'),   // A8
    L('a'), L('a'), L('a'), L('x'), L('u'), L('u'), L('u'), L('k'),   // B0
    L('k'), L('u'), L('x'), L('k'), L('j'), L('j'), L('j'), L('k'),   // B8
    L('m'), L('v'), L('w'), L('t'), L('q'), L('n'), L('t'), L('t'),   // C0
    L('m'), L('l'), L('v'), L('w'), L('t'), L('q'), L('n'), L('v'),   // C8
    L('v'), L('w'), L('w'), L('m'), L('m'), L('l'), L('l'), L('n'),   // D0
    L('n'), L('j'), L('l'), L('0'), L('0'), L('0'), L('0'), L('0'),   // D8
    A('a'), A('B'), A('G'), L('{'), A('S'), A('s'), A('u'), A('t'),   // E0
    A('F'), A('O'), A('O'), A('d'), A('8'), A('f'), A('e'), A('n'),   // E8
    A('='), L('g'), L('z'), L('y'), A('('), A(')'), A('/'), A('~'),   // F0
    L('f'), A('.'), A('.'), A('v'), A('n'), A('2'), A('#'), A(' ')};  // F8

}  // namespace

StandIn StandInOf(std::uint8_t ch) {
  if (ch < 0x20) return kLowStandIns[ch];
  if (ch == 0x7F) return A('^');
  if (ch >= 0x80) return kHighStandIns[ch - 0x80];
  // Only 0x20..0x7E gets here, so the cast cannot turn negative where char is signed.
  return A(static_cast<char>(ch));
}

}  // namespace platform::terminal
