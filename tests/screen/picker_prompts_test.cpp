// The file-name prompts: the empty-listing prompt, the typed-name prompt,
// the prompt box's place, and whatever text the user types there.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "kit/cursor.h"
#include "kit/screen_write.h"
#include "picker/dialog.h"
#include "picker/options.h"
#include "picker/pick_file.h"
#include "picker/prompts.h"
#include "tests/support/picker_dialog_fixture.h"
#include "tests/support/picker_fixture.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace keys = platform::keys;
using keys::Key;
using picker::kPickChosen;
using picker::kPickLeft;
using picker::kPickNoName;
using picker::Options;
using platform::console::Screen;
using testsupport::Area;
using testsupport::ShotText;
using testsupport::ShowsAttrs;
using testsupport::ShowsText;

// The colours of a prompt box (frame, title and field) and of the list
// under it.
const testsupport::AttrLegend& kPromptColours = testsupport::kPickerColours;

// The empty-listing prompt over the window of an empty listing.
constexpr Area kEmptyPromptArea{13, 5, 67, 10};
// Rows 5 to 7 are the prompt, which hides the window's border, key hints and title. Rows 8 to 10
// are the counters, the separator and the first list row of the window beneath.
constexpr std::string_view kEmptyPrompt = R"(
╔════════════  No files  - enter filename  ═══════════╗
║                                                     ║
╚═════════════════════════════════════════════════════╝
│ Matching files: 0                    Total bytes: 0 │
├─────────────────────────────────────────────────────┤
│ No files ...                                        │
)";

// Runs the picker against a script of keys. A test pushes its keys first, because the picker reads
// them while the call is running, then goes in through PickHere for the full call or through
// RunDialog for the dialog on an opened st, and afterwards looks at the recorded screens.
class PromptTest : public ::testing::Test {
 protected:
  void SetUp() override { console = &testsupport::StartRecordingPicker(); }

  void Push(std::string_view text) { platform::console::PushText(*console, text); }
  void Push(Key key) { platform::console::PushKey(*console, key); }
  // The text typed at a prompt and Enter, then Esc for whatever comes next.
  void PushAnswer(std::string_view text) {
    Push(text);
    Push(keys::Enter);
    // A new listing needs this key to end the run. Where the text already chose a name, the dialog
    // has ended at Enter.
    Push(keys::Esc);
  }

  // PickFile in the temporary directory, from a screen with some text on it
  // and the cursor at a place and shape of its own.
  std::string PickHere(std::string_view mask = "*.HHG") {
    // The second text lies inside the window's place, columns 13 to 67 and rows 5 to 18, so a
    // picker that failed to put back what it covered would be noticed.
    kit::WriteAt(1, 1, 14, 1, "before the picker");
    kit::WriteAt(30, 12, 7, 0, "some text under the window");
    kit::SetCursorPos(10, 20);
    kit::SetCursorShape(3, 9);
    // The copy is taken after the cursor has its own place and shape and before the picker draws,
    // so it holds what the call must restore.
    before = platform::console::TheScreen();
    return platform::ToStd(picker::PickFile(mask, code));
  }

  void ExpectScreenAndCursorAsBefore() const {
    EXPECT_TRUE(testsupport::SameScreen(platform::console::TheScreen(), before));
    EXPECT_TRUE(
        testsupport::SameCursor(platform::console::TheScreen().TheCursor, before.TheCursor));
  }

  // Works on st directly, so a test can look at Directory, NameMask, Count and ChosenName after
  // the dialog ends. OpenPicker must have filled st before.
  std::int16_t RunDialog() {
    std::int16_t result = 0;
    picker::RunDialog(st, result);
    return result;
  }

  // One screen is recorded for each key read, before that key acts. With "a:", Enter and Esc
  // pushed, shots 0 to 2 precede 'a', ':' and Enter, and shot 3 shows what Enter led to. An index
  // past the last key read throws and fails the test.
  const Screen& Shot(std::size_t i) const { return console->Shots.at(i); }

  testsupport::TempDir dir;
  // Declared after dir because it is built from dir.Path. Members are destroyed in reverse order,
  // so cwd goes before the directory does.
  testsupport::ScopedCwd cwd{dir.Path};  // the start directory
  picker::PickerState st;
  testsupport::RecordingConsole* console = nullptr;
  Screen before;
  // Set by PickFile through its second argument. A second PickHere in one test starts with the
  // code the first one left.
  std::int16_t code = -1;
};

// ---- the empty-listing prompt ----

