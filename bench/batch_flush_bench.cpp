// convert103 over 1,000 small files named on one command line, beside
// three floors that make the same changes on disk, in interleaved rounds,
// on a journaled ext4 made for the run in a loop file, on tmpfs and on a
// directory of the machine's own disk. The floors:
//   file by file: for each file, read it; write its backup as an unnamed
//     file, fsync it, link it as NAME.$HG, fsync the directory; write a new
//     file of the converted size unnamed, fsync it, link it by a hidden
//     name, rename that over the file, fsync the directory (the flushes
//     the program makes today, four a file);
//   batched: for each batch (at most B files, or until 64 MiB are
//     written), a descriptor of the directory opened first; every file
//     read and its backup and new file written unnamed, no flush; syncfs;
//     every backup named; syncfs; every new file linked by its hidden name
//     and renamed over the file; syncfs;
//   no flush: the batched order without the syncfs calls.
// Each floor runs as a program of its own (this bench started again with
// --floor), so it pays for starting a process as convert103 does. Before
// each run the files are made anew (not timed). Prints min and median of
// each and the ratios.
//   batch_flush_bench [--batch N,...] [--rounds R] [--files N]
//                     [--image-dir DIRECTORY] [--instead DIRECTORY] [PLACE...]
// A PLACE is `ext4` (a journaled ext4 with mkfs.ext4's defaults in a loop
// file in the image directory, /var/tmp by default; it needs root, a loop
// device and mkfs.ext4; where it cannot be made, the bench says why and
// runs on the --instead directory or skips it) or a directory; an ext4 is
// shown with whether it keeps a journal. Default: ext4 /dev/shm /tmp.
// By default 9 rounds, 1,000 files and batches of 256; the no-flush floor
// takes the first batch size given.
#include <fcntl.h>
#include <getopt.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_dirs.h"
#include "bench/many_files.h"
#include "bench/spread.h"

namespace {

using bench::Check;
using bench::Sample;
using bench::Spread;

using Clock = std::chrono::steady_clock;

constexpr std::size_t kBatchBytes = std::size_t{64} << 20;
constexpr std::size_t kLargestFile = std::size_t{1} << 20;

// ---- The floors, each run as a program in the directory of the files.

// The original file's bytes, read into buffer; its size.
std::size_t ReadInto(int dir, const std::string& name, std::string& buffer) {
  const int in = openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC);
  Check(in >= 0, "open");
  const ssize_t size = read(in, buffer.data(), buffer.size());
  Check(size >= 0 && static_cast<std::size_t>(size) < buffer.size(), "read");
  close(in);
  return static_cast<std::size_t>(size);
}

// The bytes a conversion writes for an original of that size: v1.03
// records are 114 bytes where v1.01/1.02 ones are 94.
std::string_view ConvertedOf(std::size_t size, const std::string& zeros) {
  return std::string_view(zeros.data(), size / 94 * 114);
}

// A new unnamed file in the directory holding the bytes.
int Unnamed(int dir, std::string_view bytes) {
  const int fd = openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  Check(fd >= 0, "O_TMPFILE");
  Check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
  return fd;
}

