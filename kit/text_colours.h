#pragma once
// The sixteen colours of the text screen, by their numbers in a cell's
// attribute (foreground 0..15, background 0..7).
namespace kit {

constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kGreen = 2;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kMagenta = 5;
constexpr int kBrown = 6;
constexpr int kLightGray = 7;
constexpr int kDarkGray = 8;
constexpr int kLightBlue = 9;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;
constexpr int kLightMagenta = 13;
constexpr int kYellow = 14;
constexpr int kWhite = 15;

// Added to a foreground, makes it blink.
constexpr int kBlink = 128;

}  // namespace kit
