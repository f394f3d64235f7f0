// Alt-C and Alt-B: the directory prompt, the refusal tone with the old
// listing back, and the parent directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "picker/dialog.h"
#include "picker/directory_change.h"
#include "picker/options.h"
#include "tests/support/picker_dialog_fixture.h"
#include "tests/support/picker_fixture.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace keys = platform::keys;
using keys::Key;
using picker::Options;
using platform::console::Screen;
using testsupport::Area;
using testsupport::ShotText;
using testsupport::ShowsAttrs;
using testsupport::ShowsText;

// Each test opens a listing, queues its keys and then calls Run, which plays them through the
// dialog up to a closing Esc. The console records a picture before each event and the tones
// sounded, and the checks compare these with the state left in st. Tests that add a file in the
// middle of a run do it from the console's BeforeEvent hook.
class DirChangeTest : public ::testing::Test {
 protected:
  // The start directory holds F01.HHG, F02.TXT and SUB (with S1.HHG).
  void SetUp() override {
    console = &testsupport::StartRecordingPicker();
    testsupport::MakeFiles(dir, {"F01.HHG", "F02.TXT", "SUB/S1.HHG"});
  }

  // Ends in a backslash, so a mask or a subdirectory can be added to it directly.
  std::string Dos() const { return testsupport::DosDir(dir); }

  void Open(const std::string& pathMask) { testsupport::OpenPicker(st, pathMask); }

  void Push(Key key) { platform::console::PushKey(*console, key); }
  void Push(std::string_view text) { platform::console::PushText(*console, text); }

  // Alt-C, the field emptied, the text typed and Enter.
  void PushChange(std::string_view text) {
    Push(keys::Alt('C'));
    // The field holds 53 characters, so 60 Backspaces empty it whatever it shows. Each one is an
    // event with its own picture, which is why tests using this look at LastShot() and not at a
    // numbered one.
    for (int i = 0; i < 60; ++i) Push(keys::Backspace);
    Push(text);
    Push(keys::Enter);
  }

  std::int16_t Run() {
    // Added behind the queued keys so that the dialog ends once they are used up. A key that
    // closed the dialog earlier would leave this Esc unread.
    Push(keys::Esc);
    std::int16_t code = 0;
    picker::RunDialog(st, code);
    return code;
  }

  // Looks for the refusal tone itself, 800 Hz for 200 ms, so other sounds do not count as a
  // refusal.
  bool Refused() const {
    for (const auto& tone : console->Tones) {
      if (tone.Hz == 800 && tone.Ms == 200) return true;
    }
    return false;
  }

  const Screen& Shot(std::size_t i) const { return console->Shots.at(i); }
  const Screen& LastShot() const { return console->Shots.back(); }

  // Must be declared before cwd, which is built from its path. Members are destroyed in reverse
  // order, so cwd also goes before the directory does.
  testsupport::TempDir dir;
  testsupport::ScopedCwd cwd{dir.Path};  // the start directory
  picker::PickerState st;
  testsupport::RecordingConsole* console = nullptr;
};

TEST_F(DirChangeTest, ThePromptShowsDirectoryAndMaskForEditing) {
  Open(Dos() + "*.HHG");
  Push(keys::Alt('C'));
  Push(keys::Esc);
  Run();
  // Shot(0) is the list before Alt-C and Shot(1) the prompt it opened, before the Esc that closes
  // it.
  const Screen& prompt = Shot(1);
  const std::string text = Dos() + "*.HHG";
  const Area box{13, 5, 67, 7};
  EXPECT_TRUE(ShowsText(prompt, box,
                        "╔════════════════  Directory of Files  ═══════════════╗\n"
                        "║" +
                            testsupport::Padded(text, 53) +
                            "║\n"
                            "╚═════════════════════════════════════════════════════╝"));
  // The frame in the frame colours, the title in KeyFore, the field in the
  // editor's colours.
  EXPECT_TRUE(ShowsAttrs(prompt, box, testsupport::kPickerColours, R"(
fffffffffffffffffkkkkkkkkkkkkkkkkkkkkkkffffffffffffffff
feeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeef
fffffffffffffffffffffffffffffffffffffffffffffffffffffff
)"));
  // Editing starts at the end of the text: the field begins in column 14, so the cursor stands
  // just behind the last character.
  EXPECT_EQ(prompt.TheCursor.Column, 14 + static_cast<int>(text.size()));
  EXPECT_EQ(prompt.TheCursor.Row, 6);
}

TEST_F(DirChangeTest, EnterWithoutAChangeReadsTheDirectoryAgainAndSortsIt) {
  Open(Dos() + "*.HHG");
  Push(keys::Alt('N'));
  Push(keys::Alt('C'));
  Push(keys::Enter);
  // A file appears while the prompt is open.
  console->BeforeEvent = [this](std::size_t i) {
    // The events are Alt-N 0, Alt-C 1 and Enter 2, so the file is made after the prompt has opened
    // and before Enter is read. Any earlier, and it would not prove that Enter reads the directory
    // again.
    if (i == 2) testsupport::MakeFiles(dir, {"A0.HHG"});
  };
  Run();
  EXPECT_FALSE(Refused());
  EXPECT_EQ(st.Count, 4);
  EXPECT_EQ(st.SortKey, picker::kSortName);
  // Names fill 12 columns, eight for the name, a dot and three for the extension. A0.HHG stands in
  // its place by name, so the sort key in force was applied to the new listing too.
  const char* byName[] = {"..          ", "A0.HHG      ", "F01.HHG     ", "SUB         "};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ShotText(LastShot(), 15, 10 + i, 12), byName[i]);
}

