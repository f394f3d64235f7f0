// hhgmake against jq: a million records of hhgdump --json's output made
// into a file by hhgmake beside jq -c . of the same stream (when jq is
// installed), and beside hhgdump --json itself, best of three rounds each,
// in one run; then hhgmake's peak memory to a file and to a pipe.
//   make_bench [BUILD_DIR]   (default: the directory above this program's)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/hhg_shapes.h"

namespace {

namespace fs = std::filesystem;

struct Measure {
  double Seconds = 0;
  long PeakKiB = 0;
  int Status = -1;
};

// Runs the program with standard output to /dev/null, or to a pipe this
// process drains; its time and peak resident memory.
Measure Run(const std::vector<std::string>& words, bool toPipe) {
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

Measure Best(const std::vector<std::string>& words, int rounds, bool toPipe = false) {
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

// The dump's JSON Lines of a generated file of a million records.
bool WriteInput(const std::string& dir, const std::string& dump) {
  hhggen::ShapeOptions o;
  o.Records = 1000000;
  o.TheTexts = hhggen::Texts::Household;
  const std::string file = dir + "/big.hhg";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) return false;
  hhggen::Generate(o, [f](std::string_view r) { std::fwrite(r.data(), 1, r.size(), f); });
  if (std::fclose(f) != 0) return false;
  const std::string command = "'" + dump + "' --json '" + file + "' > '" + dir + "/big.jsonl'";
  return std::system(command.c_str()) == 0;
}

double MiB(long kib) { return static_cast<double>(kib) / 1024; }

}  // namespace

int main(int argc, char** argv) {
  const fs::path build =
      argc > 1 ? fs::path(argv[1]) : fs::read_symlink("/proc/self/exe").parent_path().parent_path();
  const std::string dump = (build / "hhgdump").string();
  const std::string make = (build / "hhgmake").string();
  if (access(dump.c_str(), X_OK) != 0 || access(make.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "no hhgdump and hhgmake in %s\n", build.c_str());
    return 1;
  }
  char dirTemplate[] = "/tmp/make_bench.XXXXXX";
  const std::string dir = mkdtemp(dirTemplate);
  if (!WriteInput(dir, dump)) {
    std::fprintf(stderr, "cannot write the input in %s\n", dir.c_str());
    return 1;
  }
  const std::string input = dir + "/big.jsonl";
  const std::string output = dir + "/made.hhg";
  const std::string jq = "/usr/bin/jq";
  const bool haveJq = access(jq.c_str(), X_OK) == 0;

  // Warm the page cache, then the rounds in turn.
  Run({make, "-o", output, input}, false);
  const Measure made = Best({make, "-o", output, input}, 3);
  const Measure dumped = Best({dump, "--json", dir + "/big.hhg"}, 3);
  std::printf("1,000,000 records (v1.01/1.02), JSON Lines of %lld bytes, best of 3\n",
              static_cast<long long>(fs::file_size(input)));
  std::printf("  hhgmake -o FILE          %7.3f s\n", made.Seconds);
  if (haveJq) {
    const Measure parsed = Best({jq, "-c", ".", input}, 3);
    std::printf("  jq -c . > /dev/null      %7.3f s   ratio hhgmake / jq             %5.2f\n",
                parsed.Seconds, made.Seconds / parsed.Seconds);
  } else {
    std::printf("  jq -c .                  (no %s: not measured)\n", jq.c_str());
  }
  std::printf("  hhgdump --json           %7.3f s   ratio hhgmake / hhgdump --json %5.2f\n",
              dumped.Seconds, made.Seconds / dumped.Seconds);

  const Measure piped = Best({make, input}, 1, true);
  std::printf("\npeak memory (maximum resident set), 1,000,000 records\n");
  std::printf("  hhgmake -o FILE          %7.1f MiB\n", MiB(made.PeakKiB));
  std::printf("  hhgmake | (a pipe)       %7.1f MiB   (%5.1f bytes a record)\n", MiB(piped.PeakKiB),
              static_cast<double>(piped.PeakKiB) * 1024 / 1e6);
  fs::remove_all(dir);
  return 0;
}
