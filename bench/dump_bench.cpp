// hhgdump against od: the CSV form of a million records to /dev/null beside
// od -An -tx1 -v of the same file, and the JSON form beside the CSV form,
// best of three rounds each, in one run;
// then the peak memory of the forms on 100,000 and 1,000,000 records.
//   dump_bench [BUILD_DIR]   (default: the directory above this program's)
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

// Runs the program with standard output to /dev/null; its time and peak
// resident memory.
Measure RunToNull(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  std::vector<std::string> copy = words;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execv(argv[0], argv.data());
    _exit(127);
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

bool WriteFile(const std::string& path, std::int64_t records) {
  hhggen::ShapeOptions o;
  o.Records = records;
  o.TheTexts = hhggen::Texts::Household;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  hhggen::Generate(o, [f](std::string_view r) { std::fwrite(r.data(), 1, r.size(), f); });
  return std::fclose(f) == 0;
}

double Best(const std::vector<std::string>& words, int rounds) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const Measure m = RunToNull(words);
    if (m.Status != 0) {
      std::fprintf(stderr, "%s ended with %d\n", words[0].c_str(), m.Status);
      std::exit(1);
    }
    best = std::min(best, m.Seconds);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path build =
      argc > 1 ? fs::path(argv[1]) : fs::read_symlink("/proc/self/exe").parent_path().parent_path();
  const std::string dump = (build / "hhgdump").string();
  if (access(dump.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "no hhgdump in %s\n", build.c_str());
    return 1;
  }
  char dirTemplate[] = "/tmp/dump_bench.XXXXXX";
  const std::string dir = mkdtemp(dirTemplate);
  const std::string small = dir + "/small.hhg";
  const std::string large = dir + "/large.hhg";
  if (!WriteFile(small, 100000) || !WriteFile(large, 1000000)) {
    std::fprintf(stderr, "cannot write the files in %s\n", dir.c_str());
    return 1;
  }

  // Warm the page cache, then the rounds in turn.
  RunToNull({dump, "--csv", large});
  const double csv = Best({dump, "--csv", large}, 3);
  const double od = Best({"/usr/bin/od", "-An", "-tx1", "-v", large}, 3);
  const double json = Best({dump, "--json", large}, 3);
  const double text = Best({dump, large}, 3);
  std::printf("1,000,000 records (%lld bytes, v1.01/1.02), to /dev/null, best of 3\n",
              static_cast<long long>(fs::file_size(large)));
  std::printf("  hhgdump --csv        %7.3f s\n", csv);
  std::printf("  od -An -tx1 -v       %7.3f s   ratio hhgdump --csv / od  %5.2f\n", od, csv / od);
  std::printf("  hhgdump --json       %7.3f s   ratio --json / --csv      %5.2f\n", json,
              json / csv);
  std::printf("  hhgdump (text)       %7.3f s\n", text);

  std::printf("\npeak memory (maximum resident set)   100,000 records   1,000,000 records\n");
  const std::pair<const char*, std::vector<std::string>> forms[] = {
      {"hhgdump (text)", {}}, {"hhgdump --csv", {"--csv"}}, {"hhgdump --json", {"--json"}}};
  for (const auto& [name, options] : forms) {
    long peaks[2];
    int k = 0;
    for (const std::string& file : {small, large}) {
      std::vector<std::string> words{dump};
      words.insert(words.end(), options.begin(), options.end());
      words.push_back(file);
      peaks[k++] = RunToNull(words).PeakKiB;
    }
    std::printf("  %-34s %10.1f MiB %15.1f MiB\n", name, static_cast<double>(peaks[0]) / 1024,
                static_cast<double>(peaks[1]) / 1024);
  }
  fs::remove_all(dir);
  return 0;
}
