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
#include "tests/support/temp_dir.h"

namespace {

namespace keys = platform::keys;
using keys::Key;
using picker::Options;
using platform::console::Screen;
using testsupport::ShotAttr;
using testsupport::ShotText;

constexpr std::uint8_t kBar = 0x30;
constexpr std::uint8_t kFile = 0x0F;
constexpr std::uint8_t kDir = 0x0E;

std::vector<Key> Repeat(Key key, int times) {
  return std::vector<Key>(static_cast<std::size_t>(times), key);
}

std::vector<Key> Join(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { console = &testsupport::StartRecordingPicker(); }

  // n entries: ".." and n - 1 files F01.HHG, F02.HHG, ...
  void OpenEntries(int n, bool shortForm = false) {
    testsupport::MakeFiles(dir, testsupport::NumberedNames(n - 1));
    if (shortForm) Options.StartLongForm = 0;
    Open("*.HHG");
    ASSERT_EQ(st.Count, n);
  }

  void Open(const std::string& mask) {
    testsupport::OpenPicker(st, testsupport::DosDir(dir) + mask);
  }

  // Runs the dialog over the keys; an Esc is added so that it ends.
  std::int16_t Run(const std::vector<Key>& script, bool addEsc = true) {
    for (Key k : script) platform::console::PushKey(*console, k);
    if (addEsc) platform::console::PushKey(*console, keys::Esc);
    std::int16_t code = 0;
    picker::RunDialog(st, code);
    return code;
  }

  // The screen as the dialog waited for event i (0-based).
  const Screen& Shot(std::size_t i) const { return console->Shots.at(i); }
  const Screen& LastShot() const { return console->Shots.back(); }

  // Every cell of the page shows its entry, in the bar colours on Cursor.
  void ExpectPageShown(const Screen& s) const {
    for (int k = st.FirstShown; k <= st.LastShown; ++k) {
      const int d = k - st.FirstShown;
      const int row = st.ListTop + 1 + d / st.Columns;
      const int column = st.BoxLeft + 1 + 14 * (d % st.Columns);
      const std::string name = platform::ToStd(picker::EntryFileName(st, k));
      EXPECT_EQ(ShotText(s, column + 1, row, 12), Padded(name, 12)) << "entry " << k;
      const bool dirEntry = picker::IsDirectory(picker::EntryAt(st, k)->Attr);
      EXPECT_EQ(ShotAttr(s, column, row), k == st.Cursor ? kBar
                                          : dirEntry     ? kDir
                                                         : kFile)
          << "entry " << k;
    }
  }

  // The names of the long-form page from its first list row on.
  std::vector<std::string> ShownNames(const Screen& s, int count) const {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      std::string name = ShotText(s, st.BoxLeft + 2, st.ListTop + 1 + i, 12);
      name.erase(name.find_last_not_of(' ') + 1);
      names.push_back(name);
    }
    return names;
  }

  testsupport::TempDir dir;
  picker::PickerState st;
  testsupport::RecordingConsole* console = nullptr;
};

// ---- moving the highlight and the page ----

struct MoveCase {
  const char* What;
  int Entries;
  bool ShortForm;
  std::vector<Key> Setup;
  Key Pressed;
  int First, Last, Cursor;
  bool Unchanged;  // the key does nothing at all
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.What; }

class MoveTest : public DialogTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, MovesHighlightAndPage) {
  const MoveCase& c = GetParam();
  OpenEntries(c.Entries, c.ShortForm);
  EXPECT_EQ(Run(Join({c.Setup, {c.Pressed}})), 1);
  EXPECT_EQ(st.FirstShown, c.First);
  EXPECT_EQ(st.LastShown, c.Last);
  EXPECT_EQ(st.Cursor, c.Cursor);
  const Screen& after = Shot(c.Setup.size() + 1);
  ExpectPageShown(after);
  if (c.Unchanged) {
    EXPECT_TRUE(testsupport::SameCells(Shot(c.Setup.size()), after));
  }
}

const std::vector<Key> kToSix = Repeat(keys::Down, 5);
const std::vector<Key> kTo46 = {keys::CtrlEnd, keys::Left, keys::Left};
const std::vector<Key> kTo45 = {keys::CtrlEnd, keys::Left, keys::Left, keys::Left};
const std::vector<Key> kToBottomRight = Join({Repeat(keys::Down, 7), {keys::End}});

