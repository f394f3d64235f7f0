#pragma once
// Starting the picker on a headless console for a test, and listings made
// of entries the test describes, without a directory behind them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/key_reader.h"
#include "kit/line_editor.h"
#include "kit/screen_write.h"
#include "picker/entry_line.h"
#include "picker/listing.h"
#include "picker/options.h"
#include "picker/state.h"
#include "platform/dos/dos.h"
#include "platform/dos/times.h"
#include "platform/headless_console.h"
#include "platform/heap.h"
#include "program/module_startup.h"
#include "tests/support/screen_picture.h"

namespace testsupport {

// The keys of the picker's attribute pictures, in the default colours.
inline const AttrLegend kPickerColours = {
    {'f', 0x17},  // frame and text: light grey on blue
    {'k', 0x1E},  // key labels and titles: yellow on blue
    {'e', 0x70},  // the field being edited: black on light grey
    {'l', 0x0F},  // file names: white on black
    {'d', 0x0E},  // directory names: yellow on black
    {'b', 0x30},  // the bar: black on cyan
    {'n', 0x8F},  // the blinking notice: white on black
    {'s', 0x08},  // the shadow: dark grey on black
};

// On the console in use: a heap of the given budget, and the modules' start-up
// up to the picker (its options at their defaults).
inline void StartKitAndPicker(std::size_t heapBytes) {
  platform::heap::Start(heapBytes);
  program::StartModules(program::StartUpTo::ThePicker);
}

// A fresh screen on a new headless console, then StartKitAndPicker.
inline platform::console::HeadlessConsole& StartPicker(bool monochrome = false,
                                                       std::size_t heapBytes = std::size_t{1}
                                                                               << 24) {
  platform::console::HeadlessConsole& console = platform::console::StartHeadless(monochrome);
  StartKitAndPicker(heapBytes);
  return console;
}

// A test case's description as a name ctest can list: its letters and
// digits, each word begun with a capital ("PgDn from 6 of 20" gives
// PgDnFrom6Of20).
inline std::string CaseName(std::string_view what) {
  std::string name;
  bool wordStart = true;
  for (char c : what) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) {
      wordStart = true;
      continue;
    }
    name += wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    wordStart = false;
  }
  return name;
}

// A packed DOS date and time (of a date in the calendar).
inline std::uint32_t DosTime(int year, int month, int day, int hour, int minute, int second = 0) {
  return platform::dos::PackDateTime(year, month, day, hour, minute, second);
}

// Appends an entry as the file pass would find it ("NAME.EXT", attribute 0x20
// by default); a directory (0x10) as the directory pass would.
inline void AddFakeEntry(picker::PickerState& st, std::string_view dosName,
                         std::uint8_t attr = 0x20, std::int32_t size = 0,
                         std::uint32_t time = DosTime(1990, 1, 1, 0, 0)) {
  platform::dos::SearchRec rec;
  rec.Attr = attr;
  rec.Size = size;
  rec.Time = time;
  platform::Assign(rec.Name, dosName);
  picker::AddEntry(st, rec, attr == 0x10 ? 0x10 : 0x21);
}

// n files F1.HHG, F2.HHG, ... of sizes 1, 2, ...
inline void AddFakeFiles(picker::PickerState& st, int n) {
  for (int i = 1; i <= n; ++i) AddFakeEntry(st, "F" + std::to_string(i) + ".HHG", 0x20, i);
}

// An entry's name and extension joined: NAME.EXT, or NAME alone.
inline std::string NameOf(const picker::DirEntry& e) {
  return platform::ToStd(picker::FileName(e));
}

// The names along the listing from Head.
inline std::vector<std::string> ListedNames(const picker::PickerState& st) {
  std::vector<std::string> names;
  for (const picker::DirEntry* e = st.Head; e; e = e->Next) names.push_back(NameOf(*e));
  return names;
}

}  // namespace testsupport
