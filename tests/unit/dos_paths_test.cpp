/*
 * Checks the translation between DOS paths and host paths on real directories made for the tests.
 * The Resolution tests build a small tree and turn DOS paths into host paths or error numbers; the
 * CurrentDir tests go the other way, entering a directory and reading back its DOS form. Relative
 * paths and the current directory depend on the working directory of the whole process, so those
 * calls are made while a ScopedCwd is alive. The last table splits path strings and needs no
 * files.
 */
#include "platform/dos/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/dos/errors.h"
#include "tests/support/temp_dir.h"

namespace dos = platform::dos;
using testsupport::DosPathOf;

namespace {

// A working directory with DATA\HOUSE.HHG, a long-named file and directory.
class Resolution : public ::testing::Test {
 protected:
  // Must stay declared before dosTmp, whose initializer reads tmp.Path; members are initialized in
  // the order of their declaration.
  testsupport::TempDir tmp;
  std::string dosTmp = DosPathOf(tmp.Path);

  // The tests rely on WriteHostFile making the parent directories too. The contents don't matter
  // here. The lower-case host names make a match depend on ignoring case, and the two names with
  // blanks can't be 8.3 names, so they need an alias.
  void SetUp() override {
    testsupport::WriteHostFile(tmp / "data/house.hhg", "x");
    testsupport::WriteHostFile(tmp / "data/household inventory.hhg", "y");
    testsupport::WriteHostFile(tmp / "Long Directory/inner.txt", "z");
  }