TEST_F(PromptTest, AnEmptyListingAtTheStartOpensTheEmptyPrompt) {
  Options.DirChangeEnabled = 0;  // no ".." either: nothing at all is listed
  Push(keys::Esc);
  PickHere();
  const Screen& prompt = Shot(0);
  // The prompt over the top of the window, which lists nothing.
  EXPECT_TRUE(ShowsText(prompt, kEmptyPromptArea, kEmptyPrompt));
  // The title takes the key colour together with the two blanks on either side: 30 cells, columns
  // 26 to 55.
  EXPECT_TRUE(ShowsAttrs(prompt, kEmptyPromptArea, kPromptColours, R"(
fffffffffffffkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkffffffffffff
feeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeef
fffffffffffffffffffffffffffffffffffffffffffffffffffffff
fffffffffffffffffffffffffffffffffffffffffffffffffffffff
fffffffffffffffffffffffffffffffffffffffffffffffffffffff
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
)"));
  // The first cell of the field: one right of the frame at column 13, on the middle row of the
  // box.
  EXPECT_EQ(prompt.TheCursor.Column, 14);
  EXPECT_EQ(prompt.TheCursor.Row, 6);
}

TEST_F(PromptTest, EscOrAnEmptyEnterAtTheEmptyPromptGivesNoName) {
  Options.DirChangeEnabled = 0;
  // A single key ends each call, and PickHere writes its background again for each pass.
  for (Key key : {keys::Esc, keys::Enter}) {
    Push(key);
    EXPECT_EQ(PickHere(), "");
    EXPECT_EQ(code, kPickNoName);
    ExpectScreenAndCursorAsBefore();
  }
}

struct EmptyCase {
  const char* What;
  const char* Typed;
  std::int16_t Code;
  std::string Name;  // "=" marks the temporary directory's DOS form
};

// Found by googletest through the argument's type, so a failure shows the case in words and not as
// raw bytes.
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.What << ": " << c.Typed; }

class EmptyPromptTest : public PromptTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyPromptTest, TypedTextGivesANameOrANewListing) {
  const EmptyCase& c = GetParam();
  Options.DirChangeEnabled = 0;
  PushAnswer(c.Typed);  // Esc leaves a second empty prompt
  const std::string name = PickHere();
  EXPECT_EQ(code, c.Code);
  EXPECT_EQ(name, testsupport::WithDosDir(c.Name, dir));
  ExpectScreenAndCursorAsBefore();
}

// A plain name gets the current directory in front, while text with a path or drive is returned as
// typed, in capitals and without a check that it exists. A mask, a drive alone or a trailing
// backslash asks for a new listing; each of these is empty here, so Esc at the second prompt gives
// kPickNoName.
INSTANTIATE_TEST_SUITE_P(
    Texts, EmptyPromptTest,
    ::testing::Values(EmptyCase{"a plain name", "house.hhg", kPickChosen, "=HOUSE.HHG"},
                      EmptyCase{"a full path", "c:\\tmp\\x.hhg", kPickChosen, "C:\\TMP\\X.HHG"},
                      EmptyCase{"a relative path", "sub\\x.hhg", kPickChosen, "SUB\\X.HHG"},
                      EmptyCase{"a drive without a disk", "q:\\x.hhg", kPickChosen, "Q:\\X.HHG"},
                      EmptyCase{"a drive alone", "a:", kPickNoName, ""},
                      EmptyCase{"a mask", "*.txt", kPickNoName, ""},
                      EmptyCase{"a root without a disk", "q:\\", kPickNoName, ""}),
    [](const auto& c) { return testsupport::CaseName(c.param.What); });

TEST_F(PromptTest, ADriveAtTheEmptyPromptListsItWithAllFiles) {
  Options.DirChangeEnabled = 0;
  testsupport::OpenPicker(st, testsupport::DosDir(dir) + "*.HHG");
  PushAnswer("a:");
  EXPECT_EQ(RunDialog(), kPickNoName);
  // The drive gets its root backslash, and the mask becomes *.* in place of the *.HHG the picker
  // was opened with.
  EXPECT_EQ(platform::ToStd(st.Directory), "A:\\");
  EXPECT_EQ(platform::ToStd(st.NameMask), "*.*");
  // The second prompt stands over the empty window of drive A.
  EXPECT_TRUE(ShowsText(Shot(3), kEmptyPromptArea, kEmptyPrompt));
}

