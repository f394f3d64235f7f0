#pragma once
// Pictures of the screen for screen tests. A rectangle of cells becomes lines
// of text, each byte shown by the glyph the terminal gives it (code page 437
// to Unicode, in UTF-8), and, where colours matter, a second picture of the
// attributes: one key character a cell, from a legend the test gives. A test
// compares a rectangle with a picture written as a raw string; when they
// differ, the failure shows the expected and the actual line of each screen
// row, the rows that differ marked with '>'.
//
//   using testsupport::Area;
//   // On a screen of dots in light grey on black (attribute 0x07):
//   kit::OpenMessageWindow(window, 10, 21, 14, 4, 2, " Disk full ");
//   const Area around{9, 20, 23, 24};  // the window and a cell round it
//   EXPECT_TRUE(testsupport::ShowsText(around, R"(
//   ...............
//   .╔═══════════╗.
//   .║ Disk full ║.
//   .╚═══════════╝.
//   ...............
//   )"));
//   const testsupport::AttrLegend legend = {{'w', 0x4E}, {'.', 0x07}};
//   EXPECT_TRUE(testsupport::ShowsAttrs(around, legend, R"(
//   ...............
//   .wwwwwwwwwwwww.
//   .wwwwwwwwwwwww.
//   .wwwwwwwwwwwww.
//   ...............
//   )"));
//
// A picture is the text between its first and its last newline (a picture
// of one line may have neither); its lines start in the first column of the
// source, since leading blanks are cells too. Blanks at the end of a line may be left
// out: a line is blank to the right of its last character. Every byte has a
// glyph of its own, so a picture pins the bytes: the terminal shows 0x00
// blank like 0x20, a picture shows it as ␀ (and 0xFF is the no-break space,
// which looks like a blank in the source). In an attribute picture a cell
// whose attribute the legend does not name shows '?', and the failure
// message says which attributes those are and where the first of each is;
// keys are best letters, digits or '.', never a blank.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace testsupport {

// A rectangle of the screen: 1-based columns and rows, both ends included
// (as DrawBox takes its corners).
struct Area {
  int Left, Top, Right, Bottom;
};

// The key character that stands for an attribute byte in a picture.
struct AttrKey {
  char Key;
  std::uint8_t Attr;
};
using AttrLegend = std::vector<AttrKey>;

// The UTF-8 glyph of one code page 437 byte, as the terminal shows it, but
// ␀ for 0x00.
std::string GlyphOf(std::uint8_t ch);

// The pictures themselves, lines joined by '\n' (no newline at the end).
std::string TextPicture(const platform::console::Screen& screen, Area area);
std::string AttrPicture(const platform::console::Screen& screen, Area area,
                        const AttrLegend& legend);

// Whether the area of a screen (the console's own when none is given) shows
// the picture; the failure message shows both line by line.
testing::AssertionResult ShowsText(const platform::console::Screen& screen, Area area,
                                   std::string_view picture);
testing::AssertionResult ShowsText(Area area, std::string_view picture);
testing::AssertionResult ShowsAttrs(const platform::console::Screen& screen, Area area,
                                    const AttrLegend& legend, std::string_view picture);
testing::AssertionResult ShowsAttrs(Area area, const AttrLegend& legend, std::string_view picture);

// Whether two screens hold the same cells, characters and attributes (the
// cursor aside); the failure names the first cell that differs and how many
// do.
testing::AssertionResult SameScreen(const platform::console::Screen& actual,
                                    const platform::console::Screen& expected);

}  // namespace testsupport