  // Folds both outcomes into one string so that a single comparison can expect either: a host path
  // on success, or for example "error 3", in which case whatever is in host is ignored.
  std::string Resolve(const std::string& dosPath) {
    std::string host;
    const int error = dos::ResolvePath(dosPath, host);
    return error == dos::kOk ? host : "error " + std::to_string(error);
  }
};

TEST_F(Resolution, LettersWithoutRegardToCase) {
  EXPECT_EQ(Resolve(dosTmp + "\\DATA\\HOUSE.HHG"), tmp / "data/house.hhg");
  EXPECT_EQ(Resolve(dosTmp + "\\data\\House.Hhg"), tmp / "data/house.hhg");
  std::string lower = dosTmp;
  // The cast to unsigned char is required because std::tolower is undefined for negative values
  // other than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(Resolve(lower + "\\data\\house.hhg"), tmp / "data/house.hhg");
}

// Going up stops at the root with an error instead of staying there: in C:\TMP\..\.. the first
// step back reaches the root and the second has nothing left to leave.
TEST_F(Resolution, DotAndDotDotAndTheRoot) {
  EXPECT_EQ(Resolve(dosTmp + "\\DATA\\..\\DATA\\.\\HOUSE.HHG"), tmp / "data/house.hhg");
  EXPECT_EQ(Resolve("C:\\"), "/");
  EXPECT_EQ(Resolve("\\"), "/");
  EXPECT_EQ(Resolve("C:\\TMP\\.."), "/");
  EXPECT_EQ(Resolve(dosTmp + "\\DATA\\"), tmp / "data/");  // a directory, and only that
  EXPECT_EQ(Resolve("C:\\.."), "error 3");
  EXPECT_EQ(Resolve("C:\\TMP\\..\\.."), "error 3");
}

// A drive letter with no backslash after the colon does not mean the root, so C:HOUSE.HHG is
// looked up in the working directory, and C: alone is that directory itself, without a trailing
// slash.
TEST_F(Resolution, RelativePathsStartAtTheCurrentDirectory) {
  testsupport::ScopedCwd cwd(tmp / "data");
  EXPECT_EQ(Resolve("HOUSE.HHG"), tmp / "data/house.hhg");
  EXPECT_EQ(Resolve(".\\HOUSE.HHG"), tmp / "data/house.hhg");
  EXPECT_EQ(Resolve("..\\DATA\\HOUSE.HHG"), tmp / "data/house.hhg");
  EXPECT_EQ(Resolve("C:HOUSE.HHG"), tmp / "data/house.hhg");
  EXPECT_EQ(Resolve("c:..\\data\\house.hhg"), tmp / "data/house.hhg");
  EXPECT_EQ(Resolve("C:"), tmp / "data");
}

// Here a directory follows the drive directly. Were C:DATA read as C:\DATA, the lookup would start
// at the host's root and miss the one in tmp.
TEST_F(Resolution, DriveAndDataAgainstTheCurrentDirectoryOfC) {
  testsupport::ScopedCwd cwd(tmp.Path);
  EXPECT_EQ(Resolve("C:DATA\\HOUSE.HHG"), tmp / "data/house.hhg");
  EXPECT_EQ(Resolve("C:DATA"), tmp / "data");
}

// "household inventory.hhg" becomes HOUSEH~1.HHG: six characters of the base, the number, then the
// extension. house.hhg beside it fits 8.3 and uses up no number. The second path shows an alias
// working for a directory on the way, and in lower case.
TEST_F(Resolution, AnAliasResolvesToItsHostEntry) {
  EXPECT_EQ(Resolve(dosTmp + "\\DATA\\HOUSEH~1.HHG"), tmp / "data/household inventory.hhg");
  EXPECT_EQ(Resolve(dosTmp + "\\longdi~1\\INNER.TXT"), tmp / "Long Directory/inner.txt");
}

// This lets a caller name a file that is yet to be created: New.Hhg keeps its letters as typed,
// while DATA before it still becomes the existing data.
TEST_F(Resolution, AnUnmatchedLastComponentIsTheNameAsGiven) {
  EXPECT_EQ(Resolve(dosTmp + "\\DATA\\New.Hhg"), tmp / "data/New.Hhg");
  EXPECT_EQ(Resolve(dosTmp + "\\data\\HOUSE.$HG"), tmp / "data/HOUSE.$HG");
  // only the last: a directory on the way must exist
  EXPECT_EQ(Resolve(dosTmp + "\\NOWHERE\\HOUSE.HHG"), "error 3");
  // HOUSE.HHG exists but is a file, so nothing can be looked up below it.
  EXPECT_EQ(Resolve(dosTmp + "\\DATA\\HOUSE.HHG\\X"), "error 3");
}

// Whatever stands before a colon in second place counts as a drive, even the digit 1, and gives
// 15. A colon further on, as in C:\TMP\A:B, is a bad character and gives 3.
TEST_F(Resolution, OtherDrivesHaveNoDisk) {
  EXPECT_EQ(Resolve("A:\\HOUSE.HHG"), "error 15");
  EXPECT_EQ(Resolve("d:HOUSE.HHG"), "error 15");
  EXPECT_EQ(Resolve("Z:"), "error 15");
  EXPECT_EQ(Resolve("1:\\X"), "error 15");
}

TEST_F(Resolution, BadInputIsAFailure) {
  const std::string longPath = dosTmp + "\\DATA\\" + std::string(80, 'A');
  // Each "\." adds two characters without changing the directory, so the length limit is shown to
  // apply to the path as typed, not to its shortened form. The loop ends at 70 or 71 characters if
  // it runs, and the 15 of \DATA\HOUSE.HHG bring that to 85 or 86.
  std::string dots = dosTmp;
  while (dots.size() < 70) dots += "\\.";
  // The literal with \x01 is split before B because a hex escape takes in every hex digit that
  // follows, and B is one.
  const char* const bad[] = {"",
                             "C:\\DATA\\\\HOUSE.HHG",
                             "C:\\*.HHG",
                             "C:\\TMP\\A?B",
                             "C:\\TMP\\A\x01"
                             "B",
                             "C:\\TMP\\A\nB",
                             "C:\\TMP\\A:B",
                             "C:\\TMP\\\x1B[2J"};
  for (const char* path : bad) EXPECT_EQ(Resolve(path), "error 3") << path;
  EXPECT_EQ(Resolve(longPath), "error 3");
  EXPECT_EQ(Resolve(dots + "\\DATA\\HOUSE.HHG"), "error 3");  // 80 and more characters
  // Kept out of the array because a plain C string would end at the zero byte; the explicit length
  // of 10 carries the zero and the B after it.
  EXPECT_EQ(Resolve(std::string("C:\\TMP\\A\0B", 10)), "error 3");
}

TEST(CurrentDir, IsTheWorkingDirectoryInDosForm) {
  testsupport::TempDir tmp;
  // The files named x serve just to bring their directories into being.
  testsupport::WriteHostFile(tmp / "Long Directory/x", "");
  testsupport::WriteHostFile(tmp / "data/x", "");
  platform::String<80> dir;
  {
    testsupport::ScopedCwd cwd(tmp / "Long Directory");
    ASSERT_TRUE(dos::GetCurrentDir(0, dir));
    EXPECT_EQ(platform::ToStd(dir), DosPathOf(tmp.Path) + "\\LONGDI~1");
  }
  {
    testsupport::ScopedCwd cwd(tmp / "data");
    ASSERT_TRUE(dos::GetCurrentDir(3, dir));
    EXPECT_EQ(platform::ToStd(dir), DosPathOf(tmp.Path) + "\\DATA");
  }
  {
    // The root is the one place whose DOS form ends in a backslash; the two directories above come
    // back without one.
    testsupport::ScopedCwd cwd("/");
    ASSERT_TRUE(dos::GetCurrentDir(0, dir));
    EXPECT_EQ(platform::ToStd(dir), "C:\\");
  }
}

// Drives are numbered from 1 for A, with 3 for C and 0 for the current one. 27 and -1 lie outside
// the alphabet and must fail in the same way.
TEST(CurrentDir, OtherDrivesCannotBeRead) {
  platform::String<80> dir;
  for (int drive : {1, 2, 4, 26, 27, -1}) EXPECT_FALSE(dos::GetCurrentDir(drive, dir)) << drive;
}

// A valid 8.3 name of the given length (1 to 12).
std::string NameOfLength(std::size_t length, char c) {
  if (length <= 8) return std::string(length, c);
  // Leaves room for the dot and at least one extension character: length 9 gives 7 and 1, length
  // 12 gives 8 and 3. A base of 8 at length 9 would end in a bare dot, which is not a valid name.
  const std::size_t base = std::min<std::size_t>(8, length - 2);
  return std::string(base, c) + "." + std::string(length - 1 - base, c);
}

// Builds two sibling directories on either side of the limit, with DOS forms of 64 and 65
// characters. The temporary directory's own DOS form must be short enough to leave room for a
// backslash and a name, as the subtractions are unsigned.
TEST(CurrentDir, OfAtMost64Characters) {
  testsupport::TempDir tmp;
  std::string host = tmp.Path;
  std::string dos = DosPathOf(tmp.Path);
  // Nested directories until one more name brings the DOS form to 64.
  while (64 - 1 - dos.size() > 11) {
    // Each round adds 9 characters. Starting from 20, the room left goes 43, 34, 25, 16, 7 and the
    // loop stops, so length is 7 and 56 + 1 + 7 makes 64. Stopping at 11 keeps length + 1 within
    // the 12 characters of an 8.3 name.
    host += "/abcdefgh";
    dos += "\\ABCDEFGH";
  }
  const std::size_t length = 64 - 1 - dos.size();
  const std::string fits = host + "/" + NameOfLength(length, 'b');
  const std::string tooLong = host + "/" + NameOfLength(length + 1, 'c');
  std::filesystem::create_directories(fits);
  std::filesystem::create_directories(tooLong);
  platform::String<80> dir;
  {
    testsupport::ScopedCwd cwd(fits);
    ASSERT_TRUE(dos::GetCurrentDir(0, dir));
    EXPECT_EQ(platform::Length(dir), 64u);
  }
  {
    testsupport::ScopedCwd cwd(tooLong);
    EXPECT_FALSE(dos::GetCurrentDir(0, dir));
    // Relative paths still find their way from the working directory.
    std::string resolved;
    // The upper-case B's have to find the directory made with lower-case ones, starting from a
    // place whose own DOS form can't be given.
    EXPECT_EQ(dos::ResolvePath("..\\" + NameOfLength(length, 'B'), resolved), dos::kOk);
    EXPECT_EQ(resolved, fits);
  }
}

// The directory is removed after it has been entered, which leaves the process in a place without
// a path. Resolving a relative name must then fail too; the exact error number is left open.
TEST(CurrentDir, ThatWasRemovedCannotBeRead) {
  testsupport::TempDir tmp;
  const std::string gone = tmp / "gone";
  ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
  testsupport::ScopedCwd cwd(gone);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  platform::String<80> dir;
  EXPECT_FALSE(dos::GetCurrentDir(0, dir));
  std::string host;
  EXPECT_NE(dos::ResolvePath("HOUSE.HHG", host), dos::kOk);
}

// The one split of a DOS path into its directory part and the name after
// it, in its three readings: the DOS services' (at "\\" or "/", else after a
// drive), the name-and-extension one (at "\\" or ":") and the picker's
// typed path (at "\\" alone).
struct SplitCase {
  const char* Name;
  const char* Path;
  dos::DirectoryEnd End;
  // The expected part includes its closing separator, as in "C:\DATA\", and is empty when the path
  // has none that counts.
  const char* Directory;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.Name; }

class SplitDirectoryTest : public testing::TestWithParam<SplitCase> {};

// Joining the two parts must give back the path, which proves that no character is lost or doubled
// and spares the table a column for the name.
TEST_P(SplitDirectoryTest, CutsAfterTheDirectoryPart) {
  const SplitCase& c = GetParam();
  const dos::PathSplit split = dos::SplitDirectory(c.Path, c.End);
  EXPECT_EQ(split.Directory, c.Directory);
  EXPECT_EQ(std::string(split.Directory) + std::string(split.Name), c.Path);
}

// The three differ most on colons: C:\A:B is cut after "C:\" by kServices but after "C:\A:" by
// kNames, and A:*.HHG is not cut at all by kTyped. For kServices a colon counts in second place
// alone, so AB:C is all name.
constexpr auto kServices = dos::DirectoryEnd::AtSeparator;
constexpr auto kNames = dos::DirectoryEnd::AtBackslashOrColon;
constexpr auto kTyped = dos::DirectoryEnd::AtBackslash;

INSTANTIATE_TEST_SUITE_P(
    Paths, SplitDirectoryTest,
    testing::Values(SplitCase{"FullPath", "C:\\DATA\\HOME.HHG", kServices, "C:\\DATA\\"},
                    SplitCase{"FullPathName", "C:\\DATA\\HOME.HHG", kNames, "C:\\DATA\\"},
                    SplitCase{"NameAlone", "HOME.HHG", kServices, ""},
                    SplitCase{"NameAloneName", "HOME.HHG", kNames, ""},
                    SplitCase{"DriveAlone", "C:HOME.HHG", kServices, "C:"},
                    SplitCase{"DriveAloneName", "C:HOME.HHG", kNames, "C:"},
                    SplitCase{"SlashIsASeparator", "DATA/HOME.HHG", kServices, "DATA/"},
                    SplitCase{"SlashIsPartOfTheName", "DATA/HOME.HHG", kNames, ""},
                    SplitCase{"LaterColonIsPartOfTheMask", "C:\\A:B", kServices, "C:\\"},
                    SplitCase{"LaterColonEndsTheDirectory", "C:\\A:B", kNames, "C:\\A:"},
                    SplitCase{"ColonAfterTheDriveOnly", "AB:C", kServices, ""},
                    SplitCase{"AnyColonName", "AB:C", kNames, "AB:"},
                    SplitCase{"TrailingBackslash", "C:\\DATA\\", kServices, "C:\\DATA\\"},
                    SplitCase{"Empty", "", kServices, ""}, SplitCase{"EmptyName", "", kNames, ""},
                    SplitCase{"TypedFullPath", "C:\\DATA\\*.HHG", kTyped, "C:\\DATA\\"},
                    SplitCase{"TypedDriveIsPartOfTheMask", "A:*.HHG", kTyped, ""},
                    SplitCase{"TypedSlashIsPartOfTheMask", "DATA/*.HHG", kTyped, ""},
                    SplitCase{"TypedTrailingBackslash", "DATA\\", kTyped, "DATA\\"}),
    [](const testing::TestParamInfo<SplitCase>& param) { return std::string(param.param.Name); });

}  // namespace