TEST_F(DirChangeTest, AMissingDirectorySoundsTheToneAndListsTheOldOneAgain) {
  Open(Dos() + "*.HHG");
  PushChange("c:\\nosuch\\*.hhg");
  Run();
  EXPECT_TRUE(Refused());
  EXPECT_EQ(platform::ToStd(st.Directory), Dos());
  EXPECT_EQ(platform::ToStd(st.NameMask), "*.HHG");
  EXPECT_EQ(st.Count, 3);
  // The refused text leaves no trace: the same page and highlight are back as before the prompt.
  EXPECT_TRUE(testsupport::SameScreen(Shot(0), LastShot()));
}

TEST_F(DirChangeTest, ATrailingBackslashListsTheDirectoryWithAllFiles) {
  Open(Dos() + "*.HHG");
  PushChange(Dos() + "SUB\\");
  Run();
  EXPECT_FALSE(Refused());
  EXPECT_EQ(platform::ToStd(st.Directory), Dos() + "SUB\\");
  // A path that ends in a backslash names no mask, so "*.*" is used and the old "*.HHG" is not
  // carried over. The two entries are ".." and S1.HHG.
  EXPECT_EQ(platform::ToStd(st.NameMask), "*.*");
  EXPECT_EQ(st.Count, 2);
}

// The listing shows SUB, but a mask without a directory goes to the current directory, which cwd
// has set to the temporary one. The typed mask also comes back in capitals.
TEST_F(DirChangeTest, ABareMaskIsReadInTheStartDirectory) {
  Open(Dos() + "SUB\\*.HHG");
  PushChange("*.txt");
  Run();
  EXPECT_EQ(platform::ToStd(st.Directory), Dos());
  EXPECT_EQ(platform::ToStd(st.NameMask), "*.TXT");
  EXPECT_EQ(st.Count, 3);  // "..", SUB, F02.TXT
}

TEST_F(DirChangeTest, ATextOfMoreThan53CharactersIsCutInTheField) {
  const std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD";
  testsupport::MakeFiles(dir, {deep + "/X", deep + "/Y.HHG"});
  const std::string deepDos = Dos() + "AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\";
  Open(deepDos + "*.HHG");
  // Makes sure the text really is too long for the field, as the path's length depends on where
  // the temporary directory lies.
  ASSERT_GT(deepDos.size() + 5, 53u);
  Push(keys::Alt('C'));
  Push(keys::Enter);
  Run();
  const std::string shown = (deepDos + "*.HHG").substr(0, 53);
  EXPECT_EQ(ShotText(Shot(1), 14, 6, 53), shown);
  EXPECT_EQ(platform::ToStd(st.Directory), deepDos);
  // Enter takes the text as cut in the field, so the mask loses its end. With a directory of 51
  // characters just "*." is left, which in DOS matches names without an extension: X is listed and
  // Y.HHG is not.
  EXPECT_EQ(platform::ToStd(st.NameMask), shown.substr(deepDos.size()));
  EXPECT_EQ(st.Count, 2);  // "..", X
  EXPECT_FALSE(Refused());
}

TEST_F(DirChangeTest, EscAtThePromptChangesNothing) {
  Open(Dos() + "*.HHG");
  Push(keys::Alt('C'));
  Push("zz");
  Push(keys::Esc);
  console->BeforeEvent = [this](std::size_t i) {
    // Event 1 is the first z, read while the prompt is open. If Esc led to a new reading, A0.HHG
    // would make the count 4.
    if (i == 1) testsupport::MakeFiles(dir, {"A0.HHG"});
  };
  Run();
  EXPECT_EQ(st.Count, 3) << "the listing was not read again";
  EXPECT_TRUE(testsupport::SameScreen(Shot(0), LastShot()));
}

