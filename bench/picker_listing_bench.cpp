// Reading a directory of 65,535 matching files into the picker's listing,
// beside a plain readdir plus stat of the same directory in the same run;
// then drawing the last page of that listing in the long and the short
// form, as DrawList does it (one walk to the page) and cell by cell with a
// walk from the start for every cell. Prints the times and the ratios.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_dirs.h"
#include "kit/key_reader.h"
#include "kit/screen_write.h"
#include "picker/listing.h"
#include "picker/options.h"
#include "picker/paging.h"
#include "picker/window.h"
#include "platform/dos/dos.h"
#include "platform/headless_console.h"
#include "platform/heap.h"

namespace {

namespace heap = platform::heap;
using bench::Best;
using bench::FindCount;
using bench::MakeEntry;
using bench::MakeTempDir;
using bench::PlainWalk;

constexpr int kFiles = 65535;
constexpr int kRounds = 7;

std::string MakeDirectory() {
  // An 8-character name: its own DOS name.
  const std::string dir = MakeTempDir("/tmp/pbXXXXXX");
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/F%05d.HHG", i);
    MakeEntry(dir + name, false);
  }
  return dir;
}

std::string DosPathOf(const std::string& host) {
  std::string dos = "C:";
  for (char c : host) dos.push_back(c == '/' ? '\\' : static_cast<char>(std::toupper(c)));
  return dos + "\\";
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
  const double find = Best(kRounds, [&] { found = FindCount(DosPathOf(path) + "*.HHG", 0x21); });
  picker::Options.DirChangeEnabled = 0;
  const double filesOnly = ReadMs(st);
  const int filesCount = st.Count;
  picker::Options.DirChangeEnabled = 1;
  const double withDirs = ReadMs(st);

  std::printf("reading %d matching files (best of %d):\n", kFiles, kRounds);
  std::printf("  readdir + stat          %8.2f ms (%ld bytes)\n", walk, bytes);
  std::printf("  find-first/find-next    %8.2f ms (%ld found)     ratio %.2f\n", find, found,
              find / walk);
  std::printf("  ReadListing, file pass  %8.2f ms (%d entries)  ratio %.2f\n", filesOnly,
              filesCount, filesOnly / walk);
  std::printf("  ReadListing, both passes %7.2f ms (%d entries)  ratio %.2f\n", withDirs,
              static_cast<int>(st.Count), withDirs / walk);

  picker::Options.DirChangeEnabled = 0;
  heap::Release(st.ListingMark);
  picker::ReadListing(st);
  std::printf("drawing the last page of %d entries (best of 50 / 5):\n",
              static_cast<int>(st.Count));
  DrawLastPage(st, true);
  DrawLastPage(st, false);
  st.Zoomed = true;
  st.BoxBottom = 25;
  st.ListRows = static_cast<std::uint8_t>(st.BoxBottom - st.ListTop - 1);
  st.LastShown = st.Count;
  picker::FirstFromLast(st);
  const double zoomed = Best(50, [&] { picker::DrawList(st); });
  std::printf("  short form zoomed, entries %d..%d: DrawList %.3f ms\n", st.FirstShown,
              st.LastShown, zoomed);

  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  return 0;
}
