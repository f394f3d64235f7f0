/*
 * Checks strings kept as a length byte and a fixed capacity of characters: they can be overlaid on
 * raw bytes, and writing or viewing them stays within the capacity.
 */
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

using platform::Append;
using platform::Assign;
using platform::String;
using platform::View;

TEST(Strings, LayoutIsLengthByteThenCapacity) {
  static_assert(sizeof(String<20>) == 21);
  static_assert(sizeof(String<35>) == 36);
  static_assert(alignof(String<8>) == 1);
  unsigned char bytes[11] = {3, 'A', 'B', 'C', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  String<10> s;
  std::memcpy(&s, bytes, sizeof bytes);
  EXPECT_EQ(View(s), "ABC");
}

TEST(Strings, AssignAndAppendCutToCapacity) {
  struct Case {
    std::string_view first, then, expected;
  };
  const Case cases[] = {
      {"", "", ""},
      {"ABC", "", "ABC"},
      {"ABCDE", "", "ABCDE"},
      {"ABCDEFG", "", "ABCDE"},
      {"AB", "CD", "ABCD"},
      {"AB", "CDEF", "ABCDE"},
      {"ABCDE", "F", "ABCDE"},
  };
  for (const Case& c : cases) {
    String<5> s;
    Assign(s, c.first);
    Append(s, c.then);
    EXPECT_EQ(View(s), c.expected) << c.first << " + " << c.then;
  }
}

TEST(Strings, DamagedLengthByteNeverReadsPastCapacity) {
  String<4> s;
  Assign(s, "WXYZ");
  // View takes the smaller of 200 and the capacity 4, and Append must likewise find no room left.
  s.Len = 200;
  EXPECT_EQ(View(s), "WXYZ");
  Append(s, "Q");
  EXPECT_EQ(View(s), "WXYZ");
}

TEST(Strings, AssignFromItsOwnTextIsSafe) {
  String<10> s;
  Assign(s, "HELLO");
  // The source starts one byte into the target's own text, so the copy must cope with overlap.
  Assign(s, View(s).substr(1));
  EXPECT_EQ(View(s), "ELLO");
}