TEST_F(PromptTest, AMaskAtTheEmptyPromptReadsTheDirectoryAnew) {
  Options.DirChangeEnabled = 0;
  // A.TXT does not match the *.HHG of PickHere, so the call still begins at the empty prompt.
  testsupport::MakeFiles(dir, {"A.TXT"});
  Push("*.*");
  Push(keys::Enter);
  Push(keys::Enter);  // on A.TXT
  EXPECT_EQ(PickHere(), testsupport::DosDir(dir) + "A.TXT");
  EXPECT_EQ(code, kPickChosen);
  // Three characters and Enter take shots 0 to 3, so shot 4 is the new list. The arguments are
  // column 15, row 10 and a width of 12.
  EXPECT_EQ(ShotText(Shot(4), 15, 10, 12), "A.TXT       ");
}

TEST_F(PromptTest, WithoutRoomForItsScreenCopyTheEmptyPromptEndsTheCall) {
  Options.DirChangeEnabled = 0;
  testsupport::OpenPicker(st, testsupport::DosDir(dir) + "*.HHG");
  ASSERT_EQ(st.Count, 0);
  // Leaves 100 bytes, fewer than the 165 cells of the 55 by 3 box. This comes after OpenPicker, so
  // that the opening still has its memory.
  platform::heap::Allocate(platform::heap::MaxAvail() - 100);
  EXPECT_EQ(RunDialog(), kPickNoName);  // no key is read: the script is empty
  EXPECT_EQ(platform::Length(st.ChosenName), 0u);
}

// ---- the typed-name prompt ----

struct TypedCase {
  const char* What;
  // A std::string, because some of the texts are put together at run time.
  std::string Typed;  // "=" is replaced by the temporary directory's DOS form
  std::int16_t Code;  // kPickLeft: the dialog went on; kPickNoName: an empty new listing
  std::string Name;
};

// Leaves the typed text out, since one case holds control characters.
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.What; }

class TypedNameTest : public PromptTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedNameTest, GivesANameANewListingOrNothing) {
  const TypedCase& c = GetParam();
  // F01.HHG matches the mask, so the dialog starts on a list and the first typed character both
  // opens the prompt and becomes the start of its text.
  testsupport::MakeFiles(dir, {"F01.HHG", "F02.TXT", "SUB/F03.HHG"});
  testsupport::OpenPicker(st, testsupport::DosDir(dir) + "*.HHG");
  Push(testsupport::WithDosDir(c.Typed, dir));
  Push(keys::Enter);
  Push(keys::Esc);  // leaves the dialog, or the empty prompt of an empty listing
  EXPECT_EQ(RunDialog(), c.Code);
  EXPECT_EQ(platform::ToStd(st.ChosenName), testsupport::WithDosDir(c.Name, dir));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedNameTest,
    ::testing::Values(
        TypedCase{"a plain name", "x.hhg", kPickChosen, "=X.HHG"},
        TypedCase{"a full path, as typed", "c:\\tmp\\x.hhg", kPickChosen, "C:\\TMP\\X.HHG"},
        TypedCase{"a relative path, as typed", "sub\\x", kPickChosen, "SUB\\X"},
        TypedCase{"a drive without a disk", "q:\\x.hhg", kPickChosen, "Q:\\X.HHG"},
        TypedCase{"a drive alone lists it", "a:", kPickNoName, ""},
        TypedCase{"a drive and a mask", "q:*.hhg", kPickNoName, ""},
        TypedCase{"a wildcard in a directory part", "c:\\t*\\x.hhg", kPickNoName, ""},
        TypedCase{"a path through a file", "=F01.HHG\\*.*", kPickNoName, ""},
        TypedCase{"a name below a file, as typed", "=F01.HHG\\X", kPickChosen, "=F01.HHG\\X"},
        TypedCase{"a mask lists the directory anew", "*.txt", kPickLeft, ""},
        TypedCase{"a directory with a backslash", "=SUB\\", kPickLeft, ""},
        TypedCase{"the parent's name", "..", kPickChosen, "=.."},
        TypedCase{"a very long path keeps 53 characters",
                  "c:\\" + std::string(40, 'd') + "\\" + std::string(30, 'f'), kPickChosen,
                  "C:\\" + std::string(40, 'D') + "\\" + std::string(9, 'F')},
        TypedCase{"control characters are refused", std::string("x\x01\x02\x07\x7f.h", 7),
                  kPickChosen, "=X.H"}),
    [](const auto& c) { return testsupport::CaseName(c.param.What); });

