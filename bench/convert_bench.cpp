// Converting a whole file against the I/O floor on the same file, side by
// side, in interleaved rounds (min and median of each figure).
//
// The floor is what any safe conversion has to do at least, with the same
// flushes and namings as the conversion: read the file; copy it to a new
// backup (by the kernel, as the conversion copies), put it on disk and then
// its directory; write the target size to a new file, put it on disk,
// rename it over the file and put the directory on disk; the old contents
// are freed before the clock stops. The file replaced is on disk before the
// clock starts, as the chosen file is. The floor of earlier versions of this
// bench wrote the target size over its file truncated in place: that never
// holds the old contents and the new ones at once, never frees old data
// that was on disk (its old file was never flushed), and skips the rename
// and its flush that the safe order needs; it is still printed, as "in
// place", for comparison.
//
// The floor holds no memory for the records; the conversion holds about
// 120 bytes a record while it writes. On a virtual machine whose free pages
// go back to the host, memory the guest has not used lately costs a fault
// in the host on first touch, so the conversion's new file can take pages
// that cost more than the floor's: part of the gap is that memory, which no
// floor without the records could show.
//
// Then the whole program: the real convert103 on a file on /dev/shm (where
// flushes cost nothing) against the same floor run as a program of its own
// there (this bench started again with --floor), each started afresh.
//   convert_bench [records...]      (default 100000 1000000)
//   HHG_BENCH_ROUNDS: rounds (default 7); HHG_CONVERT103: the program
//   (default: convert103 in the directory above the bench's)
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/spread.h"
#include "convert/conversion.h"
#include "convert/conversion_steps.h"
#include "platform/headless_console.h"
#include "platform/heap.h"
#include "program/module_startup.h"
#include "tools/hhg_shapes.h"

namespace {

constexpr convert::ConversionPair kBenchPair103 = convert::PairInto(103);

using bench::Spread;

using Clock = std::chrono::steady_clock;
constexpr std::size_t kBlock = 1 << 20;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::perror(what);
    std::exit(1);
  }
}

std::vector<char>& Block() {
  static std::vector<char> block(kBlock, 'x');
  return block;
}

void ReadAll(const char* path) {
  const int fd = open(path, O_RDONLY);
  Check(fd >= 0, path);
  while (read(fd, Block().data(), kBlock) > 0) {
  }
  close(fd);
}

void WriteBlocks(int fd, std::size_t bytes) {
  for (std::size_t done = 0; done < bytes;) {
    const std::size_t n = std::min(kBlock, bytes - done);
    Check(write(fd, Block().data(), n) == static_cast<ssize_t>(n), "write");
    done += n;
  }
}

// Puts the file and the working directory's entries on disk.
void SyncWithDirectory(int fd) {
  Check(fsync(fd) == 0, "fsync");
  const int dir = open(".", O_RDONLY | O_DIRECTORY);
  Check(dir >= 0, "directory");
  Check(fsync(dir) == 0, "fsync directory");
  close(dir);
}

// A plain copy, put on disk or not.
void CopyPlain(const char* from, const char* to, bool sync) {
  const int in = open(from, O_RDONLY);
  const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Check(in >= 0 && out >= 0, "copy");
  for (ssize_t n; (n = read(in, Block().data(), kBlock)) > 0;) {
    Check(write(out, Block().data(), static_cast<std::size_t>(n)) == n, "copy");
  }
  if (sync) SyncWithDirectory(out);
  close(in);
  close(out);
}

struct FloorTiming {
  double Read = 0, Copy = 0, Write = 0;
  double Total() const { return Read + Copy + Write; }
};

// The floor of earlier versions: the target size written over a file of
// the source size truncated in place, whose contents were never on disk.
FloorTiming FloorInPlace(const char* source, std::size_t targetBytes) {
  CopyPlain(source, "PLACE.HHG", false);
  FloorTiming t;
  auto start = Clock::now();
  ReadAll(source);
  t.Read = Seconds(start);
  start = Clock::now();
  CopyPlain(source, "PLACE.$HG", true);
  t.Copy = Seconds(start);
  start = Clock::now();
  const int out = open("PLACE.HHG", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Check(out >= 0, "PLACE.HHG");
  WriteBlocks(out, targetBytes);
  SyncWithDirectory(out);
  close(out);
  t.Write = Seconds(start);
  unlink("PLACE.$HG");
  unlink("PLACE.HHG");
  return t;
}

// The same-flush floor on name (which exists, on disk) in the working
// directory: read it, back it up to backup, replace it by the target size.
FloorTiming FloorSameFlushes(const char* name, const char* backup, std::size_t targetBytes) {
  FloorTiming t;
  auto start = Clock::now();
  ReadAll(name);
  t.Read = Seconds(start);
  start = Clock::now();
  {
    const int in = open(name, O_RDONLY);
    const int out = open(backup, O_WRONLY | O_CREAT | O_EXCL, 0600);
    Check(in >= 0 && out >= 0, "backup");
    for (ssize_t n; (n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0)) > 0;) {
    }
    SyncWithDirectory(out);
    close(in);
    close(out);
  }
  t.Copy = Seconds(start);
  start = Clock::now();
  {
    const int old = open(name, O_RDONLY);  // held until the new file is in place
    const int out = open("FLOOR.NEW", O_WRONLY | O_CREAT | O_EXCL, 0600);
    Check(old >= 0 && out >= 0, "FLOOR.NEW");
    WriteBlocks(out, targetBytes);
    Check(fsync(out) == 0, "fsync");
    Check(rename("FLOOR.NEW", name) == 0, "rename");
    SyncWithDirectory(out);
    close(out);
    close(old);
  }
  t.Write = Seconds(start);
  return t;
}

