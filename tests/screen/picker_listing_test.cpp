/*
 * Lists real host directories through the picker's listing code and checks both the chain of
 * entries in the state and the window drawn from it. A test makes files in a temporary directory;
 * Point puts the DOS path and mask into the state, Show lays out the window and reads the first
 * listing, and Reload replaces a listing that is already there. These steps share the state,
 * Options, the picker's heap and the headless screen, so a test sets options, sort order or heap
 * size before it lists.
 */
#include "picker/listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "picker/options.h"
#include "picker/window.h"
#include "platform/dos/dos.h"
#include "platform/headless_console.h"
#include "tests/support/first_reading_names.h"
#include "tests/support/picker_dialog_fixture.h"
#include "tests/support/picker_fixture.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace heap = platform::heap;
using picker::Options;
using picker::PickerState;
using platform::console::AttrAt;
using platform::console::RowText;
using testsupport::Area;
using testsupport::ShowsAttrs;
using testsupport::ShowsText;

// The header's counters; the names and sizes of the long-form list.
constexpr Area kCounters{13, 8, 67, 8};
constexpr Area kNamesAndSizes{13, 10, 35, 17};

const testsupport::AttrLegend& kColours = testsupport::kPickerColours;

class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::StartPicker(); }

  // The first listing of a host directory in the default window.
  void Show(const std::string& hostDir, std::string_view mask = "*.HHG") {
    Point(hostDir, mask);
    // The layout comes before the reading because ReloadListing draws into the window that
    // ComputeLayout places.
    picker::ComputeLayout(st);
    picker::ReloadListing(st);
  }

  // A later listing: the previous one is discarded first.
  void Reload(const std::string& hostDir, std::string_view mask = "*.HHG") {
    // The window is not laid out again here, so a Show must have come first.
    Point(hostDir, mask);
    picker::ReplaceListing(st);
  }

  void Point(const std::string& hostDir, std::string_view mask) {
    platform::Assign(st.Directory, testsupport::DosPathOf(hostDir) + "\\");
    platform::Assign(st.NameMask, mask);
  }

  // File i holds i bytes, so n files add up to n(n+1)/2: ten give the 55 and three the 6 seen in
  // the headers.
  void Files(const std::string& hostDir, int n, std::string_view ext = "HHG") {
    for (int i = 1; i <= n; ++i) {
      testsupport::WriteHostFile(hostDir + "/F" + std::to_string(i) + "." + std::string(ext),
                                 std::string(std::size_t(i), 'x'));
    }
  }

  // The directory SUB made with four files and shown; its host path.
  std::string ShowSubWithFourFiles() {
    const std::string sub = dir / "SUB";
    fs::create_directory(sub);
    Files(sub, 4);
    Show(sub);
    return sub;
  }

  std::vector<std::string> Names() const { return testsupport::ListedNames(st); }

  // RowText takes row before column, AttrAt column before row. The trailing blank makes the text
  // 13 characters, as long as "Reading files", so no letter of that notice may remain; 0x0F also
  // lacks the notice's blink bit.
  bool ShowsNoFiles() const {
    return RowText(10, 15, 13) == "No files ... " && AttrAt(15, 10) == 0x0F;
  }

  testsupport::TempDir dir;
  PickerState st;
};

