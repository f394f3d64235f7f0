#pragma once
// The help box of F1.
#include "picker/state.h"

namespace picker {

// The state line: " Current: ", the sort key, the order and the zoom.
String<80> HelpStateLine(const PickerState& st);

// Shows the help box over the window until a key is pressed, then puts the
// screen back exactly; nothing when the heap has no room for the copy.
void HelpScreen(const PickerState& st);

}  // namespace picker