INSTANTIATE_TEST_SUITE_P(
    Keys, MoveTest,
    ::testing::Values(
        MoveCase{"PgDn from 6 of 20", 20, false, kToSix, keys::PgDn, 9, 16, 14, false},
        MoveCase{"PgDn again", 20, false, Join({kToSix, {keys::PgDn}}), keys::PgDn, 13, 20, 20,
                 false},
        MoveCase{"PgDn a third time", 20, false, Join({kToSix, {keys::PgDn, keys::PgDn}}),
                 keys::PgDn, 13, 20, 20, true},
        MoveCase{"PgUp on the first page", 20, false, Repeat(keys::Down, 4), keys::PgUp, 1, 8, 1,
                 false},
        MoveCase{"End in the long form", 20, false, {}, keys::End, 13, 20, 20, false},
        MoveCase{"Home in the long form", 20, false, {keys::End}, keys::Home, 1, 8, 1, false},
        MoveCase{"Ctrl-End in the long form", 20, false, {}, keys::CtrlEnd, 13, 20, 20, false},
        MoveCase{"Ctrl-Home on the first entry", 20, false, {}, keys::CtrlHome, 1, 8, 1, true},
        MoveCase{"mouse down", 20, false, {}, keys::MouseDown, 1, 8, 2, false},
        MoveCase{"mouse up", 20, false, {keys::Down}, keys::MouseUp, 1, 8, 1, false},
        MoveCase{"Up on the first row", 20, false, {}, keys::Up, 1, 8, 1, true},
        MoveCase{"Down past the page", 20, false, Repeat(keys::Down, 7), keys::Down, 2, 9, 9,
                 false},
        MoveCase{
            "mouse right, one column", 20, false, {keys::Down}, keys::MouseRight, 1, 8, 2, true},
        MoveCase{"mouse left, one column", 20, false, {keys::Down}, keys::MouseLeft, 1, 8, 2, true},
        MoveCase{"Ctrl-End on 48", 48, true, {}, keys::CtrlEnd, 11, 48, 48, false},
        MoveCase{"Ctrl-Home back", 48, true, {keys::CtrlEnd}, keys::CtrlHome, 1, 40, 1, false},
        MoveCase{"Down on 46", 48, true, kTo46, keys::Down, 11, 48, 46, true},
        MoveCase{"Up on 46", 48, true, kTo46, keys::Up, 11, 48, 41, false},
        MoveCase{"Right on 46", 48, true, kTo46, keys::Right, 11, 48, 47, false},
        MoveCase{"End on 46", 48, true, kTo46, keys::End, 11, 48, 48, false},
        MoveCase{"Home on 46", 48, true, kTo46, keys::Home, 11, 48, 46, true},
        MoveCase{"End on 45", 48, true, kTo45, keys::End, 11, 48, 45, true},
        MoveCase{"Home on 45", 48, true, kTo45, keys::Home, 11, 48, 41, false},
        MoveCase{"Right from the bottom row's last column", 48, true, kToBottomRight, keys::Right,
                 6, 45, 41, false},
        MoveCase{"Left from FirstShown", 48, true,
                 Join({kToBottomRight, {keys::Right}, Repeat(keys::Up, 7)}), keys::Left, 1, 40, 5,
                 false},
        MoveCase{"mouse right in the row", 48, true, {}, keys::MouseRight, 1, 40, 2, false},
        MoveCase{"mouse left in the first column", 48, true, {}, keys::MouseLeft, 1, 40, 1, true},
        MoveCase{
            "mouse left in the row", 48, true, {keys::Right}, keys::MouseLeft, 1, 40, 1, false},
        MoveCase{"mouse right in the last column",
                 48,
                 true,
                 {keys::End},
                 keys::MouseRight,
                 1,
                 40,
                 5,
                 true},
        MoveCase{"mouse right never scrolls", 48, true, kToBottomRight, keys::MouseRight, 1, 40, 40,
                 true},
        MoveCase{"mouse right on the last entry",
                 48,
                 true,
                 {keys::CtrlEnd},
                 keys::MouseRight,
                 11,
                 48,
                 48,
                 true},
        MoveCase{"mouse left never scrolls", 48, true,
                 Join({kToBottomRight, {keys::Right}, Repeat(keys::Up, 7)}), keys::MouseLeft, 6, 45,
                 6, true},
        MoveCase{"PgDn keeps the column",
                 48,
                 true,
                 {keys::Right, keys::Right},
                 keys::PgDn,
                 11,
                 48,
                 43,
                 false},
        MoveCase{"PgUp from the last page",
                 48,
                 true,
                 {keys::Right, keys::Right, keys::PgDn},
                 keys::PgUp,
                 1,
                 40,
                 3,
                 false}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

// ---- choosing an entry ----

class ChooseTest : public DialogTest {
 protected:
  // "..", SUB, A.HHG, B.HHG; SUB holds C.HHG.
  void SetUp() override {
    DialogTest::SetUp();
    testsupport::MakeFiles(dir, {"A.HHG", "B.HHG", "SUB/C.HHG"});
    Open("*.HHG");
    ASSERT_EQ(st.Count, 4);
  }
};

TEST_F(ChooseTest, EnterOnAFileGivesItsFullPath) {
  EXPECT_EQ(Run({keys::Down, keys::Down, keys::Enter}, false), 0);
  EXPECT_EQ(platform::ToStd(st.ChosenName), testsupport::DosDir(dir) + "A.HHG");
}

TEST_F(ChooseTest, LeftButtonChoosesAndRightButtonLeaves) {
  EXPECT_EQ(Run({keys::Down, keys::Down, keys::Down, keys::MouseLeftButton}, false), 0);
  EXPECT_EQ(platform::ToStd(st.ChosenName), testsupport::DosDir(dir) + "B.HHG");
  EXPECT_EQ(Run({keys::Down, keys::MouseRightButton}, false), 1);
  EXPECT_EQ(platform::Length(st.ChosenName), 0u);
}

TEST_F(ChooseTest, EnterOnADirectoryOpensItAndDotDotGoesBack) {
  Run({keys::Down, keys::Enter});
  EXPECT_EQ(platform::ToStd(st.Directory), testsupport::DosDir(dir) + "SUB\\");
  EXPECT_EQ(st.Count, 2);
  EXPECT_EQ(st.Cursor, 1);
  EXPECT_EQ(ShotText(LastShot(), 15, 7, 60).substr(0, platform::Length(st.Directory) + 5),
            platform::ToStd(st.Directory) + "*.HHG");
  ExpectPageShown(LastShot());

  Run({keys::Enter});  // on ".."
  EXPECT_EQ(platform::ToStd(st.Directory), testsupport::DosDir(dir));
  EXPECT_EQ(st.Count, 4);
  EXPECT_EQ(st.Cursor, 1);
}

TEST_F(ChooseTest, DirSelectHandsBackTheDirectoryWithoutItsBackslash) {
  Options.DirSelectEnabled = 1;
  EXPECT_EQ(Run({keys::Down, keys::Enter}, false), 0);
  EXPECT_EQ(platform::ToStd(st.ChosenName), testsupport::DosPathOf(dir.Path) + "\\SUB");

  Open("*.HHG");
  EXPECT_EQ(Run({keys::Enter}, false), 0);  // ".."
  EXPECT_EQ(platform::ToStd(st.ChosenName), "C:\\TMP");
}

TEST_F(ChooseTest, EscLeavesWithAnEmptyNameWhateverCameBefore) {
  // A name typed and given up at the prompt, a move, then Esc.
  EXPECT_EQ(Run({'x', keys::Esc, keys::Down, keys::Esc}, false), 1);
  EXPECT_EQ(platform::Length(st.ChosenName), 0u);
}

// ---- form and zoom ----

TEST_F(DialogTest, SpaceSwitchesFormsKeepingTheHighlightedEntry) {
  OpenEntries(48);
  const std::vector<Key> to45 = {keys::CtrlEnd, keys::Up, keys::Up, keys::Up};
  Run(Join({to45, {keys::Space}}));
  EXPECT_FALSE(st.LongForm);
  EXPECT_EQ(st.Columns, 5);
  EXPECT_EQ(st.BoxLeft, 4);
  EXPECT_EQ(st.FirstShown, 11);
  EXPECT_EQ(st.LastShown, 48);
  EXPECT_EQ(st.Cursor, 45);
  const Screen& shortForm = LastShot();
  EXPECT_EQ(ShotAttr(shortForm, 61, 16), kBar) << "45: second row from the bottom, last column";
  EXPECT_EQ(ShotText(shortForm, 4, 5, 1), "\xDA");
  EXPECT_EQ(ShotText(shortForm, 75, 5, 1), "\xBF");
  ExpectPageShown(shortForm);

  Run({keys::Space});
  EXPECT_TRUE(st.LongForm);
  EXPECT_EQ(st.Columns, 1);
  EXPECT_EQ(st.Cursor, 45);
  EXPECT_EQ(st.FirstShown, 41);
  EXPECT_EQ(st.LastShown, 48);
  const Screen& longForm = LastShot();
  ExpectPageShown(longForm);
  // The wider window is gone: the screen around the long one is as before.
  EXPECT_EQ(ShotText(longForm, 1, 10, 12), std::string(12, ' '));
  EXPECT_EQ(ShotAttr(longForm, 4, 5), 0x07);
}

TEST_F(DialogTest, SpaceDoesNothingWhenToggleIsOff) {
  Options.ToggleEnabled = 0;
  OpenEntries(5);
  Run({keys::Space});
  EXPECT_TRUE(st.LongForm);
  EXPECT_TRUE(testsupport::SameCells(Shot(0), Shot(1))) << "no form switch and no prompt";
}

TEST_F(DialogTest, AltZZoomsAndBack) {
  OpenEntries(20);
  Run({keys::Alt('Z')});
  EXPECT_TRUE(st.Zoomed);
  EXPECT_EQ(st.BoxBottom, 25);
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
  EXPECT_EQ(st.Cursor, 8);
  EXPECT_EQ(ShotText(LastShot(), 13, 18, 1), "\xC0");
  EXPECT_EQ(ShotText(LastShot(), 1, 25, 80), std::string(80, ' '));
  ExpectPageShown(LastShot());
}

TEST_F(DialogTest, ZoomSurvivesTheFormSwitch) {
  OpenEntries(48);
  Run({keys::Alt('Z'), keys::Space});
  EXPECT_TRUE(st.Zoomed);
  EXPECT_EQ(st.BoxBottom, 25);
  EXPECT_EQ(st.ListRows, 15);
  EXPECT_EQ(st.LastShown, 48);
  ExpectPageShown(LastShot());
}

TEST_F(DialogTest, ZoomIsRefusedWhenItWouldNotGrowOrIsOff) {
  for (int zoomBottom : {18, 26}) {
    Options.ZoomBottom = static_cast<std::uint8_t>(zoomBottom);
    OpenEntries(5);
    console->Shots.clear();
    Run({keys::Alt('Z')});
    EXPECT_FALSE(st.Zoomed);
    EXPECT_TRUE(testsupport::SameCells(Shot(0), Shot(1)));
  }
  Options.ZoomBottom = 25;
  Options.ZoomEnabled = 0;
  console->Shots.clear();
  Run({keys::Alt('Z')});
  EXPECT_FALSE(st.Zoomed);
  EXPECT_TRUE(testsupport::SameCells(Shot(0), Shot(1)));
}

// ---- typing and the keys that do nothing ----

TEST_F(DialogTest, TypingALetterOpensTheNamePromptWithItsCapital) {
  OpenEntries(5);
  Run({'h', keys::Esc});
  const Screen& prompt = Shot(1);
  EXPECT_EQ(ShotText(prompt, 13 + 14, 5, 27), "  Enter filename (or Esc)  ");
  EXPECT_EQ(ShotText(prompt, 14, 6, 53), Padded("H", 53));
  EXPECT_EQ(ShotAttr(prompt, 14, 6), 0x70);
  EXPECT_EQ(prompt.TheCursor.Column, 15);
  EXPECT_EQ(prompt.TheCursor.Row, 6);
  EXPECT_TRUE(prompt.TheCursor.Visible);
  EXPECT_TRUE(testsupport::SameCells(Shot(0), Shot(2))) << "Esc at the prompt changes nothing";
  EXPECT_FALSE(Shot(2).TheCursor.Visible);
}

TEST_F(DialogTest, TypingDoesNothingWhenOff) {
  Options.TypingEnabled = 0;
  OpenEntries(5);
  Run({'h'});
  EXPECT_TRUE(testsupport::SameCells(Shot(0), Shot(1)));
}

TEST_F(DialogTest, KeysOutsideTheTableDoNothing) {
  OpenEntries(20);
  const Key ignored[] = {
      keys::Tab, keys::Backspace, keys::Ins,      keys::Del,       keys::F2, keys::F3,
      keys::F4,  keys::F5,        keys::F6,       keys::F7,        keys::F8, keys::F9,
      keys::F10, keys::Alt('A'),  keys::CtrlLeft, keys::CtrlRight, 127,      200};
  for (Key key : ignored) {
    console->Shots.clear();
    Run({keys::Down, key});
    EXPECT_EQ(st.Cursor, 2) << "key " << key;
    EXPECT_TRUE(testsupport::SameCells(Shot(1), Shot(2))) << "key " << key;
    Run({keys::Up});
  }
  EXPECT_TRUE(console->Tones.empty());
}

// ---- the sort keys ----

class SortKeysTest : public DialogTest {
 protected:
  // "..", ZDIR, then A.HHG (100 bytes, 2050), B.TXT (300, 1995), C.DOC (200,
  // 2000) in DOS order.
  void SetUp() override {
    DialogTest::SetUp();
    testsupport::MakeFiles(dir, {"A.HHG"}, 100);
    testsupport::MakeFiles(dir, {"B.TXT"}, 300);
    testsupport::MakeFiles(dir, {"C.DOC"}, 200);
    mkdir((dir / "ZDIR").c_str(), 0755);
    SetYear("A.HHG", 2050);
    SetYear("B.TXT", 1995);
    SetYear("C.DOC", 2000);
    SetYear("ZDIR", 2010);
    Open("*.*");
    ASSERT_EQ(st.Count, 5);
  }

  void SetYear(const std::string& name, int year) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = 5;
    t.tm_mday = 1;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0);
  }

  // The names shown, ".." left out (its time is the parent's).
  std::vector<std::string> Shown(const Screen& s) const {
    std::vector<std::string> names;
    for (const std::string& n : ShownNames(s, 5)) {
      if (n != "..") names.push_back(n);
    }
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(SortKeysTest, EachKeySortsAndShowsTheTopOfTheList) {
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
    Run({keys::Down, keys::Down, c.Pressed});
    EXPECT_EQ(Shown(LastShot()), c.Order) << "key " << c.Pressed;
    EXPECT_EQ(st.Cursor, 1);
    ExpectPageShown(LastShot());
  }
  Run({keys::Alt('S')});
  const Names bySize = Shown(LastShot());
  EXPECT_EQ(Names(bySize.begin() + 1, bySize.end()), (Names{"A.HHG", "C.DOC", "B.TXT"}));
  EXPECT_EQ(bySize[0], "ZDIR") << "the directories, size 0, come first";
}

TEST_F(SortKeysTest, TheKeyInForceDoesNothing) {
  Run({keys::Alt('N'), keys::Down, keys::Down, keys::Alt('N')});
  EXPECT_EQ(st.Cursor, 3);
  EXPECT_TRUE(testsupport::SameCells(Shot(3), Shot(4)));
  console->Shots.clear();
  Run({keys::Down, keys::Alt('D'), keys::Down, keys::Alt('D')});
  EXPECT_EQ(st.Cursor, 2);
  EXPECT_TRUE(testsupport::SameCells(Shot(3), Shot(4)));
}

TEST_F(SortKeysTest, DosOrderAfterAnotherSortIsTheReadingOrder) {
  Run({keys::Alt('T'), keys::Alt('E'), keys::Alt('S'), keys::Alt('D')});
  EXPECT_EQ(ShownNames(LastShot(), 5), ShownNames(Shot(0), 5));
  EXPECT_EQ(ShownNames(Shot(0), 5), (Names{"..", "ZDIR", "A.HHG", "B.TXT", "C.DOC"}));
}

TEST_F(SortKeysTest, AltOReversesTheViewWithTheHighlightOnTop) {
  Run({keys::Alt('N'), keys::Down, keys::Down, keys::Alt('O')});
  EXPECT_FALSE(st.Ascending);
  EXPECT_EQ(st.SortKey, 2);
  EXPECT_EQ(st.Cursor, 1);
  EXPECT_EQ(ShownNames(LastShot(), 5), (Names{"ZDIR", "C.DOC", "B.TXT", "A.HHG", ".."}));
  ExpectPageShown(LastShot());
  // A key chosen now keeps the direction; Alt-O again gives the same view back.
  Run({keys::Alt('D')});
  EXPECT_FALSE(st.Ascending);
  EXPECT_EQ(ShownNames(LastShot(), 5), (Names{"C.DOC", "B.TXT", "A.HHG", "ZDIR", ".."}));
  Run({keys::Alt('N'), keys::Alt('O'), keys::Down, keys::Alt('O'), keys::Alt('O')});
  EXPECT_EQ(ShownNames(LastShot(), 5), (Names{"..", "A.HHG", "B.TXT", "C.DOC", "ZDIR"}));
  EXPECT_EQ(st.Cursor, 1);
}

TEST_F(SortKeysTest, NothingSortsWhenSortingIsOff) {
  Options.SortEnabled = 0;
  Run({keys::Down, keys::Alt('N'), keys::Alt('E'), keys::Alt('S'), keys::Alt('T'), keys::Alt('O')});
  EXPECT_EQ(st.SortKey, 1);
  EXPECT_TRUE(st.Ascending);
  EXPECT_EQ(st.Cursor, 2);
  for (std::size_t i = 2; i <= 6; ++i) EXPECT_TRUE(testsupport::SameCells(Shot(1), Shot(i)));
}

TEST_F(SortKeysTest, AStartKeyOtherThanDosOrderSortsTheFirstListing) {
  Options.InitialSortKey = 3;
  Open("*.*");
  Run({});
  EXPECT_EQ(Shown(LastShot()), (Names{"ZDIR", "C.DOC", "A.HHG", "B.TXT"}));
}

}  // namespace
