// The two programs end to end: the real binaries in a pseudo-terminal, each
// run in a temporary working directory of its own, driven with keys as a
// user would, their screens read back cell by cell.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "convert/conversion.h"
#include "tests/e2e/harness.h"
#include "tests/support/binary_path.h"
#include "tests/support/conversion_run.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/goods_records.h"
#include "tests/support/lock_holder.h"
#include "tests/support/pairs.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::BinaryPath;
using testsupport::FileSizeLimit;
using testsupport::HouseholdFile;
using testsupport::NamesIn;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

struct Program {
  const char* Name;
  int SourceVersion;
  int SourceSize;
  const char* RejectionEnd;
  // The panel's texts on rows 19, 20, 21, 22 and 24.
  std::vector<std::string> Panel;
};

const Program k103{"convert103",
                   102,
                   94,
                   " is not a v1.01/1.02 file ",
                   {"  These are the available HOUSEHOLD GOODS FILES.  Select a  ",
                    "  file to convert from v1.01/1.02 format to v1.03 format    ",
                    "  using <ENTER>.  After conversion the v1.01/1.02 file will ",
                    "  have an extension of '.$HG'.                              ",
                    "               (Press ESC when complete)                    "}};

const Program k104{"convert104",
                   103,
                   114,
                   " is not a v1.03 file ",
                   {"  These are the available HOUSEHOLD GOODS FILES.  Select a  ",
                    "  file to convert from v1.03 format to v1.04 format    ",
                    "  using <ENTER>.  After conversion the v1.03 file will ",
                    "  have an extension of '.$HG'.                              ",
                    "               (Press ESC when complete)                    "}};

// Test names and messages name the program.
void PrintTo(const Program* program, std::ostream* os) { *os << program->Name; }

constexpr int kPanelRows[] = {19, 20, 21, 22, 24};

// ANSI numbers of the PC colours the panel and the message window use.
constexpr int kAnsiBlue = 4;
constexpr int kAnsiRed = 1;
constexpr int kAnsiBrightWhite = 15;
constexpr int kAnsiBrightYellow = 11;

// What the conversion core makes of a file, in a directory of its own.
std::string CoreConversion(const convert::ConversionPair& pair, const std::string& bytes) {
  testsupport::TempDir dir;
  WriteHostFile(dir / "FILE.HHG", bytes);
  testsupport::ScopedCwd cwd(dir.Path);
  testsupport::StartConverter();
  testsupport::RunConversion(pair, "FILE.HHG");
  return ReadHostFile(dir / "FILE.HHG");
}

// Every entry of a directory tree (dot files included) with its bytes and
// its last-write time, to show that nothing was touched.
using Snapshot = std::map<std::string, std::pair<std::string, fs::file_time_type>>;

Snapshot SnapshotOf(const std::string& dir) {
  Snapshot snapshot;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    const std::string bytes = entry.is_regular_file() ? ReadHostFile(entry.path().string()) : "";
    snapshot[name] = {bytes, fs::last_write_time(entry.path())};
  }
  return snapshot;
}

// The long-form entry line's name and size columns: the name left-justified
// in 12, the size right-justified in 8.
std::string EntryStart(std::string name, long size) {
  std::string sizeText = std::to_string(size);
  name.resize(12, ' ');
  return name + std::string(8 - sizeText.size(), ' ') + sizeText;
}

bool IsAnsi(const e2e::Colour& c, int ansi) { return c.Indexed && c.Index == ansi; }

// Light grey on black, the colours of the cleared screen, however the
// terminal back end sends them.
bool IsClearLook(const e2e::Cell& cell) {
  const bool fore = cell.Fore.Default || IsAnsi(cell.Fore, 7);
  const bool back = cell.Back.Default || IsAnsi(cell.Back, 0);
  return fore && back && !cell.Bold && !cell.Reverse && !cell.Blink;
}

