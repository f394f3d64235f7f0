// convert103 over many small files named on one command line, beside a
// floor that makes the same changes on disk and nothing else, in
// interleaved rounds. For each file the floor reads it once, writes its
// backup (an unnamed file, put on disk, named NAME.$HG, the directory put
// on disk) and a new file of the converted size (an unnamed file, put on
// disk, named by a hidden name, renamed over the file, the directory put
// on disk). The floor runs as a program of its own (this bench started
// again with --floor), started afresh as convert103 is, so both pay for
// starting a process; it is also run inside the bench, as earlier versions
// of it measured. It names its unnamed files through /proc, or directly
// (linkat AT_EMPTY_PATH, allowed a program with CAP_DAC_READ_SEARCH) as
// the program does where it may. Prints min and median of each and the
// ratios.
//   named_files_bench [DIRECTORY...]   (default /tmp and /dev/shm; files: 1000)
//   HHG_BENCH_FILES=N HHG_BENCH_ROUNDS=R to change the counts
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/many_files.h"
#include "bench/spread.h"

namespace {

using bench::AllConverted;
using bench::Check;
using bench::Fresh;
using bench::NamesOf;
using bench::RunIn;
using bench::Sample;
using bench::Spread;

using Clock = std::chrono::steady_clock;

void WriteAll(int fd, std::string_view bytes) {
  Check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
}

void LinkAt(int fd, int dir, const std::string& name, bool direct) {
  if (direct && linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return;
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  Check(linkat(AT_FDCWD, self, dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0, "linkat");
}

// The floor over the named files of the directory; each becomes a file of
// its converted size (what a v1.01/1.02 file's records take in v1.03).
void Floor(const std::string& dirPath, const std::vector<std::string>& names, bool direct) {
  const int dir = open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(dir >= 0, "directory");
  std::string buffer(1 << 20, '\0');
  const std::string converted(buffer.size() / 94 * 114 + 114, '\0');
  for (const std::string& name : names) {
    const int in = openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC);
    Check(in >= 0, "open");
    const ssize_t size = read(in, buffer.data(), buffer.size());
    Check(size >= 0 && static_cast<std::size_t>(size) < buffer.size(), "read");
    close(in);
    const int backup = openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    Check(backup >= 0, "backup");
    WriteAll(backup, std::string_view(buffer.data(), static_cast<std::size_t>(size)));
    Check(fsync(backup) == 0, "fsync");
    const std::string stem = name.substr(0, name.size() - 4);
    LinkAt(backup, dir, stem + ".$HG", direct);
    close(backup);
    Check(fsync(dir) == 0, "fsync directory");
    const int out = openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    Check(out >= 0, "new file");
    WriteAll(out, std::string_view(converted.data(), static_cast<std::size_t>(size) / 94 * 114));
    Check(fsync(out) == 0, "fsync");
    const std::string hidden = "." + stem + ".$$$";
    LinkAt(out, dir, hidden, direct);
    Check(renameat(dir, hidden.c_str(), dir, name.c_str()) == 0, "rename");
    Check(fsync(dir) == 0, "fsync directory");
    close(out);
  }
  close(dir);
}

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

void Bench(const std::string& root, const std::string& program, const std::string& self,
           const std::vector<Sample>& samples, int rounds) {
  char made[4096];
  std::snprintf(made, sizeof made, "%s/hhgnamedXXXXXX", root.c_str());
  Check(mkdtemp(made) != nullptr, root.c_str());
  const std::string dir = std::string(made) + "/run";
  const std::vector<std::string> names = NamesOf(samples);
  Spread viaProc, direct, inBench, programs;
  // One round: a fresh directory, the run timed, its result checked.
  const auto timed = [&](Spread& into, bool exact, const auto& run) {
    Fresh(dir, samples);
    const auto start = Clock::now();
    run();
    into.Values.push_back(Seconds(start));
    Check(AllConverted(dir, samples, exact), "result");
  };
  std::vector<std::string> floorArgs{"--floor", "proc"};
  floorArgs.insert(floorArgs.end(), names.begin(), names.end());
  std::vector<std::string> directArgs = floorArgs;
  directArgs[1] = "direct";
  for (int round = 0; round < rounds; ++round) {
    timed(viaProc, false, [&] { RunIn(dir, self, floorArgs); });
    timed(direct, false, [&] { RunIn(dir, self, directArgs); });
    timed(inBench, false, [&] { Floor(dir, names, true); });
    timed(programs, true, [&] { RunIn(dir, program, names); });
  }
  Check(std::system(("rm -rf '" + std::string(made) + "'").c_str()) == 0, "clean up");
  std::printf("%s: %zu files, %d interleaved rounds, min / median\n", root.c_str(), samples.size(),
              rounds);
  std::printf("  convert103 FILE...             %.3f / %.3f s\n", programs.Min(),
              programs.Median());
  const auto floor = [&](const char* what, const Spread& f) {
    std::printf("  %-30s %.3f / %.3f s, ratio %.2f / %.2f\n", what, f.Min(), f.Median(),
                programs.Min() / f.Min(), programs.Median() / f.Median());
  };
  floor("floor, links through /proc", viaProc);
  floor("floor, direct links", direct);
  floor("floor in the bench, direct", inBench);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--floor") {
    Floor(".", std::vector<std::string>(argv + 3, argv + argc), std::string(argv[2]) == "direct");
    return 0;
  }
  std::vector<std::string> roots;
  for (int i = 1; i < argc; ++i) roots.push_back(argv[i]);
  if (roots.empty()) roots = {"/tmp", "/dev/shm"};
  const char* files = std::getenv("HHG_BENCH_FILES");
  const char* rounds = std::getenv("HHG_BENCH_ROUNDS");
  const std::vector<Sample> samples = bench::MakeSamples(files ? std::atoi(files) : 1000);
  const std::string self = bench::SelfPath();
  const std::string program = bench::BuiltProgram(self, "convert103");
  for (const std::string& root : roots) {
    Bench(root, program, self, samples, rounds ? std::atoi(rounds) : 5);
  }
  return 0;
}
