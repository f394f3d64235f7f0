#pragma once
// What the directory benchmarks share: a temporary directory filled with
// entries, the plain readdir plus stat walk and the bare find-service count
// they are measured beside, and the best of a few timed rounds.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos/dos.h"

namespace bench {

// The best of a few rounds of the body, in milliseconds.
template <typename F>
double Best(int rounds, F&& body) {
  using Clock = std::chrono::steady_clock;
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const Clock::time_point start = Clock::now();
    body();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

// A new directory from a mkdtemp template (ending in XXXXXX); ends the
// program when it cannot be made.
inline std::string MakeTempDir(std::string pattern) {
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return pattern;
}

// A directory, or a file holding "HHG"; ends the program when it cannot be made.
inline void MakeEntry(const std::string& path, bool directory) {
  if (directory ? mkdir(path.c_str(), 0755) == 0 : [&] {
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        return fd >= 0 && write(fd, "HHG", 3) == 3 && close(fd) == 0;
      }()) {
    return;
  }
  std::perror(path.c_str());
  std::exit(1);
}

// What any program must do to list the directory: read it and stat each entry.
inline long PlainWalk(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  long bytes = 0;
  while (dirent* e = readdir(dir)) {
    struct stat st {};
    if (fstatat(dirfd(dir), e->d_name, &st, 0) == 0) bytes += st.st_size;
  }
  closedir(dir);
  return bytes;
}

// The find service alone over a search, entries counted only.
inline long FindCount(const std::string& search, std::uint8_t attr) {
  namespace dos = platform::dos;
  dos::SearchRec rec;
  long found = 0;
  for (int r = dos::FindFirst(search, attr, rec); r == dos::kOk; r = dos::FindNext(rec)) ++found;
  return found;
}

}  // namespace bench