struct Timing {
  double Check = 0, Load = 0, Backup = 0, Write = 0;
  double Total() const { return Check + Load + Backup + Write; }
};

// One conversion in this process, step by step; the rewrite's time runs
// until the conversion has let go of the file it replaced.
Timing Convert() {
  Timing t;
  auto start = Clock::now();
  {
    convert::ConversionRequest request;
    request.Pair = &kBenchPair103;
    platform::Assign(request.Source.FileName, "HOME.HHG");
    convert::Conversion c(request);
    Check(convert::CheckFile(c), "CheckFile");
    t.Check = Seconds(start);
    start = Clock::now();
    Check(convert::LoadFile(c), "LoadFile");
    t.Load = Seconds(start);
    start = Clock::now();
    convert::BackupFile(c);
    t.Backup = Seconds(start);
    start = Clock::now();
    convert::WriteConverted(c);
  }
  t.Write = Seconds(start);
  return t;
}

// Starts a program in directory with its output thrown away; the seconds
// until it has ended.
double RunProgram(const std::string& directory, const std::vector<std::string>& args) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  Check(pid >= 0, "fork");
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0 || chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  Check(waitpid(pid, &status, 0) == pid, "waitpid");
  const double seconds = Seconds(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s ended with status %d\n", args[0].c_str(), status);
    std::exit(1);
  }
  return seconds;
}

std::string SelfPath() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  Check(n > 0, "/proc/self/exe");
  return std::string(self, static_cast<std::size_t>(n));
}

std::string ProgramPath() {
  if (const char* path = std::getenv("HHG_CONVERT103"); path != nullptr && *path != '\0') {
    return path;
  }
  const std::string self = SelfPath();
  const std::string benchDir = self.substr(0, self.rfind('/'));
  return benchDir.substr(0, benchDir.rfind('/')) + "/convert103";
}

void PrintRatio(const char* what, const Spread& a, const Spread& b) {
  std::printf("  %-40s %.2f / %.2f  (min / median)\n", what, a.Min() / b.Min(),
              a.Median() / b.Median());
}

// Copies src to name in the working directory and puts it on disk.
void Restore(const char* src, const char* name) { CopyPlain(src, name, true); }

