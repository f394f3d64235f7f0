#pragma once
// Key codes: an ordinary character is its own code (0..255); an extended key
// is 0x100 plus its PC scan code; the six mouse keys have codes of their own.
#include <cstdint>

namespace platform::keys {

using Key = std::uint16_t;

constexpr Key CtrlC = 3;
constexpr Key Backspace = 8;
constexpr Key Tab = 9;
constexpr Key Enter = 13;
constexpr Key Esc = 27;
constexpr Key Space = 32;

constexpr Key Extended(std::uint8_t scanCode) { return static_cast<Key>(0x100 + scanCode); }

constexpr Key F1 = Extended(59);
constexpr Key F2 = Extended(60);
constexpr Key F3 = Extended(61);
constexpr Key F4 = Extended(62);
constexpr Key F5 = Extended(63);
constexpr Key F6 = Extended(64);
constexpr Key F7 = Extended(65);
constexpr Key F8 = Extended(66);
constexpr Key F9 = Extended(67);
constexpr Key F10 = Extended(68);
constexpr Key Home = Extended(71);
constexpr Key Up = Extended(72);
constexpr Key PgUp = Extended(73);
constexpr Key Left = Extended(75);
constexpr Key Right = Extended(77);
constexpr Key End = Extended(79);
constexpr Key Down = Extended(80);
constexpr Key PgDn = Extended(81);
constexpr Key Ins = Extended(82);
constexpr Key Del = Extended(83);
constexpr Key CtrlLeft = Extended(115);
constexpr Key CtrlRight = Extended(116);
constexpr Key CtrlEnd = Extended(117);
constexpr Key CtrlHome = Extended(119);

// Alt and a letter (either case); 0 for anything that is not a letter.
constexpr Key Alt(char letter) {
  constexpr std::uint8_t scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return 0;
  return Extended(scan[letter - 'A']);
}

constexpr Key MouseUp = 0x200;
constexpr Key MouseDown = 0x201;
constexpr Key MouseLeft = 0x202;
constexpr Key MouseRight = 0x203;
constexpr Key MouseLeftButton = 0x204;
constexpr Key MouseRightButton = 0x205;

}  // namespace platform::keys
