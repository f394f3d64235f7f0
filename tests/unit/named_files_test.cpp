// The plain parts of converting named files: the backup's host path, what
// is safe to print of a name, and the lines a run prints.
#include "program/named_files.h"
#include "convert/backup_names.h"

#include "platform/dos/errors.h"
#include "program/named_binding.h"
#include "tests/support/pairs.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using namespace convert;
using namespace program;

// One input and its expected text, shared by the backup path and the printable text suites. Name
// becomes part of the test's name, so it has to be unique within its suite and made of letters and
// digits.
struct TextCase {
  const char* Name;
  std::string In;
  std::string Out;
};

// GoogleTest finds this by argument-dependent lookup and shows a case by its name instead of
// dumping the bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.Name; }

std::string CaseName(const testing::TestParamInfo<TextCase>& param) { return param.param.Name; }

class BackupPath : public testing::TestWithParam<TextCase> {};

// Only a dot inside the last path component counts, and not one that begins it: old.d/home and
// dir/.hhg get the extension appended, while home.v2.hhg loses just .hhg. A dot at the very end
// counts as an empty extension, so "home." becomes home.$HG without a second dot.
TEST_P(BackupPath, ReplacesTheLastExtensionOfTheHostName) {
  EXPECT_EQ(BackupPathFor(GetParam().In), GetParam().Out);
}

INSTANTIATE_TEST_SUITE_P(
    Names, BackupPath,
    testing::Values(TextCase{"InADirectory", "DATA/house.hhg", "DATA/house.$HG"},
                    TextCase{"WithASpace", "garage file.hhg", "garage file.$HG"},
                    TextCase{"UpperCase", "HOME.HHG", "HOME.$HG"},
                    TextCase{"NoExtension", "notes", "notes.$HG"},
                    TextCase{"TwoExtensions", "a/b.c/home.v2.hhg", "a/b.c/home.v2.$HG"},
                    TextCase{"DotInTheDirectoryOnly", "old.d/home", "old.d/home.$HG"},
                    TextCase{"ADotFile", "dir/.hhg", "dir/.hhg.$HG"},
                    TextCase{"EndingInADot", "home.", "home.$HG"},
                    TextCase{"AbsoluteNonAscii", "/tmp/möbel.hhg", "/tmp/möbel.$HG"},
                    TextCase{"ADash", "-x.HHG", "-x.$HG"}),
    CaseName);

class PrintableText : public testing::TestWithParam<TextCase> {};

// Each byte of a control or of malformed UTF-8 becomes its own \x and two hex digits, while
// well-formed characters pass unchanged. A backslash is doubled so that a name holding the four
// characters \x1b can't be mistaken for an escaped ESC byte.
TEST_P(PrintableText, SendsTheTerminalNoControlsAndNoBrokenCharacters) {
  EXPECT_EQ(Printable(GetParam().In), GetParam().Out);
}

// Some literals are split because a hex escape takes in every hex digit after it: "\xb6" followed
// directly by "bel" would swallow the b and the e. In the last case space and ~ are the ends of
// the plain ASCII range, with 0x1f and 0x7f just outside it.
INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableText,
    testing::Values(TextCase{"Plain", "DATA/house file.hhg", "DATA/house file.hhg"},
                    TextCase{"Utf8",
                             "m\xc3\xb6"
                             "bel \xe2\x82\xac \xf0\x9f\x8f\xa0",
                             "m\xc3\xb6"
                             "bel \xe2\x82\xac \xf0\x9f\x8f\xa0"},
                    TextCase{"Escape", "a\x1b]0;owned\x07.hhg", "a\\x1b]0;owned\\x07.hhg"},
                    TextCase{"LineEnd", "a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
                    TextCase{"Delete", "a\x7f", "a\\x7f"},
                    TextCase{"C1AsUtf8",
                             "a\xc2\x9b"
                             "31m",
                             "a\\xc2\\x9b31m"},
                    TextCase{"C1AsAByte",
                             "a\x9b"
                             "31m",
                             "a\\x9b31m"},
                    TextCase{"Latin1",
                             "m\xf6"
                             "bel",
                             "m\\xf6bel"},
                    TextCase{"CutShort", "a\xe2\x82", "a\\xe2\\x82"},
                    TextCase{"Overlong", "\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
                    TextCase{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                    TextCase{"Backslash", "a\\x1b", "a\\\\x1b"},
                    TextCase{"PlainRunEdges", " ~\\\x1f~ \x7f", " ~\\\\\\x1f~ \\x7f"}),
    CaseName);

TEST(Unpadded, DropsTheBlanksAtBothEndsOnly) {
  EXPECT_EQ(Unpadded(" Sorry, but HOME.HHG is not a v1.01/1.02 file "),
            "Sorry, but HOME.HHG is not a v1.01/1.02 file");
  // The two blanks before HOME.$HG are inside the text and stay.
  EXPECT_EQ(Unpadded(" Unable to create backup:  HOME.$HG "), "Unable to create backup:  HOME.$HG");
  // With nothing but blanks, the trimming from both ends must meet without running past the text.
  EXPECT_EQ(Unpadded("   "), "");
}

TEST(ConvertedLine, NamesThePathVersionsRecordsAndBackup) {
  EXPECT_EQ(ConvertedLine("DATA/house.hhg", testsupport::kPair103, 57, 0, "DATA/house.$HG"),
            "DATA/house.hhg: converted from v1.01/1.02 to v1.03, 57 records, backup "
            "DATA/house.$HG");
  // A count of one takes the singular "record", records after the tree are mentioned only when
  // there are some, and an empty backup path reads as "no backup".
  EXPECT_EQ(ConvertedLine("one.hhg", testsupport::kPair104, 1, 3, ""),
            "one.hhg: converted from v1.03 to v1.04, 1 record (3 records after its tree left "
            "out), no backup");
  // Both paths go through the same escaping as Printable, so an ESC byte in a file name doesn't
  // reach the terminal. Zero records take the plural.
  EXPECT_EQ(ConvertedLine("a\x1b.hhg", testsupport::kPair103, 0, 0, "a\x1b.$HG"),
            "a\\x1b.hhg: converted from v1.01/1.02 to v1.03, 0 records, backup a\\x1b.$HG");
}

// A binding refused without a reason of the system's while the name names
// a file is a name another program changed meanwhile (a link swapped), never
// whatever errno an earlier call left; a reason of the system's is given.
TEST(BindProblem, TellsAChangedNameFromTheSystemsReason) {
  testsupport::TempDir dir;
  testsupport::WriteHostFile(dir / "a.hhg", "x");
  struct Case {
    int Code;
    int Errno;
    std::string Path;
    std::string Expected;
  };
  // The second row sets a leftover EINVAL, which must not show because a.hhg exists. In the third
  // the name is really gone, so the system's text is right, and in the last the code itself gives
  // a reason although the file is there.
  const Case cases[] = {
      {platform::dos::kFileNotFound, 0, dir / "a.hhg", std::string(texts::kNameChanged)},
      {platform::dos::kFileNotFound, EINVAL, dir / "a.hhg", std::string(texts::kNameChanged)},
      {platform::dos::kFileNotFound, ENOENT, dir / "gone", "No such file or directory"},
      {platform::dos::kTooManyOpenFiles, EMFILE, dir / "a.hhg", "Too many open files"},
  };
  for (const Case& c : cases) {
    // Set right before the call, since creating the files and the checks of earlier rows may leave
    // another value in errno.
    errno = c.Errno;
    EXPECT_EQ(BindProblem(c.Code, c.Path), c.Expected) << c.Code << " " << c.Errno;
  }
}

}  // namespace
