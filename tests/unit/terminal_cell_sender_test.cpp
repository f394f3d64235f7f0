// The cell sender with real terminfo strings: what it sends is read back
// by libvterm, cell by cell, against what each attribute should look like.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/terminal/cell_sender.h"
#include "platform/terminal/glyphs.h"
// <term.h> last of all: it names a macro after every capability.
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

namespace {

namespace console = platform::console;
using platform::terminal::Display;
using platform::terminal::Glyphing;
using platform::terminal::LookOf;
using platform::terminal::SendCells;
using platform::terminal::Shown;
using platform::terminal::TermCell;
using platform::terminal::TermStrings;

// A terminal type loaded from terminfo for the life of the object.
struct Loaded {
  bool Ok = false;
  TermStrings Strings;
  std::string Acsc, Enacs, Clear;
  explicit Loaded(const char* term) {
    const int fd = open("/dev/null", O_WRONLY);
    int error = 0;
    Ok = setupterm(term, fd, &error) == OK;
    close(fd);
    if (!Ok) return;
    Strings = platform::terminal::LoadTermStrings();
    const char* acsc = tigetstr("acsc");
    if (acsc != nullptr && acsc != reinterpret_cast<const char*>(-1)) Acsc = acsc;
    const char* enacs = tigetstr("enacs");
    if (enacs != nullptr && enacs != reinterpret_cast<const char*>(-1)) Enacs = enacs;
    Clear = tigetstr("clear");
  }
  ~Loaded() {
    if (Ok) del_curterm(cur_term);
  }
};

// The strings as the terminal sets them up for a display: colours or not,
// cleared in light grey on black on 8 colours as ncurses clears.
TermStrings StringsFor(const Loaded& t, Display display) {
  TermStrings strings = t.Strings;
  strings.Colour = display != Display::Mono;
  if (display == Display::Colour8) {
    strings.NormalFore = 7;
    strings.NormalBack = 0;
  }
  return strings;
}

// The terminal cleared as ncurses clears it, in its normal colours.
std::string ClearAsNcurses(const Loaded& t, const TermStrings& strings, Shown& shown, int lines,
                           int cols, int rows) {
  std::string bytes;
  platform::terminal::SendNormal(strings, shown, bytes);
  bytes += t.Clear;
  platform::terminal::TakeCleared(strings, shown, lines, cols, rows);
  return bytes;
}

Glyphing GlyphingFor(const Loaded& t, Display display, bool utf8) {
  Glyphing g;
  g.TheDisplay = display;
  g.Utf8 = utf8;
  platform::terminal::SetLineDrawing(g, t.Acsc.c_str());
  return g;
}

std::vector<TermCell> CellsOf(const std::vector<console::Cell>& screen, const Glyphing& g) {
  std::vector<TermCell> cells;
  for (const console::Cell& c : screen) cells.push_back(platform::terminal::TermCellOf(c, g));
  return cells;
}

struct Vterm {
  VTerm* Vt;
  VTermScreen* Screen;
  Vterm(int lines, int cols, bool utf8) : Vt(vterm_new(lines, cols)) {
    vterm_set_utf8(Vt, utf8 ? 1 : 0);
    Screen = vterm_obtain_screen(Vt);
    vterm_screen_reset(Screen, 1);
  }
  ~Vterm() { vterm_free(Vt); }
  void Feed(const std::string& bytes) { vterm_input_write(Vt, bytes.data(), bytes.size()); }
  VTermScreenCell At(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(Screen, VTermPos{row, col}, &cell);
    return cell;
  }
  VTermPos Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(Vt), &pos);
    return pos;
  }
};

// A colour as a number: the palette index, -1 for the terminal's default.
int ColourOf(const VTermColor& c, bool isDefault) {
  if (isDefault) return -1;
  return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -100;
}

// The glyph a cell's bytes show when sent alone to a fresh spot: the
// line-drawing set's glyphs come from the terminal, not from a table here.
char32_t GlyphAlone(const Loaded& t, const TermCell& cell, bool utf8) {
  static std::map<std::string, char32_t> known;
  const std::string key = t.Enacs + t.Strings.Smacs + (cell.LineDrawing ? "1" : "0") +
                          std::string(cell.Text, cell.Length);
  const auto found = known.find(key);
  if (found != known.end()) return found->second;
  Vterm v(1, 4, utf8);
  std::string bytes = t.Enacs;
  if (cell.LineDrawing) bytes += t.Strings.Smacs;
  bytes.append(cell.Text, cell.Length);
  v.Feed(bytes);
  const VTermScreenCell got = v.At(0, 0);
  return known[key] = got.chars[0] == 0 ? U' ' : static_cast<char32_t>(got.chars[0]);
}

