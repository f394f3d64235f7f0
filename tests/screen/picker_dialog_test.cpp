// The dialog's keys on real directories: moving the highlight and the page,
// choosing entries, switching form and zoom, typing, the sort keys, and the
// keys that do nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "picker/dialog.h"
#include "picker/listing.h"
#include "picker/options.h"
#include "picker/window.h"
#include "tests/support/picker_dialog_fixture.h"
#include "tests/support/picker_fixture.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace keys = platform::keys;
using keys::Key;
using picker::kPickChosen;
using picker::kPickLeft;
using picker::Options;
using platform::console::Screen;
using testsupport::ShotAttr;
using testsupport::ShotText;

using testsupport::DialogTest;
using testsupport::Join;
using testsupport::kBar;
using testsupport::Repeat;

// ---- choosing an entry ----

class ChooseTest : public DialogTest {
 protected:
  // "..", SUB, A.HHG, B.HHG; SUB holds C.HHG.
  void SetUp() override {
    DialogTest::SetUp();
    testsupport::MakeFiles(dir, {"A.HHG", "B.HHG", "SUB/C.HHG"});
    Open("*.HHG");
    // The moves in the tests below count on this order: one Down reaches SUB, two A.HHG and three
    // B.HHG. A failed assertion in SetUp keeps the test body from running against some other
    // listing.
    ASSERT_EQ(st.Count, 4);
  }
};

TEST_F(ChooseTest, EnterOnAFileGivesItsFullPath) {
  // False is passed to Run where the last key given ends the dialog by itself. Two Downs take the
  // bar from entry 1, "..", to entry 3, A.HHG.
  EXPECT_EQ(Run({keys::Down, keys::Down, keys::Enter}, false), kPickChosen);
  EXPECT_EQ(platform::ToStd(st.ChosenName), testsupport::DosDir(dir) + "A.HHG");
}

TEST_F(ChooseTest, LeftButtonChoosesAndRightButtonLeaves) {
  EXPECT_EQ(Run({keys::Down, keys::Down, keys::Down, keys::MouseLeftButton}, false), kPickChosen);
  EXPECT_EQ(platform::ToStd(st.ChosenName), testsupport::DosDir(dir) + "B.HHG");
  // The state still holds B.HHG from the choice just before, so the empty name checked next shows
  // that leaving clears an earlier choice.
  EXPECT_EQ(Run({keys::Down, keys::MouseRightButton}, false), kPickLeft);
  EXPECT_EQ(platform::Length(st.ChosenName), 0u);
}

// Entering a directory reads a new listing inside the same dialog, with the highlight back on
// entry 1. That is why the second run can press Enter at once and land on "..".
TEST_F(ChooseTest, EnterOnADirectoryOpensItAndDotDotGoesBack) {
  Run({keys::Down, keys::Enter});
  EXPECT_EQ(platform::ToStd(st.Directory), testsupport::DosDir(dir) + "SUB\\");
  EXPECT_EQ(st.Count, 2);
  EXPECT_EQ(st.Cursor, 1);
  // The path line starts in column 15 of row 7. The 5 added to the directory's length takes in the
  // mask "*.HHG", so the comparison ends with the text and leaves out what follows it on the row.
  EXPECT_EQ(ShotText(LastShot(), 15, 7, 60).substr(0, platform::Length(st.Directory) + 5),
            platform::ToStd(st.Directory) + "*.HHG");
  ExpectPageShown(LastShot());

  Run({keys::Enter});  // on ".."
  EXPECT_EQ(platform::ToStd(st.Directory), testsupport::DosDir(dir));
  EXPECT_EQ(st.Count, 4);
  // Coming back puts the highlight on "..", not on SUB, the entry that was opened.
  EXPECT_EQ(st.Cursor, 1);
}

