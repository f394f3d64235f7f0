// Converting a whole file against the I/O floor on the same file, side by
// side in one run. The floor is what any conversion has to do at least:
// read the file, write a copy of it (the backup), and write the target
// size over a file of the source size (the rewrite replaces the old
// contents), each with 1 MiB blocks; the copy and the target are put on
// disk with their directory, as the conversion puts the backup and the
// rewrite. Prints the ratio conversion / floor and the peak heap per record.
//   convert_bench [records...]      (default 100000 1000000)
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "convert/conversion.h"
#include "platform/headless_console.h"
#include "platform/heap.h"
#include "program/module_startup.h"
#include "tools/hhg_shapes.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kBlock = 1 << 20;
constexpr int kRounds = 3;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::perror(what);
    std::exit(1);
  }
}

void ReadAll(const char* path, std::vector<char>& block) {
  const int fd = open(path, O_RDONLY);
  Check(fd >= 0, path);
  while (read(fd, block.data(), kBlock) > 0) {
  }
  close(fd);
}

void WriteBlocks(int fd, std::vector<char>& block, std::size_t bytes) {
  for (std::size_t done = 0; done < bytes;) {
    const std::size_t n = std::min(kBlock, bytes - done);
    Check(write(fd, block.data(), n) == static_cast<ssize_t>(n), "write");
    done += n;
  }
}

struct FloorTiming {
  double Read = 0, Copy = 0, Write = 0;
  double Total() const { return Read + Copy + Write; }
};

// Puts the file and the working directory's entries on disk.
void SyncWithDirectory(int fd) {
  fsync(fd);
  const int dir = open(".", O_RDONLY | O_DIRECTORY);
  Check(dir >= 0, "directory");
  fsync(dir);
  close(dir);
}

void CopyBlocks(const char* from, const char* to, std::vector<char>& block, bool sync = true) {
  const int in = open(from, O_RDONLY);
  const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Check(in >= 0 && out >= 0, "copy");
  for (ssize_t n; (n = read(in, block.data(), kBlock)) > 0;) {
    Check(write(out, block.data(), static_cast<std::size_t>(n)) == n, "copy");
  }
  if (sync) SyncWithDirectory(out);
  close(in);
  close(out);
}

// Reading the file, writing a copy, writing the target size over a file of
// the source size.
FloorTiming Floor(std::size_t targetBytes) {
  std::vector<char> block(kBlock, 'x');
  CopyBlocks("HOME.HHG", "FLOOR.HHG", block, false);  // the old contents to replace
  FloorTiming t;
  auto start = Clock::now();
  ReadAll("HOME.HHG", block);
  t.Read = Seconds(start);
  start = Clock::now();
  CopyBlocks("HOME.HHG", "FLOOR.$HG", block);
  t.Copy = Seconds(start);
  start = Clock::now();
  {
    const int out = open("FLOOR.HHG", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Check(out >= 0, "FLOOR.HHG");
    WriteBlocks(out, block, targetBytes);
    SyncWithDirectory(out);
    close(out);
  }
  t.Write = Seconds(start);
  unlink("FLOOR.$HG");
  unlink("FLOOR.HHG");
  return t;
}

struct Timing {
  double Check = 0, Load = 0, Backup = 0, Write = 0;
  double Total() const { return Check + Load + Backup + Write; }
};

Timing Convert() {
  Timing t;
  convert::Conversion c;
  c.Pair = &convert::kPair103;
  platform::Assign(c.FileName, "HOME.HHG");
  auto start = Clock::now();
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
  t.Write = Seconds(start);
  return t;
}

void Run(std::int64_t records) {
  hhggen::ShapeOptions o;
  o.Records = records;
  o.TheShape = hhggen::Shape::Household;
  o.TheTexts = hhggen::Texts::Household;
  o.PresentLink = 0;
  o.ChildParent = 0;
  {
    std::FILE* f = std::fopen("HOME.HHG", "wb");
    Check(f != nullptr, "HOME.HHG");
    hhggen::Generate(o, [f](std::string_view r) { std::fwrite(r.data(), 1, r.size(), f); });
    std::fclose(f);
  }
  const std::size_t sourceBytes = static_cast<std::size_t>(records) * convert::kLayout102.Size;
  const std::size_t targetBytes = static_cast<std::size_t>(records) * convert::kLayout103.Size;

  FloorTiming bestFloor;
  bestFloor.Read = 1e9;
  Timing best;
  best.Write = 1e9;
  std::size_t peak = 0;
  for (int round = 0; round < kRounds; ++round) {
    const FloorTiming f = Floor(targetBytes);
    if (f.Total() < bestFloor.Total()) bestFloor = f;
    platform::heap::Start(platform::heap::DefaultBudget());
    const Timing t = Convert();
    peak = std::max(peak, platform::heap::PeakUsed());
    if (t.Total() < best.Total()) best = t;
    // The backup holds the untouched file: put it back for the next round.
    Check(rename("HOME.$HG", "HOME.HHG") == 0, "restore");
  }
  const double perRecord = static_cast<double>(peak) / static_cast<double>(records);
  const double aimBytes = 1.5 * (94 + 3 * sizeof(void*));
  std::printf("%9lld records  %6.1f MB -> %6.1f MB\n", static_cast<long long>(records),
              static_cast<double>(sourceBytes) / 1e6, static_cast<double>(targetBytes) / 1e6);
  std::printf("  conversion %8.3f s  (check %.3f, load %.3f, backup %.3f, rewrite %.3f)\n",
              best.Total(), best.Check, best.Load, best.Backup, best.Write);
  std::printf(
      "  I/O floor  %8.3f s  (read %.3f, copy + fsync %.3f, target size over it + fsync"
      " %.3f; 1 MiB blocks)\n",
      bestFloor.Total(), bestFloor.Read, bestFloor.Copy, bestFloor.Write);
  std::printf("  ratio conversion / floor  %.2f   (aim <= 1.3)\n",
              best.Total() / bestFloor.Total());
  std::printf("  peak heap per record      %.1f bytes   (aim <= %.0f: 1.5 x (94 + 3 links))\n",
              perRecord, aimBytes);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::int64_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
  if (sizes.empty()) sizes = {100000, 1000000};

  char dir[] = "/tmp/hhgbenchXXXXXX";
  Check(mkdtemp(dir) != nullptr && chdir(dir) == 0, "work directory");
  platform::console::StartHeadless();
  program::StartModules();

  std::printf("convert103 on household files, best of %d rounds, in %s\n", kRounds, dir);
  for (std::int64_t records : sizes) Run(records);

  unlink("HOME.HHG");
  unlink("HOME.$HG");
  Check(chdir("/") == 0 && rmdir(dir) == 0, "clean up");
  return 0;
}