// Foreground on background as the colour or the monochrome display shows a
// PC colour of 15 or 14 on blue (colour) or black (monochrome).
bool IsPanelLook(const e2e::Cell& cell, int ansiFore, bool mono) {
  if (mono) return cell.Fore.Default && cell.Back.Default && cell.Bold && !cell.Reverse;
  return IsAnsi(cell.Fore, ansiFore) && IsAnsi(cell.Back, kAnsiBlue);
}

std::string Describe(const e2e::Cell& cell) {
  auto colour = [](const e2e::Colour& c) {
    return c.Default ? std::string("default") : c.Indexed ? std::to_string(c.Index) : "rgb";
  };
  return "fore " + colour(cell.Fore) + " back " + colour(cell.Back) + (cell.Bold ? " bold" : "") +
         (cell.Reverse ? " reverse" : "") + (cell.Blink ? " blink" : "");
}

class ProgramTest : public ::testing::Test {
 protected:
  testsupport::TempDir work;
  std::unique_ptr<e2e::Session> run;

  // The session of the program started last.
  e2e::Session& S() { return *run; }

  void Start(const Program& program, std::vector<std::string> env = {},
             std::string term = "xterm-256color", int rows = 25) {
    e2e::Options options;
    options.Program = BinaryPath(program.Name);
    options.WorkDir = work.Path;
    options.Env = std::move(env);
    options.Term = std::move(term);
    options.Rows = rows;
    ASSERT_TRUE(fs::exists(options.Program)) << options.Program << " is not built";
    run = std::make_unique<e2e::Session>();
    ASSERT_TRUE(e2e::Start(S(), options)) << S().Stderr;
    WaitForPicker(program);
  }

  // The panel's last line and the picker's header are both on the screen.
  void WaitForPicker(const Program& program) {
    ASSERT_NO_FATAL_FAILURE(WaitForPickerDrawn(program));
    ASSERT_TRUE(e2e::WaitIdle(S()));
  }

  void WaitForPickerDrawn(const Program& program) {
    const int panelRow = e2e::Rows(S()) < 25 ? 23 : 24;  // 24 rows hide the first
    ASSERT_TRUE(e2e::WaitForTextAt(S(), 10, panelRow, program.Panel[4])) << e2e::ScreenText(S());
    ASSERT_TRUE(e2e::WaitForText(S(), "Matching files:")) << e2e::ScreenText(S());
  }

  // The screen row that shows a name in the picker's list, 0 when none.
  int RowOf(std::string_view name) {
    for (int row = 1; row <= e2e::Rows(S()); ++row) {
      if (e2e::TextAt(S(), 15, row, static_cast<int>(name.size()) + 1) == std::string(name) + " ") {
        return row;
      }
    }
    return 0;
  }

  // Moves the highlight down from the first entry ("..") to the name and
  // presses Enter.
  void Choose(std::string_view name) {
    const int first = RowOf("..");
    const int row = RowOf(name);
    ASSERT_GT(first, 0) << e2e::ScreenText(S());
    ASSERT_GT(row, first) << name << " is not listed\n" << e2e::ScreenText(S());
    for (int k = first; k < row; ++k) e2e::SendKey(S(), VTERM_KEY_DOWN);
    e2e::SendKey(S(), VTERM_KEY_ENTER);
  }

  void Leave() {
    e2e::SendKey(S(), VTERM_KEY_ESCAPE);
    ASSERT_TRUE(e2e::WaitExit(S())) << e2e::ScreenText(S());
    EXPECT_EQ(S().ExitCode, 0) << S().Stderr;
  }

  // The terminal as it was before the program: the normal screen, the
  // cursor shown, no mouse reporting.
  void ExpectTerminalPutBack() {
    EXPECT_FALSE(S().AltScreen);
    EXPECT_TRUE(S().Cursor.Visible);
    EXPECT_EQ(S().MouseMode, e2e::kMouseNone);
  }
};

class EachProgram : public ProgramTest, public ::testing::WithParamInterface<const Program*> {};

