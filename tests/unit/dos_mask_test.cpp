/*
 * Runs two tables of cases, one for matching a file name against a wildcard mask and one for
 * deciding whether a search attribute admits a directory entry. gtest hands each row to its test
 * body, which makes one call, MatchMask or AttrAdmitted, and compares the answer with the one
 * stored in the row. The row's label becomes the end of the test's name, and the PrintTo overloads
 * give the text gtest shows for the row. Rows don't depend on each other, so a further rule is
 * covered by adding a row.
 */
#include "platform/dos/mask.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/dos/attributes.h"

namespace dos = platform::dos;

namespace {

// Rows are filled by position, and the first three fields have the same type, so swapping name and
// mask still compiles and quietly tests something else.
struct MaskCase {
  // Returned by the name generator at the end of the table, so it must be unique there and hold
  // only characters gtest accepts in a test name: letters, digits and underscores.
  const char* What;
  const char* Name;
  const char* Mask;
  bool Matches;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of MaskCase;
// without it a row would be printed as raw bytes.
void PrintTo(const MaskCase& c, std::ostream* os) {
  *os << '"' << c.Name << "\" against \"" << c.Mask << '"';
}

class MaskMatch : public ::testing::TestWithParam<MaskCase> {};

// A failure message repeats name and mask because the test's own name carries just the label.
TEST_P(MaskMatch, TheDosWay) {
  const MaskCase& c = GetParam();
  EXPECT_EQ(dos::MatchMask(c.Name, c.Mask), c.Matches) << c.Name << " against " << c.Mask;
}

INSTANTIATE_TEST_SUITE_P(Table, MaskMatch,
                         ::testing::Values(
                             // letters without regard to case
                             MaskCase{"UpperCaseName", "HOUSE.HHG", "*.HHG", true},
                             MaskCase{"LowerCaseName", "house.hhg", "*.HHG", true},
                             MaskCase{"LowerCaseMask", "HOUSE.HHG", "*.hhg", true},
                             // HOUSE.HHG.BAK ends in .BAK, whether as its alias or as the host name
                             MaskCase{"AliasEndingInBak", "HOUSEH~1.BAK", "*.HHG", false},
                             MaskCase{"HostNameEndingInBak", "HOUSE.HHG.BAK", "*.HHG", false},
                             MaskCase{"ShorterExtension", "HOUSE.HH", "*.HHG", false},
                             // "*" alone: only names without an extension; "*.*" every name
                             MaskCase{"StarOnANameWithoutExtension", "HOUSE", "*", true},
                             MaskCase{"StarOnANameWithExtension", "HOUSE.HHG", "*", false},
                             MaskCase{"StarDotStarWithoutExtension", "HOUSE", "*.*", true},
                             MaskCase{"StarDotStarWithExtension", "HOUSE.HHG", "*.*", true},
                             MaskCase{"StarDotStarOnDotDot", "..", "*.*", true},
                             MaskCase{"StarDotStarOnDot", ".", "*.*", true},
                             MaskCase{"DotDotAgainstAnExtension", "..", "*.HHG", false},
                             // "?" is one character or the padding
                             MaskCase{"QuestionMarkOnOneCharacter", "A", "?", true},
                             MaskCase{"QuestionMarkOnTwoCharacters", "AB", "?", false},
                             MaskCase{"QuestionMarkOnANameWithExtension", "A.B", "?", false},
                             MaskCase{"QuestionMarkInBothParts", "A.B", "?.?", true},
                             MaskCase{"QuestionMarksOnThePadding", "HOUSE.H", "*.H??", true},
                             MaskCase{"QuestionMarkInsideTheBase", "HOUSE.HHG", "H?USE.*", true},
                             MaskCase{"QuestionMarkBaseOneTooLong", "HOUSES.HHG", "H?USE.*", false},
                             // what follows a star in its part is ignored
                             MaskCase{"AfterAStarOnALongerName", "AXYZ", "A*B", true},
                             MaskCase{"AfterAStarOnTheFirstLetter", "A", "A*B", true},
                             MaskCase{"AfterAStarAnotherFirstLetter", "XB", "A*B", false},
                             MaskCase{"AfterAStarANameWithExtension", "AB.C", "A*B", false},
                             MaskCase{"AfterAStarInBothParts", "AB.HHG", "A*B.H*X", true},
                             // an empty mask matches nothing
                             MaskCase{"EmptyMaskOnANameWithExtension", "HOUSE.HHG", "", false},
                             MaskCase{"EmptyMaskOnANameWithoutExtension", "HOUSE", "", false},
                             // names without an extension
                             MaskCase{"ExactNameWithoutExtension", "HOUSE", "HOUSE", true},
                             MaskCase{"MaskWithATrailingDot", "HOUSE", "HOUSE.", true},
                             MaskCase{"MaskWithDotStar", "HOUSE", "HOUSE.*", true},
                             MaskCase{"NoExtensionAgainstAnExtension", "HOUSE", "*.HHG", false},
                             // parts longer than their field are cut to 8 and 3
                             MaskCase{"MaskExtensionOfFour", "HOUSE.HHG", "*.HHGX", true},
                             MaskCase{"MaskExtensionOfFive", "HOUSE.HHG", "*.HHGGG", true},
                             MaskCase{"MaskBaseOfNine", "HOUSEHOL.HHG", "HOUSEHOLD.HHG", true}),
                         [](const auto& c) { return std::string(c.param.What); });

// Entry holds the bits an entry has, Search the bits the caller asks for. Both are the same type
// and filled by position, so their order matters: a hidden entry under a plain search is refused,
// the reverse admitted.
struct AttrCase {
  const char* What;
  std::uint8_t Entry;
  std::uint8_t Search;
  bool Admitted;
};

// The int conversions are needed because a stream writes a std::uint8_t as a character. Hex stays
// set on a stream until changed, hence the std::dec at the end; a value of 16 shows as 0x10.
void PrintTo(const AttrCase& c, std::ostream* os) {
  *os << std::hex << "entry 0x" << int{c.Entry} << " search 0x" << int{c.Search} << std::dec;
}

// A read-only file, and the search of the file pass with the default
// options.
constexpr std::uint8_t kReadOnlyFile = dos::kArchive | dos::kReadOnly;
// Has the same bits as kReadOnlyFile but stands on the other side of the call, as Search and not
// as Entry.
constexpr std::uint8_t kFileSearch = dos::kArchive | dos::kReadOnly;

class SearchAttribute : public ::testing::TestWithParam<AttrCase> {};

// The rows agree with one rule: an entry is refused if it has a hidden, system or directory bit
// that the search lacks. Hidden plus system under a system search leaves the hidden bit over, so
// the answer is false.
TEST_P(SearchAttribute, AdmitsHiddenSystemAndDirectoriesOnlyWhenAsked) {
  const AttrCase& c = GetParam();
  EXPECT_EQ(dos::AttrAdmitted(c.Entry, c.Search), c.Admitted)
      << "entry " << int{c.Entry} << " search " << int{c.Search};
}

// A search bit widens the result and does not select by it: a directory search still admits a
// plain archive file. An entry with two restricted bits needs both in the search.
INSTANTIATE_TEST_SUITE_P(
    Table, SearchAttribute,
    ::testing::Values(
        // normal files always; read-only and archive restrict nothing
        AttrCase{"ArchiveByAPlainSearch", dos::kArchive, 0, true},
        AttrCase{"ReadOnlyByAPlainSearch", kReadOnlyFile, 0, true},
        AttrCase{"NoAttributeByAPlainSearch", 0, 0, true},
        AttrCase{"ArchiveByADirectorySearch", dos::kArchive, dos::kDirectory, true},
        AttrCase{"ReadOnlyByAReadOnlySearch", kReadOnlyFile, kFileSearch, true},
        // hidden, system, directory only when their bit is asked for
        AttrCase{"HiddenNotByAFileSearch", dos::kArchive | dos::kHidden, kFileSearch, false},
        AttrCase{"HiddenByAHiddenSearch", dos::kArchive | dos::kHidden, dos::kHidden, true},
        AttrCase{"SystemNotByAFileSearch", dos::kSystem, kFileSearch, false},
        AttrCase{"SystemByASystemSearch", dos::kSystem, dos::kSystem, true},
        AttrCase{"DirectoryNotByAFileSearch", dos::kDirectory, kFileSearch, false},
        AttrCase{"DirectoryByADirectorySearch", dos::kDirectory, dos::kDirectory, true},
        AttrCase{"HiddenDirectoryNotByADirectorySearch", dos::kDirectory | dos::kHidden,
                 dos::kDirectory, false},
        AttrCase{"HiddenDirectoryByAHiddenDirectorySearch", dos::kDirectory | dos::kHidden,
                 dos::kDirectory | dos::kHidden, true},
        AttrCase{"HiddenSystemNotByASystemSearch", dos::kHidden | dos::kSystem, dos::kSystem,
                 false},
        AttrCase{"HiddenSystemByAHiddenSystemSearch", dos::kHidden | dos::kSystem,
                 dos::kHidden | dos::kSystem, true}),
    [](const auto& c) { return std::string(c.param.What); });

}  // namespace
