#include "picker/listing.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "kit/screen_write.h"
#include "kit/text_colours.h"
#include "picker/options.h"
#include "platform/console.h"

namespace picker {
namespace {

namespace dos = platform::dos;
namespace heap = platform::heap;
using platform::Append;
using platform::Assign;
using platform::View;

constexpr std::size_t kMaxSearchText = 79;  // what the DOS find service takes
// The bits of ListAttributes that the file pass searches with.
constexpr std::uint8_t kFileAttributes =
    dos::kReadOnly | dos::kHidden | dos::kSystem | dos::kArchive;

bool RoomFor(std::size_t entries) { return heap::MaxAvail() >= entries * sizeof(DirEntry); }

// Name and extension of a found name: ".." stays whole; otherwise the text
// before the first dot (8 at most) and after it (3 at most).
void SplitFoundName(std::string_view found, DirEntry& entry) {
  const std::size_t dot = found.find('.');
  if (found == ".." || dot == std::string_view::npos) {
    Assign(entry.Name, found);
    return;
  }
  Assign(entry.Name, found.substr(0, dot));
  Assign(entry.Ext, found.substr(dot + 1));
}

// The running total stops at the largest 32-bit value rather than wrap
// round to a negative number.
std::int32_t AddBytes(std::int32_t total, std::int32_t size) {
  using Limits = std::numeric_limits<std::int32_t>;
  const long long sum = static_cast<long long>(total) + size;
  return static_cast<std::int32_t>(std::clamp<long long>(sum, Limits::min(), Limits::max()));
}

}  // namespace

bool IsDirectory(std::uint8_t attr) { return (attr & dos::kDirectory) != 0; }

void AddEntry(PickerState& st, const dos::SearchRec& found, std::uint8_t searchAttr) {
  // The directory pass keeps only entries whose attribute is exactly the
  // directory bit.
  if (searchAttr == dos::kDirectory && found.Attr != dos::kDirectory) return;
  if (View(found.Name) == ".") return;
  if (st.Count >= kMaxEntries) return;

  DirEntry* entry = heap::New<DirEntry>();
  if (!entry) {
    OutOfMemory = true;
    return;
  }
  entry->Attr = found.Attr;
  entry->Time = found.Time;
  entry->Size = found.Size;
  SplitFoundName(View(found.Name), *entry);
  entry->DosIndex = static_cast<std::uint16_t>(st.Count + 1);
  entry->Prev = nullptr;
  entry->Next = nullptr;

  if (st.Count == 0) {
    st.Head = entry;
  } else {
    st.LastAdded->Next = entry;
    entry->Prev = st.Tail;
  }
  st.Tail = entry;
  st.LastAdded = entry;

  st.TotalBytes = AddBytes(st.TotalBytes, entry->Size);
  ++st.Count;
  if (entry->Attr == dos::kDirectory) ++st.DirCount;
}

void ReadPass(PickerState& st, const String<80>& pattern, std::uint8_t searchAttr) {
  if (!RoomFor(2)) {
    OutOfMemory = true;
    return;
  }
  kit::WriteAttr(st.BoxLeft + 2, st.ListTop + 1,
                 kit::Attr(Options.FileFore + kit::kBlink, Options.ListBack), "Reading files");
  // A slow directory takes visible time: the notice is seen while it is read.
  platform::console::Present();

  String<80> search = st.Directory;
  Append(search, View(pattern));
  const std::string_view text = View(search).substr(0, kMaxSearchText);

  dos::SearchRec rec;
  int result = dos::FindFirst(text, searchAttr, rec);
  if (result != dos::kOk) return;
  AddEntry(st, rec, searchAttr);
  while (result == dos::kOk && !OutOfMemory && st.Count < kMaxEntries) {
    if (!RoomFor(1)) {
      OutOfMemory = true;
      break;
    }
    result = dos::FindNext(rec);
    if (result == dos::kOk) AddEntry(st, rec, searchAttr);
  }
}

void ReadListing(PickerState& st) {
  st.Count = 0;
  st.DirCount = 0;
  st.TotalBytes = 0;
  st.Head = st.Tail = st.LastAdded = nullptr;
  OutOfMemory = false;
  st.ListingMark = heap::TakeMark();

  // Both passes work on one read of the directory.
  dos::HoldDirectories();
  if ((Options.DirChangeEnabled || Options.DirSelectEnabled) &&
      (Options.ListAttributes & dos::kDirectory)) {
    ReadPass(st, platform::Str<80>("*.*"), dos::kDirectory);
  }
  ReadPass(st, st.NameMask, static_cast<std::uint8_t>(Options.ListAttributes & kFileAttributes));
  dos::ReleaseDirectories();
}

}  // namespace picker
