// The help box of F1: its place, its lines with the options on and off, the
// state line, and the screen put back exactly by any key.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "picker/dialog.h"
#include "picker/help.h"
#include "picker/options.h"
#include "tests/support/picker_dialog_fixture.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace keys = platform::keys;
using keys::Key;
using picker::Options;
using platform::console::Screen;
using testsupport::Area;
using testsupport::ShotAttr;
using testsupport::ShowsAttrs;
using testsupport::ShowsText;

// In these text attribute bytes the low four bits are the foreground, the next three the
// background and bit 7 the blink flag, so 0x17 is colour 7 on colour 1.
constexpr std::uint8_t kText = 0x17;   // FrameFore on FrameBack
constexpr std::uint8_t kLabel = 0x1E;  // KeyFore on FrameBack

// Keys are queued before the dialog starts, so nothing here waits for real input; the checks then
// read the recorded shots or st. Tests that change Options do so before Open.
class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console = &testsupport::StartRecordingPicker();
    testsupport::MakeFiles(dir, testsupport::NumberedNames(4));
  }

  void Open() { testsupport::OpenPicker(st, testsupport::DosDir(dir) + "*.HHG"); }

  // Runs the dialog over the keys and a final Esc; the screen shown while
  // the help waits for its key is the shot before that key.
  std::int16_t Run(const std::vector<Key>& script) {
    // Shot i is taken before key i is read, counted from 0: for F1 and 'x', Shot(0) is the list,
    // Shot(1) the open help and Shot(2) the screen before the final Esc.
    for (Key k : script) platform::console::PushKey(*console, k);
    platform::console::PushKey(*console, keys::Esc);
    std::int16_t code = 0;
    picker::RunDialog(st, code);
    return code;
  }

  const Screen& Shot(std::size_t i) const { return console->Shots.at(i); }

  testsupport::TempDir dir;
  picker::PickerState st;
  testsupport::RecordingConsole* console = nullptr;
};

// The box with every option on, as it stands over the long-form window
// (columns 13..67, rows 5..18) or wherever it is moved.
constexpr std::string_view kFullBox = R"(
┌───────────────── press any key ... ─────────────────┐
│                                                     │
│   Alt-D   sort in native DOS order                  │
│   Alt-N   sort alphabetically by file Name          │
│   Alt-E   sort alphabetically by file Extension     │
│   Alt-S   sort by file Size                         │
│   Alt-T   sort by date/Time of file                 │
│   Alt-O   sort in ascending or descending Order     │
│                                                     │
│   Alt-Z   toggle long/short box size                │
│                                                     │
│   Alt-C   change to new drive/directory             │
│   Alt-B   backup to parent directory                │
└─── Current:  DOS in ASCENDING order (not zoomed) ───┘
)";

// Both corners belong to the area, so it spans 55 columns and 14 rows: BoxAt(13, 5) ends at column
// 67 and row 18.
Area BoxAt(int left, int top) { return Area{left, top, left + 54, top + 13}; }

// Which option groups are on, and the whole box expected for them. Box is just a view, so its text
// must outlive the case; the string literals used here do.
struct LinesCase {
  const char* What;
  bool Sort, Zoom, DirChange;
  std::string_view Box;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.What; }

class HelpLinesTest : public HelpTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(HelpLinesTest, ShowsTheKeysOfTheOptionsThatAreOn) {
  const LinesCase& c = GetParam();
  Options.SortEnabled = c.Sort;
  Options.ZoomEnabled = c.Zoom;
  Options.DirChangeEnabled = c.DirChange;
  Open();
  Run({keys::F1, 'x'});
  const Screen& help = Shot(1);
  EXPECT_TRUE(ShowsText(help, BoxAt(13, 5), c.Box));
  // 0x97 is kText with the blink bit 0x80 set. Column 31 is the blank where the prompt begins, 18
  // columns right of the corner at 13.
  EXPECT_EQ(ShotAttr(help, 31, 5), 0x97) << "blinking";
  // Column 17 of the bottom border is the first cell of the state text, which has the label colour
  // although it stands in the frame.
  EXPECT_EQ(ShotAttr(help, 17, 18), kLabel);
  if (c.Sort) {
    EXPECT_EQ(ShotAttr(help, 17, 7), kLabel);
    EXPECT_EQ(ShotAttr(help, 25, 7), kText);
  } else {
    EXPECT_EQ(ShotAttr(help, 33, 8), kText);
  }
}