TEST_F(PromptTest, TheTypedPromptsNewListings) {
  testsupport::MakeFiles(dir, {"F01.HHG", "F02.TXT", "SUB/F03.HHG"});
  testsupport::OpenPicker(st, testsupport::DosDir(dir) + "*.HHG");
  PushAnswer("*.txt");
  RunDialog();
  EXPECT_EQ(platform::ToStd(st.Directory), testsupport::DosDir(dir));
  EXPECT_EQ(platform::ToStd(st.NameMask), "*.TXT");
  EXPECT_EQ(st.Count, 3);  // "..", SUB, F02.TXT

  // Runs on the same st, so this prompt opens over the *.TXT listing and must replace both its
  // directory and its mask.
  PushAnswer("a:");
  EXPECT_EQ(RunDialog(), kPickNoName);
  EXPECT_EQ(platform::ToStd(st.Directory), "A:\\");
  EXPECT_EQ(platform::ToStd(st.NameMask), "*.*");
}

TEST_F(PromptTest, EscAtTheTypedPromptChangesNothing) {
  testsupport::MakeFiles(dir, {"F01.HHG"});
  testsupport::OpenPicker(st, testsupport::DosDir(dir) + "*.HHG");
  Push("b\\x");
  // The first Esc closes the prompt, the second leaves the dialog.
  Push(keys::Esc);
  Push(keys::Esc);
  EXPECT_EQ(RunDialog(), kPickLeft);
  EXPECT_TRUE(ShowsText(Shot(3), Area{13, 5, 67, 7}, R"(
╔═════════════  Enter filename (or Esc)  ═════════════╗
║B\X                                                  ║
╚═════════════════════════════════════════════════════╝
)"));
  // Shot 4 follows the closing of the prompt and shot 0 precedes its opening, so the list must be
  // back cell for cell.
  EXPECT_TRUE(testsupport::SameScreen(Shot(4), Shot(0)));
}

TEST_F(PromptTest, WithoutRoomForItsScreenCopyTheTypedPromptDoesNothing) {
  testsupport::MakeFiles(dir, {"F01.HHG"});
  testsupport::OpenPicker(st, testsupport::DosDir(dir) + "*.HHG");
  platform::heap::Allocate(platform::heap::MaxAvail() - 100);
  // A char does not convert to string_view, so this calls the Key overload. The key is used up
  // without a prompt, and the next one goes to the list.
  Push('x');
  Push(keys::Esc);
  EXPECT_EQ(RunDialog(), kPickLeft);
  EXPECT_TRUE(testsupport::SameScreen(Shot(0), Shot(1)));
}

// ---- the prompt box ----

struct BoxCase {
  int BoxColumn;
  int BoxLeft;
  int PromptLeft;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << "BoxColumn " << c.BoxColumn; }

class PromptBoxTest : public PromptTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(PromptBoxTest, StandsAtBoxLeftUnlessItWouldPassColumn80) {
  const BoxCase& c = GetParam();
  // Must be set before OpenPicker, which works out BoxLeft from it.
  Options.BoxColumn = static_cast<std::uint8_t>(c.BoxColumn);
  testsupport::MakeFiles(dir, {"F01.HHG"});
  testsupport::OpenPicker(st, testsupport::DosDir(dir) + "*.HHG");
  ASSERT_EQ(st.BoxLeft, c.BoxLeft);
  EXPECT_EQ(picker::PromptLeft(st), c.PromptLeft);
  Push('z');
  Push(keys::Esc);
  Push(keys::Esc);
  RunDialog();
  // The frame in the frame colours, the title in KeyFore, the field in the
  // editor's colours.
  const Area box{c.PromptLeft, 5, c.PromptLeft + 54, 7};
  EXPECT_TRUE(ShowsText(Shot(1), box, R"(
╔═════════════  Enter filename (or Esc)  ═════════════╗
║Z                                                    ║
╚═════════════════════════════════════════════════════╝
)"));
  EXPECT_TRUE(ShowsAttrs(Shot(1), box, kPromptColours, R"(
ffffffffffffffkkkkkkkkkkkkkkkkkkkkkkkkkkkffffffffffffff
feeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeef
fffffffffffffffffffffffffffffffffffffffffffffffffffffff
)"));
}

// The prompt is 55 cells wide. From column 25 it ends at 79 and stays with the window; from 26 it
// would end at 80 and moves to 11, ending at 65. BoxColumn 0 centres the window at column 13, and
// the prompt follows it.
INSTANTIATE_TEST_SUITE_P(Places, PromptBoxTest,
                         ::testing::Values(BoxCase{26, 26, 11}, BoxCase{25, 25, 25},
                                           BoxCase{0, 13, 13}),
                         [](const auto& c) {
                           return "BoxColumn" + std::to_string(c.param.BoxColumn);
                         });

}  // namespace