// With DirSelectEnabled set, Enter on a directory ends the dialog and returns its path instead of
// listing it. The name comes without the closing backslash that st.Directory carries.
TEST_F(ChooseTest, DirSelectHandsBackTheDirectoryWithoutItsBackslash) {
  Options.DirSelectEnabled = 1;
  EXPECT_EQ(Run({keys::Down, keys::Enter}, false), kPickChosen);
  EXPECT_EQ(platform::ToStd(st.ChosenName), testsupport::DosPathOf(dir.Path) + "\\SUB");

  Open("*.HHG");
  EXPECT_EQ(Run({keys::Enter}, false), kPickChosen);  // ".."
  // For ".." the name handed back is the parent of the listed directory, so this value holds only
  // while the temporary directory lies directly under C:\TMP.
  EXPECT_EQ(platform::ToStd(st.ChosenName), "C:\\TMP");
}

TEST_F(ChooseTest, EscLeavesWithAnEmptyNameWhateverCameBefore) {
  // A name typed and given up at the prompt, a move, then Esc.
  EXPECT_EQ(Run({'x', keys::Esc, keys::Down, keys::Esc}, false), kPickLeft);
  EXPECT_EQ(platform::Length(st.ChosenName), 0u);
}

// ---- clicks: the left button where it was pressed ----

// A left press at a cell after the setup keys. A press on another entry of
// the page moves the bar there (the dialog goes on, Esc ends it: kPickLeft);
// a press on the bar or off the list chooses the highlighted entry
// (kPickChosen).
struct ClickCase {
  const char* What;
  // Counts ".." as entry 1, so entry n is file F(n-1): entry 2 is F01.HHG, and 48 entries end with
  // F47.HHG.
  int Entries;
  bool ShortForm;
  // Keys played before the press. Their number also tells the test which two pictures to compare.
  std::vector<Key> Setup;
  // Screen cells counted from 1, frame and surroundings included, so a case can press outside the
  // list.
  int Column, Row;
  std::int16_t Code;
  // The page and the highlight expected once the dialog has ended. A press that chooses must leave
  // them as the setup keys put them.
  int First, Last, Cursor;
  const char* Chosen;  // the file chosen, for kPickChosen
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.What; }

class ClickTest : public DialogTest, public ::testing::WithParamInterface<ClickCase> {
 protected:
  // The delay sets a press apart in time from the report before it. It stays 0 where one press is
  // all the test needs.
  void PushPress(int column, int row, std::uint64_t delayMs = 0) {
    platform::console::MouseReport press;
    press.Column = column;
    press.Row = row;
    press.Left = true;
    platform::console::PushMouse(*console, press, delayMs);
  }

  // A report with no button set stands for the release. The cell is given as well, so the pointer
  // stays where the press was.
  void PushRelease(int column, int row) {
    platform::console::MouseReport release;
    release.Column = column;
    release.Row = row;
    platform::console::PushMouse(*console, release);
  }
};

// The whole input is queued before the dialog starts. A press that only moves the bar leaves the
// dialog open for the Esc behind it, which gives kPickLeft; a press that chooses ends the dialog
// before that Esc matters.
TEST_P(ClickTest, MovesTheBarOrChooses) {
  const ClickCase& c = GetParam();
  OpenEntries(c.Entries, c.ShortForm);
  for (Key k : c.Setup) platform::console::PushKey(*console, k);
  PushPress(c.Column, c.Row);
  platform::console::PushKey(*console, keys::Esc);
  std::int16_t code = 0;
  picker::RunDialog(st, code);
  EXPECT_EQ(code, c.Code);
  EXPECT_EQ(st.FirstShown, c.First);
  EXPECT_EQ(st.LastShown, c.Last);
  EXPECT_EQ(st.Cursor, c.Cursor);
  // Choosing ends the dialog at the press, so there is no later picture of the page to compare and
  // the test stops here.
  if (c.Code == kPickChosen) {
    EXPECT_EQ(platform::ToStd(st.ChosenName), testsupport::DosDir(dir) + c.Chosen);
    return;
  }
  // Shot(i) is the screen as it stood when event i, counted from 0, was about to be read. With one
  // setup key, Shot(1) is the page before the press and Shot(2) the page after it.
  const Screen& before = Shot(c.Setup.size());
  const Screen& after = Shot(c.Setup.size() + 1);
  ExpectPageShown(after);
  int changedRows = 0;
  for (int row = 1; row <= platform::console::kScreenRows; ++row) {
    // Moving the bar changes colours but no text, so the attribute is compared too. Column 14 is
    // the first list column of the long form, and in the short form it lies in the first cell of a
    // row, columns 5 to 18.
    if (ShotText(before, 1, row, 80) != ShotText(after, 1, row, 80) ||
        ShotAttr(before, 14, row) != ShotAttr(after, 14, row)) {
      ++changedRows;
    }
  }
  // A limit and not an exact number, because the old and the new bar can share a row: in the short
  // form entries 1 and 5 are both on row 10.
  EXPECT_LE(changedRows, 2) << "the old and the new bar, the page stays";
}

