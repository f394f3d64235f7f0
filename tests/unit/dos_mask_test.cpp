#include "platform/dos/mask.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/dos/attributes.h"

namespace dos = platform::dos;

namespace {

struct MaskCase {
  const char* What;
  const char* Name;
  const char* Mask;
  bool Matches;
};

void PrintTo(const MaskCase& c, std::ostream* os) {
  *os << '"' << c.Name << "\" against \"" << c.Mask << '"';
}

class MaskMatch : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskMatch, TheDosWay) {
  const MaskCase& c = GetParam();
  EXPECT_EQ(dos::MatchMask(c.Name, c.Mask), c.Matches) << c.Name << " against " << c.Mask;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MaskMatch,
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

struct AttrCase {
  const char* What;
  std::uint8_t Entry;
  std::uint8_t Search;
  bool Admitted;
};

void PrintTo(const AttrCase& c, std::ostream* os) {
  *os << std::hex << "entry 0x" << int{c.Entry} << " search 0x" << int{c.Search} << std::dec;
}

class SearchAttribute : public ::testing::TestWithParam<AttrCase> {};

TEST_P(SearchAttribute, AdmitsHiddenSystemAndDirectoriesOnlyWhenAsked) {
  const AttrCase& c = GetParam();
  EXPECT_EQ(dos::AttrAdmitted(c.Entry, c.Search), c.Admitted)
      << "entry " << int{c.Entry} << " search " << int{c.Search};
}

INSTANTIATE_TEST_SUITE_P(
    Table, SearchAttribute,
    ::testing::Values(
        // normal files always; read-only and archive restrict nothing
        AttrCase{"ArchiveByAPlainSearch", 0x20, 0x00, true},
        AttrCase{"ReadOnlyByAPlainSearch", 0x21, 0x00, true},
        AttrCase{"NoAttributeByAPlainSearch", 0x00, 0x00, true},
        AttrCase{"ArchiveByADirectorySearch", 0x20, 0x10, true},
        AttrCase{"ReadOnlyByAReadOnlySearch", 0x21, 0x21, true},
        // hidden, system, directory only when their bit is asked for
        AttrCase{"HiddenNotByAFileSearch", 0x22, 0x21, false},
        AttrCase{"HiddenByAHiddenSearch", 0x22, 0x02, true},
        AttrCase{"SystemNotByAFileSearch", 0x04, 0x21, false},
        AttrCase{"SystemByASystemSearch", 0x04, 0x04, true},
        AttrCase{"DirectoryNotByAFileSearch", 0x10, 0x21, false},
        AttrCase{"DirectoryByADirectorySearch", 0x10, 0x10, true},
        AttrCase{"HiddenDirectoryNotByADirectorySearch", 0x12, 0x10, false},
        AttrCase{"HiddenDirectoryByAHiddenDirectorySearch", 0x12, 0x12, true},
        AttrCase{"HiddenSystemNotByASystemSearch", 0x06, 0x04, false},
        AttrCase{"HiddenSystemByAHiddenSystemSearch", 0x06, 0x06, true}),
    [](const auto& c) { return std::string(c.param.What); });

}  // namespace
