#pragma once
// The picker's key loop: moving the highlight and the page, switching form
// and zoom, entering directories, the prompts, sorting, help and changing
// directory, until a name is chosen or the user leaves. The left button
// pressed on another entry of the page moves the highlight there; pressed on
// the highlighted entry or anywhere else it is Enter.
#include <cstdint>

#include "picker/state.h"

namespace picker {

// Runs until the dialog ends; ChosenName then holds the name and code is
// kPickChosen, kPickLeft (Esc or right button) or kPickNoName (the
// empty-listing prompt was left without a name); a chosen name leaves code as
// it was.
void RunDialog(PickerState& st, std::int16_t& code);

}  // namespace picker
