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

#include "bench/spread.h"
#include "tools/hhg_shapes.h"

namespace {

using bench::Spread;

using Clock = std::chrono::steady_clock;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::perror(what);
    std::exit(1);
  }
}

struct Sample {
  std::string Name;
  std::string Original;   // v1.01/1.02
  std::string Converted;  // v1.03, what the conversion writes
};

std::vector<Sample> MakeSamples(int files) {
  std::vector<Sample> samples;
  for (int i = 0; i < files; ++i) {
    hhggen::ShapeOptions o;
    o.Records = 20 + i % 80;
    o.Seed = static_cast<std::uint32_t>(i);
    o.TheTexts = hhggen::Texts::Household;
    Sample s;
    s.Name = "file" + std::to_string(i) + ".hhg";
    o.Version = 102;
    s.Original = hhggen::GenerateBytes(o);
    o.Version = 103;
    s.Converted = hhggen::GenerateBytes(o);
    samples.push_back(s);
  }
  return samples;
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char block[65536];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) {
    bytes.append(block, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
        path.c_str());
  close(fd);
}

// An empty directory holding the original files.
void Fresh(const std::string& dir, const std::vector<Sample>& samples) {
  Check(std::system(("rm -rf '" + dir + "' && mkdir '" + dir + "'").c_str()) == 0, "fresh");
  for (const Sample& s : samples) WriteFile(dir + "/" + s.Name, s.Original);
  sync();
}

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

std::vector<std::string> NamesOf(const std::vector<Sample>& samples) {
  std::vector<std::string> names;
  for (const Sample& s : samples) names.push_back(s.Name);
  return names;
}

// Runs program with the arguments in dir, its output thrown away; it must
// end with 0.
void RunIn(const std::string& dir, const std::string& program, std::vector<std::string> args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(null, 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  Check(waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0,
        program.c_str());
}

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// True when every file of the directory has its converted size and its
// backup is the original; with exact, when the file is its conversion too.
bool AllConverted(const std::string& dir, const std::vector<Sample>& samples, bool exact) {
  for (const Sample& s : samples) {
    const std::string file = ReadFile(dir + "/" + s.Name);
    const std::string backup = ReadFile(dir + "/" + s.Name.substr(0, s.Name.size() - 4) + ".$HG");
    if (file.size() != s.Converted.size() || (exact && file != s.Converted) ||
        backup != s.Original) {
      return false;
    }
  }
  return true;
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
  const std::vector<Sample> samples = MakeSamples(files ? std::atoi(files) : 1000);
  // The program built beside this one.
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  Check(n > 0, "/proc/self/exe");
  const std::string bench(self, static_cast<std::size_t>(n));
  std::string program = bench.substr(0, bench.rfind('/'));
  program = program.substr(0, program.rfind('/')) + "/convert103";
  for (const std::string& root : roots) {
    Bench(root, program, bench, samples, rounds ? std::atoi(rounds) : 5);
  }
  return 0;
}