TEST_P(EachProgram, EscInTheFirstPickerEndsWithExitCodeZeroTouchingNothing) {
  const Program& program = *GetParam();
  WriteHostFile(work / "HOME.HHG", HouseholdFile(program.SourceVersion, 40, 3));
  WriteHostFile(work / "SUB/OTHER.HHG", HouseholdFile(program.SourceVersion, 10, 4));
  const Snapshot before = SnapshotOf(work.Path);

  ASSERT_NO_FATAL_FAILURE(Start(program));
  Leave();
  ExpectTerminalPutBack();
  EXPECT_EQ(S().Stderr, "");
  EXPECT_EQ(SnapshotOf(work.Path), before);
}

// The linux terminal has no alternate screen, so what the program showed
// last stays: the cleared screen.
TEST_P(EachProgram, EscLeavesAClearedScreenBehind) {
  const Program& program = *GetParam();
  ASSERT_EQ(e2e::TerminfoString("linux", "smcup"), "");
  WriteHostFile(work / "HOME.HHG", HouseholdFile(program.SourceVersion, 40, 3));

  ASSERT_NO_FATAL_FAILURE(Start(program, {}, "linux"));
  Leave();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(e2e::RowText(S(), row), std::string(80, ' ')) << "row " << row;
  }
}

TEST_P(EachProgram, CtrlCInThePickerEndsWithExitCode255) {
  const Program& program = *GetParam();
  WriteHostFile(work / "HOME.HHG", HouseholdFile(program.SourceVersion, 40, 3));
  const Snapshot before = SnapshotOf(work.Path);

  ASSERT_NO_FATAL_FAILURE(Start(program));
  e2e::SendChar(S(), 'c', VTERM_MOD_CTRL);
  ASSERT_TRUE(e2e::WaitExit(S())) << e2e::ScreenText(S());
  EXPECT_EQ(S().ExitCode, 255);
  EXPECT_EQ(S().Stderr, "^C\n");
  ExpectTerminalPutBack();
  EXPECT_EQ(SnapshotOf(work.Path), before);
}

TEST_P(EachProgram, AFileOfTheWrongVersionShowsTheRejectionAndThePickerComesBack) {
  const Program& program = *GetParam();
  // 30 records of the next version are no whole number of source records.
  const std::string bytes = HouseholdFile(program.SourceVersion + 1, 30, 4);
  ASSERT_NE(bytes.size() % static_cast<std::size_t>(program.SourceSize), 0u);
  WriteHostFile(work / "NEWFLAT.HHG", bytes);
  const Snapshot before = SnapshotOf(work.Path);

  ASSERT_NO_FATAL_FAILURE(Start(program));
  ASSERT_NO_FATAL_FAILURE(Choose("NEWFLAT.HHG"));
  const std::string message = std::string(" Sorry, but NEWFLAT.HHG") + program.RejectionEnd;
  ASSERT_TRUE(e2e::WaitForTextAt(S(), 11, 22, message)) << e2e::ScreenText(S());
  ASSERT_TRUE(e2e::WaitIdle(S()));
  const int right = 11 + static_cast<int>(message.size());
  EXPECT_EQ(e2e::TextAt(S(), 10, 21, 1), "╔");
  EXPECT_EQ(e2e::TextAt(S(), right, 23, 1), "╝");
  const e2e::Cell cell = e2e::CellAt(S(), 11, 22);
  EXPECT_TRUE(IsAnsi(cell.Fore, kAnsiBrightYellow) && IsAnsi(cell.Back, kAnsiRed))
      << Describe(cell);
  EXPECT_FALSE(e2e::ScreenHas(S(), "Matching files:")) << "the message stands alone";

  e2e::SendText(S(), "x");
  ASSERT_NO_FATAL_FAILURE(WaitForPicker(program));
  EXPECT_FALSE(e2e::ScreenHas(S(), "Sorry"));
  Leave();
  EXPECT_EQ(SnapshotOf(work.Path), before);
}

