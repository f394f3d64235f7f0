/*
 * Runs a modal edit of one text field on the cell screen. EditLine builds a private Field, then
 * loops: it draws the field, places the cursor, waits in ReadKey and lets Apply change the text or
 * the position, beeping when Apply refuses the key. The colours and the last key are shared by the
 * whole program, whereas text, position and insert mode last for one edit. The caller's result is
 * written only after the loop has ended.
 */
#include "kit/line_editor.h"

#include <algorithm>
#include <cstring>

#include "kit/cursor.h"
#include "kit/key_reader.h"
#include "kit/screen_write.h"
#include "kit/speaker.h"

namespace kit {
namespace {

namespace keys = platform::keys;
using keys::Key;
using platform::String;

constexpr int kDefaultFore = 0;
constexpr int kDefaultBack = 7;

// Overtype shows the usual underline cursor, insert mode a block.
constexpr std::uint8_t kOvertypeTop = 6;
constexpr std::uint8_t kInsertTop = 0;
constexpr std::uint8_t kCursorBottom = 7;

int fieldFore = kDefaultFore;
int fieldBack = kDefaultBack;
Key lastKey = 0;

struct Field {
  int Column;
  int Row;
  int Width;
  bool UpperCase;
  bool Insert;
  int Pos;  // 0-based; on a character, or just after the last one
  String<80> Text;
};

// Pos depends on this length: it stays within 0..EndPos, so Put and Erase need no range check of
// their own.
int Len(const Field& f) { return static_cast<int>(platform::Length(f.Text)); }

// Just after the last character, or on it when the text fills the field.
int EndPos(const Field& f) { return std::min(Len(f), f.Width - 1); }

// The full width is written each time, so blanks cover what a deletion or a shorter text leaves
// behind.
void DrawField(const Field& f) {
  char line[80];
  std::memset(line, ' ', sizeof line);
  std::memcpy(line, f.Text.Chars, platform::Length(f.Text));
  WriteAttr(f.Column, f.Row, Attr(fieldFore, fieldBack),
            std::string_view(line, static_cast<std::size_t>(f.Width)));
}

void PlaceCursor(const Field& f) {
  SetCursorPos(f.Column + f.Pos, f.Row);
  SetCursorShape(f.Insert ? kInsertTop : kOvertypeTop, kCursorBottom);
}

// Closes the gap by moving the tail one place left; at must lie below the length, or the byte
// count would go negative. Both calls in Apply ensure this.
void Erase(Field& f, int at) {
  std::memmove(f.Text.Chars + at, f.Text.Chars + at + 1, static_cast<std::size_t>(Len(f) - at - 1));
  --f.Text.Len;
}

// Overwrites or inserts at the cursor; a full field takes no insert.
bool Put(Field& f, char c) {
  if (f.UpperCase) c = platform::UpCase(c);
  if (f.Insert) {
    if (Len(f) >= f.Width) return false;
    // The tail moves before the length grows, because the count of bytes to move comes from the
    // old length.
    std::memmove(f.Text.Chars + f.Pos + 1, f.Text.Chars + f.Pos,
                 static_cast<std::size_t>(Len(f) - f.Pos));
    ++f.Text.Len;
  } else if (f.Pos == Len(f)) {
    ++f.Text.Len;
  }
  f.Text.Chars[f.Pos] = c;
  // In a field of width 3 holding "ab" with Pos 2, overtyping "c" makes the length 3 and leaves
  // Pos at 2, so the next character replaces the "c".
  f.Pos = std::min(f.Pos + 1, f.Width - 1);
  return true;
}

bool IsPrintable(Key key) { return key >= 32 && key <= 126; }

// Carries out an editing key; false for a key the editor does not take.
bool Apply(Field& f, Key key) {
  switch (key) {
    case keys::Ins:
      f.Insert = !f.Insert;
      return true;
    case keys::Left:
      if (f.Pos > 0) --f.Pos;
      return true;
    case keys::Right:
      if (f.Pos < EndPos(f)) ++f.Pos;
      return true;
    case keys::Home:
      f.Pos = 0;
      return true;
    case keys::End:
      f.Pos = EndPos(f);
      return true;
    case keys::Backspace:
      if (f.Pos > 0) Erase(f, --f.Pos);
      return true;
    case keys::Del:
      if (f.Pos < Len(f)) Erase(f, f.Pos);
      return true;
    default:
      return IsPrintable(key) && Put(f, static_cast<char>(key));
  }
}

}  // namespace

void LineEditorStartup() { SetFieldColours(kDefaultFore, kDefaultBack); }

void SetFieldColours(int fore, int back) {
  fieldFore = fore;
  fieldBack = back;
}

int FieldFore() { return fieldFore; }
int FieldBack() { return fieldBack; }

Key EditLine(int column, int row, int width, bool upperCase, std::string_view text,
             String<80>& result) {
  // At column 70 a width of 20 becomes 11, ending at column 80. The inner max keeps the upper
  // bound from falling below 1, which clamp does not allow.
  Field f{column, row, std::clamp(width, 1, std::max(1, 81 - column)), upperCase, false, 0, {}};
  platform::Assign(f.Text, text.substr(0, static_cast<std::size_t>(f.Width)));
  if (upperCase) {
    for (char& c : f.Text.Chars) c = platform::UpCase(c);
  }
  // Taken after the cut and the upper-casing, so Esc hands back that form.
  const String<80> given = f.Text;
  f.Pos = EndPos(f);
  const CursorInfo saved = GetCursor();

  for (;;) {
    DrawField(f);
    PlaceCursor(f);
    lastKey = ReadKey();
    if (lastKey == keys::Enter || lastKey == keys::Esc) break;
    if (!Apply(f, lastKey)) ShortBeep();
  }
  result = lastKey == keys::Esc ? given : f.Text;
  // After Esc the field still holds the abandoned edit, so it takes the result before the last
  // drawing.
  f.Text = result;
  DrawField(f);
  RestoreCursor(saved);
  return lastKey;
}

Key LastKey() { return lastKey; }

}  // namespace kit