// Every cell of the terminal as it should be: the screen's cells in the
// top-left corner with their looks, the rest blank in the normal colours
// (libvterm erases in the background colour).
void ExpectShows(const Vterm& v, const Loaded& t, const TermStrings& strings,
                 const std::vector<console::Cell>& screen, const Glyphing& g, int lines, int cols,
                 const std::string& where) {
  const int rows = static_cast<int>(screen.size()) / console::kColumns;
  int faults = 0;
  for (int r = 0; r < lines && faults < 5; ++r) {
    for (int c = 0; c < cols && faults < 5; ++c) {
      const VTermScreenCell got = v.At(r, c);
      const char32_t glyph = got.chars[0] == 0 ? U' ' : static_cast<char32_t>(got.chars[0]);
      char32_t wantGlyph = U' ';
      int wantFore = strings.NormalFore, wantBack = strings.NormalBack;
      bool bold = false, blink = false, reverse = false;
      // Never written where the terminal would scroll: blank as cleared.
      const bool unwritable =
          strings.AutoMargins && !strings.LateWrap && r == lines - 1 && c == cols - 1;
      if (r < rows && c < console::kColumns && !unwritable) {
        const console::Cell& cell = screen[static_cast<std::size_t>(r * console::kColumns + c)];
        const platform::terminal::CellLook look = LookOf(cell.Attr, g.TheDisplay);
        const TermCell term = platform::terminal::TermCellOf(cell, g);
        wantGlyph = g.Utf8 ? platform::UnicodeOf(cell.Ch) : GlyphAlone(t, term, false);
        if (wantGlyph == 0) wantGlyph = U' ';
        wantFore = look.Fore;
        wantBack = look.Back;
        bold = look.Bold;
        blink = look.Blink;
        reverse = look.Reverse;
      }
      const int fore = ColourOf(got.fg, VTERM_COLOR_IS_DEFAULT_FG(&got.fg));
      const int back = ColourOf(got.bg, VTERM_COLOR_IS_DEFAULT_BG(&got.bg));
      if (glyph != wantGlyph || fore != wantFore || back != wantBack ||
          (got.attrs.bold != 0) != bold || (got.attrs.blink != 0) != blink ||
          (got.attrs.reverse != 0) != reverse) {
        ++faults;
        ADD_FAILURE() << where << ": row " << r << " column " << c << ": glyph U+" << std::hex
                      << static_cast<unsigned>(glyph) << " want U+"
                      << static_cast<unsigned>(wantGlyph) << std::dec << ", colours " << fore << "/"
                      << back << " want " << wantFore << "/" << wantBack << ", bold "
                      << got.attrs.bold << " blink " << got.attrs.blink << " reverse "
                      << got.attrs.reverse << " want " << bold << blink << reverse;
      }
    }
  }
}