// Another program (of this user or another) holds the directory's lock:
// the wait shows in the message window and Esc gives it up; a lock held
// for the whole wait is told, and any key brings the picker back. Nothing is
// touched either way.
TEST_F(ProgramTest, AHeldLockShowsTheWaitAndEscOrTheBoundGivesTheFileUp) {
  struct Case {
    const char* Name;
    uid_t Holder;
    bool Esc;  // false: the bound, shortened
  };
  const Case cases[] = {{"Esc, this user", static_cast<uid_t>(-1), true},
                        {"bound, this user", static_cast<uid_t>(-1), false},
                        {"Esc, another user", 65534, true}};
  const std::string waiting = " Another program holds the lock: waiting (Esc gives up) ";
  chmod(work.Path.c_str(), 0755);
  WriteHostFile(work / "HOME.HHG", HouseholdFile(102, 40, 3));
  const Snapshot before = SnapshotOf(work.Path);
  for (const Case& c : cases) {
    if (c.Holder != static_cast<uid_t>(-1) && geteuid() != 0) continue;
    testsupport::LockHolder holder;
    ASSERT_TRUE(holder.Hold(work.Path, c.Holder)) << c.Name;
    ASSERT_NO_FATAL_FAILURE(Start(k103, {c.Esc ? "HHG_LOCK_WAIT=60" : "HHG_LOCK_WAIT=0.5"}));
    ASSERT_NO_FATAL_FAILURE(Choose("HOME.HHG"));
    if (c.Esc) {
      ASSERT_TRUE(e2e::WaitForTextAt(S(), 11, 22, waiting)) << c.Name << e2e::ScreenText(S());
      e2e::SendKey(S(), VTERM_KEY_ESCAPE);
    } else {
      ASSERT_TRUE(e2e::WaitForTextAt(S(), 11, 22,
                                     " Another program holds the lock:  HOME.HHG not converted "))
          << c.Name << e2e::ScreenText(S());
      e2e::SendText(S(), "x");
    }
    ASSERT_NO_FATAL_FAILURE(WaitForPicker(k103));
    EXPECT_FALSE(e2e::ScreenHas(S(), "Another program")) << c.Name;
    Leave();
    EXPECT_EQ(SnapshotOf(work.Path), before) << c.Name;
  }
}

// -o never sends the converted file's bytes to a terminal, nor reads a
// file from one.
TEST_P(EachProgram, OutputToOrInputFromATerminalIsRefused) {
  const Program& program = *GetParam();
  WriteHostFile(work / "HOME.HHG", HouseholdFile(program.SourceVersion, 40, 3));
  const Snapshot before = SnapshotOf(work.Path);
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-o", "-", "HOME.HHG"}, "will not write a household goods file to a terminal"},
      {{"-o", "NEW.HHG", "-"}, "will not read a household goods file from a terminal"},
  };
  for (const auto& [args, refusal] : cases) {
    e2e::Options options;
    options.Program = BinaryPath(program.Name);
    options.Args = args;
    options.WorkDir = work.Path;
    run = std::make_unique<e2e::Session>();
    ASSERT_TRUE(e2e::Start(S(), options)) << S().Stderr;
    ASSERT_TRUE(e2e::WaitExit(S()));
    EXPECT_EQ(S().ExitCode, 1);
    EXPECT_EQ(S().Stderr, std::string(program.Name) + ": -: " + refusal + "\n");
  }
  EXPECT_EQ(SnapshotOf(work.Path), before);
}