// Gives the unnamed file a name in the directory: directly, as a program
// with CAP_DAC_READ_SEARCH may, else through /proc.
void Name(int fd, int dir, const std::string& name) {
  if (linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return;
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  Check(linkat(AT_FDCWD, self, dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0, "linkat");
}

std::string Stem(const std::string& name) { return name.substr(0, name.size() - 4); }

void NameBackup(int backup, int dir, const std::string& name) {
  Name(backup, dir, Stem(name) + ".$HG");
}

// Links the new file by its hidden name and renames that over the file.
void PutInPlace(int converted, int dir, const std::string& name) {
  const std::string hidden = "." + Stem(name) + ".$$$";
  Name(converted, dir, hidden);
  Check(renameat(dir, hidden.c_str(), dir, name.c_str()) == 0, "rename");
}

void FileByFile(int dir, const std::vector<std::string>& names) {
  std::string buffer(kLargestFile, '\0');
  const std::string zeros(kLargestFile / 94 * 114 + 114, '\0');
  for (const std::string& name : names) {
    const std::size_t size = ReadInto(dir, name, buffer);
    const int backup = Unnamed(dir, std::string_view(buffer.data(), size));
    Check(fsync(backup) == 0, "fsync");
    NameBackup(backup, dir, name);
    close(backup);
    Check(fsync(dir) == 0, "fsync directory");
    const int converted = Unnamed(dir, ConvertedOf(size, zeros));
    Check(fsync(converted) == 0, "fsync");
    PutInPlace(converted, dir, name);
    close(converted);
    Check(fsync(dir) == 0, "fsync directory");
  }
}

struct Staged {
  std::string Name;
  int Backup = -1;
  int Converted = -1;
};

void FlushAll(int fd, bool flush) {
  if (flush) Check(syncfs(fd) == 0, "syncfs");
}

// The batched order; without flush, the same with no syncfs.
void Batched(int dir, const std::vector<std::string>& names, std::size_t batch, bool flush) {
  std::string buffer(kLargestFile, '\0');
  const std::string zeros(kLargestFile / 94 * 114 + 114, '\0');
  for (std::size_t next = 0; next < names.size();) {
    // Opened before the batch's first write, so its syncfs reports every
    // write-back error of the batch.
    const int flusher = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(flusher >= 0, "directory");
    std::vector<Staged> staged;
    for (std::size_t bytes = 0; next < names.size() && staged.size() < batch && bytes < kBatchBytes;
         ++next) {
      const std::size_t size = ReadInto(dir, names[next], buffer);
      const std::string_view converted = ConvertedOf(size, zeros);
      staged.push_back({names[next], Unnamed(dir, std::string_view(buffer.data(), size)),
                        Unnamed(dir, converted)});
      bytes += size + converted.size();
    }
    FlushAll(flusher, flush);
    for (const Staged& s : staged) NameBackup(s.Backup, dir, s.Name);
    FlushAll(flusher, flush);
    for (const Staged& s : staged) {
      PutInPlace(s.Converted, dir, s.Name);
      close(s.Backup);
      close(s.Converted);
    }
    FlushAll(flusher, flush);
    close(flusher);
  }
}

// this --floor each|batched|none BATCH NAME...
int RunFloor(int argc, char** argv) {
  const std::string order = argv[2];
  const std::vector<std::string> names(argv + 4, argv + argc);
  const std::size_t batch = std::strtoul(argv[3], nullptr, 10);
  const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(dir >= 0, "directory");
  if (order == "each") {
    FileByFile(dir, names);
  } else {
    Batched(dir, names, batch, order == "batched");
  }
  close(dir);
  return 0;
}

// ---- The bench.

struct Options {
  std::vector<std::size_t> Batches{256};
  int Rounds = 9;
  int Files = 1000;
  std::string ImageDir = "/var/tmp";
  std::string Instead;
  std::vector<std::string> Places;
};

// One thing timed: the program, or this bench as a floor.
struct Timed {
  std::string Label;
  std::vector<std::string> FloorArgs;  // none: the program
  Spread Times;
};

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Whether the ext2/3/4 file system holding dir keeps a journal, as the
// kernel tells in /sys/fs/ext4/DEVICE/journal_task.
std::string JournalOf(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) return "journal unknown";
  const std::string device =
      "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  char* path = realpath(device.c_str(), nullptr);
  if (path == nullptr) return "journal unknown";
  const std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
  std::free(path);
  const std::string task = bench::ReadFile("/sys/fs/ext4/" + name + "/journal_task");
  if (task.empty()) return "journal unknown";
  return task.rfind("<none>", 0) == 0 ? "no journal" : "journaled";
}

std::string KindOf(const std::string& dir) {
  struct statfs fs {};
  if (statfs(dir.c_str(), &fs) != 0) return "?";
  switch (fs.f_type) {
    case TMPFS_MAGIC:
      return "tmpfs";
    case EXT4_SUPER_MAGIC:
      return "ext2/3/4, " + JournalOf(dir);
    case XFS_SUPER_MAGIC:
      return "xfs";
    case BTRFS_SUPER_MAGIC:
      return "btrfs";
    default:
      return "another kind";
  }
}

void PrintRatio(const char* what, const Spread& over, const Spread& under) {
  std::printf("  %-44s %6.2f / %6.2f\n", what, over.Min() / under.Min(),
              over.Median() / under.Median());
}

void Bench(const std::string& root, const std::string& what, const Options& o,
           const std::string& self, const std::string& program,
           const std::vector<Sample>& samples) {
  const std::string made = bench::MakeTempDir(root + "/hhgbatchXXXXXX");
  const std::string dir = made + "/run";
  const std::vector<std::string> names = bench::NamesOf(samples);
  const auto floor = [&](const std::string& label, const char* order, std::size_t batch) {
    std::vector<std::string> args{"--floor", order, std::to_string(batch)};
    args.insert(args.end(), names.begin(), names.end());
    return Timed{label, args, {}};
  };
  std::vector<Timed> runs{{"convert103 FILE...", {}, {}},
                          floor("floor, file by file (4 flushes a file)", "each", 1)};
  for (const std::size_t b : o.Batches) {
    runs.push_back(floor("floor, batched, " + std::to_string(b) + " files a batch", "batched", b));
  }
  runs.push_back(floor("floor, no flush", "none", o.Batches[0]));
  // Each round runs every one once, starting one later than the round before.
  for (int round = 0; round < o.Rounds; ++round) {
    for (std::size_t k = 0; k < runs.size(); ++k) {
      Timed& run = runs[(k + static_cast<std::size_t>(round)) % runs.size()];
      bench::Fresh(dir, samples);
      const auto start = Clock::now();
      const bool isProgram = run.FloorArgs.empty();
      bench::RunIn(dir, isProgram ? program : self, isProgram ? names : run.FloorArgs);
      run.Times.Values.push_back(Seconds(start));
      Check(bench::AllConverted(dir, samples, isProgram), run.Label.c_str());
    }
  }
  Check(std::system(("rm -rf '" + made + "'").c_str()) == 0, "clean up");
  std::printf("%s (%s, %s): %zu files, %d interleaved rounds, min / median\n", what.c_str(),
              root.c_str(), KindOf(root).c_str(), samples.size(), o.Rounds);
  for (const Timed& run : runs) {
    std::printf("  %-44s %6.3f / %6.3f s\n", run.Label.c_str(), run.Times.Min(),
                run.Times.Median());
  }
  const Spread& programs = runs[0].Times;
  const Spread& none = runs.back().Times;
  PrintRatio("convert103 / file-by-file floor", programs, runs[1].Times);
  for (std::size_t i = 0; i < o.Batches.size(); ++i) {
    const std::string b = std::to_string(o.Batches[i]);
    PrintRatio(("convert103 / batched floor (" + b + ")").c_str(), programs, runs[2 + i].Times);
  }
  for (std::size_t i = 0; i < o.Batches.size(); ++i) {
    const std::string b = std::to_string(o.Batches[i]);
    PrintRatio(("batched floor (" + b + ") / no flush").c_str(), runs[2 + i].Times, none);
  }
  std::printf("\n");
  std::fflush(stdout);
}

// ---- The journaled ext4 in a loop file.

// Why a loop ext4 cannot be made here; empty when it may.
std::string CannotMakeExt4() {
  if (geteuid() != 0) return "not root";
  if (access("/dev/loop-control", F_OK) != 0) return "no loop device (/dev/loop-control)";
  if (std::system("command -v mkfs.ext4 >/dev/null 2>&1") != 0) return "no mkfs.ext4";
  return "";
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Runs body in a child process of a group of its own and waits for it,
// passing SIGINT, SIGTERM and SIGHUP on to that group (the programs it
// runs too), so that the caller cleans up however it ends.
template <typename F>
void Guarded(const F& body) {
  sigset_t held, old;
  sigemptyset(&held);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&held, sig);
  sigprocmask(SIG_BLOCK, &held, &old);
  std::fflush(nullptr);
  const pid_t child = fork();
  Check(child >= 0, "fork");
  if (child == 0) {
    setpgid(0, 0);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    body();
    std::fflush(nullptr);
    _exit(0);
  }
  setpgid(child, child);
  for (int status = 0; waitpid(child, &status, WNOHANG) != child;) {
    const int sig = sigwaitinfo(&held, nullptr);
    if (sig > 0 && sig != SIGCHLD) kill(-child, sig);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Makes the file system, runs body on its mount point and removes it all;
// false, saying why, when it cannot be made.
template <typename F>
bool OnLoopExt4(const std::string& imageDir, const F& body) {
  std::string made = imageDir + "/hhgext4XXXXXX";
  if (mkdtemp(made.data()) == nullptr) {
    std::perror(imageDir.c_str());
    return false;
  }
  const std::string image = made + "/image", mount = made + "/mnt";
  bool mounted = false;
  if (!Shell("truncate -s 1G '" + image + "' && mkdir '" + mount + "'")) {
    std::fprintf(stderr, "cannot make the loop file in %s\n", imageDir.c_str());
  } else if (!Shell("mkfs.ext4 -q -F '" + image + "'")) {
    std::fprintf(stderr, "mkfs.ext4 failed\n");
  } else if (!Shell("mount -o loop '" + image + "' '" + mount + "'")) {
    std::fprintf(stderr, "mount -o loop failed\n");
  } else {
    mounted = true;
    Guarded([&] { body(mount); });
    // A killed converter may still hold the mount for a moment.
    for (int i = 0; i < 50 && !Shell("umount '" + mount + "' 2>/dev/null"); ++i) usleep(100000);
    Shell("mountpoint -q '" + mount + "' && umount -l '" + mount + "'");
  }
  Shell("rm -rf '" + made + "'");
  return mounted;
}

// ---- The command line.

std::vector<std::size_t> SizesOf(const char* list) {
  std::vector<std::size_t> sizes;
  for (const char* p = list; *p != '\0';) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(p, &end, 10);
    if (end == p || n == 0) return {};
    sizes.push_back(n);
    p = *end == ',' ? end + 1 : end;
  }
  return sizes;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  static const option longs[] = {
      {"batch", required_argument, nullptr, 'b'},   {"rounds", required_argument, nullptr, 'r'},
      {"files", required_argument, nullptr, 'f'},   {"image-dir", required_argument, nullptr, 'i'},
      {"instead", required_argument, nullptr, 'd'}, {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "", longs, nullptr)) != -1;) {
    switch (c) {
      case 'b':
        o.Batches = SizesOf(optarg);
        if (o.Batches.empty()) return false;
        break;
      case 'r':
        o.Rounds = std::atoi(optarg);
        break;
      case 'f':
        o.Files = std::atoi(optarg);
        break;
      case 'i':
        o.ImageDir = optarg;
        break;
      case 'd':
        o.Instead = optarg;
        break;
      default:
        return false;
    }
  }
  o.Places.assign(argv + optind, argv + argc);
  if (o.Places.empty()) o.Places = {"ext4", "/dev/shm", "/tmp"};
  return o.Rounds > 0 && o.Files > 0;
}

// Two descriptors a file of a batch are open at once: caps the batch sizes
// to what the descriptor limit allows, raised as far as it may be.
void FitDescriptorLimit(Options& o) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  getrlimit(RLIMIT_NOFILE, &limit);
  const std::size_t most = (limit.rlim_cur - 32) / 2;
  for (std::size_t& b : o.Batches) {
    if (b > most) {
      std::printf("batch of %zu capped to %zu by the descriptor limit\n", b, most);
      b = most;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--floor") return RunFloor(argc, argv);
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: batch_flush_bench [--batch N,...] [--rounds R] [--files N]\n"
                 "         [--image-dir DIRECTORY] [--instead DIRECTORY] [ext4|DIRECTORY...]\n");
    return 2;
  }
  FitDescriptorLimit(o);
  const std::vector<Sample> samples = bench::MakeSamples(o.Files);
  const std::string self = bench::SelfPath();
  const std::string program = bench::BuiltProgram(self, "convert103");
  for (const std::string& place : o.Places) {
    if (place != "ext4") {
      Bench(place, "a directory", o, self, program, samples);
      continue;
    }
    std::string why = CannotMakeExt4();
    if (why.empty() && OnLoopExt4(o.ImageDir, [&](const std::string& mount) {
          Bench(mount, "journaled ext4 in a loop file, mkfs.ext4's defaults", o, self, program,
                samples);
        })) {
      continue;
    }
    if (why.empty()) why = "it could not be made";
    if (o.Instead.empty()) {
      std::printf("no journaled ext4 of its own: %s; skipped (--instead DIRECTORY runs there)\n\n",
                  why.c_str());
    } else {
      std::printf("no journaled ext4 of its own: %s; running on %s instead\n", why.c_str(),
                  o.Instead.c_str());
      Bench(o.Instead, "instead of a loop ext4", o, self, program, samples);
    }
  }
  return 0;
}
