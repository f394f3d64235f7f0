#include "platform/dos/replace.h"

#include <gtest/gtest.h>

#include <string>

// The hidden file of a rewrite is a dot-name with the DOS temporary
// extension, so it can never be a user's own file or listed by the picker.
TEST(ReplacementName, HiddenBesideTheChosenFile) {
  const std::string longDir = "C:\\" + std::string(64, 'D') + "\\";  // 68 characters
  struct Case {
    std::string name, expected;
  };
  const Case cases[] = {
      {"C:\\DATA\\HOME.HHG", "C:\\DATA\\.HOME.$$$"},
      {"C:\\DATA\\home", "C:\\DATA\\.HOME.$$$"},
      {"HOME.HHG", ".HOME.$$$"},
      {"C:HOME.HHG", "C:.HOME.$$$"},
      {"DATA/HOME.HHG", "DATA/.HOME.$$$"},  // the other separator DOS takes
      {longDir + "ABCDEFGH.HHG", longDir + ".$$$"},
      {longDir + "ABC.HHG", longDir + ".ABC.$$$"},
  };
  for (const Case& c : cases) {
    const std::string hidden = platform::dos::ReplacementName(c.name);
    EXPECT_EQ(hidden, c.expected) << c.name;
    EXPECT_LE(hidden.size(), 79u) << c.name;
  }
}