TEST_P(EachProgram, WithoutATerminalItSaysSoAndEndsWithExitCodeOne) {
  const Program& program = *GetParam();
  WriteHostFile(work / "HOME.HHG", HouseholdFile(program.SourceVersion, 40, 3));
  const Snapshot before = SnapshotOf(work.Path);
  struct Case {
    bool StdinTerminal, StdoutTerminal;
    const char* Term;
  };
  for (const Case& c : {Case{false, true, "xterm"}, Case{true, false, "xterm"},
                        Case{true, true, "no-such-terminal"}}) {
    e2e::Options options;
    options.Program = BinaryPath(program.Name);
    options.WorkDir = work.Path;
    options.StdinTerminal = c.StdinTerminal;
    options.StdoutTerminal = c.StdoutTerminal;
    options.Term = c.Term;
    run = std::make_unique<e2e::Session>();
    ASSERT_TRUE(e2e::Start(S(), options)) << S().Stderr;
    ASSERT_TRUE(e2e::WaitExit(S()));
    EXPECT_EQ(S().ExitCode, 1) << c.Term;
    EXPECT_EQ(std::count(S().Stderr.begin(), S().Stderr.end(), '\n'), 1) << S().Stderr;
  }
  EXPECT_EQ(SnapshotOf(work.Path), before);
}

INSTANTIATE_TEST_SUITE_P(Programs, EachProgram, ::testing::Values(&k103, &k104),
                         [](const auto& p) { return std::string(p.param->Name); });

struct PanelCase {
  const Program* TheProgram;
  bool Mono;
};

void PrintTo(const PanelCase& c, std::ostream* os) {
  *os << c.TheProgram->Name << (c.Mono ? " monochrome" : " colour");
}

class Panel : public ProgramTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(Panel, StandsAtItsPlacesInItsColours) {
  const Program& program = *GetParam().TheProgram;
  const bool mono = GetParam().Mono;
  WriteHostFile(work / "HOME.HHG", HouseholdFile(program.SourceVersion, 40, 3));
  const std::vector<std::string> env =
      mono ? std::vector<std::string>{"NO_COLOR=1"} : std::vector<std::string>{};
  ASSERT_NO_FATAL_FAILURE(Start(program, env));

  // The double frame from (9,17) to (70,25); the picker's window covers
  // row 17 from column 13 to 67.
  EXPECT_EQ(e2e::TextAt(S(), 9, 17, 4), "╔═══");
  EXPECT_EQ(e2e::TextAt(S(), 68, 17, 3), "══╗");
  EXPECT_EQ(
      e2e::TextAt(S(), 9, 25, 62), "╚" + [] {
        std::string line;
        for (int k = 0; k < 60; ++k) line += "═";
        return line;
      }() + "╝");
  for (int row = 18; row <= 24; ++row) {
    EXPECT_EQ(e2e::TextAt(S(), 9, row, 1), "║") << "row " << row;
    EXPECT_EQ(e2e::TextAt(S(), 70, row, 1), "║") << "row " << row;
  }
  const int highlight = mono ? kAnsiBrightWhite : kAnsiBrightYellow;
  for (const auto& [column, row] : std::vector<std::pair<int, int>>{
           {9, 17}, {10, 17}, {70, 17}, {9, 20}, {70, 20}, {9, 25}, {40, 25}, {70, 25}}) {
    const e2e::Cell cell = e2e::CellAt(S(), column, row);
    EXPECT_TRUE(IsPanelLook(cell, highlight, mono))
        << "frame at " << column << "," << row << ": " << Describe(cell);
  }

  for (int i = 0; i < 5; ++i) {
    const int row = kPanelRows[i];
    const std::string& text = program.Panel[i];
    const int length = static_cast<int>(text.size());
    EXPECT_EQ(e2e::TextAt(S(), 10, row, length), text) << "row " << row;
    const int fore = i == 4 ? highlight : kAnsiBrightWhite;
    for (int column = 10; column < 10 + length; ++column) {
      const e2e::Cell cell = e2e::CellAt(S(), column, row);
      EXPECT_TRUE(IsPanelLook(cell, fore, mono))
          << "text at " << column << "," << row << ": " << Describe(cell);
    }
    // convert104's rows 20 and 21 end five columns before the frame, whose
    // inside is not filled.
    for (int column = 10 + length; column <= 69; ++column) {
      const e2e::Cell cell = e2e::CellAt(S(), column, row);
      EXPECT_EQ(cell.Glyph, U' ');
      EXPECT_TRUE(IsClearLook(cell)) << "gap at " << column << "," << row << ": " << Describe(cell);
    }
  }
  if (&program == &k104) {
    EXPECT_EQ(program.Panel[1].size(), 55u);
  }

