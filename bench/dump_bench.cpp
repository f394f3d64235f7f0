// hhgdump against od: the CSV form of a million records to /dev/null beside
// od -An -tx1 -v of the same file, and the JSON form beside the CSV form,
// best of three rounds each, in one run;
// then the peak memory of the forms on 100,000 and 1,000,000 records.
//   dump_bench [BUILD_DIR]   (default: the directory above this program's)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_dirs.h"
#include "bench/program_run.h"

namespace fs = std::filesystem;
using bench::BestRun;

int main(int argc, char** argv) {
  const fs::path build =
      argc > 1 ? fs::path(argv[1]) : fs::read_symlink("/proc/self/exe").parent_path().parent_path();
  const std::string dump = (build / "hhgdump").string();
  if (access(dump.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "no hhgdump in %s\n", build.c_str());
    return 1;
  }
  const std::string dir = bench::MakeTempDir("/tmp/dump_bench.XXXXXX");
  const std::string small = dir + "/small.hhg";
  const std::string large = dir + "/large.hhg";
  if (!bench::WriteGoodsFile(small, 100000) || !bench::WriteGoodsFile(large, 1000000)) {
    std::fprintf(stderr, "cannot write the files in %s\n", dir.c_str());
    return 1;
  }

  // Warm the page cache, then the rounds in turn.
  bench::Run({dump, "--csv", large});
  const double csv = BestRun({dump, "--csv", large}, 3).Seconds;
  const double od = BestRun({"/usr/bin/od", "-An", "-tx1", "-v", large}, 3).Seconds;
  const double json = BestRun({dump, "--json", large}, 3).Seconds;
  const double text = BestRun({dump, large}, 3).Seconds;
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
      peaks[k++] = bench::Run(words).PeakKiB;
    }
    std::printf("  %-34s %10.1f MiB %15.1f MiB\n", name, static_cast<double>(peaks[0]) / 1024,
                static_cast<double>(peaks[1]) / 1024);
  }
  fs::remove_all(dir);
  return 0;
}
