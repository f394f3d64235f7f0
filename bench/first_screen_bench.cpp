// The time from the start of convert103 to the last byte of its first full
// screen on a directory of 65,535 files, beside the same for nnn (a terminal
// file manager that also reads the status of every entry) when it is
// installed: each program in a terminal of 80 x 25 (a pty), the two in turn
// in every round, so that a disturbance of the machine falls on both alike.
// Prints the min and the median of each and their ratios.
//   first_screen_bench [convert103 [other program]]
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_dirs.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFiles = 65535;
constexpr int kRounds = 9;
constexpr int kQuietMs = 150;  // no output for this long: the screen is complete
constexpr int kLongestWaitMs = 20000;

struct Program {
  std::string Name;
  std::string Path;
  std::string Marker;  // text of the first screen's last lines
  std::vector<double> Ms;
};

// One run: the milliseconds from the start to the last byte before the
// terminal went quiet after showing the marker; NaN when it never showed.
double TimeToFirstScreen(const Program& program, const std::string& dir) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  const Clock::time_point start = Clock::now();
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return NAN;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("PWD", dir.c_str(), 1);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execlp(program.Path.c_str(), program.Path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string output;
  bool seen = false;
  Clock::time_point last = start;
  char buffer[1 << 16];
  for (;;) {
    pollfd in{master, POLLIN, 0};
    if (poll(&in, 1, seen ? kQuietMs : kLongestWaitMs) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    last = Clock::now();
    if (!seen) {
      output.append(buffer, static_cast<std::size_t>(n));
      seen = output.find(program.Marker) != std::string::npos;
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(master);
  return seen ? std::chrono::duration<double, std::milli>(last - start).count() : NAN;
}

bool Complete(const Program& p) {
  return std::none_of(p.Ms.begin(), p.Ms.end(), [](double ms) { return std::isnan(ms); });
}

double Min(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // The programs run in the directory made below: a path is made absolute.
  const std::filesystem::path here = std::filesystem::absolute(argv[0]).parent_path();
  const std::filesystem::path given = argc > 1 ? argv[1] : here / ".." / "convert103";
  const std::string ours = std::filesystem::absolute(given);
  std::vector<Program> programs = {{"convert103", ours, "F00006", {}},
                                   {"nnn", argc > 2 ? argv[2] : "nnn", "F000", {}}};

  std::printf("creating %d files...\n", kFiles);
  const std::string dir = bench::MakeTempDir("/tmp/fsXXXXXX");
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/F%05d.HHG", i);
    bench::MakeEntry(dir + name, false);
  }
  for (int round = 0; round < kRounds; ++round) {
    for (Program& p : programs) p.Ms.push_back(TimeToFirstScreen(p, dir));
  }
  std::printf("first full screen, %d files, %d rounds in turn:\n", kFiles, kRounds);
  for (const Program& p : programs) {
    if (!Complete(p)) {
      std::printf("  %-12s did not show its first screen (not installed?)\n", p.Name.c_str());
      continue;
    }
    std::printf("  %-12s min %7.1f ms  median %7.1f ms\n", p.Name.c_str(), Min(p.Ms), Median(p.Ms));
  }
  const Program& first = programs[0];
  const Program& other = programs[1];
  if (Complete(first) && Complete(other)) {
    std::printf("  %s / %s: min %.2f  median %.2f\n", first.Name.c_str(), other.Name.c_str(),
                Min(first.Ms) / Min(other.Ms), Median(first.Ms) / Median(other.Ms));
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
