#pragma once
// The picker's entry: browse from the current directory, choose or type a
// name, with the screen and the cursor put back afterwards.
#include <cstdint>
#include <string_view>

#include "platform/strings.h"

namespace picker {

// Lets the user pick a file matching mask (its first 80 characters). code:
// 0 a name was chosen (returned), 1 Esc, 2 not enough memory, 3 no name at
// the empty-listing prompt, 99 the current directory could not be read. All
// memory of the call is given back when it ends.
platform::String<80> PickFile(std::string_view mask, std::int16_t& code);

}  // namespace picker
