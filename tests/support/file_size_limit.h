#pragma once
// Lowers the file-size limit for the programs started while it lives, as a
// shell's "ulimit -f" does: SIGXFSZ is left at its default, which ends a
// program that does not ignore it. A forked child keeps both across exec.
#include <sys/resource.h>

#include <csignal>

namespace testsupport {

struct FileSizeLimit {
  rlimit Saved{};
  void (*SavedHandler)(int) = nullptr;
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &Saved);
    rlimit lowered = Saved;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
    SavedHandler = std::signal(SIGXFSZ, SIG_DFL);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &Saved);
    std::signal(SIGXFSZ, SavedHandler);
  }
};

}  // namespace testsupport
