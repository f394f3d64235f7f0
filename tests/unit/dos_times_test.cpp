/*
 * Checks how PackTime turns seconds since 1970 into a packed DOS date and time. A table run in UTC
 * covers both ends of the range and the rounding; a second test moves the zone. TZ is
 * process-wide, so the fixture sets it before and after each test.
 */
#include "platform/dos/times.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

namespace dos = platform::dos;

namespace {

// timegm ignores TZ, so the instant is the same whichever zone a test has set.
std::int64_t Utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return timegm(&tm);
}

class PackedTime : public ::testing::Test {
 protected:
  void SetUp() override { UseZone("UTC0"); }
  void TearDown() override { UseZone("UTC0"); }
  static void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
};

struct TimeCase {
  std::int64_t Seconds;
  // Date in the high word, time in the low: 2024-02-29 gives 44<<9 | 2<<5 | 29 = 0x585D, 13:45:31
  // gives 13<<11 | 45<<5 | 15 = 0x6DAF.
  std::uint32_t Packed;
};

TEST_F(PackedTime, ClampsToTheDosRangeAndHalvesTheSeconds) {
  const TimeCase cases[] = {
      {Utc(1979, 12, 31, 23, 59, 59), 0x00210000},
      {Utc(1970, 1, 1, 0, 0, 0), 0x00210000},
      {Utc(1980, 1, 1, 0, 0, 0), 0x00210000},
      {Utc(1980, 1, 1, 0, 0, 1), 0x00210000},  // odd seconds round down
      {Utc(1980, 1, 1, 0, 0, 3), 0x00210001},
      {Utc(2024, 2, 29, 13, 45, 31), 0x585D6DAF},
      {Utc(2107, 12, 31, 23, 59, 58), 0xFF9FBF7D},
      {Utc(2107, 12, 31, 23, 59, 59), 0xFF9FBF7D},
      {Utc(2108, 1, 1, 0, 0, 0), 0xFF9FBF7D},
      {Utc(3000, 6, 1, 12, 0, 0), 0xFF9FBF7D},
      {std::numeric_limits<std::int64_t>::min(), 0x00210000},
      {std::numeric_limits<std::int64_t>::max(), 0xFF9FBF7D},
  };
  for (const TimeCase& c : cases) {
    EXPECT_EQ(dos::PackTime(c.Seconds), c.Packed) << c.Seconds;
  }
}

TEST_F(PackedTime, IsLocalTime) {
  UseZone("EST5");
  // 1980-01-01 03:00 UTC is still 1979 five hours west
  EXPECT_EQ(dos::PackTime(Utc(1980, 1, 1, 3, 0, 0)), dos::kEarliestTime);
  // 18:45:31 UTC is 13:45:31 local here, hence the value the UTC table has for 13:45:31.
  EXPECT_EQ(dos::PackTime(Utc(2024, 2, 29, 18, 45, 31)), 0x585D6DAFu);
}

}  // namespace
