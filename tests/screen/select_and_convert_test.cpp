// One turn of the programs' loop on the headless console: the file chosen in
// the picker (SelectFile), then converted (ConvertFile), as the main program
// runs them, with the directories changed while the picker waits and the
// screens shown on the way.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "convert/conversion.h"
#include "picker/options.h"
#include "picker/state.h"
#include "platform/dos/paths.h"
#include "program/main_program.h"
#include "tests/support/conversion_run.h"
#include "tests/support/goods_records.h"
#include "tests/support/pairs.h"
#include "tests/support/picker_dialog_fixture.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace console = platform::console;
namespace fs = std::filesystem;
namespace keys = platform::keys;
using convert::kLayout102;
using convert::kLayout103;
using testsupport::OneSofa;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

const program::ProgramTexts kTexts = {
    &testsupport::kPair103,
    {" THE FIRST LINE OF THE PANEL ", " THE SECOND ", " THE THIRD ", " THE FOURTH ",
     " (ESC TO LEAVE) "},
};

// The picker over the directory W, the working directory, on a recording
// console with the converter started; entries listed by name, so ".." comes
// first and every Down goes one entry on.
class SelectAndConvertTest : public testing::Test {
 protected:
  testsupport::TempDir dir;
  std::string w;
  std::unique_ptr<testsupport::ScopedCwd> cwd;
  testsupport::RecordingConsole con;

  void SetUp() override {
    w = dir / "W";
    fs::create_directory(w);
    cwd = std::make_unique<testsupport::ScopedCwd>(w);
    testsupport::StartConverter(con, std::size_t{1} << 24);
    picker::Options.InitialSortKey = picker::kSortName;
  }

  // SelectFile over the keys; the name chosen, or empty.
  std::string Select(std::initializer_list<keys::Key> script, convert::ConversionRequest& c) {
    console::PushKeys(con, script);
    c.Pair = kTexts.Pair;
    if (!program::SelectFile(kTexts, c.Source.FileName)) return {};
    return platform::ToStd(c.Source.FileName);
  }
};

// ---- a sibling made while the picker waits ----

// Generated aliases are numbered by the byte order of the names in their
// directory: HOUSEHOLD0 sorts before householdA, so a new directory of that
// name would take HOUSEH~1 from householdA if aliases were given anew.
struct SiblingCase {
  const char* Name;
  std::size_t KeysLeft;  // the sibling is made when this many keys are left
};

void PrintTo(const SiblingCase& c, std::ostream* os) { *os << c.Name; }

class SiblingTest : public SelectAndConvertTest, public testing::WithParamInterface<SiblingCase> {};

// The bar on HOUSEH~1 (householdA), Enter; the bar on HOME.HHG, Enter: the
// name handed back still means householdA's file, and that file is the one
// converted.
TEST_P(SiblingTest, EnterConvertsTheFileThatWasHighlighted) {
  const std::string a = OneSofa(kLayout102);
  const std::string b = hhggen::FileBytes(kLayout102, {testsupport::GoodsRecord("B", 0, 0, 0)});
  const std::string newcomer =
      hhggen::FileBytes(kLayout102, {testsupport::GoodsRecord("NEW", 0, 0, 0)});
  WriteHostFile(w + "/householdA/HOME.HHG", a);
  WriteHostFile(w + "/householdB/HOME.HHG", b);
  bool made = false;
  con.BeforeEvent = [&](std::size_t) {
    if (made || con.Script.size() != GetParam().KeysLeft) return;
    WriteHostFile(w + "/HOUSEHOLD0/HOME.HHG", newcomer);
    made = true;
  };

  convert::ConversionRequest c;
  const std::string chosen = Select({keys::Down, keys::Enter, keys::Down, keys::Enter}, c);
  ASSERT_TRUE(made);
  EXPECT_EQ(chosen, testsupport::DosPathOf(w) + "\\HOUSEH~1\\HOME.HHG");
  std::string host;
  ASSERT_EQ(platform::dos::ResolvePath(chosen, host), platform::dos::kOk);
  EXPECT_TRUE(fs::equivalent(host, w + "/householdA/HOME.HHG")) << host;

  EXPECT_EQ(convert::ConvertFile(c).Reached, convert::kConverted);
  EXPECT_EQ(ReadHostFile(w + "/householdA/HOME.HHG"), OneSofa(kLayout103));
  EXPECT_EQ(ReadHostFile(w + "/HOME.$HG"), a);
  EXPECT_EQ(ReadHostFile(w + "/householdB/HOME.HHG"), b);
  EXPECT_EQ(ReadHostFile(w + "/HOUSEHOLD0/HOME.HHG"), newcomer);
}

