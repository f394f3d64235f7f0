#pragma once
// The text of one entry's cell: the short form (name in 12 columns) or the
// long form (name, size or <DIR>, date, time, attribute letters).
#include <cstdint>

#include "picker/state.h"

namespace picker {

String<80> FormatEntry(const DirEntry& entry, bool longForm);
String<4> AttrLetters(std::uint8_t attr);

}  // namespace picker