void Run(std::int64_t records, int rounds, const std::string& shm, const std::string& binary) {
  hhggen::ShapeOptions o;
  o.Records = records;
  o.TheShape = hhggen::Shape::Household;
  o.TheTexts = hhggen::Texts::Household;
  o.PresentLink = 0;
  o.ChildParent = 0;
  {
    std::FILE* f = std::fopen("SOURCE.HHG", "wb");
    Check(f != nullptr, "SOURCE.HHG");
    hhggen::Generate(o, [f](std::string_view r) { std::fwrite(r.data(), 1, r.size(), f); });
    std::fclose(f);
  }
  const std::string shmSource = shm + "/SOURCE.HHG";
  CopyPlain("SOURCE.HHG", shmSource.c_str(), false);
  const std::size_t sourceBytes = static_cast<std::size_t>(records) * convert::kLayout102.Size;
  const std::size_t targetBytes = static_cast<std::size_t>(records) * convert::kLayout103.Size;
  const std::string self = SelfPath();
  const std::string shmHome = shm + "/HOME.HHG";
  const std::string shmBackup = shm + "/HOME.$HG";

  Spread conversion, check, load, backup, rewrite;
  Spread floor, floorRead, floorCopy, floorWrite, inPlace;
  Spread program, programFloor;
  std::size_t peak = 0;
  for (int round = 0; round < rounds; ++round) {
    inPlace.Values.push_back(FloorInPlace("SOURCE.HHG", targetBytes).Total());

    Restore("SOURCE.HHG", "FLOOR.HHG");
    const FloorTiming f = FloorSameFlushes("FLOOR.HHG", "FLOOR.$HG", targetBytes);
    unlink("FLOOR.HHG");
    unlink("FLOOR.$HG");
    floor.Values.push_back(f.Total());
    floorRead.Values.push_back(f.Read);
    floorCopy.Values.push_back(f.Copy);
    floorWrite.Values.push_back(f.Write);

    Restore("SOURCE.HHG", "HOME.HHG");
    platform::heap::Start(platform::heap::DefaultBudget());
    const Timing t = Convert();
    peak = std::max(peak, platform::heap::PeakUsed());
    platform::heap::Start(0);
    unlink("HOME.HHG");
    unlink("HOME.$HG");
    conversion.Values.push_back(t.Total());
    check.Values.push_back(t.Check);
    load.Values.push_back(t.Load);
    backup.Values.push_back(t.Backup);
    rewrite.Values.push_back(t.Write);
    if (std::getenv("HHG_BENCH_VERBOSE") != nullptr) {
      std::printf(
          "  round %d: conversion %.3f (load %.3f, backup %.3f, rewrite %.3f), floor %.3f\n",
          round + 1, t.Total(), t.Load, t.Backup, t.Write, f.Total());
    }

    // The whole program and its floor on /dev/shm, in turn first.
    for (int turn = 0; turn < 2; ++turn) {
      CopyPlain(shmSource.c_str(), shmHome.c_str(), false);
      if ((turn == 0) == (round % 2 == 0)) {
        program.Values.push_back(RunProgram(shm, {binary, "HOME.HHG"}));
      } else {
        programFloor.Values.push_back(
            RunProgram(shm, {self, "--floor", "HOME.HHG", std::to_string(targetBytes)}));
      }
      unlink(shmHome.c_str());
      unlink(shmBackup.c_str());
    }
  }
  unlink("SOURCE.HHG");
  unlink(shmSource.c_str());

  const double perRecord = static_cast<double>(peak) / static_cast<double>(records);
  std::printf("%9lld records  %6.1f MB -> %6.1f MB, %d rounds, min / median\n",
              static_cast<long long>(records), static_cast<double>(sourceBytes) / 1e6,
              static_cast<double>(targetBytes) / 1e6, rounds);
  std::printf(
      "  conversion      %.3f / %.3f s  (check %.3f, load %.3f, backup %.3f, rewrite %.3f;"
      " medians)\n",
      conversion.Min(), conversion.Median(), check.Median(), load.Median(), backup.Median(),
      rewrite.Median());
  std::printf(
      "  same-flush floor %.3f / %.3f s  (read %.3f, backup + flushes %.3f, new file + flushes"
      " + rename %.3f; medians)\n",
      floor.Min(), floor.Median(), floorRead.Median(), floorCopy.Median(), floorWrite.Median());
  std::printf("  in-place floor  %.3f / %.3f s  (the earlier floor, not like for like)\n",
              inPlace.Min(), inPlace.Median());
  PrintRatio("ratio conversion / same-flush floor", conversion, floor);
  std::printf("  %-40s (aim <= 1.3)\n", "");
  PrintRatio("ratio conversion / in-place floor", conversion, inPlace);
  std::printf("  whole program on /dev/shm  %.3f / %.3f s, its floor %.3f / %.3f s\n",
              program.Min(), program.Median(), programFloor.Min(), programFloor.Median());
  PrintRatio("ratio program / floor on /dev/shm", program, programFloor);
  std::printf("  %-40s (aim <= 1.3)\n", "");
  std::printf("  peak heap per record      %.1f bytes   (aim <= 120)\n", perRecord);
}

}  // namespace

int main(int argc, char** argv) {
  // The floor as a program of its own, in the working directory.
  if (argc == 4 && std::strcmp(argv[1], "--floor") == 0) {
    const std::string backup = std::string(argv[2]).substr(0, std::strlen(argv[2]) - 4) + ".$HG";
    FloorSameFlushes(argv[2], backup.c_str(), std::strtoull(argv[3], nullptr, 10));
    return 0;
  }
  std::vector<std::int64_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
  if (sizes.empty()) sizes = {100000, 1000000};
  const char* roundsText = std::getenv("HHG_BENCH_ROUNDS");
  const int rounds = std::max(1, roundsText != nullptr ? std::atoi(roundsText) : 7);
  const std::string program = ProgramPath();
  Check(access(program.c_str(), X_OK) == 0, program.c_str());

  char dir[] = "/tmp/hhgbenchXXXXXX";
  char shm[] = "/dev/shm/hhgbenchXXXXXX";
  Check(mkdtemp(dir) != nullptr && mkdtemp(shm) != nullptr && chdir(dir) == 0, "work directory");
  platform::console::StartHeadless();
  program::StartModules();

  std::printf("convert103 on household files in %s and %s\n", dir, shm);
  for (std::int64_t records : sizes) Run(records, rounds, shm, program);

  Check(chdir("/") == 0 && rmdir(dir) == 0 && rmdir(shm) == 0, "clean up");
  return 0;
}
