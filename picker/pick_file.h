#pragma once
// The picker's entry: browse from the current directory, choose or type a
// name, with the screen and the cursor put back afterwards.
#include <cstdint>
#include <string_view>

#include "picker/state.h"
#include "platform/strings.h"

namespace picker {

// Lets the user pick a file matching mask (its first 80 characters), with
// code one of the kPick codes (picker/state.h). All memory of the call is
// given back when it ends.
platform::String<80> PickFile(std::string_view mask, std::int16_t& code);

}  // namespace picker
