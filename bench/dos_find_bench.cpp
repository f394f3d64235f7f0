// The DOS find service over a directory of 20,000 entries of every kind
// (8.3 names, long names that need aliases, names that differ only in case,
// hidden names, directories), beside a plain readdir plus stat of the same
// directory in the same run. Prints the times and the ratios. A directory
// keeps its DOS names for the run, so the rounds after the first name the
// entries through the names given before; the last row adds an entry before
// each pass, so each reading also names a new entry around all the others.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_dirs.h"
#include "platform/dos/dos.h"

namespace {

namespace dos = platform::dos;
using bench::Best;
using bench::FindCount;
using bench::MakeEntry;
using bench::MakeTempDir;
using bench::PlainWalk;

constexpr int kRounds = 9;

// 20,000 entries: 8,000 8.3 names, 6,000 long names of one stem, 2,000 with
// blanks and plus signs, 1,000 pairs that differ only in case, 1,000 hidden
// names and 1,000 directories.
std::string MakeDirectory() {
  const std::string dir = MakeTempDir("/tmp/dbXXXXXX");
  char name[64];
  for (int i = 0; i < 8000; ++i) {
    std::snprintf(name, sizeof name, i % 2 ? "/f%05d.hhg" : "/F%05d.HHG", i);
    MakeEntry(dir + name, false);
  }
  for (int i = 0; i < 6000; ++i) {
    std::snprintf(name, sizeof name, "/household inventory %d.hhg", i);
    MakeEntry(dir + name, false);
  }
  for (int i = 0; i < 2000; ++i) {
    std::snprintf(name, sizeof name, "/item +%d.txt", i);
    MakeEntry(dir + name, false);
  }
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(name, sizeof name, "/DUP%04d.TXT", i);
    MakeEntry(dir + name, false);
    std::snprintf(name, sizeof name, "/dup%04d.txt", i);
    MakeEntry(dir + name, false);
  }
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(name, sizeof name, "/.cfg%d", i);
    MakeEntry(dir + name, false);
  }
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(name, sizeof name, "/dir%d", i);
    MakeEntry(dir + name, true);
  }
  return dir;
}

}  // namespace

int main() {
  const std::string dir = MakeDirectory();
  if (chdir(dir.c_str()) != 0) return 1;

  long sink = 0;
  const double plain = Best(kRounds, [&] { sink += PlainWalk("."); });
  const double all = Best(kRounds, [&] { sink += FindCount("*.*", 0x16); });
  const double dirPass = Best(kRounds, [&] { sink += FindCount("*.*", 0x10); });
  const double filePass = Best(kRounds, [&] { sink += FindCount("*.HHG", 0x21); });
  const double listing =
      Best(kRounds, [&] { sink += FindCount("*.*", 0x10) + FindCount("*.HHG", 0x21); });
  const double held = Best(kRounds, [&] {
    dos::HoldDirectories();
    sink += FindCount("*.*", 0x10) + FindCount("*.HHG", 0x21);
    dos::ReleaseDirectories();
  });
  const long foundAll = FindCount("*.*", 0x16);
  const long foundDirPass = FindCount("*.*", 0x10);
  const long foundFilePass = FindCount("*.HHG", 0x21);
  int added = 0;
  const double grown = Best(kRounds, [&] {
    MakeEntry(dir + "/household inventory new " + std::to_string(added++) + ".hhg", false);
    sink += FindCount("*.*", 0x10);
  });

  std::printf("find over 20,000 entries (best of %d rounds), found %ld / %ld / %ld\n", kRounds,
              foundAll, foundDirPass, foundFilePass);
  std::printf("  readdir + stat                     %8.2f ms\n", plain);
  std::printf("  find *.* 0x16 (every entry)        %8.2f ms  %.2fx\n", all, all / plain);
  std::printf("  find *.* 0x10 (directory pass)     %8.2f ms  %.2fx\n", dirPass, dirPass / plain);
  std::printf("  find *.HHG 0x21 (file pass)        %8.2f ms  %.2fx\n", filePass, filePass / plain);
  std::printf("  both passes of one listing         %8.2f ms  %.2fx\n", listing, listing / plain);
  std::printf("  both passes, directory held        %8.2f ms  %.2fx\n", held, held / plain);
  std::printf("  directory pass after a new entry   %8.2f ms  %.2fx\n", grown, grown / plain);

  if (chdir("/") != 0) return 1;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return sink == 0;
}