int Below(std::mt19937& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

// A random cell: mostly text and frames in a few colours, now and then any
// byte in any attribute (bright foregrounds, blink).
console::Cell RandomCell(std::mt19937& rng) {
  static const std::uint8_t kAttrs[] = {0x07, 0x07, 0x0F, 0x1E, 0x30, 0x70, 0x8C, 0x4F};
  static const std::uint8_t kChars[] = {' ',  ' ',  'a',  'Z',  '.',  0xC4, 0xB3, 0xDA,
                                        0xDB, 0xC9, 0xCD, 0x10, 0x19, 0x9B, 0xF1, 0x00};
  console::Cell cell;
  const int pick = Below(rng, 8);
  cell.Ch = pick == 0 ? static_cast<std::uint8_t>(rng()) : kChars[Below(rng, sizeof kChars)];
  cell.Attr = pick == 1 ? static_cast<std::uint8_t>(rng()) : kAttrs[Below(rng, sizeof kAttrs)];
  return cell;
}

struct PropertyCase {
  const char* Term;
  Display TheDisplay;
  bool Utf8;
  int Lines, Cols;
  bool LateWrap = true;  // false: as a terminal that scrolls on its bottom-right cell
};

// Screens in a row, each a small or a whole change of the last, now and
// then sent whole again; after each, libvterm must show every cell as its
// attribute says, and the cursor where it was asked for.
TEST(TerminalCellSender, WhatItSendsShowsEveryCellAsItsAttributeSays) {
  const PropertyCase cases[] = {
      {"xterm", Display::Colour8, true, 25, 80},
      {"xterm-256color", Display::Colour16, true, 25, 80},
      {"xterm-256color", Display::Mono, true, 25, 80},
      {"screen", Display::Colour8, false, 25, 80},
      {"tmux-256color", Display::Colour16, false, 25, 80},
      {"linux", Display::Colour8, false, 24, 80},
      {"xterm", Display::Colour8, false, 30, 100},
      {"xterm-256color", Display::Colour16, true, 25, 80, false},
  };
  for (const PropertyCase& pc : cases) {
    const std::string name = std::string(pc.Term) + (pc.Utf8 ? " utf-8 " : " 8-bit ") +
                             std::to_string(pc.Cols) + "x" + std::to_string(pc.Lines) +
                             (pc.LateWrap ? "" : " no-xenl");
    SCOPED_TRACE(name);
    const Loaded t(pc.Term);
    ASSERT_TRUE(t.Ok);
    TermStrings strings = StringsFor(t, pc.TheDisplay);
    strings.LateWrap = strings.LateWrap && pc.LateWrap;
    const Glyphing g = GlyphingFor(t, pc.TheDisplay, pc.Utf8);
    const int rows = std::min(pc.Lines, console::kScreenRows);
    Vterm v(pc.Lines, pc.Cols, pc.Utf8);
    v.Feed(t.Enacs);
    Shown shown;
    v.Feed(ClearAsNcurses(t, strings, shown, pc.Lines, pc.Cols, rows));
    std::mt19937 rng(12345);
    std::vector<console::Cell> screen(static_cast<std::size_t>(rows * console::kColumns));
    for (console::Cell& c : screen) c = RandomCell(rng);
    for (int frame = 0; frame < 120; ++frame) {
      const int kind = Below(rng, 12);
      std::string bytes;
      if (kind == 0) {
        for (console::Cell& c : screen) c = RandomCell(rng);
      } else if (kind == 1) {
        bytes = ClearAsNcurses(t, strings, shown, pc.Lines, pc.Cols, rows);  // a resize, Ctrl-L
      } else if (kind == 2) {
        shown.Known = false;  // nothing known
      } else {
        // A few spans, the last column and the bottom row among them.
        for (int n = Below(rng, 6); n >= 0; --n) {
          const int row = Below(rng, 4) == 0 ? rows - 1 : Below(rng, rows);
          const int width = 1 + Below(rng, 20);
          const int left =
              Below(rng, 4) == 0 ? console::kColumns - width : Below(rng, console::kColumns);
          const console::Cell cell = RandomCell(rng);
          for (int c = left; c < left + width && c < console::kColumns; ++c) {
            screen[static_cast<std::size_t>(row * console::kColumns + c)] =
                Below(rng, 3) == 0 ? RandomCell(rng) : cell;
          }
        }
      }
      const bool cursor = Below(rng, 2) == 0;
      const int cursorRow = Below(rng, rows);
      const int cursorColumn = Below(rng, console::kColumns);
      SendCells(strings, shown, CellsOf(screen, g), pc.Lines, pc.Cols, cursor ? cursorRow : -1,
                cursorColumn, bytes);
      v.Feed(bytes);
      const std::string where = "frame " + std::to_string(frame);
      ExpectShows(v, t, strings, screen, g, pc.Lines, pc.Cols, where);
      if (cursor) {
        EXPECT_EQ(v.Cursor().row, cursorRow) << where;
        EXPECT_EQ(v.Cursor().col, cursorColumn) << where;
      }
      if (testing::Test::HasFailure()) return;
    }
  }
}

// A screen of blanks with two entry lines of 53 characters, the highlight
// (black on cyan) on the first and bright white on black on the second.
std::vector<console::Cell> TwoLines(bool highlightFirst) {
  std::vector<console::Cell> screen(console::kScreenRows * console::kColumns, {' ', 0x07});
  for (int c = 13; c < 13 + 53; ++c) {
    screen[10 * console::kColumns + c] = {'a',
                                          static_cast<std::uint8_t>(highlightFirst ? 0x30 : 0x0F)};
    screen[11 * console::kColumns + c] = {'b',
                                          static_cast<std::uint8_t>(highlightFirst ? 0x0F : 0x30)};
  }
  return screen;
}

// A highlight move sends the two lines with few bytes more: one move to
// each, colours only where they change, attributes off by one reset merged
// with the colours that follow it.
TEST(TerminalCellSender, AHighlightMoveSendsLittleMoreThanTheTwoLines) {
  struct Case {
    const char* Term;
    Display TheDisplay;
    const char* Exactly;  // what the move down sends, between the two lines; null: not checked
  };
  const Case cases[] = {
      {"xterm", Display::Colour8, "\x1b[11;14H|\r\n\x1b[13C\x1b(B\x1b[0;30;46m|"},
      {"xterm-256color", Display::Colour16, "\x1b[11;14H\x1b[97m|\r\n\x1b[13C\x1b[30;46m|"},
      {"screen", Display::Colour8, "\x1b[11;14H|\r\n\x1b[13C\x1b[m\x0f\x1b[30;46m|"},
      {"tmux-256color", Display::Colour16, nullptr},
      {"linux", Display::Colour8, nullptr},
      {"xterm-256color", Display::Mono, "\x1b[11;14H|\r\n\x1b[13C\x1b(B\x1b[0;7m|"},
  };
  constexpr std::size_t kTwoLines = 2 * 53;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Term);
    const Loaded t(c.Term);
    ASSERT_TRUE(t.Ok);
    const TermStrings strings = StringsFor(t, c.TheDisplay);
    const Glyphing g = GlyphingFor(t, c.TheDisplay, true);
    Shown shown;
    std::string bytes = ClearAsNcurses(t, strings, shown, 25, 80, 25);
    SendCells(strings, shown, CellsOf(TwoLines(true), g), 25, 80, -1, 0, bytes);
    for (bool first : {false, true, false}) {
      bytes.clear();
      SendCells(strings, shown, CellsOf(TwoLines(first), g), 25, 80, -1, 0, bytes);
      EXPECT_LE(bytes.size(), kTwoLines * 7 / 5) << testing::PrintToString(bytes);
    }
    // From the highlight on the second line to the first, after a first
    // screen that ended light grey on black (or, on 8 colours, where the
    // clear left the blanks as they are, bright white).
    bytes = ClearAsNcurses(t, strings, shown, 25, 80, 25);
    SendCells(strings, shown, CellsOf(TwoLines(true), g), 25, 80, -1, 0, bytes);
    bytes.clear();
    SendCells(strings, shown, CellsOf(TwoLines(false), g), 25, 80, -1, 0, bytes);
    std::string shape = bytes;
    for (const char* line : {"aaaaa", "bbbbb"}) {
      const std::size_t at = shape.find(line);
      if (at != std::string::npos)
        shape.replace(at, shape.find_first_not_of(line[0], at) - at, "|");
    }
    if (c.Exactly != nullptr) {
      EXPECT_EQ(shape, c.Exactly);
    }
  }
}