  // Rows 18 and 23 inside the frame keep the cleared screen's colours
  // (row 18 is the picker's bottom border from column 13 to 67).
  for (const auto& [from, to, row] :
       std::vector<std::tuple<int, int, int>>{{10, 12, 18}, {68, 69, 18}, {10, 69, 23}}) {
    for (int column = from; column <= to; ++column) {
      const e2e::Cell cell = e2e::CellAt(S(), column, row);
      EXPECT_EQ(cell.Glyph, U' ');
      EXPECT_TRUE(IsClearLook(cell))
          << "inside at " << column << "," << row << ": " << Describe(cell);
    }
  }
  Leave();
}

INSTANTIATE_TEST_SUITE_P(Displays, Panel,
                         ::testing::Values(PanelCase{&k103, false}, PanelCase{&k103, true},
                                           PanelCase{&k104, false}, PanelCase{&k104, true}),
                         [](const auto& p) {
                           return std::string(p.param.TheProgram->Name) +
                                  (p.param.Mono ? "Monochrome" : "Colour");
                         });

TEST_F(ProgramTest, ChoosingAFileBacksItUpAndConvertsIt) {
  const std::string original = HouseholdFile(102, 110, 28);
  const std::string other = HouseholdFile(101, 30, 23);
  WriteHostFile(work / "HOME.HHG", original);
  WriteHostFile(work / "GARAGE.HHG", other);
  const std::string expected = CoreConversion(testsupport::kPair103, original);
  ASSERT_EQ(expected.size(), original.size() / 94 * 114);

  ASSERT_NO_FATAL_FAILURE(Start(k103));
  ASSERT_TRUE(e2e::ScreenHas(S(), EntryStart("HOME.HHG", 110 * 94)));
  ASSERT_NO_FATAL_FAILURE(Choose("HOME.HHG"));
  // The next picker lists the file with its new size.
  ASSERT_TRUE(e2e::WaitForText(S(), EntryStart("HOME.HHG", 110 * 114))) << e2e::ScreenText(S());
  ASSERT_TRUE(e2e::WaitIdle(S()));
  EXPECT_TRUE(e2e::ScreenHas(S(), EntryStart("GARAGE.HHG", 30 * 94)));
  EXPECT_TRUE(e2e::ScreenHas(S(), k103.Panel[4]));
  Leave();

  EXPECT_EQ(ReadHostFile(work / "HOME.$HG"), original);
  EXPECT_EQ(ReadHostFile(work / "HOME.HHG"), expected);
  EXPECT_EQ(ReadHostFile(work / "GARAGE.HHG"), other);
  EXPECT_EQ(NamesIn(work.Path), (std::set<std::string>{"GARAGE.HHG", "HOME.$HG", "HOME.HHG"}));
}