TEST_F(ListingTest, SubdirectoryWithDirectoriesAndMatchingFiles) {
  for (const char* sub : {"C", "A", "B"}) fs::create_directory(dir / sub);
  Files(dir.Path, 10);
  Files(dir.Path, 2, "TXT");
  testsupport::WriteHostFile(dir / "README", "r");
  Show(dir.Path);

  // F10.HHG stands before F2.HHG because names compare character by character, and after F1.HHG
  // because the dot sorts below the 0.
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"..", "A", "B", "C", "F1.HHG", "F10.HHG", "F2.HHG", "F3.HHG",
                                      "F4.HHG", "F5.HHG", "F6.HHG", "F7.HHG", "F8.HHG", "F9.HHG"}));
  // "..", A, B and C are the 4 directories and the ten HHG files the rest; README and the two TXT
  // files miss the mask. The header's 10 is Count less DirCount.
  EXPECT_EQ(st.Count, 14);
  EXPECT_EQ(st.DirCount, 4);
  EXPECT_EQ(st.TotalBytes, 55);
  EXPECT_FALSE(picker::OutOfMemory);
  EXPECT_TRUE(ShowsText(kCounters, R"(
│ Matching files: 10                  Total bytes: 55 │
)"));
  // Names and sizes (the dates are the files' own); the bar on the first
  // entry, directories in DirFore.
  EXPECT_TRUE(ShowsText(kNamesAndSizes, R"(
│ ..             <DIR>
│ A              <DIR>
│ B              <DIR>
│ C              <DIR>
│ F1.HHG             1
│ F10.HHG           10
│ F2.HHG             2
│ F3.HHG             3
)"));
  EXPECT_TRUE(ShowsAttrs(kNamesAndSizes, kColours, R"(
fbbbbbbbbbbbbbbbbbbbbbb
fdddddddddddddddddddddd
fdddddddddddddddddddddd
fdddddddddddddddddddddd
fllllllllllllllllllllll
fllllllllllllllllllllll
fllllllllllllllllllllll
fllllllllllllllllllllll
)"));
  int index = 1;
  for (const picker::DirEntry* e = st.Head; e; e = e->Next) EXPECT_EQ(e->DosIndex, index++);
}

TEST_F(ListingTest, HiddenSystemAndBrokenEntriesAreMissing) {
  fs::create_directory(dir / ".HID");  // a hidden directory: 0x12
  fs::create_directory(dir / "SUB");
  testsupport::WriteHostFile(dir / ".secret.hhg", "s");    // hidden
  ASSERT_EQ(mkfifo((dir / "PIPE.HHG").c_str(), 0600), 0);  // system
  fs::create_symlink(dir / "NOWHERE", dir / "DEAD.HHG");
  testsupport::WriteHostFile(dir / "RO.HHG", "ro");
  fs::permissions(dir / "RO.HHG",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  testsupport::WriteHostFile(dir / "OK.HHG", "ok");
  Show(dir.Path);

  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "SUB", "OK.HHG", "RO.HHG"}));
  // 0x21 is read-only, 0x01, with archive, 0x20. RO.HHG is the fourth entry and so stands on row
  // 13; the two blanks in its attribute text are the places of letters that are not set.
  EXPECT_EQ(st.Tail->Attr, 0x21);
  EXPECT_EQ(RowText(13, 62, 5), "R  A ");
}

// The directory pass needs two things: change or select on, and the directory bit 0x10 in
// ListAttributes, which 0x31 has and 0x21 lacks. With the pass come ".." and SUB, without it there
// are just the two files.
TEST_F(ListingTest, NoDirectoryPassWhenDirectoriesAreOff) {
  fs::create_directory(dir / "SUB");
  Files(dir.Path, 2);
  const struct {
    int change, select, attributes;
    bool dirs;
  } cases[] = {{0, 0, 0x31, false}, {1, 0, 0x21, false}, {0, 1, 0x31, true}, {1, 0, 0x31, true}};
  for (const auto& c : cases) {
    testsupport::StartPicker();
    Options.DirChangeEnabled = std::uint8_t(c.change);
    Options.DirSelectEnabled = std::uint8_t(c.select);
    Options.ListAttributes = std::uint8_t(c.attributes);
    st = PickerState{};
    Show(dir.Path);
    EXPECT_EQ(st.DirCount, c.dirs ? 2 : 0) << c.change << c.select << c.attributes;
    EXPECT_EQ(st.Count, c.dirs ? 4 : 2) << c.change << c.select << c.attributes;
  }
}

TEST_F(ListingTest, ListAttributesAdmitHiddenAndSystemFiles) {
  // 0x37 is 0x31 with the hidden bit 0x02 and the system bit 0x04 added.
  Options.ListAttributes = 0x37;
  testsupport::WriteHostFile(dir / ".secret.hhg", "s");
  ASSERT_EQ(mkfifo((dir / "PIPE.HHG").c_str(), 0600), 0);
  Show(dir.Path);
  EXPECT_EQ(st.Count, 3);  // "..", the hidden file and the pipe
  EXPECT_EQ(st.DirCount, 1);
}

