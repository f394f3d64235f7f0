#pragma once
// Alt-C and Alt-B: listing another drive or directory. Neither changes the
// process's current directory; only Directory and NameMask change.
#include "picker/state.h"

namespace picker {

// The "  Directory of Files  " prompt: the edited directory and mask are
// listed; a place with no entries sounds 800 Hz for 200 ms and the old
// directory and mask are listed again. Esc changes nothing.
void ChangeDirectory(PickerState& st);

// Lists the parent of Directory with the same mask; nothing at a root.
void GoToParent(PickerState& st);

}  // namespace picker
