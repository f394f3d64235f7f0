/*
 * Translates code page 437 bytes to and from displayable characters through constant tables, with
 * no state, so calls may come in any order. UnicodeOf and StandInOf split the byte range alike:
 * below 0x20 and from 0x80 up they index a table, 0x7F is a case of its own, and the rest of ASCII
 * stands for itself. Cp437Of goes the other way by searching the upper Unicode table, which is how
 * DecodeHighByte turns a typed character into a key code.
 */
#include "platform/terminal/glyphs.h"

namespace platform::terminal {
namespace {

// Code page 437, 0x00..0x1F (0x00 blank) and 0x80..0xFF.
constexpr char32_t kLow[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

// Indexed by the byte less 0x80 and searched by Cp437Of, so moving an entry changes both output
// and typed input. No code point occurs twice, which keeps the reverse search unambiguous.
constexpr char32_t kHigh[128] = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0'};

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

char32_t UnicodeOf(std::uint8_t ch) {
  if (ch < 0x20) return kLow[ch];
  // Must be caught before the final return, which would send the DEL control character.
  if (ch == 0x7F) return U'\u2302';
  if (ch >= 0x80) return kHigh[ch - 0x80];
  return ch;
}

// U+2502 is found at index 51 and gives 0x80 + 51 = 0xB3. ASCII and the glyphs of 0x01..0x1F and
// 0x7F are not searched, so they give -1, which DecodeHighByte rejects by asking for a result
// above 0.
int Cp437Of(char32_t codePoint) {
  for (int i = 0; i < 128; ++i) {
    if (kHigh[i] == codePoint) return 0x80 + i;
  }
  return -1;
}

StandIn StandInOf(std::uint8_t ch) {
  if (ch < 0x20) return kLowStandIns[ch];
  if (ch == 0x7F) return A('^');
  if (ch >= 0x80) return kHighStandIns[ch - 0x80];
  // Only 0x20..0x7E gets here, so the cast cannot turn negative where char is signed.
  return A(static_cast<char>(ch));
}

}  // namespace platform::terminal
