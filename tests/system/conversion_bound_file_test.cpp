// The chosen file moved or replaced under a conversion. Each runs in a child
// process, since a step that finds its file gone ends the program with a
// run-time error.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "convert/conversion.h"
#include "convert/conversion_steps.h"
#include "platform/runtime_error.h"
#include "tests/support/child_run.h"
#include "tests/support/conversion_run.h"
#include "tests/support/goods_records.h"
#include "tests/support/pairs.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace convert;
using testsupport::InChild;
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
  const int code =
      InChild([] { return RunConversion(testsupport::kPair103, "HOME.$HG").Loaded ? 0 : 50; });
  ASSERT_NE(code, -1);
  EXPECT_EQ(code, 0) << "the conversion stopped with a run-time error";
  EXPECT_EQ(Get("HOME.$HG"), OneSofa(kLayout103)) << "the chosen file is gone from its name";
  EXPECT_EQ(Get("HOME.$H1"), source);
  EXPECT_EQ(Entries(), (std::set<std::string>{"HOME.$HG", "HOME.$H1"}));
}

// The chosen file replaced by another before the rewrite: run-time error 2,
// the file now at the path untouched, nothing left behind.
TEST_F(ConversionTest, AFileReplacedBeforeTheRewriteStopsWithNothingTouched) {
  Put("HOME.HHG", OneSofa(kLayout102));
  const std::string replacement = "another file of the same name";
  const int code = InChild([&] {
    ConversionRequest request;
    request.Pair = &testsupport::kPair103;
    platform::Assign(request.Source.FileName, "HOME.HHG");
    Conversion c(request);
    if (!CheckFile(c) || !LoadFile(c)) return 50;
    WriteHostFile(Path("NEW"), replacement);
    fs::rename(Path("NEW"), Path("HOME.HHG"));
    WriteConverted(c);
    return 0;
  });
  ASSERT_NE(code, -1);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(Get("HOME.HHG"), replacement);
  EXPECT_EQ(Entries(), std::set<std::string>{"HOME.HHG"});
}

// The same while run-time errors are trapped, as in a run over named files:
// the conversion gives up with the error in its outcome, the program goes
// on, and a later conversion starts afresh.
TEST_F(ConversionTest, AFileReplacedWhileTrappedIsAnOutcomeAndTheNextFileConverts) {
  Put("HOME.HHG", OneSofa(kLayout102));
  Put("NEXT.HHG", OneSofa(kLayout102));
  const std::string replacement = "another file of the same name";
  const int code = InChild([&] {
    platform::TrapRunErrors(true);
    ConversionRequest request;
    request.Pair = &testsupport::kPair103;
    request.Show = nullptr;
    platform::Assign(request.Source.FileName, "HOME.HHG");
    Conversion c(request);
    if (!CheckFile(c) || !LoadFile(c)) return 50;
    WriteHostFile(Path("NEW"), replacement);
    fs::rename(Path("NEW"), Path("HOME.HHG"));
    WriteConverted(c);
    if (!platform::RunErrorTrapped()) return 51;
    const platform::TrappedError error = platform::TakeTrappedError();
    if (error.Code != 2) return 52;
    ConversionRequest nextRequest;
    nextRequest.Pair = &testsupport::kPair103;
    nextRequest.Show = nullptr;
    platform::Assign(nextRequest.Source.FileName, "NEXT.HHG");
    const Outcome outcome = ConvertFile(nextRequest);
    if (outcome.Reached != kConverted || outcome.RunTimeError != 0) return 53;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Get("HOME.HHG"), replacement);
  EXPECT_EQ(Get("NEXT.HHG"), OneSofa(kLayout103));
  EXPECT_EQ(Entries(), (std::set<std::string>{"HOME.HHG", "NEXT.HHG", "NEXT.$HG"}));
}

}  // namespace
