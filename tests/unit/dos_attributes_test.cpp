/*
 * Checks how a host file's mode, owner and group turn into DOS attribute bits. A table row becomes
 * one run of the parameterised test, which asks IsReadOnly for the write decision and then hands
 * AttrOf the row's expected answer, not the computed one, so that the two functions are judged
 * apart. A separate test covers directories and special files, where the type decides.
 */
#include "platform/dos/attributes.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace dos = platform::dos;

namespace {

struct WriteCase {
  const char* What;
  mode_t Mode;
  uid_t Owner;
  gid_t Group;
  uid_t User;
  bool ReadOnly;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a row. The stream goes
// back to decimal after the mode because the ids that follow would otherwise come out in octal.
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << "mode " << std::oct << std::showbase << c.Mode << std::dec << std::noshowbase << ", owner "
      << c.Owner << ":" << c.Group << ", user " << c.User;
}

class ReadOnlyFile : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ReadOnlyFile, WhenNoWriteBitOrTheUserMayNotWrite) {
  const WriteCase& c = GetParam();
  dos::HostUser user;
  user.Uid = c.User;
  // Both groups matter to the table: 27 makes the user a group member, and 100 is also the group
  // of the rows where user 1000 is the owner. With mode 0464 the group may write, yet the owner's
  // digit 4 has no write bit, so the file is read-only.
  user.Groups = {100, 27};
  EXPECT_EQ(dos::IsReadOnly(c.Mode, c.Owner, c.Group, user), c.ReadOnly)
      << std::oct << c.Mode << " owner " << c.Owner << " user " << c.User;
  const std::uint8_t attr = dos::AttrOf("FILE", S_IFREG | c.Mode, c.ReadOnly);
  EXPECT_EQ(attr, c.ReadOnly ? 0x21 : 0x20);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadOnlyFile,
                         ::testing::Values(
                             // the owner goes by the owner's bit
                             WriteCase{"OwnerWithTheOwnersBit", 0644, 1000, 100, 1000, false},
                             WriteCase{"OwnerWithoutAnyWriteBit", 0444, 1000, 100, 1000, true},
                             WriteCase{"OwnerWithTheGroupsBitOnly", 0464, 1000, 100, 1000, true},
                             // a member of the file's group by the group's bit
                             WriteCase{"GroupMemberWithTheGroupsBit", 0664, 2000, 27, 1000, false},
                             WriteCase{"GroupMemberWithTheOwnersBitOnly", 0644, 2000, 27, 1000,
                                       true},
                             // everybody else by the others' bit
                             WriteCase{"OtherWithTheOthersBit", 0646, 2000, 5, 1000, false},
                             WriteCase{"OtherWithoutTheOthersBit", 0664, 2000, 5, 1000, true},
                             // the superuser may write anything with a write bit, but a file
                             // without any is read-only for the superuser too
                             WriteCase{"SuperuserWithAWriteBit", 0600, 1000, 100, 0, false},
                             WriteCase{"SuperuserWithoutAnyWriteBit", 0004, 1000, 100, 0, true},
                             WriteCase{"SuperusersOwnFileWithoutAnyWriteBit", 0444, 0, 0, 0, true}),
                         [](const auto& c) { return std::string(c.param.What); });

TEST(Attributes, DirectoryIsExactly0x10AndAnythingElseIsSystem) {
  EXPECT_EQ(dos::AttrOf("DATA", S_IFDIR | 0555, true), dos::kDirectory);
  EXPECT_EQ(dos::AttrOf("PIPE", S_IFIFO | 0666, false), dos::kSystem);
  EXPECT_EQ(dos::AttrOf("TTY", S_IFCHR | 0666, false), dos::kSystem);
  EXPECT_EQ(dos::AttrOf("SOCK", S_IFSOCK | 0777, false), dos::kSystem);
  EXPECT_EQ(dos::AttrOf(".pipe", S_IFIFO | 0666, false), dos::kSystem | dos::kHidden);
}

}  // namespace