// The long form: entry k of the first page on row 9 + k, columns 14..66. The
// short form: entry 1 + 5r + c on row 10 + r, columns 5 + 14c .. 18 + 14c.
INSTANTIATE_TEST_SUITE_P(
    Presses, ClickTest,
    ::testing::Values(
        ClickCase{"long form, on entry 5", 20, false, {}, 30, 14, kPickLeft, 1, 8, 5, ""},
        ClickCase{"long form, on the last column of entry 8",
                  20,
                  false,
                  {},
                  66,
                  17,
                  kPickLeft,
                  1,
                  8,
                  8,
                  ""},
        ClickCase{"long form, on the bar",
                  20,
                  false,
                  {keys::Down},
                  30,
                  11,
                  kPickChosen,
                  1,
                  8,
                  2,
                  "F01.HHG"},
        ClickCase{"long form, on the frame",
                  20,
                  false,
                  {keys::Down},
                  13,
                  14,
                  kPickChosen,
                  1,
                  8,
                  2,
                  "F01.HHG"},
        ClickCase{"long form, on the header",
                  20,
                  false,
                  {keys::Down},
                  30,
                  8,
                  kPickChosen,
                  1,
                  8,
                  2,
                  "F01.HHG"},
        ClickCase{"long form, below the window",
                  20,
                  false,
                  {keys::Down},
                  30,
                  19,
                  kPickChosen,
                  1,
                  8,
                  2,
                  "F01.HHG"},
        ClickCase{"long form, a scrolled page",
                  20,
                  false,
                  {keys::CtrlEnd},
                  30,
                  10,
                  kPickLeft,
                  13,
                  20,
                  13,
                  ""},
        ClickCase{"long form, below the last entry",
                  5,
                  false,
                  {keys::Down},
                  30,
                  15,
                  kPickChosen,
                  1,
                  5,
                  2,
                  "F01.HHG"},
        ClickCase{"short form, row 2 column 3", 48, true, {}, 40, 11, kPickLeft, 1, 40, 8, ""},
        ClickCase{
            "short form, the first cell of row 8", 48, true, {}, 5, 17, kPickLeft, 1, 40, 36, ""},
        ClickCase{
            "short form, the last cell of row 1", 48, true, {}, 74, 10, kPickLeft, 1, 40, 5, ""},
        ClickCase{"short form, on the bar",
                  48,
                  true,
                  {keys::Right},
                  30,
                  10,
                  kPickChosen,
                  1,
                  40,
                  2,
                  "F01.HHG"},
        ClickCase{"short form, past the last entry",
                  48,
                  true,
                  {keys::CtrlEnd},
                  60,
                  17,
                  kPickChosen,
                  11,
                  48,
                  48,
                  "F47.HHG"},
        ClickCase{"zoom, an entry below the normal page",
                  20,
                  false,
                  {keys::Alt('Z')},
                  30,
                  22,
                  kPickLeft,
                  1,
                  15,
                  13,
                  ""},
        ClickCase{
            "zoom, short form", 48, true, {keys::Alt('Z')}, 19, 18, kPickLeft, 1, 48, 42, ""}),
    [](const auto& c) { return testsupport::CaseName(c.param.What); });

