/*
 * Checks the wrapping of a message into lines of a given width, using a table of texts with the
 * exact lines expected. The same notice is wrapped at several widths to show where the breaks
 * move.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/terminal/word_wrap.h"

namespace {

using platform::terminal::WrapWords;
using Lines = std::vector<std::string>;

// 72 characters long, so width 72 just holds it and 71 pushes the last word down.
const char kNotice[] = "needs a terminal of at least 80 x 24 (this one is 60 x 20); Ctrl-C quits";

struct WrapCase {
  const char* Name;
  const char* Text;
  int Width;
  Lines Expected;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.Name; }

class WordWrap : public testing::TestWithParam<WrapCase> {};

TEST_P(WordWrap, BreaksAtSpacesAndCutsOnlyWordsWiderThanALine) {
  const WrapCase& c = GetParam();
  const Lines lines = WrapWords(c.Text, c.Width);
  EXPECT_EQ(lines, c.Expected);
  // Once the lines match, this also catches an expected line in the table that is too wide.
  for (const std::string& line : lines) {
    EXPECT_LE(static_cast<int>(line.size()), c.Width) << line;
  }
}

// The rest of a cut word is an ordinary line start: "abcde f" at width 4 gives "abcd", then "e"
// still has room for "f". A width of 0 or less gives no lines.
const WrapCase kCases[] = {
    {"NoticeFitsOneLine", kNotice, 72, {kNotice}},
    {"NoticeOneShort",
     kNotice,
     71,
     {"needs a terminal of at least 80 x 24 (this one is 60 x 20); Ctrl-C", "quits"}},
    {"NoticeAtSixty",
     kNotice,
     60,
     {"needs a terminal of at least 80 x 24 (this one is 60 x 20);", "Ctrl-C quits"}},
    {"NoticeAtTwenty",
     kNotice,
     20,
     {"needs a terminal of", "at least 80 x 24", "(this one is 60 x", "20); Ctrl-C quits"}},
    {"WordExactlyTheWidth", "abc defg hi", 4, {"abc", "defg", "hi"}},
    {"WordWiderThanALineIsCut", "ab terminal x", 4, {"ab", "term", "inal", "x"}},
    {"CutWordAMultipleOfTheWidth", "abcdef gh", 3, {"abc", "def", "gh"}},
    {"RestOfACutWordTakesTheNextWord", "abcde f", 4, {"abcd", "e f"}},
    {"OneColumn", "ab c", 1, {"a", "b", "c"}},
    {"RunsOfSpacesAreOneBreak", "  a   b  ", 3, {"a b"}},
    {"Empty", "", 10, {}},
    {"NoWidth", "a b", 0, {}},
    {"NegativeWidth", "a b", -3, {}},
};

INSTANTIATE_TEST_SUITE_P(Texts, WordWrap, testing::ValuesIn(kCases));

}  // namespace
