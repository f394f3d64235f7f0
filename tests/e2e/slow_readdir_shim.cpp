// Preloaded into a program under test (LD_PRELOAD): every read of an entry
// of the directory HHG_SLOW_DIR (its canonical host path) takes
// HHG_SLOW_READDIR_MS milliseconds longer, as on a slow disk or a network
// file system. Other directories read as fast as ever.
#include <dirent.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long SlowMs() {
  static const long ms = [] {
    const char* value = std::getenv("HHG_SLOW_READDIR_MS");
    return value ? std::atol(value) : 0L;
  }();
  return ms;
}

bool IsTheSlowDirectory(DIR* dir) {
  const char* slow = std::getenv("HHG_SLOW_DIR");
  if (slow == nullptr) return false;
  const std::string link = "/proc/self/fd/" + std::to_string(dirfd(dir));
  char path[4096];
  const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
  if (length < 0) return false;
  path[length] = '\0';
  return std::strcmp(path, slow) == 0;
}

void Pause(DIR* dir) {
  const long ms = SlowMs();
  if (ms <= 0 || !IsTheSlowDirectory(dir)) return;
  timespec pause{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" dirent* readdir(DIR* dir) {
  static const auto next = Next<dirent* (*)(DIR*)>("readdir");
  Pause(dir);
  return next(dir);
}

extern "C" dirent64* readdir64(DIR* dir) {
  static const auto next = Next<dirent64* (*)(DIR*)>("readdir64");
  Pause(dir);
  return next(dir);
}
