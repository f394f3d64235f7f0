// Converting a whole file against a fair floor on the same file, side by
// side, in interleaved rounds (min and median of each figure).
//
// The fair floor is what any safe conversion of the format has to do at
// least, on one thread, with the same flushes and namings as the
// conversion:
//   - read the file and hold every record in memory as the conversion must:
//     one block a record of the node's size (its three links and the source
//     record, rounded up as the heap lays blocks), every byte of it written;
//   - copy the file to a new backup by the kernel, put it on disk, then its
//     directory;
//   - build each target record from the held one (texts, data block and
//     links moved to the target's places, the rest zero) into whole blocks,
//     write them to a new file, put it on disk, rename it over the file and
//     put the directory on disk; the held records and the old contents are
//     freed before the clock stops.
// The file replaced is on disk before the clock starts, as the chosen file
// is. The I/O floor is the same without the records held in memory (the
// target size written from one reused block), as earlier versions of this
// bench had it; it is printed for comparison.
//
// The conversion is the whole ConvertFile, in this process, on a real disk
// (the bench's directory under /tmp) and on /dev/shm (where flushes cost
// nothing). Then the whole program: the real convert103 on a file on
// /dev/shm against the fair floor run as a program of its own there (this
// bench started again with --floor), each started afresh; their peak
// resident memory is printed a record.
//   convert_bench [records...]      (default 100000 1000000)
//   HHG_BENCH_ROUNDS: rounds (default 7); HHG_CONVERT103: the program
//   (default: convert103 in the directory above the bench's)
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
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
#include "convert/goods_node.h"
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

// Every record of the file, each in a block the size of the conversion's
// node for it.
struct HeldRecords {
  unsigned char* Base = nullptr;
  std::size_t Stride = 0;
  std::size_t Count = 0;
  std::size_t Bytes() const { return Stride * Count; }
};

// The bytes of the conversion's node for a source record, as the heap lays
// one after another.
std::size_t NodeStride() { return (convert::NodeBytes(convert::kLayout102) + 7) / 8 * 8; }

// Reads the file at path; with held, into one block a record, links
// written in front of each (the record before it as parent, none as child
// and next), as loading makes nodes.
void ReadRecords(const char* path, HeldRecords* held) {
  const int fd = open(path, O_RDONLY);
  Check(fd >= 0, path);
  if (held == nullptr) {
    while (read(fd, Block().data(), kBlock) > 0) {
    }
    close(fd);
    return;
  }
  struct stat st {};
  Check(fstat(fd, &st) == 0, "fstat");
  const std::size_t size = convert::kLayout102.Size;
  held->Stride = NodeStride();
  held->Count = static_cast<std::size_t>(st.st_size) / size;
  void* p = mmap(nullptr, std::max<std::size_t>(held->Bytes(), 1), PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  Check(p != MAP_FAILED, "mmap");
  held->Base = static_cast<unsigned char*>(p);
  const std::size_t perBlock = kBlock / size;
  void* parent = nullptr;
  unsigned char* slot = held->Base;
  for (std::size_t left = held->Count; left > 0;) {
    const std::size_t n = std::min(perBlock, left);
    Check(read(fd, Block().data(), n * size) == static_cast<ssize_t>(n * size), "read");
    for (std::size_t i = 0; i < n; ++i, slot += held->Stride) {
      void* links[3] = {parent, nullptr, nullptr};
      std::memcpy(slot, links, sizeof links);
      std::memcpy(slot + sizeof links, Block().data() + i * size, size);
      std::memset(slot + sizeof links + size, 0, held->Stride - sizeof links - size);
      parent = slot;
    }
    left -= n;
  }
  close(fd);
}

// One text field moved to the target's place, cut to the smaller capacity.
void MoveText(unsigned char* to, convert::TextField t, const unsigned char* from,
              convert::TextField s) {
  const std::size_t capacity = std::min(t.Capacity, s.Capacity);
  to[t.Offset] = std::min<unsigned char>(from[s.Offset], static_cast<unsigned char>(capacity));
  std::memcpy(to + t.Offset + 1, from + s.Offset + 1, capacity);
}

// Builds the target records of the held records into whole blocks and
// writes them; without held, the target size from the reused block.
void WriteTarget(int fd, const HeldRecords* held, std::size_t targetBytes) {
  if (held == nullptr) {
    WriteBlocks(fd, targetBytes);
    return;
  }
  const convert::RecordLayout& s = convert::kLayout102;
  const convert::RecordLayout& t = convert::kLayout103;
  const std::size_t perBlock = kBlock / t.Size;
  const unsigned char* slot = held->Base;
  for (std::size_t left = held->Count; left > 0;) {
    const std::size_t n = std::min(perBlock, left);
    unsigned char* out = reinterpret_cast<unsigned char*>(Block().data());
    std::memset(out, 0, n * t.Size);
    for (std::size_t i = 0; i < n; ++i, slot += held->Stride, out += t.Size) {
      const unsigned char* record = slot + 3 * sizeof(void*);
      MoveText(out, t.Text1, record, s.Text1);
      std::memcpy(out + t.DataBlock, record + s.DataBlock, convert::kDataBlockSize);
      MoveText(out, t.Text2, record, s.Text2);
      MoveText(out, t.Text3, record, s.Text3);
      std::memcpy(out + t.ParentLink, record + s.ParentLink, 4);
      std::memcpy(out + t.NextLink, record + s.NextLink, 4);
      std::memcpy(out + t.ChildLink, record + s.ChildLink, 4);
    }
    Check(write(fd, Block().data(), n * t.Size) == static_cast<ssize_t>(n * t.Size), "write");
    left -= n;
  }
}

// The floor on name (which exists, on disk) in the working directory: read
// it (holding its records or not), back it up to backup, replace it by the
// target.
FloorTiming Floor(const char* name, const char* backup, std::size_t targetBytes, bool holdRecords) {
  FloorTiming t;
  HeldRecords held;
  HeldRecords* records = holdRecords ? &held : nullptr;
  auto start = Clock::now();
  ReadRecords(name, records);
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
    WriteTarget(out, records, targetBytes);
    Check(fsync(out) == 0, "fsync");
    Check(rename("FLOOR.NEW", name) == 0, "rename");
    SyncWithDirectory(out);
    close(out);
    if (held.Base != nullptr) munmap(held.Base, std::max<std::size_t>(held.Bytes(), 1));
    close(old);
  }
  t.Write = Seconds(start);
  return t;
}