TEST_F(ListingTest, AnEmptyMaskListsOnlyDirectories) {
  fs::create_directory(dir / "SUB");
  Files(dir.Path, 3);
  Show(dir.Path, "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "SUB"}));
  EXPECT_TRUE(ShowsText(kCounters, R"(
│ Matching files: 0                    Total bytes: 0 │
)"));
}

TEST_F(ListingTest, NothingToListShowsNoFiles) {
  Options.DirChangeEnabled = 0;
  Files(dir.Path, 3, "TXT");
  Show(dir.Path);
  EXPECT_EQ(st.Count, 0);
  EXPECT_EQ(st.Head, nullptr);
  EXPECT_TRUE(ShowsNoFiles());
  EXPECT_TRUE(ShowsText(Area{13, 8, 67, 10}, R"(
│ Matching files: 0                    Total bytes: 0 │
├─────────────────────────────────────────────────────┤
│ No files ...                                        │
)"));
}

TEST_F(ListingTest, ReloadSortsByAStartKeyOtherThanDosOrder) {
  for (const char* name : {"C.HHG", "A.HHG", "B.HHG"}) testsupport::WriteHostFile(dir / name, "x");
  fs::create_directory(dir / "SUB");
  // Set before Show, since ReloadListing sorts as part of the first listing. Descending order
  // leaves the chain itself ascending, and directories are sorted in among the files, so SUB comes
  // after C.HHG.
  st.SortKey = picker::kSortName;
  st.Ascending = false;
  Show(dir.Path);
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "A.HHG", "B.HHG", "C.HHG", "SUB"}));
  // The view runs from the tail.
  EXPECT_TRUE(ShowsText(kNamesAndSizes, R"(
│ SUB            <DIR>
│ C.HHG              1
│ B.HHG              1
│ A.HHG              1
│ ..             <DIR>
│
│
│
)"));
}

// DOS takes 79 characters of the search text: behind a directory of 78,
// "*.HHG" becomes "*", which finds the names without an extension.
TEST_F(ListingTest, TheSearchTextIsCutTo79Characters) {
  std::string host = dir.Path;
  for (const char* part :
       {"DIRNAME1", "DIRNAME2", "DIRNAME3", "DIRNAME4", "DIRNAME5", "DIRNAME6", "DIRNAME"}) {
    host += std::string("/") + part;
  }
  fs::create_directories(host);
  // The parts add 62 characters to a temporary path of 15, and the backslash makes 78. Adding
  // "*.HHG" gives 83, of which the cut at 79 keeps just the star. A temporary path of another
  // length would move the cut, so the test stops here.
  ASSERT_EQ(testsupport::DosPathOf(host).size() + 1, 78u);
  testsupport::WriteHostFile(host + "/A.HHG", "a");
  testsupport::WriteHostFile(host + "/B", "b");
  Options.DirChangeEnabled = 0;
  Show(host);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B"}));
}

TEST_F(ListingTest, EachPassShowsTheBlinkingNotice) {
  Files(dir.Path, 1);
  Point(dir.Path, "*.HHG");
  picker::ComputeLayout(st);
  picker::DrawFrame(st);
  // ReadListing is called without the drawing that follows it in ReloadListing, so the notice is
  // still on the screen.
  picker::ReadListing(st);
  EXPECT_EQ(RowText(10, 15, 13), "Reading files");
  EXPECT_EQ(AttrAt(15, 10), 0x8F);
  EXPECT_EQ(st.Count, 2);
}

// The terminal shows the window with the notice before each pass reads: one
// showing per pass, however many entries it finds.
TEST_F(ListingTest, TheNoticeIsShownBeforeEachPassReads) {
  testsupport::RecordingConsole& console = testsupport::StartRecordingPicker();
  fs::create_directory(dir / "SUB");
  Files(dir.Path, 50);
  std::vector<int> countWhenShown;
  // Notes how many entries the list has at each showing: 0 before the directory pass, then 2, for
  // ".." and SUB, before the file pass. The 50 files add no third showing.
  console.OnPresent = [&] { countWhenShown.push_back(st.Count); };
  Show(dir.Path);
  ASSERT_EQ(st.Count, 52);  // "..", SUB and the files
  EXPECT_EQ(countWhenShown, (std::vector<int>{0, 2}))
      << "before the directory pass and the file pass";
  for (const platform::console::Screen& shown : console.Shown) {
    EXPECT_EQ(testsupport::ShotText(shown, 15, 10, 13), "Reading files");
    EXPECT_EQ(testsupport::ShotAttr(shown, 15, 10), 0x8F);
    EXPECT_EQ(testsupport::ShotText(shown, 13, 5, 1), "\xDA") << "the window is drawn";
  }
}

TEST_F(ListingTest, SmallHeapKeepsWhatWasReadThenASmallerDirectoryListsWhole) {
  Options.DirChangeEnabled = 0;
  Files(dir.Path, 10);
  const std::string small = dir / "SMALL";
  fs::create_directory(small);
  Files(small, 3);

  // Room for exactly five entries: the five names read first are kept and counted, and the sixth
  // file sets OutOfMemory. SMALL takes no place, as directories are off.
  heap::Start(5 * sizeof(picker::DirEntry));
  Show(dir.Path);
  EXPECT_TRUE(picker::OutOfMemory);
  EXPECT_EQ(Names(), (std::vector<std::string>{"F1.HHG", "F10.HHG", "F2.HHG", "F3.HHG", "F4.HHG"}));
  EXPECT_EQ(st.TotalBytes, 1 + 10 + 2 + 3 + 4);
  EXPECT_TRUE(ShowsText(kCounters, R"(
│ Matching files: 5                   Total bytes: 20 │
)"));
  EXPECT_TRUE(ShowsText(kNamesAndSizes, R"(
│ F1.HHG             1
│ F10.HHG           10
│ F2.HHG             2
│ F3.HHG             3
│ F4.HHG             4
│
│
│
)"));

  // ReplaceListing frees the five old entries before it reads, so three fit again and OutOfMemory
  // is cleared.
  Reload(small);
  EXPECT_FALSE(picker::OutOfMemory);
  EXPECT_EQ(Names(), (std::vector<std::string>{"F1.HHG", "F2.HHG", "F3.HHG"}));
  EXPECT_TRUE(ShowsText(kCounters, R"(
│ Matching files: 3                    Total bytes: 6 │
)"));
}

TEST_F(ListingTest, NoRoomForTwoEntriesReadsNothing) {
  Files(dir.Path, 3);
  // One byte short of two entries. One would fit, yet nothing is read: room for two is asked for
  // before reading starts and not for each entry, since the test above fills its heap to the last
  // place.
  heap::Start(2 * sizeof(picker::DirEntry) - 1);
  Show(dir.Path);
  EXPECT_TRUE(picker::OutOfMemory);
  EXPECT_EQ(st.Count, 0);
  EXPECT_EQ(heap::Used(), 0u);
  EXPECT_TRUE(ShowsNoFiles());
}

TEST_F(ListingTest, ReloadGivesTheOldListingsMemoryBack) {
  Files(dir.Path, 20);
  Show(dir.Path);
  const std::size_t used = heap::Used();
  for (int i = 0; i < 5; ++i) Reload(dir.Path);
  EXPECT_EQ(heap::Used(), used);
  EXPECT_EQ(st.Count, 21);
}

TEST_F(ListingTest, ADirectoryThatVanishesOrTurnsIntoAFile) {
  const std::string sub = ShowSubWithFourFiles();
  ASSERT_EQ(st.Count, 5);

  fs::remove_all(sub);
  Reload(sub);
  EXPECT_EQ(st.Count, 0);
  EXPECT_TRUE(ShowsNoFiles());
  EXPECT_EQ(RowText(8, 15, 18), "Matching files: 0 ");

  testsupport::WriteHostFile(sub, "now a file");
  Reload(sub);
  EXPECT_EQ(st.Count, 0);
  EXPECT_TRUE(ShowsNoFiles());
}

TEST_F(ListingTest, AnUnreadableDirectoryGivesAListingOrNoFiles) {
  const std::string sub = ShowSubWithFourFiles();
  ASSERT_EQ(st.Count, 5);
  fs::permissions(sub, fs::perms::none);
  Reload(sub);
  // The superuser still reads it; anyone else finds nothing.
  if (geteuid() == 0) {
    EXPECT_EQ(st.Count, 5);
  } else {
    EXPECT_EQ(st.Count, 0);
    EXPECT_TRUE(ShowsNoFiles());
  }
  // Restored so that the temporary directory can be removed. The checks above are EXPECTs, which
  // carry on after a failure, so this line is still reached.
  fs::permissions(sub, fs::perms::owner_all);
}

TEST_F(ListingTest, OddNamesListAsTheirDosNames) {
  // Some literals are split because a hex escape takes in all the hex digits that follow: in
  // "\x01b" the b would become part of the number.
  const std::vector<std::string> hostNames = {
      "a\x01"
      "b.hhg",
      "\x1b[2J.hhg",
      "house.hhg",
      "HOUSE.HHG",
      "House.Hhg",
      "ABCDEFGH.HHG",
      "a long name.hhg",
      "\xC3\xBC"
      "ber.hhg",
      "x.y.hhg",
      "back\\slash.hhg",
      "-dash.hhg",
      "noext",
      "ab.hhgx",
      "tab\t.hhg"};
  for (const std::string& name : hostNames) testsupport::WriteHostFile(dir / name, name);
  // FirstReadingNames supplies the expected DOS names and their order, and MatchMask drops those
  // outside *.HHG, such as noext.
  std::vector<std::string> expected = {".."};
  for (const testsupport::DosName& n : testsupport::FirstReadingNames(hostNames)) {
    if (platform::dos::MatchMask(n.Dos, "*.HHG")) expected.push_back(n.Dos);
  }
  ASSERT_GE(expected.size(), 12u);

  for (bool longForm : {true, false}) {
    platform::console::StartHeadless();
    st = PickerState{};
    st.LongForm = longForm;
    st.Columns = std::uint8_t(longForm ? 1 : 5);
    Show(dir.Path);
    EXPECT_EQ(Names(), expected);
    for (const picker::DirEntry* e = st.Head; e; e = e->Next) {
      for (char c : platform::View(e->Name)) EXPECT_TRUE(c > ' ' && c < 127) << int(c);
      for (char c : platform::View(e->Ext)) EXPECT_TRUE(c > ' ' && c < 127) << int(c);
    }
    for (int row = 10; row <= 17; ++row) {
      for (char c : RowText(row, 14, 53)) EXPECT_GE(static_cast<unsigned char>(c), 32) << row;
    }
  }
}

TEST_F(ListingTest, FullEightThreeNamesAndCaseTwins) {
  testsupport::WriteHostFile(dir / "ABCDEFGH.HHG", "1");
  // Both host names become ABCDEFGH.HHG in DOS form, so the second has to get another name for the
  // two to be told apart.
  testsupport::WriteHostFile(dir / "abcdefgh.hhg", "22");
  Show(dir.Path);
  ASSERT_EQ(st.Count, 3);
  EXPECT_EQ(Names()[1], "ABCDEFGH.HHG");
  EXPECT_NE(Names()[2], "ABCDEFGH.HHG");
  EXPECT_EQ(st.TotalBytes, 3);
  EXPECT_EQ(RowText(11, 14, 14), " ABCDEFGH.HHG ");
}

// More entries than the 16-bit Count holds: the listing stops full, which is
// no memory shortage, and the header shows no wrapped count.
TEST_F(ListingTest, ListingStopsAt65535Entries) {
  // These are 65536 files, F00000 to F65535. With ".." taking the first place, 65534 of them fit,
  // so the last one listed is F65533 and the header shows 65535 - 1.
  for (int i = 0; i < 65536; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/F%05d.HHG", i);
    std::FILE* f = std::fopen((dir.Path + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  Show(dir.Path);
  EXPECT_EQ(st.Count, 65535);
  EXPECT_EQ(st.DirCount, 1);
  EXPECT_FALSE(picker::OutOfMemory);
  EXPECT_EQ(platform::ToStd(st.Tail->Name), "F65533");
  EXPECT_EQ(RowText(8, 15, 22), "Matching files: 65534 ");
}

}  // namespace