// Row 14 holds entry 5 of the first page, 14 - 9. The first press moves the bar there, and the
// second, 300 ms later, finds the bar under it and chooses F04.HHG. No Esc is queued, so the
// second press has to end the dialog.
TEST_F(ClickTest, AClickMovesTheBarAndASecondClickThereChooses) {
  OpenEntries(20);
  PushPress(30, 14);
  PushRelease(30, 14);
  PushPress(30, 14, 300);
  std::int16_t code = 0;
  picker::RunDialog(st, code);
  EXPECT_EQ(code, kPickChosen);
  EXPECT_EQ(st.Cursor, 5);
  EXPECT_EQ(platform::ToStd(st.ChosenName), testsupport::DosDir(dir) + "F04.HHG");
}

TEST_F(ClickTest, TheRightButtonLeavesWhereverItIsPressed) {
  OpenEntries(20);
  platform::console::MouseReport press;
  press.Column = 30;
  press.Row = 14;
  press.Right = true;
  platform::console::PushMouse(*console, press);
  std::int16_t code = 0;
  picker::RunDialog(st, code);
  EXPECT_EQ(code, kPickLeft);
  // The press was on the row of entry 5, yet the highlight stays on entry 1: the right button
  // leaves without first moving the bar.
  EXPECT_EQ(st.Cursor, 1);
}

// ---- form and zoom ----

TEST_F(DialogTest, SpaceSwitchesFormsKeepingTheHighlightedEntry) {
  // Ctrl-End goes to entry 48 and three Ups lead back to 45, a place where both forms have to
  // scroll to show the highlight.
  OpenEntries(48);
  const std::vector<Key> to45 = {keys::CtrlEnd, keys::Up, keys::Up, keys::Up};
  Run(Join({to45, {keys::Space}}));
  EXPECT_FALSE(st.LongForm);
  EXPECT_EQ(st.Columns, 5);
  EXPECT_EQ(st.BoxLeft, 4);
  // Eight rows of five hold 40 entries, but 48 entries need ten rows. The page therefore starts
  // two rows down, at 1 + 2 * 5 = 11, and its last row holds just 46, 47 and 48.
  EXPECT_EQ(st.FirstShown, 11);
  EXPECT_EQ(st.LastShown, 48);
  EXPECT_EQ(st.Cursor, 45);
  const Screen& shortForm = LastShot();
  // Entry 45 is 34 places after entry 11, which is row 6 and column 4 counted from 0. On the
  // screen that is row 10 + 6 = 16 and column 5 + 4 * 14 = 61.
  EXPECT_EQ(ShotAttr(shortForm, 61, 16), kBar) << "45: second row from the bottom, last column";
  EXPECT_EQ(ShotText(shortForm, 4, 5, 1), "\xDA");
  EXPECT_EQ(ShotText(shortForm, 75, 5, 1), "\xBF");
  ExpectPageShown(shortForm);

  // The form, page and highlight live in st, so a new run goes on from where the last one ended.
  Run({keys::Space});
  EXPECT_TRUE(st.LongForm);
  EXPECT_EQ(st.Columns, 1);
  EXPECT_EQ(st.Cursor, 45);
  // One column of eight rows again, the last full page being 48 - 7 = 41 to 48, with entry 45 on
  // its fifth row.
  EXPECT_EQ(st.FirstShown, 41);
  EXPECT_EQ(st.LastShown, 48);
  const Screen& longForm = LastShot();
  ExpectPageShown(longForm);
  // The wider window is gone: the screen around the long one is as before.
  EXPECT_EQ(ShotText(longForm, 1, 10, 12), std::string(12, ' '));
  // Column 4 held the left edge of the short form's frame, while the long form's frame starts at
  // column 13. The plain attribute shows that the colours were put back as well as the text.
  EXPECT_EQ(ShotAttr(longForm, 4, 5), 0x07);
}

TEST_F(DialogTest, SpaceDoesNothingWhenToggleIsOff) {
  Options.ToggleEnabled = 0;
  OpenEntries(5);
  Run({keys::Space});
  EXPECT_TRUE(st.LongForm);
  // A space is also a character that could be typed into a name. With the switch turned off it
  // must not fall through to the filename prompt.
  EXPECT_TRUE(testsupport::SameScreen(Shot(1), Shot(0))) << "no form switch and no prompt";
}

