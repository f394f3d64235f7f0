#pragma once
// Sends the cell screen to the terminal with the terminal's own terminfo
// strings: only the cells that differ from what the terminal shows, each
// span reached by the shortest move, attributes turned off only by a reset
// and colours sent only when they change, adjacent SGR sequences sent as
// one, long runs of blanks erased. The sender keeps what the terminal
// shows, so nothing is reset at the end of a send. Pure: no terminal needed.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/terminal/colours.h"

namespace platform::terminal {

// What one terminal cell shows: its glyph's bytes (UTF-8, or one byte from
// the line-drawing set when LineDrawing is set) and its look.
struct TermCell {
  char Text[4] = {' ', 0, 0, 0};
  std::uint8_t Length = 1;
  bool LineDrawing = false;
  CellLook Look;
};
bool SameCell(const TermCell& a, const TermCell& b);

// How the cell screen's bytes become terminal cells. Without UTF-8, a
// line-drawing stand-in goes through the terminal's own line-drawing map:
// LineChar[key] is the byte to send, LineSet[key] whether it is sent from
// the line-drawing set (false: an ASCII fallback, as ncurses has for
// terminals that lack the character).
struct Glyphing {
  Display TheDisplay = Display::Mono;
  bool Utf8 = true;
  char LineChar[128] = {};
  bool LineSet[128] = {};
};
TermCell TermCellOf(const console::Cell& cell, const Glyphing& glyphing);
// Fills the line-drawing map from the terminal's acsc (pairs of key and
// character; null when it has none) and ncurses' ASCII defaults.
void SetLineDrawing(Glyphing& glyphing, const char* acsc);

// The terminal's strings (padding removed; empty where it has none) and
// flags, read once from terminfo.
struct TermStrings {
  std::string Cup, Home, Cr, Cud1, Cuf, Cuf1, Hpa, Ech, Csr;
  std::string Sgr0, Bold, Blink, Rev, Smacs, Rmacs, Setaf, Setab, Op;
  bool AutoMargins = false;     // am: writing the last column wraps
  bool LateWrap = false;        // xenl: ... only with the next character
  bool MovesInModes = false;    // msgr: moves are safe with attributes on
  bool ErasesInColour = false;  // bce: erased cells take the background colour
  bool Colour = false;          // colours are sent (not the monochrome display)
  // ncurses' normal colours, which the screen is cleared in: light grey on
  // black on 8 colours (its colour pair 0), else the terminal's own.
  int NormalFore = -1, NormalBack = -1;
};
// From the terminal that terminfo has loaded (setupterm or newterm).
TermStrings LoadTermStrings();

// The attributes and colours the terminal writes with. Colours are ANSI
// numbers, kDefaultColour after a colour reset, kUnknownColour after sgr0.
constexpr int kDefaultColour = -1;
constexpr int kUnknownColour = -2;
struct Pen {
  bool Bold = false, Blink = false, Reverse = false, LineDrawing = false;
  int Fore = kUnknownColour, Back = kUnknownColour;
};

// What the terminal shows now: its size, the cells of the top-left 80
// columns of as many rows as are sent, the cursor (-1: not known) and the
// pen. Known false: nothing is known, the next send sends every cell.
struct Shown {
  bool Known = false;
  int Lines = 0, Cols = 0;
  std::vector<TermCell> Cells;
  int Row = -1, Column = -1;
  Pen ThePen;
  // The scrolling region is the whole terminal (a line feed on the bottom
  // row of a smaller one would scroll it): set once after every clear.
  bool WholeRegion = false;
};

// Appends to out what makes the terminal (lines x cols) show cells (rows
// of console::kColumns, from its top-left corner), then puts the cursor at
// row, column (0-based) when row >= 0; updates shown.
void SendCells(const TermStrings& strings, Shown& shown, const std::vector<TermCell>& cells,
               int lines, int cols, int cursorRow, int cursorColumn, std::string& out);

// Takes the terminal as ncurses leaves it after clearing it: every cell
// blank in ncurses' normal colours, no attributes, cursor and colours not
// known.
void TakeCleared(const TermStrings& strings, Shown& shown, int lines, int cols, int rows);

// Appends what puts the attributes and colours back to ncurses' normal,
// before ncurses writes anything itself.
void SendNormal(const TermStrings& strings, Shown& shown, std::string& out);

}  // namespace platform::terminal
