// The DOS find service over a directory of 20,000 entries of every kind
// (8.3 names, long names that need aliases, names that differ only in case,
// hidden names, directories), beside a plain readdir plus stat of the same
// directory in the same run. Prints the times and the ratios.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos/dos.h"

namespace {

namespace dos = platform::dos;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 9;

// The best of a few rounds, in milliseconds.
template <typename F>
double Best(F&& body) {
  double best = 1e300;
  for (int i = 0; i < kRounds; ++i) {
    const Clock::time_point start = Clock::now();
    body();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

void Make(const std::string& path, bool directory) {
  if (directory ? mkdir(path.c_str(), 0755) == 0 : [&] {
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        return fd >= 0 && write(fd, "HHG", 3) == 3 && close(fd) == 0;
      }()) {
    return;
  }
  std::perror(path.c_str());
  std::exit(1);
}

// 20,000 entries: 8,000 8.3 names, 6,000 long names of one stem, 2,000 with
// blanks and plus signs, 1,000 pairs that differ only in case, 1,000 hidden
// names and 1,000 directories.
std::string MakeDirectory() {
  char path[] = "/tmp/dbXXXXXX";
  if (!mkdtemp(path)) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  const std::string dir = path;
  char name[64];
  for (int i = 0; i < 8000; ++i) {
    std::snprintf(name, sizeof name, i % 2 ? "/f%05d.hhg" : "/F%05d.HHG", i);
    Make(dir + name, false);
  }
  for (int i = 0; i < 6000; ++i) {
    std::snprintf(name, sizeof name, "/household inventory %d.hhg", i);
    Make(dir + name, false);
  }
  for (int i = 0; i < 2000; ++i) {
    std::snprintf(name, sizeof name, "/item +%d.txt", i);
    Make(dir + name, false);
  }
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(name, sizeof name, "/DUP%04d.TXT", i);
    Make(dir + name, false);
    std::snprintf(name, sizeof name, "/dup%04d.txt", i);
    Make(dir + name, false);
  }
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(name, sizeof name, "/.cfg%d", i);
    Make(dir + name, false);
  }
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(name, sizeof name, "/dir%d", i);
    Make(dir + name, true);
  }
  return dir;
}

// What any program must do to list the directory: read it and stat each entry.
long PlainWalk(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  long bytes = 0;
  while (dirent* e = readdir(dir)) {
    struct stat st {};
    if (fstatat(dirfd(dir), e->d_name, &st, 0) == 0) bytes += st.st_size;
  }
  closedir(dir);
  return bytes;
}

long FindAll(const std::string& search, std::uint8_t attr) {
  dos::SearchRec rec;
  long found = 0;
  for (int r = dos::FindFirst(search, attr, rec); r == dos::kOk; r = dos::FindNext(rec)) ++found;
  return found;
}

}  // namespace

int main() {
  const std::string dir = MakeDirectory();
  if (chdir(dir.c_str()) != 0) return 1;

  long sink = 0;
  const double plain = Best([&] { sink += PlainWalk("."); });
  const double all = Best([&] { sink += FindAll("*.*", 0x16); });
  const double dirPass = Best([&] { sink += FindAll("*.*", 0x10); });
  const double filePass = Best([&] { sink += FindAll("*.HHG", 0x21); });
  const double listing = Best([&] { sink += FindAll("*.*", 0x10) + FindAll("*.HHG", 0x21); });
  const double held = Best([&] {
    dos::HoldDirectories();
    sink += FindAll("*.*", 0x10) + FindAll("*.HHG", 0x21);
    dos::ReleaseDirectories();
  });

  std::printf("find over 20,000 entries (best of %d rounds), found %ld / %ld / %ld\n", kRounds,
              FindAll("*.*", 0x16), FindAll("*.*", 0x10), FindAll("*.HHG", 0x21));
  std::printf("  readdir + stat                     %8.2f ms\n", plain);
  std::printf("  find *.* 0x16 (every entry)        %8.2f ms  %.2fx\n", all, all / plain);
  std::printf("  find *.* 0x10 (directory pass)     %8.2f ms  %.2fx\n", dirPass, dirPass / plain);
  std::printf("  find *.HHG 0x21 (file pass)        %8.2f ms  %.2fx\n", filePass, filePass / plain);
  std::printf("  both passes of one listing         %8.2f ms  %.2fx\n", listing, listing / plain);
  std::printf("  both passes, directory held        %8.2f ms  %.2fx\n", held, held / plain);

  if (chdir("/") != 0) return 1;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return sink == 0;
}
