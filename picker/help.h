#pragma once
// The help box of F1 and the picker's key labels.
#include <string_view>

#include "picker/state.h"

namespace picker {

// The key labels, in their stored order; the window's header shows "F1" and
// "Space", the help box the Alt keys.
enum KeyLabelId { kLabelF1, kLabelSpace, kLabelAltZ, kLabelAltB, kLabelAltC, kLabelAltO,
                  kLabelAltS, kLabelAltN, kLabelAltE, kLabelAltT, kLabelAltD };
inline constexpr std::string_view KeyLabels[] = {"F1",    "Space", "Alt-Z", "Alt-B",
                                                 "Alt-C", "Alt-O", "Alt-S", "Alt-N",
                                                 "Alt-E", "Alt-T", "Alt-D"};

// The state line: " Current: ", the sort key, the order and the zoom.
String<80> HelpStateLine(const PickerState& st);

// Shows the help box over the window until a key is pressed, then puts the
// screen back exactly; nothing when the heap has no room for the copy.
void HelpScreen(const PickerState& st);

}  // namespace picker
