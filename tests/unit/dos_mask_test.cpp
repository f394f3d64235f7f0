#include "platform/dos/mask.h"

#include <gtest/gtest.h>

#include "platform/dos/attributes.h"

namespace dos = platform::dos;

namespace {

struct MaskCase {
  const char* Name;
  const char* Mask;
  bool Matches;
};

class MaskMatch : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskMatch, TheDosWay) {
  const MaskCase& c = GetParam();
  EXPECT_EQ(dos::MatchMask(c.Name, c.Mask), c.Matches) << c.Name << " against " << c.Mask;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MaskMatch,
    ::testing::Values(
        // letters without regard to case
        MaskCase{"HOUSE.HHG", "*.HHG", true}, MaskCase{"house.hhg", "*.HHG", true},
        MaskCase{"HOUSE.HHG", "*.hhg", true},
        // HOUSE.HHG.BAK ends in .BAK, whether as its alias or as the host name
        MaskCase{"HOUSEH~1.BAK", "*.HHG", false}, MaskCase{"HOUSE.HHG.BAK", "*.HHG", false},
        MaskCase{"HOUSE.HH", "*.HHG", false},
        // "*" alone: only names without an extension; "*.*" every name
        MaskCase{"HOUSE", "*", true}, MaskCase{"HOUSE.HHG", "*", false},
        MaskCase{"HOUSE", "*.*", true}, MaskCase{"HOUSE.HHG", "*.*", true},
        MaskCase{"..", "*.*", true}, MaskCase{".", "*.*", true}, MaskCase{"..", "*.HHG", false},
        // "?" is one character or the padding
        MaskCase{"A", "?", true}, MaskCase{"AB", "?", false}, MaskCase{"A.B", "?", false},
        MaskCase{"A.B", "?.?", true}, MaskCase{"HOUSE.H", "*.H??", true},
        MaskCase{"HOUSE.HHG", "H?USE.*", true}, MaskCase{"HOUSES.HHG", "H?USE.*", false},
        // what follows a star in its part is ignored
        MaskCase{"AXYZ", "A*B", true}, MaskCase{"A", "A*B", true}, MaskCase{"XB", "A*B", false},
        MaskCase{"AB.C", "A*B", false}, MaskCase{"AB.HHG", "A*B.H*X", true},
        // an empty mask matches nothing
        MaskCase{"HOUSE.HHG", "", false}, MaskCase{"HOUSE", "", false},
        // names without an extension
        MaskCase{"HOUSE", "HOUSE", true}, MaskCase{"HOUSE", "HOUSE.", true},
        MaskCase{"HOUSE", "HOUSE.*", true}, MaskCase{"HOUSE", "*.HHG", false},
        // parts longer than their field are cut to 8 and 3
        MaskCase{"HOUSE.HHG", "*.HHGX", true}, MaskCase{"HOUSE.HHG", "*.HHGGG", true},
        MaskCase{"HOUSEHOL.HHG", "HOUSEHOLD.HHG", true}));

struct AttrCase {
  std::uint8_t Entry;
  std::uint8_t Search;
  bool Admitted;
};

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
        AttrCase{0x20, 0x00, true}, AttrCase{0x21, 0x00, true}, AttrCase{0x00, 0x00, true},
        AttrCase{0x20, 0x10, true}, AttrCase{0x21, 0x21, true},
        // hidden, system, directory only when their bit is asked for
        AttrCase{0x22, 0x21, false}, AttrCase{0x22, 0x02, true}, AttrCase{0x04, 0x21, false},
        AttrCase{0x04, 0x04, true}, AttrCase{0x10, 0x21, false}, AttrCase{0x10, 0x10, true},
        AttrCase{0x12, 0x10, false}, AttrCase{0x12, 0x12, true}, AttrCase{0x06, 0x04, false},
        AttrCase{0x06, 0x06, true}));

}  // namespace