TEST_F(DialogTest, AltZZoomsAndBack) {
  OpenEntries(20);
  Run({keys::Alt('Z')});
  EXPECT_TRUE(st.Zoomed);
  EXPECT_EQ(st.BoxBottom, 25);
  // The list runs from row 10 to the row above the frame's bottom, so its height is BoxBottom -
  // 10: 15 rows when zoomed to row 25, and 8 with the normal bottom at 18.
  EXPECT_EQ(st.ListRows, 15);
  EXPECT_EQ(st.LastShown, 15);
  EXPECT_EQ(ShotText(LastShot(), 13, 25, 1), "\xC0");
  EXPECT_EQ(ShotText(LastShot(), 67, 25, 1), "\xD9");
  ExpectPageShown(LastShot());

  // A highlight below the smaller page moves up to its last entry.
  Run(Join({Repeat(keys::Down, 11), {keys::Alt('Z')}}));
  EXPECT_FALSE(st.Zoomed);
  EXPECT_EQ(st.BoxBottom, 18);
  EXPECT_EQ(st.ListRows, 8);
  EXPECT_EQ(st.LastShown, 8);
  // Eleven Downs from entry 1 put the highlight on 12, which the zoomed page 1 to 15 shows but the
  // normal page 1 to 8 does not.
  EXPECT_EQ(st.Cursor, 8);
  EXPECT_EQ(ShotText(LastShot(), 13, 18, 1), "\xC0");
  // Row 25 carried the bottom of the zoomed frame. It has to be blank again across the full width,
  // not only inside the smaller window.
  EXPECT_EQ(ShotText(LastShot(), 1, 25, 80), std::string(80, ' '));
  ExpectPageShown(LastShot());
}

TEST_F(DialogTest, ZoomSurvivesTheFormSwitch) {
  OpenEntries(48);
  Run({keys::Alt('Z'), keys::Space});
  EXPECT_TRUE(st.Zoomed);
  EXPECT_EQ(st.BoxBottom, 25);
  EXPECT_EQ(st.ListRows, 15);
  // Fifteen rows of five give 75 cells, so all 48 entries fit on one page and nothing scrolls.
  EXPECT_EQ(st.LastShown, 48);
  ExpectPageShown(LastShot());
}

TEST_F(DialogTest, ZoomIsRefusedWhenItWouldNotGrowOrIsOff) {
  // 18 is the bottom the window already has, so zooming would gain no row, and 26 lies below the
  // last of the 25 screen rows. Both leave the window as it is.
  for (int zoomBottom : {18, 26}) {
    Options.ZoomBottom = static_cast<std::uint8_t>(zoomBottom);
    OpenEntries(5);
    // Pictures pile up from run to run. Clearing them makes Shot(0) the page before this Alt-Z and
    // Shot(1) the page after it.
    console->Shots.clear();
    Run({keys::Alt('Z')});
    EXPECT_FALSE(st.Zoomed);
    EXPECT_TRUE(testsupport::SameScreen(Shot(1), Shot(0)));
  }
  Options.ZoomBottom = 25;
  Options.ZoomEnabled = 0;
  console->Shots.clear();
  Run({keys::Alt('Z')});
  EXPECT_FALSE(st.Zoomed);
  EXPECT_TRUE(testsupport::SameScreen(Shot(1), Shot(0)));
}

// ---- typing and the keys that do nothing ----

