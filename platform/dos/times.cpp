#include "platform/dos/times.h"

#include <ctime>

namespace platform::dos {

std::uint32_t PackDateTime(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1980) return kEarliestTime;
  if (year > 2107) return kLatestTime;
  const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  const auto time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return date << 16 | time;
}

std::uint32_t PackTime(std::int64_t hostSeconds) {
  // Far outside the DOS range the host's calendar may not reach at all.
  constexpr std::int64_t kFar = std::int64_t{400} * 366 * 24 * 3600;
  if (hostSeconds < -kFar) return kEarliestTime;
  if (hostSeconds > kFar) return kLatestTime;
  const auto t = static_cast<std::time_t>(hostSeconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return hostSeconds < 0 ? kEarliestTime : kLatestTime;
  // A leap second (60) is still the same minute's last two seconds.
  const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return PackDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, second);
}

}  // namespace platform::dos
