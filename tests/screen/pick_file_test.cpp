// PickFile: its result codes, the screen and cursor put back around the
// call, all memory of the call given back, and calls that start alike.
#include "picker/pick_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "kit/cursor.h"
#include "kit/screen_copy.h"
#include "kit/screen_write.h"
#include "picker/options.h"
#include "tests/support/picker_dialog_fixture.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace heap = platform::heap;
namespace keys = platform::keys;
using keys::Key;
using picker::Options;
using platform::console::Screen;
using testsupport::ShotText;

// Gives each test a directory with two files that the usual mask finds and one that it does not,
// and makes it the working directory. A test paints the screen, calls Pick and compares with the
// copy in before.
class PickFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console = &testsupport::StartRecordingPicker();
    testsupport::MakeFiles(dir, {"A.HHG", "B.HHG", "C.TXT"});
  }

  // Text on the screen and a cursor of its own before the call.
  void PaintScreen(bool cursorVisible = true) {
    kit::WriteAt(1, 1, 14, 1, "the instructions panel");
    // Dots from row 2 down make any cell of the picker's window that is left behind visible.
    for (int row = 2; row <= 25; ++row) kit::WriteAt(1, row, 7, 0, std::string(80, '.'));
    kit::SetCursorPos(10, 20);
    kit::SetCursorShape(3, 9);
    if (!cursorVisible) kit::HideCursor();
    // Taken after the cursor is set, because the screen record holds the cursor too and
    // CursorAsBefore compares with it.
    before = platform::console::TheScreen();
  }

  // The whole script is queued before the call, since PickFile reads its keys while it runs. The
  // name is the return value and the result code goes to the member code.
  std::string Pick(const std::vector<Key>& script, std::string_view mask = "*.HHG") {
    for (Key k : script) platform::console::PushKey(*console, k);
    // Measured just before the call, so a heap that the test restarted with a smaller size is
    // counted from its new state.
    const std::size_t used = heap::Used();
    const std::string name = platform::ToStd(picker::PickFile(mask, code));
    EXPECT_EQ(heap::Used(), used) << "all memory of the call is given back";
    return name;
  }

  testing::AssertionResult ScreenAsBefore() const {
    return testsupport::SameScreen(platform::console::TheScreen(), before);
  }
  bool CursorAsBefore() const {
    return testsupport::SameCursor(platform::console::TheScreen().TheCursor, before.TheCursor);
  }
  // Code DA is the upper left corner of a single-line frame; the picker's window has it at column
  // 13, row 5.
  bool WindowLeftOnScreen() const {
    return testsupport::ShotText(platform::console::TheScreen(), 13, 5, 1) == "\xDA";
  }

  // Declared before cwd, which is built from its path. Members are destroyed in reverse order, so
  // cwd ends while the directory still exists.
  testsupport::TempDir dir;
  testsupport::ScopedCwd cwd{dir.Path};
  testsupport::RecordingConsole* console = nullptr;
  Screen before;
  std::int16_t code = -1;
};

enum class Way { Choose, Esc, NoRoomToSave, ListingShort, NoName, NoCurrentDir };

struct CodeCase {
  const char* What;
  Way How;
  std::int16_t Code;
  bool Drawn;  // the window was drawn, so it stays without RestoreEnabled
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.What; }

// Joins the fixture with a parameter pair: the case, and whether RestoreEnabled is set. Each case
// therefore runs twice.
class PickFileCodeTest : public PickFileTest,
                         public ::testing::WithParamInterface<std::tuple<CodeCase, bool>> {};

TEST_P(PickFileCodeTest, PutsScreenAndCursorBack) {
  const auto& [c, restore] = GetParam();
  Options.RestoreEnabled = restore;
  std::vector<Key> script;
  std::string mask = "*.HHG";
  std::string want;
  switch (c.How) {
    case Way::Choose:
      // The list opens on "..", so one Down reaches A.HHG.
      script = {keys::Down, keys::Enter};
      want = testsupport::DosDir(dir) + "A.HHG";
      break;
    case Way::Esc:
      script = {keys::Down, keys::Esc};
      break;
    case Way::NoRoomToSave:
      // One byte less than the copy of the screen needs, so the call must give up before it draws
      // or reads a key.
      heap::Start(kit::ScreenBytes() - 1);
      break;
    case Way::ListingShort:
      testsupport::MakeFiles(dir, testsupport::NumberedNames(60));
      // Room for the copy of the screen and 20 entries: saving succeeds and the window is drawn,
      // but the listing of the 60 files made above does not fit.
      heap::Start(kit::ScreenBytes() + 20 * sizeof(picker::DirEntry));
      break;
    case Way::NoName:
      // With directories off and a mask that no file matches, the list is empty and the picker
      // asks for a name; Esc then leaves that prompt without one.
      Options.DirChangeEnabled = 0;
      mask = "*.XYZ";
      script = {keys::Esc};
      break;
    case Way::NoCurrentDir: {
      const std::string gone = dir / "GONE";
      std::filesystem::create_directory(gone);
      // The process has to be in the directory before it is removed. Afterwards its working
      // directory has no path any more, and the picker cannot find it out.
      ASSERT_EQ(chdir(gone.c_str()), 0);
      std::filesystem::remove(gone);
      break;
    }
  }
  PaintScreen();
  EXPECT_EQ(Pick(script, mask), want);
  EXPECT_EQ(code, c.Code);
  EXPECT_TRUE(CursorAsBefore());
  // If the window was never drawn, the screen must be unchanged even with RestoreEnabled off.
  // Otherwise only that option brings the old contents back.
  if (restore || !c.Drawn) {
    EXPECT_TRUE(ScreenAsBefore());
  } else {
    EXPECT_TRUE(WindowLeftOnScreen());
  }
  EXPECT_TRUE(console->Script.empty()) << "every key of the script was read";
}