struct BadCase {
  const char* What;
  std::string Typed;  // "=" is the temporary directory's DOS form
  // True when the tone and the old listing are expected, false when the text has to give a listing
  // of its own.
  bool Refused;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.What; }

class DirChangeInputTest : public DirChangeTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(DirChangeInputTest, AnyTextGivesAListingOrTheToneWithTheOldOne) {
  const BadCase& c = GetParam();
  Open(Dos() + "*.HHG");
  // "=F01.HHG\*.*", for example, becomes the full DOS path of the file F01.HHG with a further part
  // behind it.
  PushChange(testsupport::WithDosDir(c.Typed, dir));
  // A refusal does not end the dialog. In every case it is still open for the Esc that Run adds,
  // hence kPickLeft.
  EXPECT_EQ(Run(), picker::kPickLeft);
  EXPECT_EQ(Refused(), c.Refused);
  if (c.Refused) {
    EXPECT_EQ(platform::ToStd(st.Directory), Dos());
    EXPECT_EQ(platform::ToStd(st.NameMask), "*.HHG");
    EXPECT_TRUE(testsupport::SameScreen(Shot(0), LastShot()));
  }
  // Holds for accepted and refused texts alike: the user is not left with an empty list.
  EXPECT_GT(st.Count, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DirChangeInputTest,
    ::testing::Values(BadCase{"a drive without a disk", "q:", true},
                      BadCase{"a drive and a mask", "q:\\*.*", true},
                      BadCase{"a wildcard in a directory part", "c:\\t*\\*.*", true},
                      BadCase{"a path through a file", "=F01.HHG\\*.*", true},
                      BadCase{"a path through a file without a mask", "=F01.HHG\\", true},
                      BadCase{"an empty text: the subdirectories of the start", "", false},
                      BadCase{"control characters are refused", std::string("*.\x01\x02t\x7fxt", 8),
                              false},
                      BadCase{"a relative directory", "sub\\", false},
                      BadCase{"dot dot", "=SUB\\..\\", false}),
    [](const auto& c) { return testsupport::CaseName(c.param.What); });

TEST_F(DirChangeTest, AltBListsTheParentWithTheSameMask) {
  Open(Dos() + "SUB\\*.HHG");
  Push(keys::Alt('B'));
  Run();
  EXPECT_EQ(platform::ToStd(st.Directory), Dos());
  EXPECT_EQ(platform::ToStd(st.NameMask), "*.HHG");
  // "..", SUB and F01.HHG; the mask kept from SUB leaves out F02.TXT.
  EXPECT_EQ(st.Count, 3);
  EXPECT_EQ(st.Cursor, 1);
}

TEST_F(DirChangeTest, GoToParentAtARootDoesNothing) {
  Open(Dos() + "*.HHG");
  // The root is written straight into the state, so no real root directory has to be listed.
  // GoToParent is then called without the dialog, and the live screen is compared with a copy
  // taken beforehand.
  platform::Assign(st.Directory, "C:\\");
  const Screen before = platform::console::TheScreen();
  const std::uint16_t count = st.Count;
  picker::GoToParent(st);
  EXPECT_EQ(platform::ToStd(st.Directory), "C:\\");
  EXPECT_EQ(st.Count, count) << "nothing was read";
  EXPECT_TRUE(testsupport::SameScreen(platform::console::TheScreen(), before));
}

TEST_F(DirChangeTest, BothKeysDoNothingWithDirectoryChangeOff) {
  Options.DirChangeEnabled = 0;
  Open(Dos() + "SUB\\*.HHG");
  Push(keys::Alt('C'));
  Push(keys::Alt('B'));
  Run();
  EXPECT_EQ(platform::ToStd(st.Directory), Dos() + "SUB\\");
  EXPECT_TRUE(testsupport::SameScreen(Shot(0), Shot(1)));
  // Shot(1) follows Alt-C and Shot(2) Alt-B; both must equal the page before either key.
  EXPECT_TRUE(testsupport::SameScreen(Shot(0), Shot(2)));
}

TEST_F(DirChangeTest, AltCDoesNothingWithoutRoomForTheScreenCopy) {
  Open(Dos() + "*.HHG");
  // Leaves at most 100 bytes of the largest free block. The prompt's box covers 55 by 3 cells, so
  // even one byte for each would need 165. This comes after Open, so the listing is already in
  // memory.
  platform::heap::Allocate(platform::heap::MaxAvail() - 100);
  Push(keys::Alt('C'));
  Run();
  EXPECT_TRUE(testsupport::SameScreen(Shot(0), Shot(1)));
  // Lack of room is not treated like a refused directory: there is no tone.
  EXPECT_TRUE(console->Tones.empty());
}

}  // namespace
