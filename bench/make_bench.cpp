// hhgmake against jq: a million records of hhgdump --json's output made
// into a file by hhgmake beside jq -c . of the same stream (when jq is
// installed), and beside hhgdump --json itself, best of three rounds each,
// in one run; then hhgmake's peak memory to a file and to a pipe.
//   make_bench [BUILD_DIR]   (default: the directory above this program's)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_dirs.h"
#include "bench/program_run.h"

namespace {

namespace fs = std::filesystem;
using bench::BestRun;
using bench::Measure;

// The dump's JSON Lines of a generated file of a million records.
bool WriteInput(const std::string& dir, const std::string& dump) {
  const std::string file = dir + "/big.hhg";
  if (!bench::WriteGoodsFile(file, 1000000)) return false;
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
  const std::string dir = bench::MakeTempDir("/tmp/make_bench.XXXXXX");
  if (!WriteInput(dir, dump)) {
    std::fprintf(stderr, "cannot write the input in %s\n", dir.c_str());
    return 1;
  }
  const std::string input = dir + "/big.jsonl";
  const std::string output = dir + "/made.hhg";
  const std::string jq = "/usr/bin/jq";
  const bool haveJq = access(jq.c_str(), X_OK) == 0;

  // Warm the page cache, then the rounds in turn.
  bench::Run({make, "-o", output, input}, false);
  const Measure made = BestRun({make, "-o", output, input}, 3);
  const Measure dumped = BestRun({dump, "--json", dir + "/big.hhg"}, 3);
  std::printf("1,000,000 records (v1.01/1.02), JSON Lines of %lld bytes, best of 3\n",
              static_cast<long long>(fs::file_size(input)));
  std::printf("  hhgmake -o FILE          %7.3f s\n", made.Seconds);
  if (haveJq) {
    const Measure parsed = BestRun({jq, "-c", ".", input}, 3);
    std::printf("  jq -c . > /dev/null      %7.3f s   ratio hhgmake / jq             %5.2f\n",
                parsed.Seconds, made.Seconds / parsed.Seconds);
  } else {
    std::printf("  jq -c .                  (no %s: not measured)\n", jq.c_str());
  }
  std::printf("  hhgdump --json           %7.3f s   ratio hhgmake / hhgdump --json %5.2f\n",
              dumped.Seconds, made.Seconds / dumped.Seconds);

  const Measure piped = BestRun({make, input}, 1, true);
  std::printf("\npeak memory (maximum resident set), 1,000,000 records\n");
  std::printf("  hhgmake -o FILE          %7.1f MiB\n", MiB(made.PeakKiB));
  std::printf("  hhgmake | (a pipe)       %7.1f MiB   (%5.1f bytes a record)\n", MiB(piped.PeakKiB),
              static_cast<double>(piped.PeakKiB) * 1024 / 1e6);
  fs::remove_all(dir);
  return 0;
}
