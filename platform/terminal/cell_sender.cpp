#include "platform/terminal/cell_sender.h"

#include <curses.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/terminal/glyphs.h"

namespace platform::terminal {
namespace {

constexpr std::size_t kNoSgr = std::string::npos;

// A terminfo string without its padding ($<5>): delays mean nothing to a
// terminal emulator, and ncurses sends no pad characters for them either.
std::string Unpadded(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

bool Flag(const char* name) { return tigetflag(name) > 0; }

std::string Param(const std::string& format, int a) {
  if (format.empty()) return {};
  const char* s = tiparm(format.c_str(), a);
  return s == nullptr ? std::string() : std::string(s);
}

std::string Param(const std::string& format, int a, int b) {
  if (format.empty()) return {};
  const char* s = tiparm(format.c_str(), a, b);
  return s == nullptr ? std::string() : std::string(s);
}

// The output with SGR merging: a sequence ESC [ params m (digits and ';'
// only) that directly follows another is folded into it, ESC [ a m ESC [ b m
// becoming ESC [ a ; b m (empty params meaning 0).
struct Output {
  std::string& Bytes;
  std::size_t SgrAt = kNoSgr;  // where the SGR that ends Bytes begins

  // The length of the SGR at the start of s, 0 when s does not start with one.
  static std::size_t SgrLength(std::string_view s) {
    if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[') return 0;
    for (std::size_t i = 2; i < s.size(); ++i) {
      if (s[i] == 'm') return i + 1;
      if (s[i] != ';' && (s[i] < '0' || s[i] > '9')) return 0;
    }
    return 0;
  }

  void Put(std::string_view s) {
    while (!s.empty()) {
      const std::size_t sgr = SgrLength(s);
      if (sgr == 0) {
        Bytes += s[0];
        SgrAt = kNoSgr;
        s.remove_prefix(1);
        continue;
      }
      const std::string_view params = s.substr(2, sgr - 3);
      if (SgrAt == kNoSgr) {
        SgrAt = Bytes.size();
        Bytes.append(s.data(), sgr);
      } else {
        Bytes.pop_back();                             // its 'm'
        if (Bytes.size() == SgrAt + 2) Bytes += '0';  // ESC [ m
        Bytes += ';';
        if (params.empty()) {
          Bytes += '0';
        } else {
          Bytes.append(params.data(), params.size());
        }
        Bytes += 'm';
      }
      s.remove_prefix(sgr);
    }
  }
};

bool Plain(const Pen& pen) {
  return !pen.Bold && !pen.Blink && !pen.Reverse && !pen.LineDrawing && pen.Fore < 0 &&
         pen.Back < 0;
}

void Reset(const TermStrings& t, Pen& pen, Output& out) {
  out.Put(t.Sgr0);
  pen = Pen{};  // sgr0 also leaves the line-drawing set, as ncurses takes it
}

// The bytes that change the pen to the one a cell needs; updates pen.
std::string PenChange(const TermStrings& t, Pen& pen, const TermCell& cell) {
  std::string bytes;
  const CellLook& look = cell.Look;
  Output out{bytes};
  if ((pen.Bold && !look.Bold) || (pen.Blink && !look.Blink) || (pen.Reverse && !look.Reverse)) {
    Reset(t, pen, out);
  }
  if (pen.LineDrawing && !cell.LineDrawing) {
    if (t.Rmacs.empty()) {
      Reset(t, pen, out);
    } else {
      out.Put(t.Rmacs);
      pen.LineDrawing = false;
    }
  }
  if (look.Bold && !pen.Bold) out.Put(t.Bold);
  if (look.Blink && !pen.Blink) out.Put(t.Blink);
  if (look.Reverse && !pen.Reverse) out.Put(t.Rev);
  pen.Bold = look.Bold;
  pen.Blink = look.Blink;
  pen.Reverse = look.Reverse;
  if (look.Fore >= 0 && pen.Fore != look.Fore) {
    out.Put(Param(t.Setaf, look.Fore));
    pen.Fore = look.Fore;
  }
  if (look.Back >= 0 && pen.Back != look.Back) {
    out.Put(Param(t.Setab, look.Back));
    pen.Back = look.Back;
  }
  if (cell.LineDrawing && !pen.LineDrawing) {
    out.Put(t.Smacs);
    pen.LineDrawing = true;
  }
  return bytes;
}

// The shortest way from the known or unknown cursor to row, column.
std::string Move(const TermStrings& t, const Shown& s, int row, int column) {
  std::string best = Param(t.Cup, row, column);
  // n columns to the right; false when the terminal cannot say it.
  auto forward = [&](int n, std::string& way) {
    if (n == 0) return true;
    way += n == 1 && !t.Cuf1.empty() ? t.Cuf1 : Param(t.Cuf, n);
    return !t.Cuf.empty() || (n == 1 && !t.Cuf1.empty());
  };
  auto consider = [&](const std::string& start, int n) {
    std::string way = start;
    if (forward(n, way) && !way.empty() && way.size() < best.size()) best = way;
  };
  if (row == 0) consider(t.Home, column);
  if (s.Row == row && s.Column >= 0) {
    if (column > s.Column) consider({}, column - s.Column);
    consider(Param(t.Hpa, column), 0);
    if (!t.Cr.empty()) consider(t.Cr, column);
  } else if (s.WholeRegion && s.Row >= 0 && s.Row + 1 == row && !t.Cr.empty() && !t.Cud1.empty()) {
    consider(t.Cr + t.Cud1, column);
  }
  return best;
}

// The terminal's bottom-right cell, where a terminal that wraps at once
// would scroll.
bool Unwritable(const TermStrings& t, int lines, int cols, int row, int column) {
  return t.AutoMargins && !t.LateWrap && row == lines - 1 && column == cols - 1;
}

void WriteCell(const TermStrings& t, Shown& s, const TermCell& cell, Output& out) {
  out.Put(PenChange(t, s.ThePen, cell));
  out.Put(std::string_view(cell.Text, cell.Length));
  ++s.Column;
  // A write in the last column leaves the cursor pending a wrap, or not.
  if (s.Column >= s.Cols) s.Row = s.Column = -1;
}

// Moves to row, column: by rewriting the unchanged cells in between when
// that is shorter and needs no change of pen, else by the shortest move.
void GoTo(const TermStrings& t, Shown& s, int row, int column, Output& out) {
  if (s.Row == row && s.Column == column) return;
  if (!t.MovesInModes && !Plain(s.ThePen)) Reset(t, s.ThePen, out);
  const std::string move = Move(t, s, row, column);
  if (s.Row == row && s.Column >= 0 && s.Column < column) {
    std::size_t length = 0;
    bool fits = true;
    for (int c = s.Column; c < column && fits; ++c) {
      const TermCell& cell = s.Cells[static_cast<std::size_t>(row * console::kColumns + c)];
      Pen pen = s.ThePen;
      length += cell.Length;
      fits = PenChange(t, pen, cell).empty() && length < move.size();
    }
    if (fits) {
      for (int c = s.Column; c < column; ++c) {
        const TermCell& cell = s.Cells[static_cast<std::size_t>(row * console::kColumns + c)];
        out.Put(std::string_view(cell.Text, cell.Length));
      }
      s.Column = column;
      return;
    }
  }
  out.Put(move);
  s.Row = row;
  s.Column = column;
}

// How many cells from row, column on are blanks of one look that an erase
// (ech) shows as they are, when erasing them is shorter than writing them
// and moving on past them; 0 otherwise. An erase leaves the cursor where it
// is and takes the pen's colours, so only a blank without attributes, on a
// terminal that erases in the background colour (or with no colours sent).
int ErasableRun(const TermStrings& t, const std::vector<TermCell>& cells, int row, int column,
                int lines, int cols) {
  const TermCell& blank = cells[static_cast<std::size_t>(row * console::kColumns + column)];
  const CellLook& look = blank.Look;
  if (t.Ech.empty() || (t.Colour && !t.ErasesInColour) || blank.Length != 1 ||
      blank.Text[0] != ' ' || blank.LineDrawing || look.Bold || look.Blink || look.Reverse) {
    return 0;
  }
  int n = 1;
  while (column + n < console::kColumns && !Unwritable(t, lines, cols, row, column + n) &&
         SameCell(cells[static_cast<std::size_t>(row * console::kColumns + column + n)], blank)) {
    ++n;
  }
  const std::size_t cost = Param(t.Ech, n).size() + Param(t.Cuf, n).size();
  return static_cast<std::size_t>(n) > cost ? n : 0;
}

}  // namespace

bool SameCell(const TermCell& a, const TermCell& b) {
  return a.Length == b.Length && std::memcmp(a.Text, b.Text, a.Length) == 0 &&
         a.LineDrawing == b.LineDrawing && a.Look.Fore == b.Look.Fore &&
         a.Look.Back == b.Look.Back && a.Look.Bold == b.Look.Bold && a.Look.Blink == b.Look.Blink &&
         a.Look.Reverse == b.Look.Reverse;
}

TermCell TermCellOf(const console::Cell& cell, const Glyphing& g) {
  TermCell out;
  out.Look = LookOf(cell.Attr, g.TheDisplay);
  if (g.Utf8) {
    const char32_t u = UnicodeOf(cell.Ch);
    if (u < 0x80) {
      out.Text[0] = static_cast<char>(u);
      out.Length = 1;
    } else if (u < 0x800) {
      out.Text[0] = static_cast<char>(0xC0 | (u >> 6));
      out.Text[1] = static_cast<char>(0x80 | (u & 0x3F));
      out.Length = 2;
    } else {
      out.Text[0] = static_cast<char>(0xE0 | (u >> 12));
      out.Text[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out.Text[2] = static_cast<char>(0x80 | (u & 0x3F));
      out.Length = 3;
    }
    return out;
  }
  const StandIn standIn = StandInOf(cell.Ch);
  out.Text[0] = standIn.Ch;
  if (standIn.LineDrawing) {
    const auto key = static_cast<unsigned char>(standIn.Ch) & 0x7F;
    out.Text[0] = g.LineChar[key];
    out.LineDrawing = g.LineSet[key];
  }
  return out;
}

void SetLineDrawing(Glyphing& g, const char* acsc) {
  // ncurses' ASCII stand-ins for the line-drawing keys a terminal lacks.
  static constexpr char kDefaults[][2] = {
      {'l', '+'}, {'m', '+'},  {'k', '+'}, {'j', '+'}, {'u', '+'}, {'t', '+'}, {'v', '+'},
      {'w', '+'}, {'q', '-'},  {'x', '|'}, {'n', '+'}, {'o', '-'}, {'s', '_'}, {'`', '+'},
      {'a', ':'}, {'f', '\''}, {'g', '#'}, {'~', 'o'}, {',', '<'}, {'+', '>'}, {'.', 'v'},
      {'-', '^'}, {'h', '#'},  {'i', '#'}, {'0', '#'}, {'p', '-'}, {'r', '-'}, {'y', '<'},
      {'z', '>'}, {'{', '*'},  {'|', '!'}, {'}', 'f'}};
  for (int key = 0; key < 128; ++key) {
    g.LineChar[key] = static_cast<char>(key);
    g.LineSet[key] = false;
  }
  for (const auto& d : kDefaults) g.LineChar[static_cast<unsigned char>(d[0])] = d[1];
  for (const char* p = acsc; p != nullptr && p[0] != '\0' && p[1] != '\0'; p += 2) {
    const auto key = static_cast<unsigned char>(p[0]);
    if (key >= 128) continue;
    g.LineChar[key] = p[1];
    g.LineSet[key] = true;
  }
}

TermStrings LoadTermStrings() {
  TermStrings t;
  t.Cup = Unpadded("cup");
  t.Home = Unpadded("home");
  t.Cr = Unpadded("cr");
  t.Cud1 = Unpadded("cud1");
  t.Cuf = Unpadded("cuf");
  t.Cuf1 = Unpadded("cuf1");
  t.Hpa = Unpadded("hpa");
  t.Ech = Unpadded("ech");
  t.Csr = Unpadded("csr");
  t.Sgr0 = Unpadded("sgr0");
  t.Bold = Unpadded("bold");
  t.Blink = Unpadded("blink");
  t.Rev = Unpadded("rev");
  t.Smacs = Unpadded("smacs");
  t.Rmacs = Unpadded("rmacs");
  t.Setaf = Unpadded("setaf");
  t.Setab = Unpadded("setab");
  t.Op = Unpadded("op");
  t.AutoMargins = Flag("am");
  t.LateWrap = Flag("xenl");
  t.MovesInModes = Flag("msgr");
  t.ErasesInColour = Flag("bce");
  return t;
}

void SendCells(const TermStrings& t, Shown& s, const std::vector<TermCell>& cells, int lines,
               int cols, int cursorRow, int cursorColumn, std::string& bytes) {
  Output out{bytes};
  const int rows = static_cast<int>(cells.size()) / console::kColumns;
  if (!s.Known || s.Lines != lines || s.Cols != cols || s.Cells.size() != cells.size()) {
    // Nothing known (the screen is cleared with TakeCleared): every cell
    // is sent over whatever the terminal shows (no cell has length 0).
    Reset(t, s.ThePen, out);
    TermCell unknown;
    unknown.Length = 0;
    s.Known = true;
    s.Lines = lines;
    s.Cols = cols;
    s.Cells.assign(cells.size(), unknown);
    s.Row = s.Column = -1;
    s.WholeRegion = false;
  }
  if (!s.WholeRegion && !t.Csr.empty()) {
    out.Put(Param(t.Csr, 0, lines - 1));
    s.WholeRegion = true;
    s.Row = s.Column = -1;  // where csr leaves the cursor is not said
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < console::kColumns; ++c) {
      const auto i = static_cast<std::size_t>(r * console::kColumns + c);
      if (SameCell(cells[i], s.Cells[i]) || Unwritable(t, lines, cols, r, c)) continue;
      GoTo(t, s, r, c, out);
      const int run = ErasableRun(t, cells, r, c, lines, cols);
      if (run > 0) {
        out.Put(PenChange(t, s.ThePen, cells[i]));
        out.Put(Param(t.Ech, run));
        std::copy(cells.begin() + static_cast<std::ptrdiff_t>(i),
                  cells.begin() + static_cast<std::ptrdiff_t>(i) + run,
                  s.Cells.begin() + static_cast<std::ptrdiff_t>(i));
        c += run - 1;
        continue;
      }
      WriteCell(t, s, cells[i], out);
      s.Cells[i] = cells[i];
    }
  }
  if (cursorRow >= 0) GoTo(t, s, cursorRow, cursorColumn, out);
}

void TakeCleared(const TermStrings& t, Shown& s, int lines, int cols, int rows) {
  s.Known = true;
  s.Lines = lines;
  s.Cols = cols;
  TermCell blank;
  blank.Look.Fore = t.NormalFore;
  blank.Look.Back = t.NormalBack;
  s.Cells.assign(static_cast<std::size_t>(rows * console::kColumns), blank);
  s.Row = s.Column = -1;
  s.ThePen = Pen{};
  s.WholeRegion = false;
}

void SendNormal(const TermStrings& t, Shown& s, std::string& bytes) {
  Output out{bytes};
  Reset(t, s.ThePen, out);
  if (!t.Colour) return;
  out.Put(t.Op);
  s.ThePen.Fore = s.ThePen.Back = kDefaultColour;
  TermCell normal;
  normal.Look.Fore = t.NormalFore;
  normal.Look.Back = t.NormalBack;
  out.Put(PenChange(t, s.ThePen, normal));
}

}  // namespace platform::terminal
