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

// Every named extended key, once, as its name and its scan code: the
// constants below and the list of named keys are both made from it, so a
// key cannot be named without being known to the key reader.
#define PLATFORM_EXTENDED_KEYS(KEY) \
  KEY(F1, 59)                       \
  KEY(F2, 60)                       \
  KEY(F3, 61)                       \
  KEY(F4, 62)                       \
  KEY(F5, 63)                       \
  KEY(F6, 64)                       \
  KEY(F7, 65)                       \
  KEY(F8, 66)                       \
  KEY(F9, 67)                       \
  KEY(F10, 68)                      \
  KEY(Home, 71)                     \
  KEY(Up, 72)                       \
  KEY(PgUp, 73)                     \
  KEY(Left, 75)                     \
  KEY(Right, 77)                    \
  KEY(End, 79)                      \
  KEY(Down, 80)                     \
  KEY(PgDn, 81)                     \
  KEY(Ins, 82)                      \
  KEY(Del, 83)                      \
  KEY(CtrlLeft, 115)                \
  KEY(CtrlRight, 116)               \
  KEY(CtrlEnd, 117)                 \
  KEY(CtrlHome, 119)

#define PLATFORM_KEY_CONSTANT(name, scan) constexpr Key name = Extended(scan);
PLATFORM_EXTENDED_KEYS(PLATFORM_KEY_CONSTANT)
#undef PLATFORM_KEY_CONSTANT

// The named extended keys (Alt and a letter apart).
#define PLATFORM_KEY_ITEM(name, scan) name,
constexpr Key kNamedExtended[] = {PLATFORM_EXTENDED_KEYS(PLATFORM_KEY_ITEM)};
#undef PLATFORM_KEY_ITEM
#undef PLATFORM_EXTENDED_KEYS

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