TEST_F(ProgramTest, AFileInASubdirectoryIsBackedUpInTheWorkingDirectory) {
  const std::string original = HouseholdFile(102, 20, 28);
  WriteHostFile(work / "STORAGE/OLDHOUSE.HHG", original);
  const std::string expected = CoreConversion(testsupport::kPair103, original);

  ASSERT_NO_FATAL_FAILURE(Start(k103));
  ASSERT_NO_FATAL_FAILURE(Choose("STORAGE"));
  ASSERT_TRUE(e2e::WaitForText(S(), "\\STORAGE\\*.HHG")) << e2e::ScreenText(S());
  ASSERT_TRUE(e2e::WaitIdle(S()));
  ASSERT_NO_FATAL_FAILURE(Choose("OLDHOUSE.HHG"));
  // The next picker starts again in the working directory.
  ASSERT_TRUE(e2e::WaitUntil(S(), [&] {
    return fs::exists(work / "OLDHOUSE.$HG") && !e2e::ScreenHas(S(), "\\STORAGE\\") &&
           e2e::ScreenHas(S(), "Matching files:");
  })) << e2e::ScreenText(S());
  Leave();

  EXPECT_EQ(ReadHostFile(work / "OLDHOUSE.$HG"), original);
  EXPECT_EQ(ReadHostFile(work / "STORAGE/OLDHOUSE.HHG"), expected);
  EXPECT_EQ(NamesIn(work / "STORAGE"), std::set<std::string>{"OLDHOUSE.HHG"});
}

// convert104 takes what convert103 wrote; its backup moves the first one
// aside to HOME.$H1 instead of overwriting it.
TEST_F(ProgramTest, Convert104TakesTheOutputOfConvert103) {
  const std::string original = HouseholdFile(102, 60, 7);
  WriteHostFile(work / "HOME.HHG", original);
  const std::string v103 = CoreConversion(testsupport::kPair103, original);
  const std::string v104 = CoreConversion(testsupport::kPair104, v103);

  ASSERT_NO_FATAL_FAILURE(Start(k103));
  ASSERT_NO_FATAL_FAILURE(Choose("HOME.HHG"));
  ASSERT_TRUE(e2e::WaitForText(S(), EntryStart("HOME.HHG", 60 * 114))) << e2e::ScreenText(S());
  Leave();
  ASSERT_EQ(ReadHostFile(work / "HOME.HHG"), v103);

  ASSERT_NO_FATAL_FAILURE(Start(k104));
  ASSERT_NO_FATAL_FAILURE(Choose("HOME.HHG"));
  ASSERT_TRUE(e2e::WaitForText(S(), EntryStart("HOME.HHG", 60 * 124))) << e2e::ScreenText(S());
  Leave();

  EXPECT_EQ(ReadHostFile(work / "HOME.HHG"), v104);
  EXPECT_EQ(ReadHostFile(work / "HOME.$HG"), v103);
  EXPECT_EQ(ReadHostFile(work / "HOME.$H1"), original);
  EXPECT_EQ(NamesIn(work.Path), (std::set<std::string>{"HOME.$H1", "HOME.$HG", "HOME.HHG"}));
}