TEST_F(DialogTest, TypingALetterOpensTheNamePromptWithItsCapital) {
  // The key that opens the prompt is also its first character, raised to a capital. Shot(1) is the
  // open prompt and Shot(2) the list after the first Esc; a further Esc ends the dialog.
  OpenEntries(5);
  Run({'h', keys::Esc});
  const Screen& prompt = Shot(1);
  const testsupport::Area box{13, 5, 67, 7};
  EXPECT_TRUE(testsupport::ShowsText(prompt, box, R"(
╔═════════════  Enter filename (or Esc)  ═════════════╗
║H                                                    ║
╚═════════════════════════════════════════════════════╝
)"));
  EXPECT_TRUE(testsupport::ShowsAttrs(prompt, box, testsupport::kPickerColours, R"(
ffffffffffffffkkkkkkkkkkkkkkkkkkkkkkkkkkkffffffffffffff
feeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeef
fffffffffffffffffffffffffffffffffffffffffffffffffffffff
)"));
  // The field starts in column 14, so after the single H the cursor waits in column 15.
  EXPECT_EQ(prompt.TheCursor.Column, 15);
  EXPECT_EQ(prompt.TheCursor.Row, 6);
  EXPECT_TRUE(prompt.TheCursor.Visible);
  EXPECT_TRUE(testsupport::SameScreen(Shot(2), Shot(0))) << "Esc at the prompt changes nothing";
  EXPECT_FALSE(Shot(2).TheCursor.Visible);
}

TEST_F(DialogTest, TypingDoesNothingWhenOff) {
  Options.TypingEnabled = 0;
  OpenEntries(5);
  Run({'h'});
  EXPECT_TRUE(testsupport::SameScreen(Shot(1), Shot(0)));
}

TEST_F(DialogTest, KeysOutsideTheTableDoNothing) {
  OpenEntries(20);
  const Key ignored[] = {
      keys::Tab, keys::Backspace, keys::Ins,      keys::Del,       keys::F2, keys::F3,
      keys::F4,  keys::F5,        keys::F6,       keys::F7,        keys::F8, keys::F9,
      keys::F10, keys::Alt('A'),  keys::CtrlLeft, keys::CtrlRight, 127,      200};
  for (Key key : ignored) {
    console->Shots.clear();
    // Down comes first so that the bar is off entry 1. A key that wrongly went back to the top
    // would then show in both the cursor and the picture.
    Run({keys::Down, key});
    EXPECT_EQ(st.Cursor, 2) << "key " << key;
    EXPECT_TRUE(testsupport::SameScreen(Shot(2), Shot(1))) << "key " << key;
    // The highlight carries over between runs, so it is moved back to entry 1 and the next key
    // starts from the same place.
    Run({keys::Up});
  }
  // A key that does nothing is also silent: no tone was sounded in any of the rounds.
  EXPECT_TRUE(console->Tones.empty());
}

// ---- the sort keys ----

class SortKeysTest : public DialogTest {
 protected:
  // "..", ZDIR, then A.HHG (100 bytes, 2050), B.TXT (300, 1995), C.DOC (200,
  // 2000) in DOS order.
  void SetUp() override {
    // The sizes, years and extensions are picked so that the sorts differ: B.TXT is the largest
    // but dated earliest, and C.DOC comes last by name among the files but first by extension.
    DialogTest::SetUp();
    testsupport::MakeFiles(dir, {"A.HHG"}, 100);
    testsupport::MakeFiles(dir, {"B.TXT"}, 300);
    testsupport::MakeFiles(dir, {"C.DOC"}, 200);
    mkdir((dir / "ZDIR").c_str(), 0755);
    SetYear("A.HHG", 2050);
    SetYear("B.TXT", 1995);
    SetYear("C.DOC", 2000);
    // The directory is dated after the files are in place, and before Open reads the listing with
    // its times.
    SetYear("ZDIR", 2010);
    Open("*.*");
    ASSERT_EQ(st.Count, 5);
  }

  void SetYear(const std::string& name, int year) {
    // tm counts years from 1900 and months from 0, so 5 is June. Noon on the first keeps the time
    // well away from a change of day or year, and -1 lets mktime work out daylight saving for
    // itself.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = 5;
    t.tm_mday = 1;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    // The pair is the access time and the modification time; both get the same value.
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0);
  }

  // The names shown, ".." left out (its time is the parent's).
  std::vector<std::string> Shown(const Screen& s) const {
    std::vector<std::string> names;
    // The 5 covers the whole listing, ".." among it, so dropping that one entry leaves the four
    // names whose order is known.
    for (const std::string& n : ShownNames(s, 5)) {
      if (n != "..") names.push_back(n);
    }
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(SortKeysTest, EachKeySortsAndShowsTheTopOfTheList) {
  // By time, A.HHG of 2050 comes before B.TXT of 1995. A DOS date keeps the years since 1980 in
  // its top seven bits; 70 sets the highest bit, and the order expected here is the one a signed
  // comparison gives. The others go from oldest to newest. By extension, ZDIR leads because it has
  // none.
  struct {
    Key Pressed;
    Names Order;
  } cases[] = {
      {keys::Alt('N'), {"A.HHG", "B.TXT", "C.DOC", "ZDIR"}},
      {keys::Alt('E'), {"ZDIR", "C.DOC", "A.HHG", "B.TXT"}},
      {keys::Alt('T'), {"A.HHG", "B.TXT", "C.DOC", "ZDIR"}},
      {keys::Alt('D'), {"ZDIR", "A.HHG", "B.TXT", "C.DOC"}},
  };
  for (const auto& c : cases) {
    // Each case asks for a key other than the one in force, as a repeated key would not sort. The
    // two Downs leave entry 1, so finding the cursor there afterwards shows that the sort moved
    // it.
    Run({keys::Down, keys::Down, c.Pressed});
    EXPECT_EQ(Shown(LastShot()), c.Order) << "key " << c.Pressed;
    EXPECT_EQ(st.Cursor, 1);
    ExpectPageShown(LastShot());
  }
  Run({keys::Alt('S')});
  const Names bySize = Shown(LastShot());
  // The three files go by 100, 200 and 300 bytes. The first name shown is left out here and
  // checked by itself below.
  EXPECT_EQ(Names(bySize.begin() + 1, bySize.end()), (Names{"A.HHG", "C.DOC", "B.TXT"}));
  EXPECT_EQ(bySize[0], "ZDIR") << "the directories, size 0, come first";
}

// The terminal shows the notice, on an emptied list, before the sort works:
// once, whatever the listing holds.
TEST_F(SortKeysTest, TheNoticeIsShownBeforeTheSort) {
  std::vector<Names> orderWhenNoticeShown;
  // The notice comes and goes within a single key, so the pictures taken at events miss it. The
  // hook looks at each screen as it is presented and copies the order held in st at that moment,
  // since the list on the screen is already cleared.
  console->OnPresent = [&] {
    if (ShotText(console->Shown.back(), 15, 10, 13) == "Sorting files") {
      orderWhenNoticeShown.push_back(testsupport::ListedNames(st));
    }
  };
  Run({keys::Alt('N')});
  // One entry means the notice was presented once. It also has to hold before element 0 can be
  // read.
  ASSERT_EQ(orderWhenNoticeShown.size(), 1u);
  EXPECT_EQ(orderWhenNoticeShown[0], (Names{"..", "ZDIR", "A.HHG", "B.TXT", "C.DOC"}))
      << "still in the order read";
  // Points into console->Shown and stays valid because no further run adds pictures before the
  // test ends.
  const Screen* notice = nullptr;
  for (const Screen& s : console->Shown) {
    if (ShotText(s, 15, 10, 13) == "Sorting files") notice = &s;
  }
  ASSERT_NE(notice, nullptr);
  // The list cleared, the notice blinking on its first row.
  const testsupport::Area list{13, 10, 67, 17};
  EXPECT_TRUE(testsupport::ShowsText(*notice, list, R"(
│ Sorting files                                       │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
)"));
  EXPECT_TRUE(testsupport::ShowsAttrs(*notice, list, testsupport::kPickerColours, R"(
flnnnnnnnnnnnnnlllllllllllllllllllllllllllllllllllllllf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
)"));
  EXPECT_EQ(Shown(LastShot()), (Names{"A.HHG", "B.TXT", "C.DOC", "ZDIR"}));
}

TEST_F(SortKeysTest, TheKeyInForceDoesNothing) {
  Run({keys::Alt('N'), keys::Down, keys::Down, keys::Alt('N')});
  // A second sort would have put the highlight on entry 1, so the 3 shows that the repeated Alt-N
  // did nothing.
  EXPECT_EQ(st.Cursor, 3);
  EXPECT_TRUE(testsupport::SameScreen(Shot(4), Shot(3)));
  console->Shots.clear();
  // The first Alt-D does change the order, from name back to DOS order, and sends the highlight to
  // entry 1. The Down makes it 2, and the second Alt-D must leave it there.
  Run({keys::Down, keys::Alt('D'), keys::Down, keys::Alt('D')});
  EXPECT_EQ(st.Cursor, 2);
  EXPECT_TRUE(testsupport::SameScreen(Shot(4), Shot(3)));
}

// Three other sorts shuffle the list first. Alt-D then has to bring back the order in which the
// entries were read, which cannot be worked out from their names, sizes or times.
TEST_F(SortKeysTest, DosOrderAfterAnotherSortIsTheReadingOrder) {
  Run({keys::Alt('T'), keys::Alt('E'), keys::Alt('S'), keys::Alt('D')});
  EXPECT_EQ(ShownNames(LastShot(), 5), ShownNames(Shot(0), 5));
  EXPECT_EQ(ShownNames(Shot(0), 5), (Names{"..", "ZDIR", "A.HHG", "B.TXT", "C.DOC"}));
}

TEST_F(SortKeysTest, AltOReversesTheViewWithTheHighlightOnTop) {
  Run({keys::Alt('N'), keys::Down, keys::Down, keys::Alt('O')});
  EXPECT_FALSE(st.Ascending);
  EXPECT_EQ(st.SortKey, picker::kSortName);
  EXPECT_EQ(st.Cursor, 1);
  // The whole view is turned round, ".." included, so the parent entry ends up last. The highlight
  // goes to the new top and does not follow the entry it was on.
  EXPECT_EQ(ShownNames(LastShot(), 5), (Names{"ZDIR", "C.DOC", "B.TXT", "A.HHG", ".."}));
  ExpectPageShown(LastShot());
  // A key chosen now keeps the direction; Alt-O again gives the same view back.
  Run({keys::Alt('D')});
  EXPECT_FALSE(st.Ascending);
  EXPECT_EQ(ShownNames(LastShot(), 5), (Names{"C.DOC", "B.TXT", "A.HHG", "ZDIR", ".."}));
  // The direction is still descending when this run starts. Three presses of Alt-O turn it to
  // ascending, descending and ascending again, and the last one also takes the highlight back to
  // the top after the Down.
  Run({keys::Alt('N'), keys::Alt('O'), keys::Down, keys::Alt('O'), keys::Alt('O')});
  EXPECT_EQ(ShownNames(LastShot(), 5), (Names{"..", "A.HHG", "B.TXT", "C.DOC", "ZDIR"}));
  EXPECT_EQ(st.Cursor, 1);
}

TEST_F(SortKeysTest, NothingSortsWhenSortingIsOff) {
  Options.SortEnabled = 0;
  Run({keys::Down, keys::Alt('N'), keys::Alt('E'), keys::Alt('S'), keys::Alt('T'), keys::Alt('O')});
  EXPECT_EQ(st.SortKey, picker::kSortDos);
  EXPECT_TRUE(st.Ascending);
  EXPECT_EQ(st.Cursor, 2);
  // Shot(1) is the page after the Down, and Shots 2 to 6 follow the five sort keys, so each key is
  // compared with the same untouched page.
  for (std::size_t i = 2; i <= 6; ++i) EXPECT_TRUE(testsupport::SameScreen(Shot(i), Shot(1)));
}

TEST_F(SortKeysTest, AStartKeyOtherThanDosOrderSortsTheFirstListing) {
  Options.InitialSortKey = picker::kSortExt;
  // SetUp has already opened a listing in DOS order, so the new start key takes effect only with
  // another Open.
  Open("*.*");
  // No sort key is pressed. The run is needed just to have a picture of the page as it first
  // appears.
  Run({});
  EXPECT_EQ(Shown(LastShot()), (Names{"ZDIR", "C.DOC", "A.HHG", "B.TXT"}));
}

}  // namespace