// One whole conversion of HOME.HHG in the working directory, in this
// process; its time runs until the conversion has let go of the file it
// replaced.
double Convert() {
  const auto start = Clock::now();
  {
    convert::ConversionRequest request;
    request.Pair = &kBenchPair103;
    request.Show = {};
    platform::Assign(request.Source.FileName, "HOME.HHG");
    Check(convert::ConvertFile(request).Reached == convert::kConverted, "ConvertFile");
  }
  return Seconds(start);
}

// A program's run: its seconds until it has ended and its peak resident
// memory in bytes.
struct ProgramRun {
  double Seconds = 0;
  std::size_t PeakBytes = 0;
};

// Starts a program in directory with its output thrown away.
ProgramRun RunProgram(const std::string& directory, const std::vector<std::string>& args) {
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
  struct rusage usage {};
  Check(wait4(pid, &status, 0, &usage) == pid, "wait4");
  ProgramRun run;
  run.Seconds = Seconds(start);
  run.PeakBytes = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s ended with status %d\n", args[0].c_str(), status);
    std::exit(1);
  }
  return run;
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

void PrintTimes(const char* what, const Spread& s) {
  std::printf("  %-44s %.3f / %.3f s\n", what, s.Min(), s.Median());
}

void PrintRatio(const char* what, const Spread& a, const Spread& b, const char* aim = nullptr) {
  std::printf("  %-44s %.2f / %.2f", what, a.Min() / b.Min(), a.Median() / b.Median());
  std::printf(aim != nullptr ? "  %s\n" : "\n", aim);
}

// Copies src to name in the working directory and puts it on disk.
void Restore(const char* src, const char* name) { CopyPlain(src, name, true); }

// The figures of one place (a directory) over the rounds.
struct PlaceFigures {
  Spread Conversion, Fair, FairRead, FairCopy, FairWrite, Io;
};

// One round in the working directory: the fair floor, the I/O floor and
// the conversion, each on a fresh copy of source put on disk.
void RunRound(const char* source, std::size_t targetBytes, PlaceFigures& p, std::size_t& peak) {
  Restore(source, "FLOOR.HHG");
  const FloorTiming f = Floor("FLOOR.HHG", "FLOOR.$HG", targetBytes, true);
  unlink("FLOOR.HHG");
  unlink("FLOOR.$HG");
  p.Fair.Values.push_back(f.Total());
  p.FairRead.Values.push_back(f.Read);
  p.FairCopy.Values.push_back(f.Copy);
  p.FairWrite.Values.push_back(f.Write);

  Restore(source, "FLOOR.HHG");
  p.Io.Values.push_back(Floor("FLOOR.HHG", "FLOOR.$HG", targetBytes, false).Total());
  unlink("FLOOR.HHG");
  unlink("FLOOR.$HG");

  Restore(source, "HOME.HHG");
  platform::heap::Start(platform::heap::DefaultBudget());
  p.Conversion.Values.push_back(Convert());
  peak = std::max(peak, platform::heap::PeakUsed());
  platform::heap::Start(0);
  unlink("HOME.HHG");
  unlink("HOME.$HG");
}

void PrintPlace(const char* where, const PlaceFigures& p) {
  std::printf(" in this process, %s:\n", where);
  PrintTimes("conversion (ConvertFile)", p.Conversion);
  PrintTimes("fair floor", p.Fair);
  std::printf("  %-44s read and hold %.3f, backup %.3f, write %.3f s (medians)\n", "",
              p.FairRead.Median(), p.FairCopy.Median(), p.FairWrite.Median());
  PrintTimes("I/O floor (records not held)", p.Io);
  PrintRatio("ratio conversion / fair floor", p.Conversion, p.Fair, "(aim <= 1.3 on tmpfs)");
  PrintRatio("ratio conversion / I/O floor", p.Conversion, p.Io);
}