// Under a file-size limit that the backup fits and the converted file
// exceeds, the rewrite is a record written short.
TEST_F(ProgramTest, ARunTimeErrorDuringAConversionReportsAndLeavesTheFileIntact) {
  constexpr int kRecords = 200;
  const std::string original = HouseholdFile(102, kRecords, 11);
  WriteHostFile(work / "HOME.HHG", original);
  {
    FileSizeLimit limit(kRecords * 94 + kRecords * 10);
    ASSERT_NO_FATAL_FAILURE(Start(k103));
  }
  ASSERT_NO_FATAL_FAILURE(Choose("HOME.HHG"));
  ASSERT_TRUE(e2e::WaitExit(S())) << e2e::ScreenText(S());
  EXPECT_EQ(S().ExitCode, 101);
  EXPECT_TRUE(
      std::regex_match(S().Stderr, std::regex("Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
      << S().Stderr;
  ExpectTerminalPutBack();
  EXPECT_EQ(ReadHostFile(work / "HOME.HHG"), original);
  EXPECT_EQ(ReadHostFile(work / "HOME.$HG"), original);
  EXPECT_EQ(NamesIn(work.Path), (std::set<std::string>{"HOME.$HG", "HOME.HHG"}));
}

// A terminal of 24 rows shows the screen from its second row: the panel's
// last line on the terminal's row 23, and the keys work as on 25 rows.
TEST_F(ProgramTest, OnTwentyFourRowsThePickerShowsWithoutTheFirstRow) {
  WriteHostFile(work / "HOME.HHG", HouseholdFile(102, 10, 3));
  ASSERT_NO_FATAL_FAILURE(Start(k103, {}, "xterm-256color", 24));
  EXPECT_EQ(e2e::TextAt(S(), 9, 24, 4), "╚═══");
  EXPECT_EQ(e2e::TextAt(S(), 10, 18, 60), k103.Panel[0]);
  EXPECT_TRUE(e2e::ScreenHas(S(), EntryStart("HOME.HHG", 10 * 94)));
  ASSERT_NO_FATAL_FAILURE(Choose("HOME.HHG"));
  ASSERT_TRUE(e2e::WaitForText(S(), EntryStart("HOME.HHG", 10 * 114))) << e2e::ScreenText(S());
  Leave();
  EXPECT_EQ(ReadHostFile(work / "HOME.$HG").size(), 10u * 94);
}

// What a move of the highlight in the long form sends under each terminal
// type: the two entry lines (53 characters each) and little else, at most
// 1.4 times the text: a move to each line, the colours (and, on 8 colours,
// the bold of the bright foreground) only where they change, an attribute
// reset merged with the colours that follow it, and no reset at the end.
TEST_F(ProgramTest, MovingTheHighlightSendsLittleMoreThanTheTwoLines) {
  for (const char* name : {"A.HHG", "B.HHG", "C.HHG", "D.HHG"}) {
    WriteHostFile(work / name, HouseholdFile(102, 5, 3));
  }
  constexpr std::size_t kTwoLines = 2 * 53;
  for (const char* term : {"xterm-256color", "tmux-256color", "xterm", "screen"}) {
    ASSERT_NO_FATAL_FAILURE(Start(k103, {}, term));
    std::size_t least = SIZE_MAX;
    std::size_t most = 0;
    for (int step = 0; step < 4; ++step) {
      const std::size_t before = S().Output.size();
      e2e::SendKey(S(), VTERM_KEY_DOWN);
      ASSERT_TRUE(e2e::WaitUntil(S(), [&] { return S().Output.size() > before; }));
      ASSERT_TRUE(e2e::WaitIdle(S()));
      least = std::min(least, S().Output.size() - before);
      most = std::max(most, S().Output.size() - before);
    }
    std::printf(
        "%-15s moving the highlight in the long form sent %zu to %zu bytes for %zu "
        "characters (at most %.2f times)\n",
        term, least, most, kTwoLines, static_cast<double>(most) / kTwoLines);
    RecordProperty(std::string("HighlightMoveBytes ") + term, static_cast<int>(most));
    EXPECT_LE(most, kTwoLines * 7 / 5) << term;
    Leave();
  }
}

// The start-up time of convert103 to its first full screen on a directory
// of 1,000 files: printed, not asserted.
TEST_F(ProgramTest, StartUpTimeOnAThousandFiles) {
  for (int i = 0; i < 1000; ++i) {
    WriteHostFile(work / ("F" + std::to_string(1000 + i) + ".HHG"), HouseholdFile(102, 1, 3));
  }
  const auto start = std::chrono::steady_clock::now();
  e2e::Options options;
  options.Program = BinaryPath(k103.Name);
  options.WorkDir = work.Path;
  run = std::make_unique<e2e::Session>();
  ASSERT_TRUE(e2e::Start(S(), options)) << S().Stderr;
  ASSERT_NO_FATAL_FAILURE(WaitForPickerDrawn(k103));
  ASSERT_TRUE(e2e::WaitUntil(S(), [&] { return RowOf("F1000.HHG") > 0; })) << e2e::ScreenText(S());
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  std::printf("convert103 showed its first full screen on 1,000 files after %lld ms\n",
              static_cast<long long>(ms));
  RecordProperty("StartUpMs1000Files", static_cast<int>(ms));
  ASSERT_TRUE(e2e::WaitIdle(S()));
  Leave();
}

}  // namespace
