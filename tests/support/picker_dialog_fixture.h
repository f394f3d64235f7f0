#pragma once
// Running the picker's dialog on a headless console that records the screen
// at every wait for a key, over real temporary directories.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kit/cursor.h"
#include "kit/screen_copy.h"
#include "picker/dialog.h"
#include "picker/listing.h"
#include "picker/options.h"
#include "picker/paging.h"
#include "picker/paths.h"
#include "picker/state.h"
#include "picker/window.h"
#include "platform/console.h"
#include "platform/dos/dos.h"
#include "platform/headless_console.h"
#include "platform/heap.h"
#include "tests/support/picker_fixture.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

namespace console = platform::console;

// The headless console that keeps a copy of the screen (cursor included)
// each time the program waits for an event and each time it is shown, and
// can act just before an event is delivered (to change the directories while
// the picker runs) or when the screen is shown (to see how far work has
// gone).
struct RecordingConsole : console::HeadlessConsole {
  std::vector<console::Screen> Shots;
  std::vector<console::Screen> Shown;
  std::function<void(std::size_t)> BeforeEvent;
  std::function<void()> OnPresent;

  void Present(const console::Screen& screen) override {
    HeadlessConsole::Present(screen);
    Shown.push_back(screen);
    if (OnPresent) OnPresent();
  }

  bool NextEvent(console::InputEvent& event, int timeoutMs) override {
    Shots.push_back(console::TheScreen());
    if (BeforeEvent) BeforeEvent(Shots.size() - 1);
    return HeadlessConsole::NextEvent(event, timeoutMs);
  }
};

// A fresh blank screen on a new recording console, then StartKitAndPicker.
inline RecordingConsole& StartRecordingPicker(std::size_t heapBytes = std::size_t{16} << 20,
                                              bool monochrome = false) {
  static RecordingConsole* current = nullptr;
  delete current;
  current = new RecordingConsole();
  current->Mono = monochrome;
  console::TheScreen() = console::Screen{};
  console::Use(current);
  StartKitAndPicker(heapBytes);
  return *current;
}

// Text and attribute of cells of a recorded screen (1-based); RowText and
// AttrAt of the headless console read the live one.
inline std::string ShotText(const console::Screen& s, int column, int row, int length) {
  std::string text;
  for (int c = column; c < column + length && c <= console::kColumns; ++c) {
    text.push_back(static_cast<char>(s.Cells[(row - 1) * console::kColumns + c - 1].Ch));
  }
  return text;
}

inline std::uint8_t ShotAttr(const console::Screen& s, int column, int row) {
  return s.Cells[(row - 1) * console::kColumns + column - 1].Attr;
}

inline bool SameCursor(const console::Cursor& a, const console::Cursor& b) {
  return a.Column == b.Column && a.Row == b.Row && a.TopLine == b.TopLine &&
         a.BottomLine == b.BottomLine && a.Visible == b.Visible;
}

// Sets up a call's state as PickFile does before its dialog: the screen
// copy, the start values from the options, the current directory, the
// split of pathMask, the layout and the first listing.
inline void OpenPicker(picker::PickerState& st, std::string_view pathMask) {
  namespace heap = platform::heap;
  st = picker::PickerState{};
  platform::Assign(st.PathArg, pathMask);
  st.PickerMark = heap::TakeMark();
  st.LongForm = picker::Options.StartLongForm != 0;
  st.Ascending = picker::Options.InitialAscending == 1;
  st.SortKey = picker::Options.InitialSortKey;
  st.Columns = st.LongForm ? 1 : picker::Options.ShortColumns;
  st.ScreenCopy = heap::Allocate(kit::ScreenBytes());
  kit::SaveScreen(st.ScreenCopy, kit::ScreenCells());
  kit::HideCursor();
  if (!platform::dos::GetCurrentDir(0, st.StartDir)) platform::Assign(st.StartDir, "C:\\");
  picker::SplitPathMask(st);
  picker::ComputeLayout(st);
  st.NormalBottom = st.BoxBottom;
  picker::ReloadListing(st);
}

