#include "convert/backup_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/errors.h"
#include "tests/support/temp_dir.h"

namespace {

namespace dos = platform::dos;
namespace fs = std::filesystem;
using convert::BackupNames;
using convert::FindBackupEntries;
using testsupport::WriteHostFile;

TEST(BackupNames, AreTheGAndOneToNineInAnyCase) {
  const struct {
    const char* Name;
    bool Backup;
  } cases[] = {{"HOME.$HG", true},  {"home.$hg", true},  {"Home.$H1", true},   {"HOME.$H9", true},
               {"HOME.$H0", false}, {"HOME.$HX", false}, {"HOME.HHG", false},  {".$HG", true},
               {"$HG", false},      {"HOME.$$$", false}, {".HOME.$$$1", false}};
  for (const auto& c : cases) EXPECT_EQ(convert::IsBackupName(c.Name), c.Backup) << c.Name;
  EXPECT_EQ(convert::BackupNamesOf("A.$HG"),
            (std::vector<std::string>{"A.$HG", "A.$H1", "A.$H2", "A.$H3", "A.$H4", "A.$H5", "A.$H6",
                                      "A.$H7", "A.$H8", "A.$H9"}));
}

// Names are found whatever their letter case; a name that exists as it is
// is found as it is. Another program's change is seen at once.
TEST(BackupEntries, AreFoundIgnoringCase) {
  testsupport::TempDir dir;
  const dos::OwnedFd d(dos::OpenDirectory(dir.Path));
  BackupNames known;
  for (const char* name : {"home.$h1", "HOME.$HG", "home.$hg"}) WriteHostFile(dir / name, "");
  const std::vector<std::string> names{"HOME.$HG", "HOME.$H1", "HOME.$H2", "HOME.$H3"};
  EXPECT_EQ(FindBackupEntries(known, d.Value, names),
            (std::vector<std::string>{"HOME.$HG", "home.$h1", "", ""}));
  WriteHostFile(dir / "Home.$H2", "");
  EXPECT_EQ(dos::RenameExclusiveAt(d.Value, "HOME.$HG", "HOME.$H3"), dos::kOk);
  EXPECT_EQ(FindBackupEntries(known, d.Value, names),
            (std::vector<std::string>{"home.$hg", "home.$h1", "Home.$H2", "HOME.$H3"}));
  EXPECT_EQ(dos::RenameExclusiveAt(d.Value, "home.$hg", "x"), dos::kOk);
  fs::remove(dir / "home.$h1");
  EXPECT_EQ(FindBackupEntries(known, d.Value, names),
            (std::vector<std::string>{"", "", "Home.$H2", "HOME.$H3"}));
}

// The owner's own changes, a rotation and a replacement over a backup's
// name, keep the memory valid and true, so the directory is not read again
// for them; another program's change after them is seen. The hidden name
// the replacement passed through is never among the names found.
TEST(BackupEntries, StayTrueAcrossTheOwnersChanges) {
  testsupport::TempDir dir;
  const dos::OwnedFd d(dos::OpenDirectory(dir.Path));
  WriteHostFile(dir / "HOME.$HG", "old");
  WriteHostFile(dir / "HOME.HHG", "file");
  BackupNames known;
  const std::vector<std::string> names{"HOME.$HG", "HOME.$H1", "HOME.$H2"};
  EXPECT_EQ(FindBackupEntries(known, d.Value, names),
            (std::vector<std::string>{"HOME.$HG", "", ""}));
  dos::BoundFile chosen;
  ASSERT_EQ(dos::BindHostPath(chosen, dir / "HOME.HHG"), dos::kOk);
  EXPECT_EQ(convert::FreeBackupName(known, d.Value, "HOME.$HG", chosen), "HOME.$HG");
  EXPECT_TRUE(known.Valid);
  EXPECT_EQ(FindBackupEntries(known, d.Value, names),
            (std::vector<std::string>{"", "HOME.$H1", ""}));

  dos::BoundFile b;
  ASSERT_EQ(dos::BindHostPath(b, dir / "HOME.$H1"), dos::kOk);
  dos::NewFile n;
  ASSERT_EQ(dos::CreateNewFile(n, b.Directory.Value, b.Name, 1), dos::kOk);
  ASSERT_EQ(dos::WriteBlock(n.Out, "new", 3), 3u);
  const bool made = dos::ReplaceBoundFile(n, b) == dos::kOk;
  ASSERT_TRUE(made);
  convert::NoteNewFile(known, n, b.Name, made);
  EXPECT_TRUE(known.Valid);
  EXPECT_EQ(FindBackupEntries(known, d.Value, names),
            (std::vector<std::string>{"", "HOME.$H1", ""}));

  WriteHostFile(dir / "home.$h2", "another program's");
  EXPECT_EQ(FindBackupEntries(known, d.Value, names),
            (std::vector<std::string>{"", "HOME.$H1", "home.$h2"}));
  EXPECT_EQ(testsupport::NamesIn(dir.Path),
            (std::set<std::string>{"HOME.HHG", "HOME.$H1", "home.$h2"}));
}

}  // namespace
