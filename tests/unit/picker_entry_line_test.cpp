/*
 * Directory entries are turned into the text lines of the listing by picker::FormatEntry, and the
 * tests compare those lines character by character. Entry builds the input, Long and Short choose
 * the form and return a std::string, and Blanks turns the readable expected text into real blanks.
 * The long form has fixed columns for name, size, date, time and attribute letters, and the short
 * form holds the name alone. AttrLetters, which gives the four letters, is also tested by itself.
 */
#include "picker/entry_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/dos/attributes.h"
#include "tests/support/picker_fixture.h"

namespace {

using picker::DirEntry;
using picker::FormatEntry;
using platform::dos::kArchive;
using platform::dos::kDirectory;
using platform::dos::kHidden;
using platform::dos::kReadOnly;
using platform::dos::kSystem;
using platform::dos::kVolumeLabel;
using testsupport::DosTime;

DirEntry Entry(std::string_view name, std::string_view ext, std::int32_t size, std::uint32_t time,
               std::uint8_t attr) {
  // The empty braces clear the fields that are not set below, among them the list links.
  DirEntry e{};
  platform::Assign(e.Name, name);
  platform::Assign(e.Ext, ext);
  e.Size = size;
  e.Time = time;
  e.Attr = attr;
  return e;
}

// "·" in the expected texts stands for a blank.
std::string Blanks(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The dot is two bytes in UTF-8, so a match also steps over the second one. At the last byte
    // compare sees a shorter text and finds no match, so it does not read past the end.
    if (text.compare(i, 2, "\xC2\xB7") == 0) {
      out.push_back(' ');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string Long(const DirEntry& e) { return platform::ToStd(FormatEntry(e, true)); }
std::string Short(const DirEntry& e) { return platform::ToStd(FormatEntry(e, false)); }

// The name takes columns 1 to 12, the size is right-aligned in 13 to 20, the date fills 25 to 35,
// the time ends at 45 and the letters stand in 48 to 51. 14:05 is shown as 2:05p, while hour 0
// stays 0.
TEST(EntryLine, WorkedExamples) {
  const DirEntry home = Entry("HOME", "HHG", 945, DosTime(1980, 3, 7, 14, 5), kArchive);
  EXPECT_EQ(Long(home), Blanks("HOME.HHG·········945····Mar·07,1980·····2:05p·····A"));
  EXPECT_EQ(Short(home), "HOME.HHG    ");

  const DirEntry parent = Entry("..", "", 0, DosTime(1980, 12, 31, 0, 30), kDirectory);
  EXPECT_EQ(Long(parent), Blanks("..·············<DIR>····Dec·31,1980·····0:30a······"));
  EXPECT_EQ(Long(parent).size(), 51u);
}

// One entry and its long line, written with the dots that Blanks replaces.
struct LongCase {
  const char* what;
  DirEntry entry;
  const char* expected;
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.what; }

class EntryLineLong : public ::testing::TestWithParam<LongCase> {};

TEST_P(EntryLineLong, Formats) {
  EXPECT_EQ(Long(GetParam().entry), Blanks(GetParam().expected)) << GetParam().what;
}

// The date and time in the packed form, with fields beyond the calendar.
std::uint32_t Packed(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute) {
  // The year counts from 1980, so 10 means 1990 and 127 means 2107. Nothing is range-checked,
  // which lets a case pass month 0 or 13; the month has four bits, so 15 is the largest that does
  // not spill into the year. The seconds stay 0.
  return (((year << 9) | (month << 5) | day) << 16) | (hour << 11) | (minute << 5);
}

// The size field holds eight characters, so 123456789 is cut to 12345678. Hours above 12 lose 12
// and take p, so 13:00 gives 1:00p, and hour 12 is printed as 12:00a. A month without a name
// leaves out the name and the blank after it, which moves the rest of the line left.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryLineLong,
    ::testing::Values(
        LongCase{"no extension", Entry("LETTERS", "", 12, DosTime(1995, 6, 1, 9, 0), kArchive),
                 "LETTERS···········12····Jun·01,1995·····9:00a·····A"},
        LongCase{"nine digits keep the first eight",
                 Entry("BIG", "DAT", 123456789, DosTime(2001, 1, 2, 3, 4), kArchive),
                 "BIG.DAT·····12345678····Jan·02,2001·····3:04a·····A"},
        LongCase{"eight digits fill the field",
                 Entry("BIG", "DAT", 99999999, DosTime(2001, 1, 2, 3, 4), kArchive),
                 "BIG.DAT·····99999999····Jan·02,2001·····3:04a·····A"},
        LongCase{"a directory shows <DIR> whatever its size",
                 Entry("SUB", "", 4096, DosTime(2020, 2, 29, 23, 59), kDirectory),
                 "SUB············<DIR>····Feb·29,2020····11:59p······"},
        LongCase{"noon is a", Entry("A", "", 0, DosTime(1990, 5, 5, 12, 0), 0),
                 "A··················0····May·05,1990····12:00a······"},
        LongCase{"midnight is 0", Entry("A", "", 0, DosTime(1990, 5, 5, 0, 0), 0),
                 "A··················0····May·05,1990·····0:00a······"},
        LongCase{"13:00 is 1p", Entry("A", "", 0, DosTime(1990, 5, 5, 13, 0), kArchive | kReadOnly),
                 "A··················0····May·05,1990·····1:00p··R··A"},
        LongCase{
            "month 0 drops the month",
            Entry("A", "B", 7, Packed(10, 0, 7, 1, 5), kArchive | kSystem | kHidden | kReadOnly),
            "A.B················7····07,1990·····1:05a··RHSA"},
        LongCase{"month 13 drops the month", Entry("A", "B", 7, Packed(10, 13, 7, 1, 5), kReadOnly),
                 "A.B················7····07,1990·····1:05a··R···"},
        LongCase{"the last year of the field",
                 Entry("A", "B", 7, Packed(127, 12, 31, 23, 58), kHidden),
                 "A.B················7····Dec·31,2107····11:58p···H··"}),
    [](const auto& c) { return testsupport::CaseName(c.param.what); });

// 0, 13, 14 and 15 are the values of the four-bit month field that name no month. Three letters
// and a blank fall away, so 51 characters become 47.
TEST(EntryLine, MonthsOutsideTheCalendarGive47Characters) {
  for (unsigned month : {0u, 13u, 14u, 15u}) {
    EXPECT_EQ(Long(Entry("X", "", 1, Packed(0, month, 1, 0, 0), 0)).size(), 47u) << month;
  }
  for (unsigned month = 1; month <= 12; ++month) {
    EXPECT_EQ(Long(Entry("X", "", 1, Packed(0, month, 1, 0, 0), 0)).size(), 51u) << month;
  }
}

// Eight for the name, one for the dot and three for the extension make 12. Without an extension
// there is no dot, and blanks fill the rest. The zero time used here has month 0, which does not
// affect this form.
TEST(EntryLine, ShortFormIsAlwaysTwelveCharacters) {
  EXPECT_EQ(Short(Entry("ABCDEFGH", "HHG", 1, 0, kArchive)), "ABCDEFGH.HHG");
  EXPECT_EQ(Short(Entry("..", "", 0, 0, kDirectory)), "..          ");
  EXPECT_EQ(Short(Entry("SUB", "", 0, 0, kDirectory)), "SUB         ");
  EXPECT_EQ(Short(Entry("A", "B", 0, 0, kArchive)), "A.B         ");
}

// The places are R, H, S and A from left to right, and a missing attribute leaves a blank, so
// kHidden alone gives " H  ". The directory and volume label bits have no letter.
TEST(AttrLetters, EachLetterKeepsItsPlace) {
  const struct {
    std::uint8_t attr;
    const char* letters;
  } cases[] = {{0, "    "},
               {kDirectory, "    "},
               {kVolumeLabel, "    "},
               {kArchive, "   A"},
               {kArchive | kReadOnly, "R  A"},
               {kArchive | kSystem | kHidden | kReadOnly, "RHSA"},
               {kHidden, " H  "},
               {kSystem, "  S "},
               {kArchive | kDirectory | kVolumeLabel | kSystem | kHidden | kReadOnly, "RHSA"}};
  for (const auto& c : cases) {
    // The cast makes the message show a number; a std::uint8_t would be printed as a character.
    EXPECT_EQ(platform::ToStd(picker::AttrLetters(c.attr)), c.letters) << int(c.attr);
  }
}

}  // namespace
