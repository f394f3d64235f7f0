/*
 * Queues keys on a headless console, runs kit::EditLine over them and checks the text, the ending
 * key, the tones, the cursor and the cells it leaves. The keys must be pushed before the call,
 * because EditLine reads them from the console's script and comes back only after a key that ends
 * the edit. A table of cases covers the editing keys in one test, and the other tests look at the
 * tone, the cursor, the colours and the right edge of the screen. The fixture starts the console
 * before the key reader and the editor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/cursor.h"
#include "kit/key_reader.h"
#include "kit/line_editor.h"
#include "platform/headless_console.h"

namespace {

namespace console = platform::console;
namespace keys = platform::keys;
using keys::Key;

constexpr int kColumn = 20;
constexpr int kRow = 6;

// Keys typed as text, or single keys.
struct Step {
  std::string Text;
  // Zero stands for no single key, which is how the test tells a step made by T from one made by
  // K.
  Key Single = 0;
};
Step T(std::string text) { return {std::move(text)}; }
Step K(Key key) { return {"", key}; }

struct EditCase {
  const char* Name;
  int Width;
  // Applies to the given text as well as to typed letters: "abc" with nothing but Enter comes back
  // as "ABC".
  bool UpperCase;
  std::string Given;
  std::vector<Step> Steps;  // the last step ends the edit
  // Must not be longer than Width, since the test also pads it to the width and compares it with
  // the field on the screen.
  std::string Result;
  Key Ended;
  // The tones of the whole edit, one for each refused key.
  int Beeps;
};

// Some cases traced. Width 4, "abc": Home, Ins and z make "ZABC", which fills the field, so y is
// refused with one beep. Width 3, empty: a, b and c fill the field, the cursor stays on the third
// column and d replaces c, giving "ABD". "abcd" with two Lefts puts the cursor on c, x replaces
// it, the first Right passes d and the other two have no effect and no beep, so e is appended. Of
// the nine keys in the refused-keys case, all but Enter beep.
const EditCase kCases[] = {
    {"enter keeps the text upper-cased", 8, true, "abc", {K(keys::Enter)}, "ABC", keys::Enter, 0},
    {"typing appends letters in upper case",
     8,
     true,
     "abc",
     {T("d1."), K(keys::Enter)},
     "ABCD1.",
     keys::Enter,
     0},
    {"lower case kept without upper-case mode",
     8,
     false,
     "abc",
     {T("De"), K(keys::Enter)},
     "abcDe",
     keys::Enter,
     0},
    {"overtype from Home",
     8,
     true,
     "abc",
     {K(keys::Home), T("xy"), K(keys::Enter)},
     "XYC",
     keys::Enter,
     0},
    {"Ins inserts",
     8,
     true,
     "abc",
     {K(keys::Home), K(keys::Ins), T("xy"), K(keys::Enter)},
     "XYABC",
     keys::Enter,
     0},
    {"Ins twice is overtype again",
     8,
     true,
     "abc",
     {K(keys::Home), K(keys::Ins), K(keys::Ins), T("x"), K(keys::Enter)},
     "XBC",
     keys::Enter,
     0},
    {"Esc gives the text as given, upper-cased",
     8,
     true,
     "abc",
     {K(keys::Backspace), T("zz"), K(keys::Esc)},
     "ABC",
     keys::Esc,
     0},
    {"Esc gives it cut to the width",
     3,
     true,
     "abcdef",
     {T("q"), K(keys::Esc)},
     "ABC",
     keys::Esc,
     0},
    {"a full field: the cursor is on the last character",
     3,
     true,
     "abcdef",
     {T("z"), K(keys::Enter)},
     "ABZ",
     keys::Enter,
     0},
    {"typing to the end keeps overwriting the last column",
     3,
     true,
     "",
     {T("abcd"), K(keys::Enter)},
     "ABD",
     keys::Enter,
     0},
    {"insert into a full field beeps",
     3,
     true,
     "abc",
     {K(keys::Ins), T("z"), K(keys::Enter)},
     "ABC",
     keys::Enter,
     1},
    {"insert fills the last column",
     4,
     true,
     "abc",
     {K(keys::Home), K(keys::Ins), T("z"), T("y"), K(keys::Enter)},
     "ZABC",
     keys::Enter,
     1},
    {"Left and Right within the text",
     8,
     true,
     "abcd",
     {K(keys::Left), K(keys::Left), T("x"), K(keys::Right), K(keys::Right), K(keys::Right), T("e"),
      K(keys::Enter)},
     "ABXDE",
     keys::Enter,
     0},
    {"Left stops at the first column",
     8,
     true,
     "ab",
     {K(keys::Left), K(keys::Left), K(keys::Left), T("x"), K(keys::Enter)},
     "XB",
     keys::Enter,
     0},
    {"End goes after the last character",
     8,
     true,
     "abcd",
     {K(keys::Home), K(keys::End), T("e"), K(keys::Enter)},
     "ABCDE",
     keys::Enter,
     0},
    {"Backspace deletes before the cursor",
     8,
     true,
     "abcd",
     {K(keys::Backspace), K(keys::Left), K(keys::Backspace), K(keys::Enter)},
     "AC",
     keys::Enter,
     0},
    {"Backspace at the first column does nothing",
     8,
     true,
     "ab",
     {K(keys::Home), K(keys::Backspace), K(keys::Enter)},
     "AB",
     keys::Enter,
     0},
    {"Del deletes under the cursor",
     8,
     true,
     "abcd",
     {K(keys::Home), K(keys::Del), K(keys::End), K(keys::Del), K(keys::Enter)},
     "BCD",
     keys::Enter,
     0},
    {"Space is a character", 8, true, "a", {T(" b"), K(keys::Enter)}, "A B", keys::Enter, 0},
    {"other keys beep and change nothing",
     8,
     true,
     "ab",
     {K(keys::F2), K(keys::Tab), K(1), K(127), K(200), K(keys::Up), K(keys::PgDn),
      K(keys::MouseLeftButton), K(keys::Enter)},
     "AB",
     keys::Enter,
     8},
    {"empty field", 8, true, "", {K(keys::Enter)}, "", keys::Enter, 0},
};

class LineEditor : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  // Kept apart from SetUp so that one test can begin afresh several times. Each call sets con
  // again, so references taken from the earlier console should not be kept across it.
  void Start() {
    con = &console::StartHeadless();
    kit::KeyReaderStartup();
    kit::LineEditorStartup();
  }
  // Points at the console that StartHeadless hands out by reference; the fixture does not own it.
  console::HeadlessConsole* con = nullptr;
};

TEST_F(LineEditor, KeySequences) {
  for (const EditCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    // The beep count is compared with the whole of Tones, so tones of an earlier case must not be
    // carried into this one.
    Start();
    for (const Step& s : c.Steps) {
      // T leaves Single at zero and K leaves Text empty, so a step adds either its key or its
      // characters, in the order of the table.
      if (s.Single != 0) console::PushKey(*con, s.Single);
      console::PushText(*con, s.Text);
    }
    platform::String<80> result;
    const Key ended = kit::EditLine(kColumn, kRow, c.Width, c.UpperCase, c.Given, result);
    EXPECT_EQ(platform::ToStd(result), c.Result);
    EXPECT_EQ(ended, c.Ended);
    EXPECT_EQ(kit::LastKey(), c.Ended);
    EXPECT_EQ(static_cast<int>(con->Tones.size()), c.Beeps);
    // A key left in the script would mean that the edit ended before its last step.
    EXPECT_TRUE(con->Script.empty());
    std::string field = c.Result;
    // Blanks up to the width make the check cover the cells behind the text too. When "abcd" is
    // cut down to "AC" in a field of 8, the six columns after it must be blank again.
    field.resize(static_cast<std::size_t>(c.Width), ' ');
    EXPECT_EQ(console::RowText(kRow, kColumn, c.Width), field) << "the field shows the result";
  }
}

TEST_F(LineEditor, RefusedKeySoundsTheShortBeep) {
  console::PushKeys(*con, {keys::F5, keys::Enter});
  platform::String<80> result;
  kit::EditLine(kColumn, kRow, 8, true, "", result);
  // Stops the test here if there is no tone, because the next lines read Tones[0].
  ASSERT_EQ(con->Tones.size(), 1u);
  EXPECT_EQ(con->Tones[0].Hz, 1000);
  EXPECT_EQ(con->Tones[0].Ms, 30);
}

TEST_F(LineEditor, CursorWhileEditingAndPutBackAfter) {
  // Position, shape and visibility all differ from what the editor uses, so each must really be
  // put back. The shape is set before hiding, since setting a shape shows the cursor.
  kit::SetCursorPos(3, 17);
  kit::SetCursorShape(2, 4);
  kit::HideCursor();
  console::PushKeys(*con, {keys::Home, keys::Ins, keys::Enter});
  platform::String<80> result;
  kit::EditLine(kColumn, kRow, 8, true, "abc", result);

  // One cursor is recorded for each key read: the first before Home, the second after Home has
  // moved it to the first column, the third after Ins has changed its shape.
  ASSERT_EQ(con->CursorsShown.size(), 3u);
  const console::Cursor& start = con->CursorsShown[0];
  EXPECT_TRUE(start.Visible);
  EXPECT_EQ(start.Column, kColumn + 3) << "just after the last character";
  EXPECT_EQ(start.Row, kRow);
  EXPECT_EQ(start.TopLine, 6) << "overtype: underline";
  EXPECT_EQ(con->CursorsShown[1].Column, kColumn);
  EXPECT_EQ(con->CursorsShown[2].TopLine, 0) << "insert: block";

  const kit::CursorInfo after = kit::GetCursor();
  EXPECT_EQ(after.Column, 3);
  EXPECT_EQ(after.Row, 17);
  EXPECT_EQ(after.TopLine, 2);
  EXPECT_EQ(after.BottomLine, 4);
  EXPECT_FALSE(after.Visible);
}

TEST_F(LineEditor, FullFieldStartsWithTheCursorOnItsLastCharacter) {
  console::PushKey(*con, keys::Enter);
  platform::String<80> result;
  kit::EditLine(kColumn, kRow, 5, true, "abcdefgh", result);
  ASSERT_EQ(con->CursorsShown.size(), 1u);
  // Five characters fill the columns 20 to 24, so the cursor stands on 24 and not on 25, which is
  // outside the field.
  EXPECT_EQ(con->CursorsShown[0].Column, kColumn + 4);
}

TEST_F(LineEditor, WholeFieldInTheFieldColours) {
  platform::String<80> result;
  console::PushKey(*con, keys::Enter);
  kit::EditLine(kColumn, kRow, 6, true, "ab", result);
  // The text takes only two of the six columns; the other four must have the field's colours as
  // well.
  for (int column = kColumn; column < kColumn + 6; ++column) {
    EXPECT_EQ(console::AttrAt(column, kRow), 0x70) << "black on light grey, blanks too";
  }
  // The cells on either side of the field keep the screen's light grey on black.
  EXPECT_EQ(console::AttrAt(kColumn + 6, kRow), 0x07);
  EXPECT_EQ(console::AttrAt(kColumn - 1, kRow), 0x07);

  kit::SetFieldColours(14, 1);
  EXPECT_EQ(kit::FieldFore(), 14);
  EXPECT_EQ(kit::FieldBack(), 1);
  console::PushKey(*con, keys::Esc);
  kit::EditLine(kColumn, kRow, 6, true, "ab", result);
  // The background goes into the high four bits and the foreground into the low four: 1 * 16 + 14
  // = 0x1E.
  EXPECT_EQ(console::AttrAt(kColumn + 5, kRow), 0x1E);

  // Startup also resets the colours to black on light grey, so colours set by one test do not
  // reach the next.
  kit::LineEditorStartup();
  EXPECT_EQ(kit::FieldFore(), 0);
  EXPECT_EQ(kit::FieldBack(), 7);
}

TEST_F(LineEditor, FieldKeepsToItsRow) {
  console::PushText(*con, "abcdefghij");
  console::PushKey(*con, keys::Enter);
  platform::String<80> result;
  // A width of 53 from column 76 would run to column 128, so the field is cut to 80 - 76 + 1 = 5
  // columns. The letters a to e fill it, and f to j each overwrite column 80, which leaves J
  // there.
  kit::EditLine(76, kRow, 53, true, "", result);
  EXPECT_EQ(platform::ToStd(result), "ABCDJ") << "five columns, 76 to 80";
  EXPECT_EQ(console::RowText(kRow + 1), std::string(80, ' '));
  EXPECT_EQ(console::AttrAt(1, kRow + 1), 0x07);
}

}  // namespace
