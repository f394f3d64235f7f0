#pragma once
// Running conversions in tests: a headless console that notes each message
// window it is shown while the program waits for a key, and the steps of one
// conversion as the main loop runs them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion.h"
#include "platform/headless_console.h"

namespace testsupport {

struct MessageConsole : platform::console::HeadlessConsole {
  std::vector<std::string> Messages;  // the text inside each window shown
  void Present(const platform::console::Screen& screen) override;
};

// A new heap of the budget, a fresh message console as the back end, and
// the kit's and the colour module's start-up.
MessageConsole& StartConverter(std::size_t heapBudget = std::size_t{1} << 28,
                               bool monochrome = false);
MessageConsole& Console();

struct RunResult {
  bool Checked = false;
  bool Loaded = false;
  std::vector<std::string> Messages;
};

// CheckFile, LoadFile, and when both give true BackupFile and
// WriteConverted; every message is answered with a key.
RunResult RunConversion(const convert::ConversionPair& pair, std::string_view fileName);

}  // namespace testsupport
