// Reading a directory of 65,535 matching files into the picker's listing,
// beside a plain readdir plus stat of the same directory in the same run;
// then drawing the last page of that listing in the long and the short
// form, as DrawList does it (one walk to the page) and cell by cell with a
// walk from the start for every cell. Prints the times and the ratios.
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
#include <vector>

#include "kit/key_reader.h"
#include "kit/screen_write.h"
#include "picker/listing.h"
#include "picker/options.h"
#include "picker/window.h"
#include "platform/dos/dos.h"
#include "platform/headless_console.h"
#include "platform/heap.h"

namespace {

namespace heap = platform::heap;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 65535;
constexpr int kRounds = 7;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The best of a few rounds, in milliseconds.
template <typename F>
double Best(int rounds, F&& body) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const Clock::time_point start = Clock::now();
    body();
    best = std::min(best, MsSince(start));
  }
  return best;
}

std::string MakeDirectory() {
  char path[] = "/tmp/pbXXXXXX";  // an 8-character name: its own DOS name
  if (!mkdtemp(path)) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s/F%05d.HHG", path, i);
    const int fd = open(name, O_CREAT | O_WRONLY, 0644);
    if (fd < 0 || write(fd, "HHG", 3) != 3) {
      std::perror(name);
      std::exit(1);
    }
    close(fd);
  }
  return path;
}

std::string DosPathOf(const std::string& host) {
  std::string dos = "C:";
  for (char c : host) dos.push_back(c == '/' ? '\\' : static_cast<char>(std::toupper(c)));
  return dos + "\\";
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

// The find service alone over the same search, entries counted only.
long FindOnly(const std::string& search, std::uint8_t attr) {
  platform::dos::SearchRec rec;
  long found = 0;
  for (int r = platform::dos::FindFirst(search, attr, rec); r == platform::dos::kOk;
       r = platform::dos::FindNext(rec)) {
    ++found;
  }
  return found;
}

double ReadMs(picker::PickerState& st) {
  return Best(kRounds, [&] {
    heap::Release(st.ListingMark);
    picker::ReadListing(st);
  });
}

// The last page, drawn by DrawList and cell by cell.
void DrawLastPage(picker::PickerState& st, bool longForm) {
  st.LongForm = longForm;
  st.Columns = static_cast<std::uint8_t>(longForm ? 1 : picker::Options.ShortColumns);
  picker::ComputeLayout(st);
  st.LastShown = st.Count;
  picker::FirstFromLast(st);
  st.Cursor = st.Count;
  picker::DrawFrame(st);
  const double list = Best(50, [&] { picker::DrawList(st); });
  const double cells = Best(5, [&] {
    for (int k = st.FirstShown; k <= st.LastShown; ++k) picker::DrawEntry(st, k);
  });
  std::printf("  %-5s form, entries %d..%d: DrawList %.3f ms, cell by cell %.3f ms (%.0fx)\n",
              longForm ? "long" : "short", st.FirstShown, st.LastShown, list, cells, cells / list);
}

}  // namespace

int main() {
  platform::console::StartHeadless();
  kit::ScreenWriteStartup();
  kit::KeyReaderStartup();
  heap::Start(std::size_t{256} << 20);
  picker::PickerStartup();

  std::printf("creating %d files...\n", kFiles);
  const std::string path = MakeDirectory();

  picker::PickerState st;
  platform::Assign(st.Directory, DosPathOf(path));
  platform::Assign(st.NameMask, "*.HHG");
  picker::ComputeLayout(st);
  st.ListingMark = heap::TakeMark();

  long bytes = 0;
  const double walk = Best(kRounds, [&] { bytes = PlainWalk(path); });
  long found = 0;
  const double find = Best(kRounds, [&] { found = FindOnly(DosPathOf(path) + "*.HHG", 0x21); });
  picker::Options.DirChangeEnabled = 0;
  const double filesOnly = ReadMs(st);
  const int filesCount = st.Count;
  picker::Options.DirChangeEnabled = 1;
  const double withDirs = ReadMs(st);

  std::printf("reading %d matching files (best of %d):\n", kFiles, kRounds);
  std::printf("  readdir + stat          %8.2f ms (%ld bytes)\n", walk, bytes);
  std::printf("  find-first/find-next    %8.2f ms (%ld found)     ratio %.2f\n", find, found, find / walk);
  std::printf("  ReadListing, file pass  %8.2f ms (%d entries)  ratio %.2f\n", filesOnly, filesCount,
              filesOnly / walk);
  std::printf("  ReadListing, both passes %7.2f ms (%d entries)  ratio %.2f\n", withDirs,
              static_cast<int>(st.Count), withDirs / walk);

  picker::Options.DirChangeEnabled = 0;
  heap::Release(st.ListingMark);
  picker::ReadListing(st);
  std::printf("drawing the last page of %d entries (best of 50 / 5):\n", static_cast<int>(st.Count));
  DrawLastPage(st, true);
  DrawLastPage(st, false);
  st.Zoomed = true;
  st.BoxBottom = 25;
  st.ListRows = static_cast<std::uint8_t>(st.BoxBottom - st.ListTop - 1);
  st.LastShown = st.Count;
  picker::FirstFromLast(st);
  const double zoomed = Best(50, [&] { picker::DrawList(st); });
  std::printf("  short form zoomed, entries %d..%d: DrawList %.3f ms\n", st.FirstShown, st.LastShown, zoomed);

  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  return 0;
}