INSTANTIATE_TEST_SUITE_P(Moments, SiblingTest,
                         testing::Values(SiblingCase{"WhileTheBarIsOnTheDirectory", 3},
                                         SiblingCase{"WhileTheBarIsOnTheFileInside", 1}),
                         [](const testing::TestParamInfo<SiblingCase>& param) {
                           return std::string(param.param.Name);
                         });

// ---- the screen while the steps run ----

// Notes each open of one file, read without waiting.
struct OpenWatch {
  int Fd = -1;
  bool Seen = false;
  explicit OpenWatch(const std::string& path) {
    Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (Fd >= 0 && inotify_add_watch(Fd, path.c_str(), IN_OPEN) < 0) {
      close(Fd);
      Fd = -1;
    }
  }
  ~OpenWatch() {
    if (Fd >= 0) close(Fd);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  // True once the file has been opened since the watch began.
  bool Opened() {
    alignas(inotify_event) char events[4096];
    while (read(Fd, events, sizeof events) > 0) Seen = true;
    return Seen;
  }
};

// The last screen shown before the chosen file is opened is the panel alone:
// the picker is gone from the terminal while the conversion runs.
TEST_F(SelectAndConvertTest, ThePanelAloneIsShownBeforeTheFileIsOpened) {
  WriteHostFile(w + "/HOME.HHG", OneSofa(kLayout102));
  OpenWatch watch(w + "/HOME.HHG");
  ASSERT_GE(watch.Fd, 0);
  int shownBeforeOpen = -1;
  con.OnPresent = [&] {
    if (!watch.Opened()) shownBeforeOpen = static_cast<int>(con.Shown.size()) - 1;
  };

  convert::ConversionRequest c;
  ASSERT_EQ(Select({keys::Down, keys::Enter}, c), testsupport::DosPathOf(w) + "\\HOME.HHG");
  EXPECT_EQ(convert::ConvertFile(c).Reached, convert::kConverted);
  ASSERT_TRUE(watch.Opened());
  ASSERT_GE(shownBeforeOpen, 0);
  const console::Screen& shown = con.Shown[static_cast<std::size_t>(shownBeforeOpen)];
  const std::string sixteenBlankRows = "\n" + std::string(16, '\n');
  EXPECT_TRUE(testsupport::ShowsText(shown, testsupport::Area{1, 1, 80, 16}, sixteenBlankRows))
      << "no picker window above the panel";
  EXPECT_TRUE(testsupport::ShowsText(shown, testsupport::Area{1, 17, 80, 25}, R"(
        ╔════════════════════════════════════════════════════════════╗
        ║                                                            ║
        ║ THE FIRST LINE OF THE PANEL                                ║
        ║ THE SECOND                                                 ║
        ║ THE THIRD                                                  ║
        ║ THE FOURTH                                                 ║
        ║                                                            ║
        ║ (ESC TO LEAVE)                                             ║
        ╚════════════════════════════════════════════════════════════╝
)"));
  EXPECT_EQ(ReadHostFile(w + "/HOME.HHG"), OneSofa(kLayout103));
}

}  // namespace