void Run(std::int64_t records, int rounds, const std::string& tmp, const std::string& shm,
         const std::string& binary) {
  hhggen::ShapeOptions o;
  o.Records = records;
  o.TheShape = hhggen::Shape::Household;
  o.TheTexts = hhggen::Texts::Household;
  o.PresentLink = 0;
  o.ChildParent = 0;
  const std::string tmpSource = tmp + "/SOURCE.HHG";
  const std::string shmSource = shm + "/SOURCE.HHG";
  Check(hhggen::WriteGenerated(tmpSource, o), "SOURCE.HHG");
  CopyPlain(tmpSource.c_str(), shmSource.c_str(), false);
  const std::size_t sourceBytes = static_cast<std::size_t>(records) * convert::kLayout102.Size;
  const std::size_t targetBytes = static_cast<std::size_t>(records) * convert::kLayout103.Size;
  const std::string self = SelfPath();
  const std::string shmHome = shm + "/HOME.HHG";
  const std::string shmBackup = shm + "/HOME.$HG";

  PlaceFigures onDisk, onShm;
  Spread program, programFloor;
  std::size_t peak = 0, programPeak = 0, floorPeak = 0;
  for (int round = 0; round < rounds; ++round) {
    Check(chdir(tmp.c_str()) == 0, tmp.c_str());
    RunRound(tmpSource.c_str(), targetBytes, onDisk, peak);
    Check(chdir(shm.c_str()) == 0, shm.c_str());
    RunRound(shmSource.c_str(), targetBytes, onShm, peak);

    // The whole program and its floor on /dev/shm, in turn first.
    for (int turn = 0; turn < 2; ++turn) {
      CopyPlain(shmSource.c_str(), shmHome.c_str(), false);
      if ((turn == 0) == (round % 2 == 0)) {
        const ProgramRun r = RunProgram(shm, {binary, "HOME.HHG"});
        program.Values.push_back(r.Seconds);
        programPeak = std::max(programPeak, r.PeakBytes);
      } else {
        const ProgramRun r =
            RunProgram(shm, {self, "--floor", "HOME.HHG", std::to_string(targetBytes)});
        programFloor.Values.push_back(r.Seconds);
        floorPeak = std::max(floorPeak, r.PeakBytes);
      }
      unlink(shmHome.c_str());
      unlink(shmBackup.c_str());
    }
  }
  unlink(tmpSource.c_str());
  unlink(shmSource.c_str());

  const auto perRecord = [records](std::size_t bytes) {
    return static_cast<double>(bytes) / static_cast<double>(records);
  };
  std::printf("%9lld records  %6.1f MB -> %6.1f MB, %d rounds, min / median\n",
              static_cast<long long>(records), static_cast<double>(sourceBytes) / 1e6,
              static_cast<double>(targetBytes) / 1e6, rounds);
  PrintPlace("real disk (/tmp)", onDisk);
  PrintPlace("/dev/shm", onShm);
  std::printf(" whole programs on /dev/shm:\n");
  PrintTimes("convert103", program);
  PrintTimes("fair floor", programFloor);
  PrintRatio("ratio convert103 / fair floor", program, programFloor, "(aim <= 1.3)");
  std::printf("  %-44s %.1f bytes  (aim <= 120)\n", "peak heap a record (in process)",
              perRecord(peak));
  std::printf("  %-44s %.1f bytes, fair floor %.1f (held %zu)\n",
              "peak resident a record: convert103", perRecord(programPeak), perRecord(floorPeak),
              NodeStride());
}

}  // namespace

int main(int argc, char** argv) {
  // The fair floor as a program of its own, in the working directory.
  if (argc == 4 && std::strcmp(argv[1], "--floor") == 0) {
    const std::string backup = std::string(argv[2]).substr(0, std::strlen(argv[2]) - 4) + ".$HG";
    Floor(argv[2], backup.c_str(), std::strtoull(argv[3], nullptr, 10), true);
    return 0;
  }
  std::vector<std::int64_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
  if (sizes.empty()) sizes = {100000, 1000000};
  const char* roundsText = std::getenv("HHG_BENCH_ROUNDS");
  const int rounds = std::max(1, roundsText != nullptr ? std::atoi(roundsText) : 7);
  const std::string program = ProgramPath();
  Check(access(program.c_str(), X_OK) == 0, program.c_str());

  char tmp[] = "/tmp/hhgbenchXXXXXX";
  char shm[] = "/dev/shm/hhgbenchXXXXXX";
  Check(mkdtemp(tmp) != nullptr && mkdtemp(shm) != nullptr, "work directory");
  platform::console::StartHeadless();
  program::StartModules();

  std::printf("convert103 on household files in %s and %s\n", tmp, shm);
  for (std::int64_t records : sizes) Run(records, rounds, tmp, shm, program);

  Check(chdir("/") == 0 && rmdir(tmp) == 0 && rmdir(shm) == 0, "clean up");
  return 0;
}
