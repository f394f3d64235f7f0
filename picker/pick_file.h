#pragma once
// The picker's entry: browse from the current directory, choose or type a
// name, with the screen and the cursor put back afterwards.
#include <cstdint>
#include <string_view>

#include "platform/strings.h"

namespace picker {

// PickFile's result codes.
constexpr std::int16_t kPickChosen = 0;         // a name was chosen (returned)
constexpr std::int16_t kPickLeft = 1;           // Esc or the right button
constexpr std::int16_t kPickOutOfMemory = 2;    // not enough memory
constexpr std::int16_t kPickNoName = 3;         // no name at the empty-listing prompt
constexpr std::int16_t kPickNoCurrentDir = 99;  // the current directory could not be read

// Lets the user pick a file matching mask (its first 80 characters), with
// code one of the codes above. All memory of the call is given back when it
// ends.
platform::String<80> PickFile(std::string_view mask, std::int16_t& code);

}  // namespace picker
