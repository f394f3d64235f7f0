#pragma once
// What the program benchmarks share: a generated file of household goods,
// and runs of a built program, timed, with their peak memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/hhg_shapes.h"

namespace bench {

// A generated file of household records; false when it could not be written.
inline bool WriteGoodsFile(const std::string& path, std::int64_t records) {
  hhggen::ShapeOptions o;
  o.Records = records;
  o.TheTexts = hhggen::Texts::Household;
  return hhggen::WriteGenerated(path, o);
}

struct Measure {
  double Seconds = 0;
  long PeakKiB = 0;
  int Status = -1;
};

// Runs the program with standard output to /dev/null, or to a pipe this
// process drains; its time and peak resident memory.
inline Measure Run(const std::vector<std::string>& words, bool toPipe = false) {
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  int fds[2] = {-1, -1};
  if (toPipe && pipe(fds) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = toPipe ? fds[1] : open("/dev/null", O_WRONLY);
    dup2(out, 1);
    if (toPipe) close(fds[0]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (toPipe) {
    close(fds[1]);
    std::vector<char> buffer(1 << 16);
    while (read(fds[0], buffer.data(), buffer.size()) > 0) {
    }
    close(fds[0]);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Measure m;
  m.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.PeakKiB = usage.ru_maxrss;
  m.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return m;
}

// The fastest of a few runs; ends the benchmark when one fails.
inline Measure BestRun(const std::vector<std::string>& words, int rounds, bool toPipe = false) {
  Measure best;
  best.Seconds = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const Measure m = Run(words, toPipe);
    if (m.Status != 0) {
      std::fprintf(stderr, "%s ended with %d\n", words[0].c_str(), m.Status);
      std::exit(1);
    }
    if (m.Seconds < best.Seconds) best = m;
  }
  return best;
}

}  // namespace bench
