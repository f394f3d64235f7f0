/*
 * Checks DOS-style directory searches against real files made in a temporary host directory. A
 * test builds entries on the host, runs a search through a DOS path ending in a mask, and compares
 * the names, attributes, times and sizes that come back. Most searches go through one helper that
 * runs find-first and find-next to the end; tests that care about a particular error or about the
 * search position drive a search record themselves. Attribute bytes are written as DOS bits: 0x01
 * read-only, 0x02 hidden, 0x04 system, 0x10 directory, 0x20 archive.
 */
#include "platform/dos/find.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/dos/attributes.h"
#include "platform/dos/errors.h"
#include "platform/dos/files.h"
#include "platform/dos/times.h"
#include "tests/support/open_host.h"
#include "tests/support/temp_dir.h"

namespace dos = platform::dos;
using testsupport::DosPathOf;
using testsupport::WriteHostFile;

namespace {

// What one search step showed, held apart from the search record, which cannot be copied and is
// overwritten by the next step.
struct Found {
  std::string Name;
  std::uint8_t Attr;
  std::uint32_t Time;
  std::int32_t Size;
};

// Lets whole result lists be compared, so two searches count as equal only if times and sizes
// agree as well as names.
bool operator==(const Found& a, const Found& b) {
  return a.Name == b.Name && a.Attr == b.Attr && a.Time == b.Time && a.Size == b.Size;
}

// Any result but kOk ends the loop, so a search that fails at once looks the same as one that
// matches nothing: an empty list. Tests that must tell these apart call FindFirst directly. The
// order is the one the search gave.
std::vector<Found> FindAll(const std::string& pathMask, std::uint8_t attr) {
  std::vector<Found> found;
  dos::SearchRec rec;
  for (int r = dos::FindFirst(pathMask, attr, rec); r == dos::kOk; r = dos::FindNext(rec)) {
    found.push_back({platform::ToStd(rec.Name), rec.Attr, rec.Time, rec.Size});
  }
  return found;
}

std::vector<std::string> NamesOf(const std::vector<Found>& found) {
  std::vector<std::string> names;
  for (const Found& f : found) names.push_back(f.Name);
  return names;
}

// The pointer leads into the given vector and is good only while that vector lives; nullptr means
// no entry has the name.
const Found* Named(const std::vector<Found>& found, const std::string& name) {
  for (const Found& f : found) {
    if (f.Name == name) return &f;
  }
  return nullptr;
}

// Sets access and write time alike, with no fraction of a second. A failed ASSERT here leaves only
// this helper, and the calling test runs on.
void SetWriteTime(const std::string& path, std::int64_t seconds) {
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class Find : public ::testing::Test {
 protected:
  testsupport::TempDir tmp;
  // Built from tmp.Path, so it must stay declared after tmp: members are initialised in
  // declaration order. The closing backslash lets tests append a mask or a subdirectory directly.
  std::string dir = DosPathOf(tmp.Path) + "\\";

  void SetUp() override {
    // The expected DOS times are written in UTC; without a fixed zone they would depend on the
    // machine. tzset makes the C library take up the new value.
    setenv("TZ", "UTC0", 1);
    tzset();
  }
};

TEST_F(Find, DotEntriesFirstThenDosOrder) {
  for (const char* name : {"b.txt", "A.TXT", "my file.txt", "_x", "Zeta", "-dash", "MIX.hhg"}) {
    WriteHostFile(tmp / name, "");
  }
  ASSERT_EQ(mkdir((tmp / "sub").c_str(), 0755), 0);
  // The order is that of the DOS names, not the host names: "_" sorts after "Z" in upper case but
  // would come before lower-case letters. The dot entries are put first by rule, since "-" has a
  // lower byte value than "." and plain sorting would place -DASH ahead of them.
  const std::vector<std::string> expected = {".",       "..",           "-DASH", "A.TXT", "B.TXT",
                                             "MIX.HHG", "MYFILE~1.TXT", "SUB",   "ZETA",  "_X"};
  EXPECT_EQ(NamesOf(FindAll(dir + "*.*", 0x10)), expected);
  // the same every time while the directory stays the same
  EXPECT_EQ(NamesOf(FindAll(dir + "*.*", 0x10)), expected);
}

TEST_F(Find, NoDotEntriesInTheRoot) {
  const auto root = FindAll("C:\\*.*", 0x10);
  ASSERT_FALSE(root.empty());
  for (const Found& f : root) {
    EXPECT_NE(f.Name, ".");
    EXPECT_NE(f.Name, "..");
  }
  // Relies on the host's root directory having an entry that shows as TMP. The second search goes
  // down into it and back up, and must land in the root again.
  EXPECT_NE(Named(root, "TMP"), nullptr);
  EXPECT_NE(Named(FindAll("C:\\TMP\\..\\*.*", 0x10), "TMP"), nullptr);
}

TEST_F(Find, TheMaskTheDosWay) {
  for (const char* name : {"house.hhg", "HOUSE.HHG.BAK", "notes", "a.hh", "other.txt"}) {
    WriteHostFile(tmp / name, "");
  }
  // Masks are matched against the DOS name. HOUSE.HHG.BAK shows as HOUSEH~1.BAK, so *.HHG passes
  // it by and *.BAK finds it. A mask of * without a dot matches only names without an extension,
  // while *.* matches those too.
  EXPECT_EQ(NamesOf(FindAll(dir + "*.HHG", 0x21)), std::vector<std::string>{"HOUSE.HHG"});
  EXPECT_EQ(NamesOf(FindAll(dir + "*", 0x21)), std::vector<std::string>{"NOTES"});
  EXPECT_EQ(NamesOf(FindAll(dir + "*.*", 0x21)).size(), 5u);
  EXPECT_EQ(NamesOf(FindAll(dir + "*.BAK", 0x21)), std::vector<std::string>{"HOUSEH~1.BAK"});
  dos::SearchRec rec;
  EXPECT_EQ(dos::FindFirst(dir, 0x21, rec), dos::kNoMoreFiles);  // an empty mask
  EXPECT_EQ(dos::FindFirst(dir + "*.XYZ", 0x21, rec), dos::kNoMoreFiles);
}

TEST_F(Find, TheSearchTextIsCutTo79Characters) {
  WriteHostFile(tmp / "a.hh", "");
  WriteHostFile(tmp / "b.hhx", "");
  ASSERT_EQ(mkdir((tmp / "sub").c_str(), 0755), 0);
  // Pad with "." components (and one "SUB\.." for an odd count) to 75.
  std::string text = dir;
  // Each ".\" adds two characters, so the gap to 75 must be even; "SUB\..\" adds seven and flips
  // it. With a 20-character dir the gap is 55, the detour leaves 48, and 24 dots fill it.
  if ((79 - 4 - text.size()) % 2 != 0) text += "SUB\\..\\";
  while (text.size() < 79 - 4) text += ".\\";
  text += "*.HH";
  ASSERT_EQ(text.size(), 79u);
  // The X is character 80 and is cut off, leaving *.HH, which matches A.HH. Had it been kept, the
  // mask *.HHX would have found B.HHX instead.
  EXPECT_EQ(NamesOf(FindAll(text + "X", 0x21)), std::vector<std::string>{"A.HH"});
}

TEST_F(Find, HiddenAndSystemOnlyWhenAsked) {
  WriteHostFile(tmp / "plain", "");
  WriteHostFile(tmp / ".hidden", "");
  ASSERT_EQ(mkfifo((tmp / "pipe").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((tmp / "sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((tmp / ".git").c_str(), 0755), 0);
  EXPECT_EQ(NamesOf(FindAll(dir + "*.*", 0x21)), std::vector<std::string>{"PLAIN"});
  // The archive and read-only bits do not filter: a plain file is found with or without them.
  // Hidden, system and directory bits add such entries to the plain ones.
  EXPECT_EQ(NamesOf(FindAll(dir + "*.*", 0x00)), std::vector<std::string>{"PLAIN"});
  const auto hidden = FindAll(dir + "*.*", 0x02);
  EXPECT_EQ(NamesOf(hidden), (std::vector<std::string>{"HIDDEN~1", "PLAIN"}));
  EXPECT_EQ(hidden[0].Attr, 0x22);
  const auto system = FindAll(dir + "*.*", 0x04);
  EXPECT_EQ(NamesOf(system), (std::vector<std::string>{"PIPE", "PLAIN"}));
  EXPECT_EQ(system[0].Attr, 0x04);
  EXPECT_EQ(system[0].Size, 0);
  const auto dirs = FindAll(dir + "*.*", 0x10);
  EXPECT_EQ(NamesOf(dirs), (std::vector<std::string>{".", "..", "PLAIN", "SUB"}));
  const auto all = FindAll(dir + "*.*", 0x16);
  // .git is both hidden and a directory, so it appears only when both bits are asked for; the
  // searches with 0x02 or 0x10 alone left it out.
  EXPECT_EQ(Named(all, "GIT~1")->Attr, 0x12);
  EXPECT_EQ(all.size(), 7u);
}

TEST_F(Find, ADirectoryIsExactly0x10WithSize0) {
  WriteHostFile(tmp / "sub/inner", std::string(5000, 'x'));
  ASSERT_EQ(chmod((tmp / "sub").c_str(), 0555), 0);  // not writable: still 0x10
  const auto found = FindAll(dir + "*.*", 0x10);
  for (const char* name : {".", "..", "SUB"}) {
    ASSERT_NE(Named(found, name), nullptr) << name;
    EXPECT_EQ(Named(found, name)->Attr, 0x10) << name;
    EXPECT_EQ(Named(found, name)->Size, 0) << name;
  }
}

TEST_F(Find, FilesAreArchiveAndReadOnlyWithoutWriteBits) {
  WriteHostFile(tmp / "rw.hhg", std::string(1234, 'x'));
  WriteHostFile(tmp / "ro.hhg", "x");
  ASSERT_EQ(chmod((tmp / "ro.hhg").c_str(), 0444), 0);
  const auto found = FindAll(dir + "*.HHG", 0x21);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(Named(found, "RW.HHG")->Attr, 0x20);
  EXPECT_EQ(Named(found, "RW.HHG")->Size, 1234);
  EXPECT_EQ(Named(found, "RO.HHG")->Attr, 0x21);
  // and it does not open, for the superuser either
  dos::File f;
  EXPECT_EQ(testsupport::OpenExistingHost(f, tmp / "ro.hhg", 94), dos::kAccessDenied);
  EXPECT_FALSE(dos::IsOpen(f));
}

TEST_F(Find, AFifoIsSystemAndNeverOpened) {
  ASSERT_EQ(mkfifo((tmp / "pipe").c_str(), 0666), 0);
  const auto found = FindAll(dir + "*.*", 0x04);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Attr, 0x04);
  // Opening a pipe that has no writer can wait forever, and the alarm signal then kills the
  // process instead of letting the run hang.
  alarm(10);  // a blocking open would end the test here
  dos::File f;
  EXPECT_EQ(testsupport::OpenExistingHost(f, tmp / "pipe", 1), dos::kAccessDenied);
  EXPECT_FALSE(dos::IsOpen(f));
  dos::SearchRec rec;
  EXPECT_EQ(dos::FindFirst(dir + "PIPE\\*.*", 0x16, rec), dos::kPathNotFound);
  // Cancels the alarm, which would otherwise strike a later test in the same process.
  alarm(0);
}

TEST_F(Find, SymbolicLinksAreFollowedAndDanglingOnesLeftOut) {
  WriteHostFile(tmp / "target.txt", "12345");
  ASSERT_EQ(mkdir((tmp / "realdir").c_str(), 0755), 0);
  ASSERT_EQ(symlink("target.txt", (tmp / "link.txt").c_str()), 0);
  ASSERT_EQ(symlink("realdir", (tmp / "linkdir").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (tmp / "dangling").c_str()), 0);
  // A link to itself can never be resolved, so it is left out like the dangling one.
  ASSERT_EQ(symlink("loop", (tmp / "loop").c_str()), 0);
  const auto found = FindAll(dir + "*.*", 0x10);
  EXPECT_EQ(NamesOf(found),
            (std::vector<std::string>{".", "..", "LINK.TXT", "LINKDIR", "REALDIR", "TARGET.TXT"}));
  // The size is the target's five bytes, not the ten of the link text "target.txt".
  EXPECT_EQ(Named(found, "LINK.TXT")->Size, 5);
  EXPECT_EQ(Named(found, "LINKDIR")->Attr, 0x10);
}

TEST_F(Find, TimesAreClampedAndDotEntriesCarryTheirDirectoriesTimes) {
  WriteHostFile(tmp / "sub/old", "");
  WriteHostFile(tmp / "sub/new", "");
  WriteHostFile(tmp / "sub/odd", "");
  SetWriteTime(tmp / "sub/old", 100000000);   // 1973
  SetWriteTime(tmp / "sub/new", 7000000000);  // 2191
  SetWriteTime(tmp / "sub/odd", 1709214331);  // 2024-02-29 13:45:31
  // Directory times are set last, because creating an entry inside a directory changes its write
  // time.
  SetWriteTime(tmp / "sub", 1000000001);      // 2001-09-09 01:46:41
  SetWriteTime(tmp.Path, 1262304000);         // 2010-01-01 00:00:00
  const auto found = FindAll(dir + "SUB\\*.*", 0x10);
  EXPECT_EQ(Named(found, "OLD")->Time, dos::kEarliestTime);
  EXPECT_EQ(Named(found, "NEW")->Time, dos::kLatestTime);
  // DOS times count in steps of two seconds, so 13:45:31 becomes 13:45:30. The high half 0x585D
  // holds year 44 after 1980, month 2, day 29; the low half 0x6DAF holds 13, 45 and 15 double
  // seconds.
  EXPECT_EQ(Named(found, "ODD")->Time, 0x585D6DAFu);
  EXPECT_EQ(Named(found, ".")->Time, dos::PackDateTime(2001, 9, 9, 1, 46, 40));
  EXPECT_EQ(Named(found, "..")->Time, dos::PackDateTime(2010, 1, 1, 0, 0, 0));
}

TEST_F(Find, AFileOf2GiBOrMoreShowsTheLargestSizeAndCannotBeOpened) {
  const std::string big = tmp / "big.dat";
  const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Extends the file to 2^31 + 10 bytes without writing data. The size field is a signed 32-bit
  // number, so the search must report its maximum, 2147483647.
  const bool sparse = ftruncate(fd, (off_t{1} << 31) + 10) == 0;
  close(fd);
  if (!sparse) GTEST_SKIP() << "no sparse files here";
  const auto found = FindAll(dir + "BIG.DAT", 0x00);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Size, 2147483647);
  dos::File f;
  EXPECT_EQ(testsupport::OpenExistingHost(f, big, 1), dos::kAccessDenied);
}

TEST_F(Find, FailuresFindNothing) {
  WriteHostFile(tmp / "house.hhg", "");
  dos::SearchRec rec;
  // A record that never began a search has to answer like one that ran out.
  EXPECT_EQ(dos::FindNext(rec), dos::kNoMoreFiles);
  EXPECT_EQ(dos::FindFirst("A:\\*.*", 0x10, rec), dos::kInvalidDrive);
  EXPECT_EQ(dos::FindFirst("Q:*.HHG", 0x21, rec), dos::kInvalidDrive);
  EXPECT_EQ(dos::FindFirst(dir + "NOWHERE\\*.*", 0x10, rec), dos::kPathNotFound);
  EXPECT_EQ(dos::FindFirst(dir + "HOUSE.HHG\\*.*", 0x10, rec), dos::kPathNotFound);
  EXPECT_EQ(dos::FindFirst("", 0x10, rec), dos::kNoMoreFiles);
  EXPECT_EQ(dos::FindFirst(dir + "*.*", dos::kVolumeLabel, rec), dos::kNoMoreFiles);
  EXPECT_EQ(dos::FindNext(rec), dos::kNoMoreFiles);
  const std::string bad[] = {dir + "\x01\\*.*", dir + "HOUSE\x1B.HHG", dir + "\\\\*.*",
                             std::string(200, '\\') + "*.*", std::string(300, 'A')};
  // Which error each malformed text gives is left open; it must only not succeed.
  for (const std::string& text : bad) EXPECT_NE(dos::FindFirst(text, 0x16, rec), dos::kOk);
  // a search that ran out stays out
  ASSERT_EQ(dos::FindFirst(dir + "*.HHG", 0x21, rec), dos::kOk);
  EXPECT_EQ(dos::FindNext(rec), dos::kNoMoreFiles);
  EXPECT_EQ(dos::FindNext(rec), dos::kNoMoreFiles);
}

static_assert(!std::is_copy_constructible_v<dos::SearchRec> &&
                  !std::is_copy_assignable_v<dos::SearchRec>,
              "a copy of a search would share its position");

// A search moved to another record goes on there; the record moved from
// finds nothing more.
TEST_F(Find, AMovedSearchGoesOnAlone) {
  for (const char* name : {"a.hhg", "b.hhg", "c.hhg"}) WriteHostFile(tmp / name, "");
  dos::SearchRec first;
  ASSERT_EQ(dos::FindFirst(dir + "*.HHG", 0x21, first), dos::kOk);
  dos::SearchRec second = std::move(first);
  // Asking the moved-from record must not advance the other one: the next name there is still
  // B.HHG, the one after the match already taken.
  EXPECT_EQ(dos::FindNext(first), dos::kNoMoreFiles);
  ASSERT_EQ(dos::FindNext(second), dos::kOk);
  EXPECT_EQ(platform::ToStd(second.Name), "B.HHG");
  ASSERT_EQ(dos::FindNext(second), dos::kOk);
  EXPECT_EQ(platform::ToStd(second.Name), "C.HHG");
  EXPECT_EQ(dos::FindNext(second), dos::kNoMoreFiles);
}

// While directories are held, the passes over one directory find what they
// would find alone, from one read: what changes between them is not seen
// until the hold ends. A search of another directory meanwhile is right too,
// and a search under way goes on whatever is read after it began.
TEST_F(Find, HeldSearchesOfADirectoryShareOneRead) {
  for (const char* name : {"house.hhg", "gone.hhg", "notes.txt", ".hidden.hhg"}) {
    WriteHostFile(tmp / name, "1234");
  }
  WriteHostFile(tmp / "sub/inner.hhg", "12");
  // These lists are taken before the hold, so they come from separate reads and serve as the
  // standard for the held searches.
  const auto dirsAlone = FindAll(dir + "*.*", 0x10);
  const auto filesAlone = FindAll(dir + "*.HHG", 0x21);
  const auto hiddenAlone = FindAll(dir + "*.HHG", 0x02);
  const auto subAlone = FindAll(dir + "SUB\\*.*", 0x10);

  dos::HoldDirectories();
  EXPECT_EQ(FindAll(dir + "*.*", 0x10), dirsAlone);
  // From here the host differs from what the search above read, so the following passes match the
  // old lists only if they reuse that read.
  ASSERT_EQ(unlink((tmp / "gone.hhg").c_str()), 0);
  WriteHostFile(tmp / "late.hhg", "");
  EXPECT_EQ(FindAll(dir + "*.HHG", 0x21), filesAlone);
  // Another spelling of the same directory must share the read too.
  EXPECT_EQ(FindAll(dir + ".\\*.HHG", 0x02), hiddenAlone);
  dos::SearchRec rec;
  // This takes GONE.HHG, already deleted on the host, so only HOUSE.HHG remains after the search
  // of SUB in between.
  ASSERT_EQ(dos::FindFirst(dir + "*.HHG", 0x21, rec), dos::kOk);
  EXPECT_EQ(FindAll(dir + "SUB\\*.*", 0x10), subAlone);
  std::vector<std::string> rest;
  while (dos::FindNext(rec) == dos::kOk) rest.push_back(platform::ToStd(rec.Name));
  EXPECT_EQ(rest, (std::vector<std::string>{"HOUSE.HHG"}));
  dos::ReleaseDirectories();

  EXPECT_EQ(NamesOf(FindAll(dir + "*.HHG", 0x21)),
            (std::vector<std::string>{"HOUSE.HHG", "LATE.HHG"}));
  // a new hold starts from a new read
  dos::HoldDirectories();
  EXPECT_EQ(NamesOf(FindAll(dir + "*.HHG", 0x21)),
            (std::vector<std::string>{"HOUSE.HHG", "LATE.HHG"}));
  dos::ReleaseDirectories();
}

TEST_F(Find, RelativeToTheCurrentDirectory) {
  WriteHostFile(tmp / "data/house.hhg", "");
  testsupport::ScopedCwd cwd(tmp.Path);
  EXPECT_EQ(NamesOf(FindAll("DATA\\*.HHG", 0x21)), std::vector<std::string>{"HOUSE.HHG"});
  // A drive letter without a backslash after it still means a path relative to the current
  // directory.
  EXPECT_EQ(NamesOf(FindAll("C:DATA\\*.HHG", 0x21)), std::vector<std::string>{"HOUSE.HHG"});
  EXPECT_EQ(NamesOf(FindAll("*.*", 0x10)), (std::vector<std::string>{".", "..", "DATA"}));
  EXPECT_EQ(NamesOf(FindAll("C:*.*", 0x10)), (std::vector<std::string>{".", "..", "DATA"}));
}

}  // namespace
