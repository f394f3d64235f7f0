// The chosen file moved or replaced under a conversion. Each runs in a child
// process, since a step that finds its file gone ends the program with a
// run-time error.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "convert/conversion.h"
#include "tests/support/conversion_run.h"
#include "tests/support/goods_records.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace convert;
using testsupport::OneSofa;
using testsupport::RunConversion;
using testsupport::WriteHostFile;
namespace fs = std::filesystem;

class ConversionTest : public testsupport::WorkDirTest {};

// A chosen file whose own name is its backup's name (HOME.$HG in the
// working directory): keeping the earlier backup must not move the chosen
// file away from under the conversion.
TEST_F(ConversionTest, AChosenFileOfTheBackupsNameIsNotMovedAway) {
  const std::string source = OneSofa(kLayout102);
  Put("HOME.$HG", source);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto result = RunConversion(kPair103, "HOME.$HG");
    _exit(result.Loaded ? 0 : 50);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the conversion stopped with a run-time error";
  EXPECT_TRUE(fs::exists(Path("HOME.$HG"))) << "the chosen file is gone from its name";
  EXPECT_EQ(Entries(), std::set<std::string>{"HOME.$HG"});
}

// The chosen file replaced by another before the rewrite: run-time error 2,
// the file now at the path untouched, nothing left behind.
TEST_F(ConversionTest, AFileReplacedBeforeTheRewriteStopsWithNothingTouched) {
  Put("HOME.HHG", OneSofa(kLayout102));
  const std::string replacement = "another file of the same name";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Conversion c;
    c.Pair = &kPair103;
    platform::Assign(c.FileName, "HOME.HHG");
    if (!CheckFile(c) || !LoadFile(c)) _exit(50);
    WriteHostFile(Path("NEW"), replacement);
    fs::rename(Path("NEW"), Path("HOME.HHG"));
    WriteConverted(c);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(Get("HOME.HHG"), replacement);
  EXPECT_EQ(Entries(), std::set<std::string>{"HOME.HHG"});
}

}  // namespace
