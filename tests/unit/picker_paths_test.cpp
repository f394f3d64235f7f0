/*
 * DOS path texts are taken apart and joined: adding and removing the trailing backslash, going up
 * to the parent, going down to a subdirectory, and splitting what the user gave into Directory and
 * NameMask. Directories are kept with their trailing backslash, which lets a name be appended
 * directly. SplitPathMask reads PathArg and StartDir from the PickerState and writes its two
 * results back there, so both must be set first.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "picker/paths.h"
#include "tests/support/picker_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Str;
using platform::ToStd;

// These three wrappers pass the text through an 80-character Str, the limit that the full-length
// case below runs into.
std::string AddBackslash(std::string_view p) { return ToStd(picker::AddBackslash(Str<80>(p))); }
std::string RemoveBackslash(std::string_view p) {
  return ToStd(picker::RemoveBackslash(Str<80>(p)));
}
std::string ParentDir(std::string_view p) { return ToStd(picker::ParentDir(Str<80>(p))); }

TEST(PathOps, AddBackslash) {
  EXPECT_EQ(AddBackslash(""), "\\");
  EXPECT_EQ(AddBackslash("C:"), "C:\\");
  EXPECT_EQ(AddBackslash("C:\\DATA"), "C:\\DATA\\");
  EXPECT_EQ(AddBackslash("C:\\DATA\\"), "C:\\DATA\\");
  const std::string full(80, 'X');
  EXPECT_EQ(AddBackslash(full), full);  // no room: stays without
}

TEST(PathOps, RemoveBackslash) {
  // A root loses its backslash like other paths, which leaves the bare drive.
  EXPECT_EQ(RemoveBackslash("C:\\"), "C:");
  EXPECT_EQ(RemoveBackslash("C:\\DATA\\"), "C:\\DATA");
  EXPECT_EQ(RemoveBackslash("C:\\DATA"), "C:\\DATA");
  EXPECT_EQ(RemoveBackslash(""), "");
}

TEST(PathOps, ParentDir) {
  EXPECT_EQ(ParentDir("C:\\A\\B\\"), "C:\\A\\");
  EXPECT_EQ(ParentDir("C:\\A\\"), "C:\\");
  EXPECT_EQ(ParentDir("C:\\"), "");
  EXPECT_EQ(ParentDir("DATA\\"), "");
  EXPECT_EQ(ParentDir("DATA\\SUB\\"), "DATA\\");
}

// Directory already ends in a backslash, so the name follows directly and a new backslash closes
// the path. A dot in the name makes no difference.
TEST(PathOps, SubdirPath) {
  picker::PickerState st;
  platform::Assign(st.Directory, "C:\\");
  EXPECT_EQ(ToStd(picker::SubdirPath(st, Str<80>("DATA"))), "C:\\DATA\\");
  platform::Assign(st.Directory, "C:\\DATA\\");
  EXPECT_EQ(ToStd(picker::SubdirPath(st, Str<80>("OLD.V1"))), "C:\\DATA\\OLD.V1\\");
}

struct SplitCase {
  const char* what;
  const char* pathArg;
  const char* mask;
  const char* directory;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.what << ": " << c.pathArg; }

class SplitPathMaskTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathMaskTest, Splits) {
  picker::PickerState st;
  // StartDir supplies the directory when PathArg names none, and it gains a trailing backslash on
  // the way.
  platform::Assign(st.StartDir, "C:\\DATA");
  platform::Assign(st.PathArg, GetParam().pathArg);
  picker::SplitPathMask(st);
  EXPECT_EQ(ToStd(st.NameMask), GetParam().mask) << GetParam().pathArg;
  EXPECT_EQ(ToStd(st.Directory), GetParam().directory) << GetParam().pathArg;
}

// The text is split at its last backslash, so C:\DATA without one at the end yields the mask DATA
// in C:\. With nothing after the backslash the mask becomes *.*, but a bare A: leaves it empty.
// The drive letter is put in upper case.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitPathMaskTest,
    ::testing::Values(SplitCase{"a bare mask", "*.HHG", "*.HHG", "C:\\DATA\\"},
                      SplitCase{"an empty text", "", "", "C:\\DATA\\"},
                      SplitCase{"a directory alone", "C:\\DATA\\", "*.*", "C:\\DATA\\"},
                      SplitCase{"a directory and a mask", "C:\\DATA\\*.HHG", "*.HHG", "C:\\DATA\\"},
                      SplitCase{"no trailing backslash", "C:\\DATA", "DATA", "C:\\"},
                      SplitCase{"a relative directory", "DATA\\*.HHG", "*.HHG", "DATA\\"},
                      SplitCase{"the root", "\\", "*.*", "\\"},
                      // Drive A has no disk: its root stands in for its current directory.
                      SplitCase{"a drive alone", "A:", "", "A:\\"},
                      SplitCase{"a small drive letter", "a:*.HHG", "*.HHG", "A:\\"},
                      SplitCase{"a drive and a name", "Q:X", "X", "Q:\\"},
                      // At most 12 characters of the mask after the last backslash.
                      SplitCase{"a long mask", "C:\\DATA\\ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL",
                                "C:\\DATA\\"},
                      // A colon anywhere but second is no drive.
                      SplitCase{"a colon not second", "XY:*.HHG", "XY:*.HHG", ""}),
    [](const auto& c) { return testsupport::CaseName(c.param.what); });

TEST(SplitPathMask, DriveCIsTheWorkingDirectory) {
  // Declared before cwd and therefore destroyed after it.
  testsupport::TempDir dir;
  testsupport::ScopedCwd cwd(dir.Path);
  const std::string expected = testsupport::DosPathOf(dir.Path) + "\\";
  for (const char* arg : {"C:", "c:*.HHG"}) {
    picker::PickerState st;
    // StartDir differs from the working directory, so a result taken from it would fail the
    // comparison.
    platform::Assign(st.StartDir, "C:\\ELSE");
    platform::Assign(st.PathArg, arg);
    picker::SplitPathMask(st);
    EXPECT_EQ(ToStd(st.Directory), expected) << arg;
    // Dropping the drive's two characters leaves an empty mask for C: and *.HHG for the other.
    EXPECT_EQ(ToStd(st.NameMask), std::string(arg).substr(2)) << arg;
  }
}

TEST(SplitPathMask, RootStartDirGetsNoSecondBackslash) {
  picker::PickerState st;
  platform::Assign(st.StartDir, "C:\\");
  platform::Assign(st.PathArg, "*.HHG");
  picker::SplitPathMask(st);
  EXPECT_EQ(ToStd(st.Directory), "C:\\");
}

}  // namespace
