/*
 * Checks how the text of the ESCDELAY setting becomes a delay in milliseconds, with one named case
 * per setting run through a single parameterised test.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/terminal/esc_delay.h"

namespace {

using platform::terminal::EscDelayMs;
using platform::terminal::kDefaultEscDelayMs;

struct DelayCase {
  const char* Name;
  const char* Setting;  // nullptr: ESCDELAY unset
  int Ms;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DelayCase.
void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.Name; }

class EscDelay : public testing::TestWithParam<DelayCase> {};

TEST_P(EscDelay, FollowsTheSettingWithinItsRange) {
  EXPECT_EQ(EscDelayMs(GetParam().Setting), GetParam().Ms);
}

// Whole numbers from 1 to 10000 are taken. Others fall back to the default and are not clamped:
// 10001 does not become 10000. Huge has 20 digits, more than 64 bits hold, so an overflow must not
// wrap into the range. Names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Settings, EscDelay,
    testing::Values(DelayCase{"Unset", nullptr, kDefaultEscDelayMs},
                    DelayCase{"Empty", "", kDefaultEscDelayMs}, DelayCase{"SlowLink", "200", 200},
                    DelayCase{"Shortest", "1", 1}, DelayCase{"Longest", "10000", 10000},
                    DelayCase{"LeadingZeros", "0050", 50},
                    DelayCase{"Zero", "0", kDefaultEscDelayMs},
                    DelayCase{"OverTheLimit", "10001", kDefaultEscDelayMs},
                    DelayCase{"Huge", "99999999999999999999", kDefaultEscDelayMs},
                    DelayCase{"Negative", "-5", kDefaultEscDelayMs},
                    DelayCase{"Fraction", "2.5", kDefaultEscDelayMs},
                    DelayCase{"Words", "fast", kDefaultEscDelayMs},
                    DelayCase{"TrailingBlank", "100 ", kDefaultEscDelayMs}),
    [](const testing::TestParamInfo<DelayCase>& p) { return std::string(p.param.Name); });

}  // namespace
