#pragma once
// The one-line prompt box over the top of the picker window, the file-name
// prompts that use it, and what is done with a typed name.
#include <string_view>

#include "picker/state.h"
#include "platform/keys.h"

namespace picker {

// The prompt box's left column: BoxLeft, or 11 when the box would pass
// column 80.
int PromptLeft(const PickerState& st);

// Saves the screen, draws the prompt box with its title and edits text in
// it (upper case, 53 columns), then puts the screen back. Returns the
// editor's last key, or 0 without showing anything when the heap has no room
// for the screen copy.
platform::keys::Key EditInPromptBox(const PickerState& st, std::string_view title,
                                    std::string_view text, String<80>& result);

// The file-name prompt: "  No files  - enter filename  " with an empty field
// when firstChar is 0, else "  Enter filename (or Esc)  " with firstChar in
// the field. Empty for Esc or when the prompt could not be shown.
String<80> AskFileName(const PickerState& st, char firstChar);

// EmptyListingPrompt's results.
constexpr int kPromptNamed = 0;       // ChosenName holds the name
constexpr int kPromptNewListing = 1;  // a new listing was read
constexpr int kPromptNoName = 99;     // no name was given

// The prompt of an empty listing, with one of the results above.
int EmptyListingPrompt(PickerState& st);

// The prompt opened by a printable key: true when the dialog ends with
// ChosenName as the name; false when it goes on, on a new listing or not.
bool TypedNameKey(PickerState& st, char firstChar);

}  // namespace picker
