#pragma once
// Packed DOS date and time: the date in the high 16 bits (bits 15-9 year
// minus 1980, 8-5 month, 4-0 day), the time in the low 16 bits (bits 15-11
// hours, 10-5 minutes, 4-0 seconds divided by 2).
#include <cstdint>

namespace platform::dos {

constexpr std::uint32_t kEarliestTime = 0x00210000;  // 1 January 1980, 0:00:00
constexpr std::uint32_t kLatestTime = 0xFF9FBF7D;    // 31 December 2107, 23:59:58

// Packs a host time (seconds since the epoch) as a local DOS date and time,
// clamped to 1 January 1980 0:00:00 .. 31 December 2107 23:59:58.
std::uint32_t PackTime(std::int64_t hostSeconds);

// Packs a calendar date and time (seconds cut to even), clamped the same way.
std::uint32_t PackDateTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace platform::dos