// A group that is off leaves blank rows and the rows below do not move up, so the box keeps its 14
// rows in every case. The state line still names key and order with sorting off.
INSTANTIATE_TEST_SUITE_P(Options, HelpLinesTest,
                         ::testing::Values(LinesCase{"defaults", true, true, true, kFullBox},
                                           LinesCase{"sorting off", false, true, true, R"(
┌───────────────── press any key ... ─────────────────┐
│                                                     │
│                                                     │
│                   SORTING DISABLED                  │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│   Alt-Z   toggle long/short box size                │
│                                                     │
│   Alt-C   change to new drive/directory             │
│   Alt-B   backup to parent directory                │
└─── Current:  DOS in ASCENDING order (not zoomed) ───┘
)"},
                                           LinesCase{"zoom off", true, false, true, R"(
┌───────────────── press any key ... ─────────────────┐
│                                                     │
│   Alt-D   sort in native DOS order                  │
│   Alt-N   sort alphabetically by file Name          │
│   Alt-E   sort alphabetically by file Extension     │
│   Alt-S   sort by file Size                         │
│   Alt-T   sort by date/Time of file                 │
│   Alt-O   sort in ascending or descending Order     │
│                                                     │
│                                                     │
│                                                     │
│   Alt-C   change to new drive/directory             │
│   Alt-B   backup to parent directory                │
└─── Current:  DOS in ASCENDING order (not zoomed) ───┘
)"},
                                           LinesCase{"directory change off", true, true, false, R"(
┌───────────────── press any key ... ─────────────────┐
│                                                     │
│   Alt-D   sort in native DOS order                  │
│   Alt-N   sort alphabetically by file Name          │
│   Alt-E   sort alphabetically by file Extension     │
│   Alt-S   sort by file Size                         │
│   Alt-T   sort by date/Time of file                 │
│   Alt-O   sort in ascending or descending Order     │
│                                                     │
│   Alt-Z   toggle long/short box size                │
│                                                     │
│                                                     │
│                                                     │
└─── Current:  DOS in ASCENDING order (not zoomed) ───┘
)"},
                                           LinesCase{"all off", false, false, false, R"(
┌───────────────── press any key ... ─────────────────┐
│                                                     │
│                                                     │
│                   SORTING DISABLED                  │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
└─── Current:  DOS in ASCENDING order (not zoomed) ───┘
)"}),
                         [](const auto& c) { return testsupport::CaseName(c.param.What); });

// Checks every cell of the box, where the tests above sample a few. The state text's 47 cells, its
// outer blanks included, have the label colour, with four frame cells on either side.
TEST_F(HelpTest, LabelsStandOutAndThePromptBlinks) {
  Open();
  Run({keys::F1, 'x'});
  EXPECT_TRUE(ShowsAttrs(Shot(1), BoxAt(13, 5), {{'t', kText}, {'k', kLabel}, {'b', 0x97}}, R"(
ttttttttttttttttttbbbbbbbbbbbbbbbbbbbtttttttttttttttttt
ttttttttttttttttttttttttttttttttttttttttttttttttttttttt
ttttkkkkktttttttttttttttttttttttttttttttttttttttttttttt
ttttkkkkktttttttttttttttttttttttttttttttttttttttttttttt
ttttkkkkktttttttttttttttttttttttttttttttttttttttttttttt
ttttkkkkktttttttttttttttttttttttttttttttttttttttttttttt
ttttkkkkktttttttttttttttttttttttttttttttttttttttttttttt
ttttkkkkktttttttttttttttttttttttttttttttttttttttttttttt
ttttttttttttttttttttttttttttttttttttttttttttttttttttttt
ttttkkkkktttttttttttttttttttttttttttttttttttttttttttttt
ttttttttttttttttttttttttttttttttttttttttttttttttttttttt
ttttkkkkktttttttttttttttttttttttttttttttttttttttttttttt
ttttkkkkktttttttttttttttttttttttttttttttttttttttttttttt
ttttkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkktttt
)"));
}

// The three Alt keys are read first, so F1 is key 3 and the open help is in Shot(4), taken before
// Enter. The state text is 44 cells wide and the border has 53 between its corners; of the 9 left
// over, 5 go to the left and 4 to the right.
TEST_F(HelpTest, TheStateLineFollowsZoomOrderAndKey) {
  Open();
  Run({keys::Alt('Z'), keys::Alt('O'), keys::Alt('E'), keys::F1, keys::Enter});
  // The box's bottom border, over the zoomed list.
  EXPECT_TRUE(ShowsText(Shot(4), Area{13, 18, 67, 18}, R"(
└───── Current:  EXT in DESCENDING order (Zoomed) ────┘
)"));
}

// Calls HelpStateLine on a bare state, with no directory opened and no dialog run. The EXT text is
// left to the dialog test above.
TEST_F(HelpTest, StateLineTexts) {
  struct {
    std::uint8_t Key;
    bool Ascending, Zoomed;
    std::string Line;
  } cases[] = {
      {1, true, false, " Current:  DOS in ASCENDING order (not zoomed) "},
      {2, false, true, " Current:  NAME in DESCENDING order (Zoomed) "},
      {4, true, true, " Current:  SIZE in ASCENDING order (Zoomed) "},
      {5, false, false, " Current:  TIME in DESCENDING order (not zoomed) "},
  };
  for (const auto& c : cases) {
    st.SortKey = c.Key;
    st.Ascending = c.Ascending;
    st.Zoomed = c.Zoomed;
    EXPECT_EQ(platform::ToStd(picker::HelpStateLine(st)), c.Line);
  }
}

// BoxColumn and BoxRow go into Options; Left and Top are the corner where the help must then
// appear. A 0 leaves the place to the picker, so the long and short forms give different columns,
// 13 and 4.
struct PlaceCase {
  const char* What;
  bool ShortForm;
  int BoxColumn, BoxRow;
  int Left, Top;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.What; }

class HelpPlaceTest : public HelpTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(HelpPlaceTest, StandsOnTheWindowUnlessItWouldLeaveTheScreen) {
  const PlaceCase& c = GetParam();
  Options.StartLongForm = !c.ShortForm;
  Options.BoxColumn = static_cast<std::uint8_t>(c.BoxColumn);
  Options.BoxRow = static_cast<std::uint8_t>(c.BoxRow);
  Open();
  Run({keys::F1, 'x'});
  EXPECT_TRUE(ShowsText(Shot(1), BoxAt(c.Left, c.Top), kFullBox));
}

// From corner to corner the box adds 54 columns and 13 rows. At column 25 it ends at 79 and at row
// 11 it ends at 24, and it stays put. One step further, at 26 or 12, it would reach 80 or 25, and
// it stands at column 11 or row 4 instead.
INSTANTIATE_TEST_SUITE_P(Places, HelpPlaceTest,
                         ::testing::Values(PlaceCase{"long form", false, 0, 0, 13, 5},
                                           PlaceCase{"short form", true, 0, 0, 4, 5},
                                           PlaceCase{"BoxLeft 26", false, 26, 0, 11, 5},
                                           PlaceCase{"BoxLeft 25", false, 25, 0, 25, 5},
                                           PlaceCase{"BoxTop 12", false, 0, 12, 13, 4},
                                           PlaceCase{"BoxTop 11", false, 0, 11, 13, 11}),
                         [](const auto& c) { return testsupport::CaseName(c.param.What); });

// Some of these keys do something in the dialog itself, such as Esc, which leaves it, and Alt-N,
// which sorts by name. Down, F1, the closer and the final Esc give four shots: the list twice, the
// help, and the list again.
TEST_F(HelpTest, AnyKeyOnlyClosesTheHelp) {
  const Key closers[] = {keys::Esc,
                         keys::Enter,
                         'x',
                         keys::Space,
                         keys::Down,
                         keys::F1,
                         keys::Alt('N'),
                         keys::MouseLeftButton,
                         keys::MouseRightButton};
  for (Key key : closers) {
    Open();
    // The console lives through the whole loop, so without this Shot(1) and Shot(3) would still be
    // those of the first key.
    console->Shots.clear();
    EXPECT_EQ(Run({keys::Down, keys::F1, key}), picker::kPickLeft) << "key " << key;
    // The return code alone cannot tell an Esc that closed the help from one passed on to the
    // dialog, since both end in kPickLeft. A leaked Esc would end the run after three shots.
    ASSERT_EQ(console->Shots.size(), 4u)
        << "key " << key << ": the dialog went on to the final Esc";
    EXPECT_TRUE(testsupport::SameScreen(Shot(1), Shot(3))) << "key " << key;
    EXPECT_TRUE(testsupport::SameCursor(Shot(1).TheCursor, Shot(3).TheCursor));
    // Down moved the highlight from 1 to 2 before the help opened; closing the help with Down must
    // not move it on to 3.
    EXPECT_EQ(st.Cursor, 2);
    EXPECT_EQ(st.SortKey, picker::kSortDos);
    EXPECT_TRUE(st.LongForm);
  }
}

TEST_F(HelpTest, F1DoesNothingWhenHelpIsOffOrMemoryShort) {
  Options.HelpEnabled = 0;
  Open();
  Run({keys::F1});
  EXPECT_TRUE(testsupport::SameScreen(Shot(0), Shot(1)));

  // Help is on again, so just the lack of memory can keep the box away in this second half.
  Options.HelpEnabled = 1;
  Open();
  // Comes after Open, which would otherwise have to work with the little that is left: 100 bytes
  // of what was the largest free block.
  platform::heap::Allocate(platform::heap::MaxAvail() - 100);
  console->Shots.clear();
  Run({keys::F1});
  EXPECT_TRUE(testsupport::SameScreen(Shot(0), Shot(1))) << "no key was waited for in a help box";
}

}  // namespace
