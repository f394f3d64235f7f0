#include "picker/options.h"

#include "kit/key_reader.h"
#include "kit/screen_write.h"
#include "picker/state.h"
#include "platform/dos/attributes.h"

namespace picker {

PickerOptions Options{};
bool OutOfMemory = false;

void PickerStartup() {
  const bool mono = kit::Monochrome();
  Options = PickerOptions{
      .BoxColumn = 0,
      .BoxRow = 0,
      .ShownRows = 0,
      .ListAttributes = std::uint8_t(platform::dos::kReadOnly | platform::dos::kDirectory | platform::dos::kArchive),
      .BoxStyle = 1,
      .FrameFore = std::uint8_t(mono ? 15 : 7),
      .FrameBack = std::uint8_t(mono ? 0 : 1),
      .KeyFore = std::uint8_t(mono ? 15 : 14),
      .ListBack = 0,
      .FileFore = 15,
      .DirFore = std::uint8_t(mono ? 7 : 14),
      .BarFore = 0,
      .BarBack = std::uint8_t(mono ? 7 : 3),
      .StartLongForm = 1,
      .ShortColumns = 5,
      .HeaderEnabled = 1,
      .RestoreEnabled = 1,
      .HelpEnabled = 1,
      .ToggleEnabled = 1,
      .ZoomEnabled = 1,
      .ZoomBottom = 25,
      .SortEnabled = 1,
      .InitialSortKey = kSortDos,
      .InitialAscending = 1,
      .DirChangeEnabled = 1,
      .DirSelectEnabled = 0,
      .TypingEnabled = 1,
  };
  OutOfMemory = false;
  kit::SetMouseThreshold(3);
}

}  // namespace picker
