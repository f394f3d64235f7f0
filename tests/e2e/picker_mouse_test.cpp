// Clicks in the picker, end to end: in a real terminal the user sees the
// pointer where it is, so a click on an entry moves the bar there, and a
// click on the bar chooses that entry. convert103 in a pseudo-terminal, with
// the mouse reports that the terminal sends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "tests/e2e/harness.h"
#include "tests/support/binary_path.h"
#include "tests/support/goods_records.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::BinaryPath;
using testsupport::HouseholdFile;

constexpr int kAnsiCyan = 6;  // the bar's background, PC colour 3

// The screen row that shows a name in the list, 0 when none.
int RowOf(const e2e::Session& s, std::string_view name) {
  for (int row = 1; row <= e2e::Rows(s); ++row) {
    if (e2e::TextAt(s, 15, row, static_cast<int>(name.size()) + 1) == std::string(name) + " ") {
      return row;
    }
  }
  return 0;
}

bool BarOn(const e2e::Session& s, int row) {
  const e2e::Cell cell = e2e::CellAt(s, 14, row);
  return cell.Back.Indexed && cell.Back.Index == kAnsiCyan;
}

void Click(e2e::Session& s) {
  e2e::MouseButton(s, 1, true);
  e2e::MouseButton(s, 1, false);
}

TEST(PickerMouse, AClickMovesTheBarAndAClickOnTheBarChooses) {
  testsupport::TempDir work;
  const std::string garage = HouseholdFile(102, 20, 5);
  testsupport::WriteHostFile(work / "GARAGE.HHG", garage);
  testsupport::WriteHostFile(work / "HOME.HHG", HouseholdFile(102, 30, 6));
  e2e::Options options;
  options.Program = BinaryPath("convert103");
  options.WorkDir = work.Path;
  ASSERT_TRUE(fs::exists(options.Program)) << options.Program << " is not built";
  e2e::Session s;
  ASSERT_TRUE(e2e::Start(s, options)) << s.Stderr;
  ASSERT_TRUE(e2e::WaitForText(s, "Matching files:")) << e2e::ScreenText(s);
  ASSERT_TRUE(e2e::WaitUntil(s, [&] { return s.MouseMode == e2e::kMouseMove; }));
  ASSERT_TRUE(e2e::WaitIdle(s));
  const int parent = RowOf(s, "..");
  const int home = RowOf(s, "HOME.HHG");
  ASSERT_GT(parent, 0) << e2e::ScreenText(s);
  ASSERT_GT(home, parent) << e2e::ScreenText(s);
  ASSERT_TRUE(BarOn(s, parent));

  // The pointer comes to HOME.HHG's row (its first report is only where it
  // is) and the left button is pressed there: the bar moves, nothing is
  // chosen.
  e2e::MouseMove(s, 30, home);
  Click(s);
  ASSERT_TRUE(e2e::WaitUntil(s, [&] { return BarOn(s, home); })) << e2e::ScreenText(s);
  ASSERT_TRUE(e2e::WaitIdle(s));
  EXPECT_FALSE(BarOn(s, parent));
  EXPECT_TRUE(e2e::ScreenHas(s, "Matching files:"));
  EXPECT_EQ(testsupport::NamesIn(work.Path), (std::set<std::string>{"GARAGE.HHG", "HOME.HHG"}));

  // A click on the bar, after the 200 ms in which a second press is
  // discarded, chooses HOME.HHG: it is backed up and converted.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Click(s);
  ASSERT_TRUE(e2e::WaitUntil(s, [&] {
    return fs::exists(work / "HOME.$HG") && e2e::ScreenHas(s, "Matching files:");
  })) << e2e::ScreenText(s);
  ASSERT_TRUE(e2e::WaitIdle(s));
  e2e::SendKey(s, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(e2e::WaitExit(s)) << e2e::ScreenText(s);
  EXPECT_EQ(s.ExitCode, 0) << s.Stderr;
  EXPECT_EQ(testsupport::ReadHostFile(work / "GARAGE.HHG"), garage);
  EXPECT_EQ(testsupport::NamesIn(work.Path),
            (std::set<std::string>{"GARAGE.HHG", "HOME.$HG", "HOME.HHG"}));
}

}  // namespace