// Host files NAME in a directory, each of the given size.
inline void MakeFiles(const TempDir& dir, const std::vector<std::string>& names,
                      std::size_t size = 0) {
  for (const std::string& name : names) WriteHostFile(dir / name, std::string(size, 'x'));
}

// The names F01.HHG, F02.HHG, ... : n of them.
inline std::vector<std::string> NumberedNames(int n, std::string_view ext = "HHG") {
  std::vector<std::string> names;
  for (int i = 1; i <= n; ++i) {
    std::string name = i < 10 ? "F0" : "F";
    name += std::to_string(i);
    name += '.';
    name += ext;
    names.push_back(name);
  }
  return names;
}

// The DOS form of a temporary directory with its trailing backslash.
inline std::string DosDir(const TempDir& dir) { return DosPathOf(dir.Path) + "\\"; }

// A text of a test case with every "=" standing for DosDir of the directory.
inline std::string WithDosDir(std::string_view text, const TempDir& dir) {
  std::string out;
  for (char c : text) {
    if (c == '=')
      out += DosDir(dir);
    else
      out += c;
  }
  return out;
}

// The default colours of the bar, a file and a directory entry.
constexpr std::uint8_t kBar = 0x30;
constexpr std::uint8_t kFile = 0x0F;
constexpr std::uint8_t kDir = 0x0E;

inline std::vector<platform::keys::Key> Repeat(platform::keys::Key key, int times) {
  return std::vector<platform::keys::Key>(static_cast<std::size_t>(times), key);
}

inline std::vector<platform::keys::Key> Join(
    std::initializer_list<std::vector<platform::keys::Key>> parts) {
  std::vector<platform::keys::Key> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The dialog on a recording console over a temporary directory.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { console = &StartRecordingPicker(); }

  // n entries: ".." and n - 1 files F01.HHG, F02.HHG, ...
  void OpenEntries(int n, bool shortForm = false) {
    MakeFiles(dir, NumberedNames(n - 1));
    if (shortForm) picker::Options.StartLongForm = 0;
    Open("*.HHG");
    ASSERT_EQ(st.Count, n);
  }

  void Open(const std::string& mask) { OpenPicker(st, DosDir(dir) + mask); }

  // Runs the dialog over the keys; an Esc is added so that it ends.
  std::int16_t Run(const std::vector<platform::keys::Key>& script, bool addEsc = true) {
    for (platform::keys::Key k : script) platform::console::PushKey(*console, k);
    if (addEsc) platform::console::PushKey(*console, platform::keys::Esc);
    std::int16_t code = 0;
    picker::RunDialog(st, code);
    return code;
  }

  // The screen as the dialog waited for event i (0-based).
  const console::Screen& Shot(std::size_t i) const { return console->Shots.at(i); }
  const console::Screen& LastShot() const { return console->Shots.back(); }

  // Every cell of the page shows its entry, in the bar colours on Cursor. The
  // cell places are written out here on purpose, as the check of the window's.
  void ExpectPageShown(const console::Screen& s) const {
    for (int k = st.FirstShown; k <= st.LastShown; ++k) {
      const int d = k - st.FirstShown;
      const int row = st.ListTop + 1 + d / st.Columns;
      const int column = st.BoxLeft + 1 + 14 * (d % st.Columns);
      const std::string name = platform::ToStd(picker::EntryFileName(st, k));
      EXPECT_EQ(ShotText(s, column + 1, row, 12), Padded(name, 12)) << "entry " << k;
      const bool dirEntry = picker::IsDirectory(picker::EntryAt(st, k)->Attr);
      EXPECT_EQ(ShotAttr(s, column, row), k == st.Cursor ? kBar
                                          : dirEntry     ? kDir
                                                         : kFile)
          << "entry " << k;
    }
  }

  // The names of the long-form page from its first list row on.
  std::vector<std::string> ShownNames(const console::Screen& s, int count) const {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      std::string name = ShotText(s, st.BoxLeft + 2, st.ListTop + 1 + i, 12);
      name.erase(name.find_last_not_of(' ') + 1);
      names.push_back(name);
    }
    return names;
  }

  TempDir dir;
  picker::PickerState st;
  RecordingConsole* console = nullptr;
};

}  // namespace testsupport
