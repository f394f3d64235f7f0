#include "program/options/option_scan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum : int { kAs = 256, kJson };

constexpr option kLongs[] = {{"as", required_argument, nullptr, kAs},
                             {"json", no_argument, nullptr, kJson},
                             {"help", no_argument, nullptr, 'h'},
                             {nullptr, 0, nullptr, 0}};

const char* ValueName(int) { return "VERSION"; }

constexpr options::OptionTable kTable = {kLongs, "h", ValueName};

// Every option and operand met, as "--as=1.03", "-h", "FILE", or the
// problem that ended the scan.
std::vector<std::string> Scanned(std::vector<const char*>& argv) {
  std::vector<std::string> met;
  options::OptionScan scan = options::StartScan(int(argv.size() - 1), argv.data(), kTable);
  for (options::OptionMet m = options::NextOption(scan); m.Code != options::kEnd;
       m = options::NextOption(scan)) {
    if (m.Code == options::kRefused) return {m.Problem};
    met.push_back(m.Code == options::kOperand ? m.Value
                  : m.Code == kAs             ? std::string("--as=") + m.Value
                  : m.Code == kJson           ? "--json"
                                              : "-h");
  }
  return met;
}

// The operands come back in their places among the options, the caller's
// argv stays as it was, and POSIXLY_CORRECT (which would end the options
// at the first operand) changes nothing.
TEST(OptionScan, GivesEveryArgumentInItsPlaceAndLeavesArgvAsItWas) {
  for (const bool posix : {false, true}) {
    if (posix) setenv("POSIXLY_CORRECT", "1", 1);
    std::vector<const char*> argv{"hhgdump", "b.hhg", "--js", "-",  "--as",
                                  "1.03",    "a.hhg", "--",   "-h", nullptr};
    const std::vector<const char*> before = argv;
    EXPECT_EQ(Scanned(argv),
              (std::vector<std::string>{"b.hhg", "--json", "-", "--as=1.03", "a.hhg", "-h"}));
    EXPECT_EQ(argv, before);
    unsetenv("POSIXLY_CORRECT");
  }
}

}  // namespace
