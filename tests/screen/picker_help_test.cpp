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
#include "tests/support/temp_dir.h"

namespace {

namespace keys = platform::keys;
using keys::Key;
using picker::Options;
using platform::console::Screen;
using testsupport::ShotAttr;
using testsupport::ShotText;

constexpr std::uint8_t kText = 0x17;   // FrameFore on FrameBack
constexpr std::uint8_t kLabel = 0x1E;  // KeyFore on FrameBack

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

// One row of the box with the default place (columns 13..67): the borders
// and the inside with a label at column 17 and its text at column 25.
std::string BoxRow(std::string_view label = "", std::string_view text = "") {
  std::string inside(53, ' ');
  inside.replace(3, label.size(), label);
  if (!text.empty()) inside.replace(11, text.size(), text);
  return "\xB3" + inside + "\xB3";
}

struct LinesCase {
  const char* What;
  bool Sort, Zoom, DirChange;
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

  EXPECT_EQ(ShotText(help, 13, 5, 55), std::string("\xDA") + std::string(17, '\xC4') +
                                           " press any key ... " + std::string(17, '\xC4') +
                                           "\xBF");
  EXPECT_EQ(ShotAttr(help, 31, 5), 0x97) << "blinking";
  std::vector<std::string> rows(12, BoxRow());
  if (c.Sort) {
    rows[1] = BoxRow("Alt-D", "sort in native DOS order");
    rows[2] = BoxRow("Alt-N", "sort alphabetically by file Name");
    rows[3] = BoxRow("Alt-E", "sort alphabetically by file Extension");
    rows[4] = BoxRow("Alt-S", "sort by file Size");
    rows[5] = BoxRow("Alt-T", "sort by date/Time of file");
    rows[6] = BoxRow("Alt-O", "sort in ascending or descending Order");
  } else {
    rows[2] = std::string("\xB3") + std::string(19, ' ') + "SORTING DISABLED" +
              std::string(18, ' ') + "\xB3";
  }
  if (c.Zoom) rows[8] = BoxRow("Alt-Z", "toggle long/short box size");
  if (c.DirChange) {
    rows[10] = BoxRow("Alt-C", "change to new drive/directory");
    rows[11] = BoxRow("Alt-B", "backup to parent directory");
  }
  for (int i = 0; i < 12; ++i) EXPECT_EQ(ShotText(help, 13, 6 + i, 55), rows[i]) << "row " << 6 + i;
  EXPECT_EQ(ShotText(help, 13, 18, 55),
            "\xC0\xC4\xC4\xC4 Current:  DOS in ASCENDING order (not zoomed) " +
                std::string(3, '\xC4') + "\xD9");
  EXPECT_EQ(ShotAttr(help, 17, 18), kLabel);
  if (c.Sort) {
    EXPECT_EQ(ShotAttr(help, 17, 7), kLabel);
    EXPECT_EQ(ShotAttr(help, 25, 7), kText);
  } else {
    EXPECT_EQ(ShotAttr(help, 33, 8), kText);
  }
}

INSTANTIATE_TEST_SUITE_P(Options, HelpLinesTest,
                         ::testing::Values(LinesCase{"defaults", true, true, true},
                                           LinesCase{"sorting off", false, true, true},
                                           LinesCase{"zoom off", true, false, true},
                                           LinesCase{"directory change off", true, true, false},
                                           LinesCase{"all off", false, false, false}),
                         [](const auto& c) { return testsupport::CaseName(c.param.What); });

TEST_F(HelpTest, TheStateLineFollowsZoomOrderAndKey) {
  Open();
  Run({keys::Alt('Z'), keys::Alt('O'), keys::Alt('E'), keys::F1, keys::Enter});
  const std::string line = " Current:  EXT in DESCENDING order (Zoomed) ";
  EXPECT_EQ(ShotText(Shot(4), 13 + (56 - 44) / 2, 18, 44), line);
  EXPECT_EQ(ShotText(Shot(4), 13, 18, 1), "\xC0")
      << "the box's bottom border, over the zoomed list";
}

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
  const Screen& help = Shot(1);
  EXPECT_EQ(ShotText(help, c.Left, c.Top, 1), "\xDA");
  EXPECT_EQ(ShotText(help, c.Left + 54, c.Top, 1), "\xBF");
  EXPECT_EQ(ShotText(help, c.Left, c.Top + 13, 1), "\xC0");
  EXPECT_EQ(ShotText(help, c.Left + 54, c.Top + 13, 1), "\xD9");
  EXPECT_EQ(ShotText(help, c.Left + 18, c.Top, 19), " press any key ... ");
  EXPECT_EQ(ShotText(help, c.Left + 4, c.Top + 2, 5), "Alt-D");
}

INSTANTIATE_TEST_SUITE_P(Places, HelpPlaceTest,
                         ::testing::Values(PlaceCase{"long form", false, 0, 0, 13, 5},
                                           PlaceCase{"short form", true, 0, 0, 4, 5},
                                           PlaceCase{"BoxLeft 26", false, 26, 0, 11, 5},
                                           PlaceCase{"BoxLeft 25", false, 25, 0, 25, 5},
                                           PlaceCase{"BoxTop 12", false, 0, 12, 13, 4},
                                           PlaceCase{"BoxTop 11", false, 0, 11, 13, 11}),
                         [](const auto& c) { return testsupport::CaseName(c.param.What); });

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
    console->Shots.clear();
    EXPECT_EQ(Run({keys::Down, keys::F1, key}), 1) << "key " << key;
    ASSERT_EQ(console->Shots.size(), 4u)
        << "key " << key << ": the dialog went on to the final Esc";
    EXPECT_TRUE(testsupport::SameCells(Shot(1), Shot(3))) << "key " << key;
    EXPECT_TRUE(testsupport::SameCursor(Shot(1).TheCursor, Shot(3).TheCursor));
    EXPECT_EQ(st.Cursor, 2);
    EXPECT_EQ(st.SortKey, 1);
    EXPECT_TRUE(st.LongForm);
  }
}

TEST_F(HelpTest, F1DoesNothingWhenHelpIsOffOrMemoryShort) {
  Options.HelpEnabled = 0;
  Open();
  Run({keys::F1});
  EXPECT_TRUE(testsupport::SameCells(Shot(0), Shot(1)));

  Options.HelpEnabled = 1;
  Open();
  platform::heap::Allocate(platform::heap::MaxAvail() - 100);
  console->Shots.clear();
  Run({keys::F1});
  EXPECT_TRUE(testsupport::SameCells(Shot(0), Shot(1))) << "no key was waited for in a help box";
}

}  // namespace
