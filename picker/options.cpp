/*
 * Holds the picker's shared settings and memory flag, and fills them with defaults suited to a
 * monochrome or a colour display; PickerStartup has to run before the first pick.
 */
#include "picker/options.h"

#include "kit/key_reader.h"
#include "kit/screen_write.h"
#include "kit/text_colours.h"
#include "picker/state.h"
#include "platform/dos/attributes.h"

namespace picker {

// All zero until PickerStartup runs. ShortColumns is then 0 too, and PickFile copies it for the
// short form into Columns, by which the paging divides.
PickerOptions Options{};
bool OutOfMemory = false;

void PickerStartup() {
  const bool mono = kit::Monochrome();
  // The initialisers must keep the order of the fields, and a field left out becomes 0, which for
  // an Enabled option means off.
  Options = PickerOptions{
      .BoxColumn = 0,
      .BoxRow = 0,
      .ShownRows = 0,
      .ListAttributes = std::uint8_t(platform::dos::kReadOnly | platform::dos::kDirectory |
                                     platform::dos::kArchive),
      .BoxStyle = kit::kFrameSingle,
      .FrameFore = std::uint8_t(mono ? kit::kWhite : kit::kLightGray),
      .FrameBack = std::uint8_t(mono ? kit::kBlack : kit::kBlue),
      .KeyFore = std::uint8_t(mono ? kit::kWhite : kit::kYellow),
      .ListBack = kit::kBlack,
      .FileFore = kit::kWhite,
      .DirFore = std::uint8_t(mono ? kit::kLightGray : kit::kYellow),
      .BarFore = kit::kBlack,
      .BarBack = std::uint8_t(mono ? kit::kLightGray : kit::kCyan),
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
