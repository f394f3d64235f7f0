#pragma once
// The state of one PickFile call and the entries of its listing.
#include <cstdint>

#include "kit/cursor.h"
#include "platform/heap.h"
#include "platform/strings.h"

namespace picker {

// PickFile's result codes, which the dialog gives too.
constexpr std::int16_t kPickChosen = 0;         // a name was chosen (returned)
constexpr std::int16_t kPickLeft = 1;           // Esc or the right button
constexpr std::int16_t kPickOutOfMemory = 2;    // not enough memory
constexpr std::int16_t kPickNoName = 3;         // no name at the empty-listing prompt
constexpr std::int16_t kPickNoCurrentDir = 99;  // the current directory could not be read

using platform::String;

struct DirEntry {
  String<8> Name;
  String<3> Ext;
  std::int32_t Size;
  std::uint32_t Time;
  std::uint8_t Attr;
  std::uint16_t DosIndex;
  DirEntry* Prev;
  DirEntry* Next;
};

// The sort keys, the values of SortKey and of the option InitialSortKey.
constexpr std::uint8_t kSortDos = 1;  // the order the directory was read in
constexpr std::uint8_t kSortName = 2;
constexpr std::uint8_t kSortExt = 3;
constexpr std::uint8_t kSortSize = 4;
constexpr std::uint8_t kSortTime = 5;  // date and time

// One call's state, with the picker's established field names. Two of them
// are cursors of different kinds: Cursor is the highlighted entry (a display
// index, like FirstShown), SavedCursor the text cursor (place, shape, shown)
// as it was before the call, put back when the call ends.
struct PickerState {
  String<80> PathArg;
  std::uint8_t BoxLeft = 0;
  std::uint8_t BoxRight = 0;
  std::uint8_t BoxTop = 0;
  std::uint8_t ListTop = 0;
  std::uint8_t BoxBottom = 0;
  std::uint8_t ListRows = 0;
  std::uint8_t NormalBottom = 0;
  String<80> StartDir;
  std::uint8_t Columns = 1;
  // Display indexes 1..Count. Count reaches 65,535, so they are wider than
  // 16 bits: a signed 16-bit index would wrap past entry 32,767.
  std::int32_t FirstShown = 0;
  std::int32_t LastShown = 0;
  std::int32_t Cursor = 0;
  bool Zoomed = false;
  bool LongForm = true;
  String<80> Directory;
  String<80> NameMask;
  DirEntry* Head = nullptr;
  DirEntry* Tail = nullptr;
  String<80> ChosenName;
  std::uint16_t Count = 0;
  std::uint16_t DirCount = 0;
  std::int32_t TotalBytes = 0;
  DirEntry* LastAdded = nullptr;
  platform::heap::Mark PickerMark = 0;
  platform::heap::Mark ListingMark = 0;
  bool Ascending = true;
  std::uint8_t SortKey = kSortDos;
  kit::CursorInfo SavedCursor;
  void* ScreenCopy = nullptr;
};

}  // namespace picker
