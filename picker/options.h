#pragma once
// The picker's settings, set once at start-up, and the OutOfMemory flag.
#include <cstdint>

namespace picker {

struct PickerOptions {
  std::uint8_t BoxColumn;
  std::uint8_t BoxRow;
  std::uint8_t ShownRows;
  std::uint8_t ListAttributes;
  std::uint8_t BoxStyle;
  std::uint8_t FrameFore;
  std::uint8_t FrameBack;
  std::uint8_t KeyFore;
  std::uint8_t ListBack;
  std::uint8_t FileFore;
  std::uint8_t DirFore;
  std::uint8_t BarFore;
  std::uint8_t BarBack;
  std::uint8_t StartLongForm;
  std::uint8_t ShortColumns;
  std::uint8_t HeaderEnabled;
  std::uint8_t RestoreEnabled;
  std::uint8_t HelpEnabled;
  std::uint8_t ToggleEnabled;
  std::uint8_t ZoomEnabled;
  std::uint8_t ZoomBottom;
  std::uint8_t SortEnabled;
  std::uint8_t InitialSortKey;
  std::uint8_t InitialAscending;
  std::uint8_t DirChangeEnabled;
  std::uint8_t DirSelectEnabled;
  std::uint8_t TypingEnabled;
};

extern PickerOptions Options;
extern bool OutOfMemory;

// Every option to its default for the display the kit found, and the key
// reader's horizontal mouse threshold to 3.
void PickerStartup();

}  // namespace picker