// After a write in the last column the cursor may wait to wrap or have
// wrapped already: the next move is absolute. Where writing the bottom-right
// cell would scroll, it is never written.
TEST(TerminalCellSender, AfterTheLastColumnTheNextMoveIsAbsolute) {
  const Loaded t("xterm-256color");
  ASSERT_TRUE(t.Ok);
  for (bool lateWrap : {true, false}) {
    TermStrings strings = t.Strings;
    strings.Colour = false;
    strings.LateWrap = lateWrap;
    const Glyphing g = GlyphingFor(t, Display::Mono, true);
    std::vector<console::Cell> screen(console::kScreenRows * console::kColumns, {' ', 0x07});
    Shown shown;
    std::string bytes = ClearAsNcurses(t, strings, shown, 25, 80, 25);
    SendCells(strings, shown, CellsOf(screen, g), 25, 80, -1, 0, bytes);
    screen[5 * console::kColumns + 79] = {'x', 0x07};
    screen[6 * console::kColumns + 0] = {'y', 0x07};
    screen[24 * console::kColumns + 79] = {'z', 0x07};
    bytes.clear();
    SendCells(strings, shown, CellsOf(screen, g), 25, 80, 0, 0, bytes);
    EXPECT_EQ(bytes,
              lateWrap ? "\x1b[6;80Hx\x1b[7;1Hy\x1b[25;80Hz\x1b[H" : "\x1b[6;80Hx\x1b[7;1Hy\x1b[H")
        << lateWrap;
  }
}

TEST(TerminalCellSender, LineDrawingThroughTheTerminalsMapOrAsciiStandIns) {
  struct Case {
    const char* Acsc;
    std::uint8_t Ch;
    char Sent;
    bool LineDrawing;
  };
  const Case cases[] = {
      {"``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", 0xC4, 'q', true},
      {"``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", 0xDB, '#', false},  // no block
      {"0\xdbq\xc4", 0xDB, '\xdb', true},  // a map to other bytes
      {"", 0xDA, '+', false},
      {"", 0x19, 'v', false},
      {"", 'A', 'A', false},
  };
  for (const Case& c : cases) {
    Glyphing g;
    g.Utf8 = false;
    platform::terminal::SetLineDrawing(g, c.Acsc);
    const TermCell cell = platform::terminal::TermCellOf({c.Ch, 0x07}, g);
    EXPECT_EQ(cell.Length, 1) << int{c.Ch};
    EXPECT_EQ(cell.Text[0], c.Sent) << int{c.Ch};
    EXPECT_EQ(cell.LineDrawing, c.LineDrawing) << int{c.Ch};
  }
  Glyphing utf8;
  const TermCell frame = platform::terminal::TermCellOf({0xC4, 0x07}, utf8);
  EXPECT_EQ(std::string(frame.Text, frame.Length), "\u2500");
  const TermCell cent = platform::terminal::TermCellOf({0x9B, 0x07}, utf8);
  EXPECT_EQ(std::string(cent.Text, cent.Length), "\u00A2");
}

}  // namespace
