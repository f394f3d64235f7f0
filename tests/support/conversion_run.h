#pragma once
// Running conversions in tests: a headless console that notes each message
// window it is shown while the program waits for a key, the steps of one
// conversion as the main loop runs them, and a fixture that runs them in a
// directory of its own.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion.h"
#include "platform/headless_console.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

struct MessageConsole : platform::console::HeadlessConsole {
  std::vector<std::string> Messages;  // the text inside each window shown
  void Present(const platform::console::Screen& screen) override;
};

// A new heap of the budget, con as the back end on a cleared screen, and
// the modules' start-up.
void StartConverter(platform::console::HeadlessConsole& con, std::size_t heapBudget);
// The same with a fresh message console as the back end, which Console() gives.
void StartConverter(std::size_t heapBudget = std::size_t{1} << 28);
MessageConsole& Console();

struct RunResult {
  bool Checked = false;
  bool Loaded = false;
  convert::Outcome Outcome;
  std::vector<std::string> Messages;
};

// Keys that answer the messages of one conversion (at most two).
void PushAnswers();

// ConvertFile on the name; every message is answered with a key.
RunResult RunConversion(const convert::ConversionPair& pair, std::string_view fileName);

// Conversions run in the directory WORK of a fresh temporary directory, the
// working directory for the test, with the converter started; files are
// chosen by name there unless a test says otherwise.
class WorkDirTest : public testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<ScopedCwd> cwd;
  std::string work;

  void SetUp() override;
  // Host path of a name in WORK.
  std::string Path(const std::string& name) const { return work + "/" + name; }
  // Writes and reads a file in WORK.
  void Put(const std::string& name, const std::string& bytes) { WriteHostFile(Path(name), bytes); }
  std::string Get(const std::string& name) const { return ReadHostFile(Path(name)); }
  // The names in WORK.
  std::set<std::string> Entries() const { return NamesIn(work); }
};

}  // namespace testsupport