INSTANTIATE_TEST_SUITE_P(
    Codes, PickFileCodeTest,
    ::testing::Combine(
        ::testing::Values(CodeCase{"a file chosen", Way::Choose, picker::kPickChosen, true},
                          CodeCase{"Esc", Way::Esc, picker::kPickLeft, true},
                          CodeCase{"no room for the screen copy", Way::NoRoomToSave,
                                   picker::kPickOutOfMemory, false},
                          CodeCase{"the first listing runs short", Way::ListingShort,
                                   picker::kPickOutOfMemory, true},
                          CodeCase{"no name at the empty prompt", Way::NoName, picker::kPickNoName,
                                   true},
                          CodeCase{"the working directory removed", Way::NoCurrentDir,
                                   picker::kPickNoCurrentDir, false}),
        ::testing::Bool()),
    [](const auto& c) {
      // The ending keeps the names of a case's two runs apart, as test names must be unique.
      return testsupport::CaseName(std::get<0>(c.param).What) +
             (std::get<1>(c.param) ? "Restored" : "NotRestored");
    });

TEST_F(PickFileTest, AHiddenCursorStaysHidden) {
  PaintScreen(false);
  Pick({keys::Esc});
  EXPECT_TRUE(CursorAsBefore());
  EXPECT_TRUE(ScreenAsBefore());
}

TEST_F(PickFileTest, TheCursorIsHiddenWhileThePickerRuns) {
  PaintScreen();
  Pick({keys::Esc});
  // Shot 0 shows the screen as it was when the picker read its first key.
  EXPECT_FALSE(console->Shots.at(0).TheCursor.Visible);
}

TEST_F(PickFileTest, TwoCallsInARowStartAlike) {
  PaintScreen();
  // The keys before Down and Esc change the state of the picker, so that something could be
  // carried over into the second call.
  Pick({keys::Space, keys::Alt('Z'), keys::Alt('N'), keys::Alt('O'), keys::Down, keys::Esc});
  // One shot for each key read: the first call gives 0 to 5, so shot 6 is the start of the second
  // call. It is compared with shot 0, the start of the first.
  ASSERT_EQ(console->Shots.size(), 6u);
  Pick({keys::Esc});
  EXPECT_TRUE(testsupport::SameScreen(console->Shots.at(6), console->Shots.at(0)));
  EXPECT_EQ(ShotText(console->Shots.at(6), 15, 10, 12), "..          ");
  // Code C0 is the lower left corner of a single-line frame, so finding it in row 18 shows how
  // tall the window is.
  EXPECT_EQ(ShotText(console->Shots.at(6), 13, 18, 1), "\xC0") << "long form, not zoomed";
}

TEST_F(PickFileTest, EachCallReadsTheCurrentDirectoryOfItsMoment) {
  testsupport::TempDir other;
  testsupport::MakeFiles(other, {"OTHER.HHG"});
  Pick({keys::Esc});
  // Changes the working directory between the two calls. Declared after other, it is destroyed
  // first, before that directory is removed.
  testsupport::ScopedCwd there(other.Path);
  EXPECT_EQ(Pick({keys::Down, keys::Enter}), testsupport::DosDir(other) + "OTHER.HHG");
  EXPECT_EQ(code, picker::kPickChosen);
}

TEST_F(PickFileTest, AMaskWithADirectoryListsThatDirectory) {
  testsupport::MakeFiles(dir, {"SUB/IN.HHG"});
  // The working directory has no IN.HHG itself, so the name can only come from SUB; the result
  // carries the directory of the mask.
  EXPECT_EQ(Pick({keys::Down, keys::Enter}, testsupport::DosDir(dir) + "SUB\\*.HHG"),
            testsupport::DosDir(dir) + "SUB\\IN.HHG");
}

TEST_F(PickFileTest, OnlyTheFirst80CharactersOfTheMaskCount) {
  testsupport::MakeFiles(dir, {"SUB/IN"});
  // Cut at 80, the text ends in a mask for SUB; whole, it would name a
  // directory that does not exist.
  std::string mask = testsupport::DosDir(dir) + "SUB\\*";
  // Fills the mask with question marks to exactly 80 characters, so that what is added next lies
  // wholly behind the cut. The path up to here must not be longer than 80, or the unsigned
  // subtraction would wrap to a huge count.
  mask += std::string(80 - mask.size(), '?');
  mask += "\\NOSUCH\\X";
  EXPECT_EQ(Pick({keys::Down, keys::Enter}, mask), testsupport::DosDir(dir) + "SUB\\IN");
}

}  // namespace
